#include "account/resendcountdown.h"

#include <algorithm>

namespace tolvane::account {

ResendCountdown::ResendCountdown(const engine::Clock &clock, engine::Duration step, int steps, engine::Duration poll,
                                 QObject *parent)
    : QObject(parent), m_clock(clock), m_step(std::max(step, engine::Duration(1))), m_steps(steps), m_poll(poll)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ResendCountdown::tick);
}

void ResendCountdown::start()
{
    m_startedAtMs = m_clock.nowMsecs();
    m_lastShown = -1;
    m_timer.start(engine::toTimerMs(m_poll));
}

void ResendCountdown::tick()
{
    const qint64 now = m_clock.nowMsecs();
    if (now < m_startedAtMs) // the wall clock was set back: count from here rather than lock the button
        m_startedAtMs = now;
    // Half a poll of slack, so a look at the clock a little before a step still lands on that step.
    const qint64 elapsed = now - m_startedAtMs + m_poll.count() / 2;
    const qint64 steps = elapsed / m_step.count();
    if (steps < 1)
        return;
    if (steps > m_steps) {
        m_timer.stop();
        Q_EMIT finished();
        return;
    }
    const int remaining = m_steps - static_cast<int>(steps);
    if (remaining != m_lastShown) {
        m_lastShown = remaining;
        Q_EMIT ticked(remaining);
    }
}

} // namespace tolvane::account
