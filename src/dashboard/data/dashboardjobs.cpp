#include "dashboard/data/dashboardjobs.h"

#include "database/daynumbers.h"
#include "farm/owndatabase.h"

#include <sqlite3.h>

namespace tolvane::dashboard {

namespace {

// How many virtual machine steps SQLite runs between two looks at the cancel flag.
constexpr int kCancelCheckSteps = 2000;

int stopWhenCancelled(void *flag)
{
    return static_cast<const std::atomic_bool *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

QThreadPool &dashboardPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process, like the jobs it may still run at exit
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("tolvane-dashboard"));
        return p;
    }();
    return *pool;
}

template<typename Result, typename Job>
Result runInOwnSnapshot(const db::FarmDatabaseOptions &options, const Job &job, const RequestInputs &inputs,
                        const QDateTime &now, const std::atomic_bool &cancelled, const QStringList &keys)
{
    try {
        return farm::withOwnDatabase(options, [&](db::FarmDatabase &database) {
            // The object's lock is held throughout, so the job's own statements (which take it again) run inside
            // this one read transaction: one snapshot, no write lock, the sync's writer never waits for it.
            return database.withConnection([&](db::sql::Connection &connection) {
                connection.executeScript("PRAGMA query_only = ON;");
                sqlite3_progress_handler(connection.handle(), kCancelCheckSteps, &stopWhenCancelled,
                                         const_cast<std::atomic_bool *>(&cancelled));
                connection.executeScript("BEGIN DEFERRED;");
                try {
                    JobContext context{database, inputs, now, keys, cancelled};
                    Result result = job(context);
                    connection.executeScript("COMMIT;");
                    return result;
                } catch (...) {
                    try {
                        if (connection.inTransaction())
                            connection.executeScript("ROLLBACK;");
                    } catch (const std::exception &) {
                        // the job's own failure says more; the object is closed next
                    }
                    throw;
                }
            });
        });
    } catch (const farm::DatabaseJobError &) {
        throw;
    } catch (const std::exception &e) {
        throw farm::DatabaseJobError(QString::fromUtf8(e.what()));
    }
}

nlohmann::json runDashboardJob(const db::FarmDatabaseOptions &options, const JobFn &job, const RequestInputs &inputs,
                               const QDateTime &now, const std::atomic_bool &cancelled, const QStringList &keys)
{
    return runInOwnSnapshot<nlohmann::json>(options, job, inputs, now, cancelled, keys);
}

TypedValue runDashboardJob(const db::FarmDatabaseOptions &options, const TypedJobFn &job, const RequestInputs &inputs,
                           const QDateTime &now, const std::atomic_bool &cancelled, const QStringList &keys)
{
    return runInOwnSnapshot<TypedValue>(options, job, inputs, now, cancelled, keys);
}

std::optional<QDateTime> decodeOffsetTimestamp(qint64 packed, const QTimeZone &zone)
{
    return db::packedTimeInstant(packed, zone);
}

nlohmann::json isoText(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return nullptr;
    return value->toString(Qt::ISODateWithMs).toStdString();
}

} // namespace tolvane::dashboard
