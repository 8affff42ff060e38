/*
 * An event filter on one widget turns left-button drags, sideways wheel movement and four window
 * shortcuts into page steps of +1 or -1 for a callback. Drags and the wheel go through `turn()`,
 * which mirrors them in a right-to-left layout, while the shortcuts call the callback directly and
 * are never mirrored. A drag lives in `m_pressedAt` from press to release or first turn, and wheel
 * movement adds up in `m_wheel` across events.
 */
#include "ui/pageswipe.h"

#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <cmath>

namespace tolvane::ui {

PageSwipe::PageSwipe(QWidget *area, std::function<void(int)> step)
    : QObject(area), m_area(area), m_step(std::move(step))
{
    area->installEventFilter(this);
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(QKeySequence::NextChild), 1},
        {QKeySequence(QKeySequence::PreviousChild), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[key, delta] : keys) {
        auto *shortcut = new QShortcut(key, area);
        // Window scope lets the keys work wherever the focus is in the window, so the enabled
        // state alone ties them to the area's visibility.
        shortcut->setContext(Qt::WindowShortcut);
        // Only while the pages show: a covered screen's pages stay where they are.
        shortcut->setEnabled(area->isVisible());
        connect(shortcut, &QShortcut::activated, this, [this, delta = delta] {
            if (m_step)
                m_step(delta);
        });
        m_shortcuts.append(shortcut);
    }
}

void PageSwipe::turn(int towardsEnd)
{
    // A drag towards the start of the line brings the next page in, as on a touch screen.
    const bool rightToLeft = m_area->layoutDirection() == Qt::RightToLeft;
    if (m_step)
        m_step(rightToLeft ? -towardsEnd : towardsEnd);
}

bool PageSwipe::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_area)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        for (QShortcut *shortcut : std::as_const(m_shortcuts))
            shortcut->setEnabled(event->type() == QEvent::Show);
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedAt = mouse->globalPosition();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressedAt || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF moved = mouse->globalPosition() - *m_pressedAt;
        // A move of (-90, 30) turns the page, since 90 reaches 80 and exceeds 60. A move of (-90,
        // 50) does not, but the press is kept, so the same drag may still qualify later.
        if (std::abs(moved.x()) >= DragDistance && std::abs(moved.x()) > 2 * std::abs(moved.y())) {
            m_pressedAt.reset(); // one page per drag
            turn(moved.x() < 0 ? 1 : -1);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        break;
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int sideways = wheel->angleDelta().x();
        if (sideways == 0 || std::abs(sideways) < std::abs(wheel->angleDelta().y()))
            break;
        // Turning back discards what was gathered the other way. Two events of -120 reach -240 and
        // give one step towards the end; anything beyond the threshold is dropped with the reset.
        if ((sideways > 0) != (m_wheel > 0))
            m_wheel = 0;
        m_wheel += sideways;
        if (std::abs(m_wheel) >= WheelDistance) {
            const int towardsEnd = m_wheel < 0 ? 1 : -1;
            m_wheel = 0;
            turn(towardsEnd);
        }
        // Sideways movement is consumed even below the threshold, so neither the area nor its
        // parents scroll with it.
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane::ui
