#pragma once

#include "engine/clock.h"
#include "engine/timings.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

namespace tolvane::account {

/// The pause after a code was sent again, before the user may ask once more. It counts steps on the clock, not
/// timer shots, so a late or early timer never shortens or stretches it: step k (1 <= k <= steps) shows
/// steps - k, and the step after the last ends it. The clock is looked at every `poll`.
class ResendCountdown final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResendCountdown)
public:
    ResendCountdown(const engine::Clock &clock, engine::Duration step, int steps, engine::Duration poll,
                    QObject *parent = nullptr);

    /// Starts (or restarts) the countdown; sending is blocked from now on.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    /// A step passed; `remaining` runs from steps - 1 down to 0.
    void ticked(int remaining);
    void finished();

private:
    void tick();

    const engine::Clock &m_clock;
    engine::Duration m_step;
    int m_steps;
    engine::Duration m_poll;
    qint64 m_startedAtMs = 0;
    int m_lastShown = -1;
    QTimer m_timer;
};

} // namespace tolvane::account
