/*
 * Builds a scroll area with a thin busy bar above the item column and runs the caller's refresh
 * coroutine for it. The gesture and the two shortcuts all end in pull(), which starts run() unless
 * m_refreshing is set. run() keeps that flag and the bar up until the awaited task ends, then
 * emits refreshed(). Show and hide events switch the shortcuts.
 */
#include "ui/pulltorefresharea.h"

#include "engine/widgets/look.h"
#include "ui/pullgesture.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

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
    new PullGesture(this, [this] { pull(); });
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
    // Without a refresh function a pull does nothing, as calling an empty std::function would
    // throw.
    if (m_refreshing || !m_refresh)
        return;
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<> PullToRefreshArea::run()
{
    m_refreshing = true;
    m_spinner->show();
    // The area can be destroyed while the refresh is suspended. This pointer is null then, and the
    // coroutine ends without touching members or emitting.
    QPointer<PullToRefreshArea> self(this);
    QCoro::Task<> refreshing = m_refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    m_refreshing = false;
    m_spinner->hide();
    Q_EMIT refreshed();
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
    // Qt treats a key with two enabled shortcuts in one window as ambiguous and fires activated()
    // for neither, so a hidden area has to give up its keys.
    for (QShortcut *shortcut : std::as_const(m_shortcuts))
        shortcut->setEnabled(false);
}

} // namespace tolvane::ui
