#pragma once

// Applying one sync reply off the UI thread: the job opens its own database object on the same file, runs the
// step of every table of the reply, records the change marks of the tables that succeeded and closes it again.
// Only plain values cross between the threads.

#include "database/farmdatabase.h"
#include "sync/synctimings.h"
#include "sync/tablesync.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace tolvane::sync {

/// The database object the jobs of one answer in several replies share: opened by its first page's job, kept
/// across the pages after it (and with it the connection's prepared statements), and closed by its last page's
/// job or when the last holder lets it go. Each page still commits its own writes.
struct KeptConnection {
    std::mutex lock;
    std::unique_ptr<db::FarmDatabase> database;
};

struct SyncJob {
    qint64 farmId = 0;
    /// The reply's retry count: the ask of a table that `asks` does not list (never emptied first).
    int retryCount = 0;
    /// Table key -> how the client asked for it.
    std::map<QString, TableAsk> asks;
    nlohmann::json syncData = nlohmann::json::object();
    nlohmann::json activeRowIds = nlohmann::json::object();
    /// The reply's "entitySync"; null when it has none.
    nlohmann::json entitySync;
    /// Tables whose rows go on in a later reply of the same answer: their rows are written, but they are neither
    /// verified (the keys of rows still to come would count as missing, or their rows as surplus) nor marked.
    std::set<QString> partialTables;
    /// Tables of which an earlier page of the same answer was not written: their last page does not mark them
    /// done, so they are asked again from their old mark.
    std::set<QString> failedEarlier;
    db::FarmDatabaseOptions database;
    SyncTimings timings;
    /// Set for a page of an answer that goes on: the job uses (or opens) the kept object instead of one of its
    /// own, and leaves it open unless `lastPage`.
    std::shared_ptr<KeptConnection> kept;
    bool lastPage = true;
};

struct SyncJobResult {
    /// Set when the job could not run (its database did not open, or it failed outside the table steps): then
    /// no table is listed.
    std::optional<QString> error;
    /// Table key -> the table's result record.
    nlohmann::json results = nlohmann::json::object();
    /// Tables written and done (a table's last page included).
    QStringList successfulTables;
    /// Partial tables whose page was written; their rows go on in a later reply.
    QStringList writtenPartTables;
    QStringList failedTables;
    QStringList needsRetryTables;
    int retryCount = 0;
    std::size_t marksSaved = 0;

    bool success() const { return !error && failedTables.isEmpty(); }
};

/// Runs the job on the calling thread; never throws.
SyncJobResult runSyncJob(const SyncJob &job);

/// A database object on `options`, opened with a "SELECT 1"; when that fails, waits `retryDelay` and tries once
/// more with a new object (an object keeps the error of its opening for good), and a second failure is thrown.
std::unique_ptr<db::FarmDatabase> openJobDatabase(const db::FarmDatabaseOptions &options, engine::Duration retryDelay);

} // namespace tolvane::sync
