/*
 * Holds a list in a scroll area and runs a given coroutine when the user pulls at its top. Wheel,
 * mouse drag and shortcuts all end in pull, which starts run unless a refresh is under way. run
 * shows the spinner, waits for the coroutine and then emits refreshed.
 */
#include "dashboard/screens/pulltorefresharea.h"

#include "engine/widgets/look.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// m_spinner takes m_content as its parent, so m_content must stay declared before it in the class.
PullToRefreshArea::PullToRefreshArea(std::function<QCoro::Task<>()> refresh, QWidget *parent)
    : QScrollArea(parent), m_refresh(std::move(refresh)), m_content(new QWidget), m_column(new QVBoxLayout),
      m_spinner(new QProgressBar(m_content))
{
    setObjectName(u"PullToRefreshArea"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(u"PullToRefreshContent"_s);
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_spinner->setObjectName(u"PullSpinner"_s);
    m_spinner->setRange(0, 0); // busy
    m_spinner->setTextVisible(false);
    m_spinner->setFixedHeight(3);
    m_spinner->setStyleSheet(u"QProgressBar { border:none; background:transparent; }"
                             " QProgressBar::chunk { background:%1; }"_s.arg(engine::look::Primary.name()));
    m_spinner->hide();
    outer->addWidget(m_spinner);
    m_column->setContentsMargins(16, 8, 16, 24);
    m_column->setSpacing(0);
    outer->addLayout(m_column);
    outer->addStretch(1);
    setWidget(m_content);
    viewport()->installEventFilter(this);
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Refresh), QKeySequence(u"Ctrl+R"_s)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setEnabled(false); // only while shown: the other dashboards have theirs
        connect(shortcut, &QShortcut::activated, this, &PullToRefreshArea::pull);
        m_shortcuts.append(shortcut);
    }
}

void PullToRefreshArea::pull()
{
    if (m_refreshing || !m_refresh)
        return;
    QCoro::connect(run(), this, [] {});
}

// The flag is set before the first wait, so a second pull finds it and returns.
QCoro::Task<> PullToRefreshArea::run()
{
    m_refreshing = true;
    m_spinner->show();
    QPointer<PullToRefreshArea> self(this);
    QCoro::Task<> refreshing = m_refresh();
    co_await std::move(refreshing);
    // The area may have been deleted while the refresh ran, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    m_refreshing = false;
    m_spinner->hide();
    Q_EMIT refreshed();
}

bool PullToRefreshArea::atTop() const
{
    // A list that fits without scrolling has its value at the minimum and counts as being at the
    // top.
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

// Adds up the upward turns made at the top. A common wheel notch reports 120, so the second one
// reaches 240 and pulls. Any other wheel event drops the sum and scrolls as usual.
void PullToRefreshArea::wheelEvent(QWheelEvent *event)
{
    if (atTop() && event->angleDelta().y() > 0) {
        m_wheel += event->angleDelta().y();
        if (m_wheel >= WheelDistance) {
            m_wheel = 0;
            pull();
        }
        event->accept();
        return;
    }
    m_wheel = 0;
    QScrollArea::wheelEvent(event);
}

// A drag counts only if the left button went down while the list was at its top. Pressed at y =
// 20, it pulls once the mouse reaches y = 100. The start point is then cleared, so one drag gives
// one pull however far it goes on.
bool PullToRefreshArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && atTop())
                m_pressedAt = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressedAt) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->position().toPoint().y() - m_pressedAt->y() >= PullDistance) {
                m_pressedAt.reset();
                pull();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressedAt.reset();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void PullToRefreshArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    for (QShortcut *shortcut : std::as_const(m_shortcuts))
        shortcut->setEnabled(true);
}

void PullToRefreshArea::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    for (QShortcut *shortcut : std::as_const(m_shortcuts))
        shortcut->setEnabled(false);
}

} // namespace tolvane::dashboard
