/*
 * Writes the tables of one sync reply into the farm database on the calling thread. A job takes
 * over the connection kept from an earlier page or opens its own, runs the tables one by one,
 * sorts each into a result list, saves the change marks of the finished ones, and then hands the
 * connection on or closes it. A table that reports failure does not stop the others, but an
 * exception ends the job and leaves a result with just the error and the retry count.
 */
#include "sync/syncjob.h"

#include "sync/changemarks.h"
#include "sync/logging.h"
#include "sync/tablesync.h"

#include <set>
#include <thread>

using nlohmann::json;

namespace tolvane::sync {

namespace {

void closeQuietly(db::FarmDatabase &db)
{
    try {
        db.close();
    } catch (const std::exception &) {
        // The opening's own error is the one reported.
    }
}

std::unique_ptr<db::FarmDatabase> openedDatabase(const db::FarmDatabaseOptions &options)
{
    auto db = std::make_unique<db::FarmDatabase>(options);
    try {
        // get() waits for the query, so a failed opening shows up here and not in the first
        // table's write.
        db::selectOneQuery(*db).get();
    } catch (...) {
        closeQuietly(*db);
        throw;
    }
    return db;
}

} // namespace

std::unique_ptr<db::FarmDatabase> openJobDatabase(const db::FarmDatabaseOptions &options, engine::Duration retryDelay)
{
    try {
        return openedDatabase(options);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "opening the job's database failed, once more shortly:" << e.what();
    }
    // Blocks the calling thread for the whole delay.
    std::this_thread::sleep_for(retryDelay);
    return openedDatabase(options);
}

SyncJobResult runSyncJob(const SyncJob &job)
{
    SyncJobResult result;
    result.retryCount = job.retryCount;
    // The jobs of one answer run one after the other; the lock only guards against a holder that does not.
    std::unique_lock<std::mutex> keptLock;
    if (job.kept)
        keptLock = std::unique_lock(job.kept->lock);
    try {
        std::unique_ptr<db::FarmDatabase> opened;
        // Moving the object out leaves the slot empty while the job runs, so after a throw the
        // next page finds nothing there and opens its own.
        if (job.kept && job.kept->database)
            opened = std::move(job.kept->database);
        else
            opened = openJobDatabase(job.database, job.timings.reopenDelay);
        db::FarmDatabase &db = *opened;
        try {
            for (const auto &[key, payload] : job.syncData.items()) {
                const QString table = QString::fromStdString(key);
                const bool partial = job.partialTables.contains(table);
                // end() stands for "no list" both for a partial table and for one without an
                // entry; the table step then gets null keys.
                const auto active = job.activeRowIds.is_object() && !partial ? job.activeRowIds.find(key)
                                                                              : job.activeRowIds.end();
                const json activeKeys = active != job.activeRowIds.end() ? *active : json();
                const auto asked = job.asks.find(table);
                const TableAsk ask = asked != job.asks.end() ? asked->second : TableAsk{job.retryCount, false};
                json record = upsertAndVerifyTable(activeKeys, db, job.farmId, ask, payload, table, job.timings);
                if (record.value("success", false) && !partial && job.failedEarlier.contains(table)) {
                    // Its own rows are in, but rows of an earlier page are missing: not done.
                    record["success"] = false;
                    record["error"] = "an earlier page of the table was not written";
                    // With an ask count of 2 the table is flagged for a reset and ends up in
                    // `failedTables` only; with 0 or 1 it is also listed in `needsRetryTables`
                    // below.
                    record[ask.retryCount > 1 ? "needsTableReset" : "needsRetry"] = true;
                }
                if (partial)
                    record["partial"] = true;
                // Read before the record is moved into the results.
                const bool succeeded = record.value("success", false);
                result.results[key] = std::move(record);
                // Kept apart from the successful tables because those get their marks saved below,
                // and a table with rows still to come must keep its old one.
                if (succeeded && partial) {
                    result.writtenPartTables.append(table);
                } else if (succeeded) {
                    result.successfulTables.append(table);
                } else {
                    result.failedTables.append(table);
                    if (result.results[key].value("needsRetry", false))
                        result.needsRetryTables.append(table);
                }
            }
            // Runs after all tables, so a mark is saved only for a table whose rows are already
            // written.
            if (!job.entitySync.is_null() && !result.successfulTables.isEmpty()) {
                const std::set<QString> succeeded(result.successfulTables.begin(), result.successfulTables.end());
                result.marksSaved = saveChangeMarks(db, job.entitySync, job.farmId, succeeded);
                if (result.marksSaved > 0 && job.timings.marksSettle.count() > 0)
                    std::this_thread::sleep_for(job.timings.marksSettle);
            }
        } catch (...) {
            // A failed page does not hand on its object: the next page opens a fresh one.
            closeQuietly(db);
            throw;
        }
        // Only a page with more to follow puts the connection back; a job without a kept slot
        // closes its own even when `lastPage` is false.
        if (job.kept && !job.lastPage)
            job.kept->database = std::move(opened);
        else
            db.close();
    } catch (const std::exception &e) {
        // A new result, so the lists filled so far are dropped: if the third table throws after
        // two succeeded, neither of the two is reported as done.
        SyncJobResult failed;
        failed.retryCount = job.retryCount;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
    return result;
}

} // namespace tolvane::sync
