/*
 * Floats a short-lived notice over the navigator and supplies the tints and icon button that
 * screens share. showOfflineNotice finds the navigator for the given widget, retires the notice on
 * show and creates a NoticeBar, which deletes itself on timeout or when its action is pressed. The
 * navigator ties the parts together: the notice is its direct child, is found again by object name
 * and follows its resizes through an event filter. The colour and button helpers keep no state.
 */
#include "reports/screens/offlinewidgets.h"

#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace look = engine::look;

namespace {

// offlineNoticeOn finds the notice by this name, and the style sheet in NoticeBar spells it out
// again as its selector, so the two must change together.
const QString kNoticeName = u"OfflineNotice"_s;

/// The notice itself: keeps its place at the bottom of the navigator as the window resizes.
class NoticeBar final : public QFrame {
public:
    NoticeBar(engine::Navigator *navigator, const OfflineNotice &notice)
        : QFrame(navigator), m_navigator(navigator), m_watched(navigator)
    {
        setObjectName(kNoticeName);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(u"#OfflineNotice { background:%1; border-radius:8px; }"_s.arg(notice.colour.name()));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 8, 10);
        row->setSpacing(12);
        row->addWidget(look::iconLabel(notice.icon, 22, Qt::white, this));
        auto *text = look::textLabel(notice.text, look::font(14, notice.bold ? QFont::Bold : QFont::Normal), Qt::white, this);
        text->setObjectName(u"OfflineNoticeText"_s);
        row->addWidget(text, 1);
        if (!notice.actionLabel.isEmpty()) {
            auto *button = new QPushButton(notice.actionLabel, this);
            button->setObjectName(u"OfflineNoticeAction"_s);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(look::textButtonStyle(Qt::white));
            std::function<void()> action = notice.action;
            // The bar is hidden before the action runs, so an action that shows a notice of its
            // own finds no old one to replace. deleteLater keeps the button alive until its click
            // has been handled.
            connect(button, &QPushButton::clicked, this, [this, action] {
                hide();
                deleteLater();
                if (action)
                    action();
            });
            row->addWidget(button);
        }
        navigator->installEventFilter(this);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] {
            hide();
            deleteLater();
        });
        timer->start(engine::toTimerMs(notice.duration));
        place();
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A child added to the navigator later stacks above the notice, hence the raise. The zero
        // timer waits until the current event is done and, with the notice as its context, is
        // dropped if the notice is gone by then.
        if (watched == m_watched && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            QTimer::singleShot(0, this, [this] {
                place();
                raise();
            });
        return QFrame::eventFilter(watched, event);
    }

private:
    void place()
    {
        if (!m_navigator)
            return;
        const int margin = 12;
        // A navigator 400 wide gives a bar 376 wide; a very narrow one gives zero, not a negative
        // width. The height may depend on this width, so the width comes first.
        const int width = qMax(0, m_navigator->width() - 2 * margin);
        const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        setGeometry(margin, m_navigator->height() - height - 16, width, qMax(height, sizeHint().height()));
    }

    QPointer<engine::Navigator> m_navigator;
    // The filter compares against this plain address: the navigator sends events while it is being destroyed
    // (its children leave), and reading the QPointer then would cast an object that is no navigator any more.
    const QObject *m_watched;
};

} // namespace

QWidget *showOfflineNotice(QWidget *context, OfflineNotice notice)
{
    engine::Navigator *navigator = engine::navigatorFor(context);
    if (!navigator)
        return nullptr;
    if (QWidget *old = offlineNoticeOn(navigator)) {
        // Deletion waits for the event loop, so hiding is what takes the old notice out of
        // offlineNoticeOn at once.
        old->hide();
        old->deleteLater();
    }
    return new NoticeBar(navigator, notice);
}

QWidget *offlineNoticeOn(QWidget *context)
{
    engine::Navigator *navigator = engine::navigatorFor(context);
    if (!navigator)
        return nullptr;
    for (QWidget *child : navigator->findChildren<QWidget *>(kNoticeName, Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return child;
    return nullptr;
}

// The opacity replaces the colour's own alpha here, whereas cssColour multiplies the two: 0.5 on a
// half-transparent colour gives 0.5 here and 0.25 there.
QColor lightTint(const QColor &colour, double opacity)
{
    QColor tint = colour;
    tint.setAlphaF(float(opacity));
    return tint;
}

QString cssColour(const QColor &colour, double opacity)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(opacity * colour.alphaF());
}

QPushButton *iconTextButton(const QString &icon, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 18, colour), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::textButtonStyle(colour));
    return button;
}

} // namespace tolvane::reports
