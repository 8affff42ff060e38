#pragma once

#include <QtCore/QPointF>

#include <deque>
#include <optional>

namespace tolvane::overview {

/// What a drag on the overview card asks for.
enum class SwipeMove { None, Previous, Next, Parent };

/// The move of a drag that ended with `velocity` (logical pixels per second, positive to the right and
/// downward): the larger component decides the axis; sideways beyond 300 either way steps to a sibling (a swipe
/// to the left is the next one), downward beyond 300 goes to the parent. Exactly 300 does nothing.
SwipeMove swipeMoveFor(QPointF velocity);

/// The velocity at the end of a mouse or touch drag, measured over the last `window` milliseconds of its
/// positions (the event timestamps), so a slow drag that ends with a flick counts as a flick and a fast drag
/// that stopped before it was let go does not.
class SwipeTracker {
public:
    explicit SwipeTracker(qint64 windowMs = 100) : m_windowMs(windowMs) {}

    void press(QPointF position, qint64 timestampMs);
    void move(QPointF position, qint64 timestampMs);
    /// Ends the drag; none when no drag was started or no time passed within the window.
    std::optional<QPointF> release(QPointF position, qint64 timestampMs);

    bool active() const { return m_active; }
    /// How far the drag went from where it started.
    qreal distance() const;

private:
    struct Sample {
        QPointF position;
        qint64 time = 0;
    };
    void add(QPointF position, qint64 timestampMs);

    qint64 m_windowMs;
    bool m_active = false;
    QPointF m_start;
    QPointF m_last;
    std::deque<Sample> m_samples;
};

} // namespace tolvane::overview
