/*
 * Turns raw mouse and wheel events on a scroll area's viewport into one pull callback. Both ways
 * start with the scroll bar at its minimum: a drag remembers its press point and fires once it has
 * moved far enough down, while wheel turns add up in a running sum. Mouse events go on to the
 * view; wheel turns counted towards a pull are swallowed.
 */
#include "ui/pullgesture.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

namespace tolvane::ui {

PullGesture::PullGesture(QAbstractScrollArea *view, std::function<void()> pulled)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_pulled(std::move(pulled))
{
    m_viewport->installEventFilter(this);
}

bool PullGesture::atTop() const
{
    const QScrollBar *bar = m_view->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

bool PullGesture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && atTop())
            m_pressedAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove:
        // Clearing the press point before the callback keeps one drag to one pull. Pressed at y
        // 10, it fires at y 90.
        if (m_pressedAt && static_cast<QMouseEvent *>(event)->position().toPoint().y() - m_pressedAt->y() >= PullDistance) {
            m_pressedAt.reset();
            if (m_pulled)
                m_pulled();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        break;
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // Turning down, or being away from the top, discards the sum.
        if (!atTop() || delta <= 0) {
            m_wheel = 0;
            break;
        }
        // Past the top there is nothing to scroll: the turn counts towards a pull.
        m_wheel += delta;
        if (m_wheel >= WheelDistance) {
            m_wheel = 0;
            if (m_pulled)
                m_pulled();
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane::ui
