#pragma once

#include "engine/timings.h"

#include <array>

namespace tolvane::realtime {

/// The durations of one realtime session (ConnectionManager).
struct ConnectionTimings {
    /// Between opening the socket and reading its frames (they are buffered meanwhile).
    engine::Duration listenDelay{std::chrono::milliseconds(500)};
    /// Reconnect delay by the number of attempts since the last announcement; the last entry repeats.
    std::array<engine::Duration, 8> reconnectDelays{
        std::chrono::seconds(1),  std::chrono::seconds(2),  std::chrono::seconds(5),  std::chrono::seconds(10),
        std::chrono::seconds(15), std::chrono::seconds(20), std::chrono::seconds(25), std::chrono::seconds(30)};
    /// A socket lost this soon after its attempt began is reconnected no earlier than this after that start,
    /// and server notices this early do not end the session.
    engine::Duration earlyLossWindow{std::chrono::seconds(10)};
    /// An announced session is dropped after this long with the app inactive, hidden or paused.
    engine::Duration backgroundDrop{std::chrono::minutes(10)};
    /// A resume this soon after the last announcement schedules no reconnect.
    engine::Duration resumeGuard{std::chrono::seconds(5)};
    /// A full farm data refresh restarts a session announced at least this long ago...
    engine::Duration restartAge{std::chrono::seconds(60)};
    /// ...reconnecting this long after the close.
    engine::Duration restartDelay{std::chrono::milliseconds(500)};
    /// The session-expired notice signs out this long after it opened, answered or not.
    engine::Duration sessionExpiredSignOut{std::chrono::seconds(5)};

    /// The reconnect delay for `attempts` (already held at 10).
    engine::Duration reconnectDelay(int attempts) const
    {
        const auto last = static_cast<int>(reconnectDelays.size()) - 1;
        return reconnectDelays[static_cast<std::size_t>(attempts < 0 ? 0 : (attempts > last ? last : attempts))];
    }
};

/// The durations of the process-wide session watch (SessionWatch).
struct SessionWatchTimings {
    /// With the app paused this long, the session is dropped.
    engine::Duration pauseDrop{std::chrono::minutes(2)};
    /// A usable network change or a resume checks for a missing session after this long.
    engine::Duration reconnectCheck{std::chrono::seconds(10)};
};

} // namespace tolvane::realtime
