#pragma once

#include "engine/timings.h"

#include <chrono>

namespace tolvane::sync {

/// The durations of the synchronisation.
struct SyncTimings {
    /// Table requests arriving closer together than this are sent as one "sync_request", this long after the last.
    engine::Duration batchDelay{std::chrono::milliseconds(500)};
    /// The pause after writing a table that was emptied first, before it is checked.
    engine::Duration resetSettle{std::chrono::milliseconds(200)};
    /// The further pause before a second retry of the farms table is checked.
    engine::Duration farmsSettle{std::chrono::milliseconds(300)};
    /// The pause after change marks were written.
    engine::Duration marksSettle{std::chrono::milliseconds(100)};
    /// The pause before a job's database is opened a second time after a failed opening.
    engine::Duration reopenDelay{std::chrono::milliseconds(200)};
    /// After this long a full-sync run no longer holds off the next one (and itself stops at its next step).
    engine::Duration fullSyncWatchdog{std::chrono::seconds(30)};
};

} // namespace tolvane::sync
