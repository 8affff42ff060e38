#pragma once

// Applying one sync reply off the UI thread: the job opens its own database object on the same file, runs the
// step of every table of the reply, records the change marks of the tables that succeeded and closes it again.
// Only plain values cross between the threads.

#include "database/farmdatabase.h"
#include "sync/synctimings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::sync {

struct SyncJob {
    qint64 farmId = 0;
    int retryCount = 0;
    nlohmann::json syncData = nlohmann::json::object();
    nlohmann::json activeRowIds = nlohmann::json::object();
    /// The reply's "entitySync"; null when it has none.
    nlohmann::json entitySync;
    db::FarmDatabaseOptions database;
    SyncTimings timings;
};

struct SyncJobResult {
    /// Set when the job could not run (its database did not open, or it failed outside the table steps): then
    /// no table is listed.
    std::optional<QString> error;
    /// Table key -> the table's result record.
    nlohmann::json results = nlohmann::json::object();
    QStringList successfulTables;
    QStringList failedTables;
    QStringList needsRetryTables;
    int retryCount = 0;
    std::size_t marksSaved = 0;

    bool success() const { return !error && failedTables.isEmpty(); }
};

/// Runs the job on the calling thread; never throws.
SyncJobResult runSyncJob(const SyncJob &job);

/// Opens `db` with a "SELECT 1"; when that fails, waits `retryDelay` and tries once more, and a second failure
/// is thrown.
void openJobDatabase(db::FarmDatabase &db, engine::Duration retryDelay);

} // namespace tolvane::sync
