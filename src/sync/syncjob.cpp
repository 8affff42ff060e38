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
    std::this_thread::sleep_for(retryDelay);
    return openedDatabase(options);
}

SyncJobResult runSyncJob(const SyncJob &job)
{
    SyncJobResult result;
    result.retryCount = job.retryCount;
    try {
        const std::unique_ptr<db::FarmDatabase> opened = openJobDatabase(job.database, job.timings.reopenDelay);
        db::FarmDatabase &db = *opened;
        try {
            for (const auto &[key, payload] : job.syncData.items()) {
                const QString table = QString::fromStdString(key);
                const auto active = job.activeRowIds.is_object() ? job.activeRowIds.find(key) : job.activeRowIds.end();
                const json activeKeys = active != job.activeRowIds.end() ? *active : json();
                const auto asked = job.asks.find(table);
                const TableAsk ask = asked != job.asks.end() ? asked->second : TableAsk{job.retryCount, false};
                const json record = upsertAndVerifyTable(activeKeys, db, job.farmId, ask, payload, table, job.timings);
                result.results[key] = record;
                if (record.value("success", false)) {
                    result.successfulTables.append(table);
                } else {
                    result.failedTables.append(table);
                    if (record.value("needsRetry", false))
                        result.needsRetryTables.append(table);
                }
            }
            if (!job.entitySync.is_null() && !result.successfulTables.isEmpty()) {
                const std::set<QString> succeeded(result.successfulTables.begin(), result.successfulTables.end());
                result.marksSaved = saveChangeMarks(db, job.entitySync, job.farmId, succeeded);
                if (result.marksSaved > 0 && job.timings.marksSettle.count() > 0)
                    std::this_thread::sleep_for(job.timings.marksSettle);
            }
        } catch (...) {
            db.close();
            throw;
        }
        db.close();
    } catch (const std::exception &e) {
        SyncJobResult failed;
        failed.retryCount = job.retryCount;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
    return result;
}

} // namespace tolvane::sync
