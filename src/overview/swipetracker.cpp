/*
 * Turns the timestamped positions of a drag into a release velocity, and such a velocity into a
 * swipe move. A press clears the samples, later positions append to them while old ones are
 * dropped, and the release divides the remaining displacement by its time span.
 */
#include "overview/swipetracker.h"

#include <QtCore/QLineF>

#include <cmath>

namespace tolvane::overview {

namespace {
constexpr qreal kThreshold = 300;
}

SwipeMove swipeMoveFor(QPointF velocity)
{
    // A tie goes to the horizontal axis, so (400, 400) is Previous and not Parent.
    if (std::abs(velocity.x()) >= std::abs(velocity.y())) {
        if (velocity.x() < -kThreshold)
            return SwipeMove::Next;
        if (velocity.x() > kThreshold)
            return SwipeMove::Previous;
        return SwipeMove::None;
    }
    return velocity.y() > kThreshold ? SwipeMove::Parent : SwipeMove::None;
}

void SwipeTracker::press(QPointF position, qint64 timestampMs)
{
    m_active = true;
    m_start = position;
    m_samples.clear();
    add(position, timestampMs);
}

void SwipeTracker::move(QPointF position, qint64 timestampMs)
{
    if (m_active)
        add(position, timestampMs);
}

std::optional<QPointF> SwipeTracker::release(QPointF position, qint64 timestampMs)
{
    if (!m_active)
        return std::nullopt;
    add(position, timestampMs);
    m_active = false;
    const Sample &first = m_samples.front();
    const Sample &last = m_samples.back();
    const qint64 elapsed = last.time - first.time;
    // Equal timestamps at both ends would mean a division by zero below.
    if (elapsed <= 0)
        return std::nullopt;
    // Scales to one second: 30 pixels in 50 ms are multiplied by 20, giving 600 per second.
    return (last.position - first.position) * (1000.0 / static_cast<qreal>(elapsed));
}

qreal SwipeTracker::distance() const
{
    return QLineF(m_start, m_last).length();
}

void SwipeTracker::add(QPointF position, qint64 timestampMs)
{
    m_last = position;
    m_samples.push_back({position, timestampMs});
    // Keep one sample at or before the window's start, so the window is always spanned.
    while (m_samples.size() > 2 && timestampMs - m_samples[1].time >= m_windowMs)
        m_samples.pop_front();
}

} // namespace tolvane::overview
