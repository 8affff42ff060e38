#pragma once

// The latest data reports of a farm: those created in the last 72 hours, newest first, each one flat map of
// what its stored report says, with names, scope labels and quantities in the farm's units.

#include "database/farmdatabase.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

namespace tolvane::dashboard {

struct RecentReportsQuery {
    qint64 farmId = 0;
    /// Clamped to 1..1000.
    qint64 limit = 5;
    /// Clamped to 0 and above.
    qint64 offset = 0;
    /// The job's "now": the 72-hour window, the hours left and the deadlines count from it.
    QDateTime now{};
};

/// The list of report entries (see the keys in recentdatareports.cpp). A farm that is not stored gives an
/// empty list. A report whose JSON is broken, or one value of the wrong type, leaves only those values none;
/// the entry is still listed. Query errors reach the caller (the job runner turns them into `error`).
///
/// Created and updated times are seconds since 2020-01-01 UTC, the unit of every server stamp.
nlohmann::json listRecentDataReports(db::FarmDatabase &database, const RecentReportsQuery &query);

} // namespace tolvane::dashboard
