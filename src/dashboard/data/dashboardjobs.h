#pragma once

// The dashboard's background jobs: their own thread pool (so that card jobs never queue the sync's applies
// behind them) and the fixed start and end of every job.

#include "dashboard/data/requestspec.h"

#include <QtCore/QThreadPool>
#include <QtCore/QTimeZone>

namespace tolvane::dashboard {

/// The two threads every dashboard job runs on.
QThreadPool &dashboardPool();

/// Runs `job` on a database object of its own over `options`' file: opened (with the liveness probe and one
/// retry), made read-only (`PRAGMA query_only`), read in one read transaction (one snapshot; the sync's
/// writer is never blocked), and closed whatever happens. `cancelled` interrupts a running statement; the
/// job then fails. The job's exception is passed on as a farm::DatabaseJobError.
nlohmann::json runDashboardJob(const db::FarmDatabaseOptions &options, const JobFn &job, const RequestInputs &inputs,
                               const QDateTime &now, const std::atomic_bool &cancelled, const QStringList &keys = {});

/// The same for a job whose result stays typed.
TypedValue runDashboardJob(const db::FarmDatabaseOptions &options, const TypedJobFn &job, const RequestInputs &inputs,
                           const QDateTime &now, const std::atomic_bool &cancelled, const QStringList &keys = {});

/// The local date-time a packed local time stands for (see db::unpackTime); none for 0 and below.
std::optional<QDateTime> decodeOffsetTimestamp(qint64 packed, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// ISO-8601 text of a date-time, as job results carry them; null for none.
nlohmann::json isoText(const std::optional<QDateTime> &value);

} // namespace tolvane::dashboard
