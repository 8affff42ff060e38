#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace tolvane::ui {

/// Makes a scrolling view ask for a reload when it is pulled down at its top: a mouse drag down from the top,
/// or a wheel turn upwards past it. It only watches the view's events; taps and scrolling reach the view as
/// before.
class PullGesture final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullGesture)
public:
    /// How far a drag or the wheel must go past the top before it counts as a pull.
    static constexpr int PullDistance = 80;
    static constexpr int WheelDistance = 240;

    /// Watches `view` (and goes with it); `pulled` runs once per pull.
    PullGesture(QAbstractScrollArea *view, std::function<void()> pulled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;

    QAbstractScrollArea *m_view;
    /// The watched viewport, kept apart: while the view is being destroyed its viewport still sends events
    /// here, and the half-destroyed view must not be asked for it then.
    QObject *m_viewport;
    std::function<void()> m_pulled;
    std::optional<QPoint> m_pressedAt;
    int m_wheel = 0;
};

} // namespace tolvane::ui
