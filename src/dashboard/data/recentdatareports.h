#pragma once

// The latest data reports of a farm: those created in the last 72 hours, newest first, each one flat map of
// what its stored report says, with names, scope labels and quantities in the farm's units.

#include "database/farmdatabase.h"
#include "farm/farmsummaries.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

namespace tolvane::dashboard {

/// The report type the store gives a report whose type row is missing, and the key the cards word it by.
inline const std::pair<QString, QString> UnknownReportType{
    QStringLiteral("Unknown Report"), QStringLiteral("dataReports.unknownReport")};

struct RecentReportsQuery {
    qint64 farmId = 0;
    /// Clamped to 1..1000.
    qint64 limit = 5;
    /// Clamped to 0 and above.
    qint64 offset = 0;
    /// The job's "now": the 72-hour window, the hours left and the deadlines count from it.
    QDateTime now{};
    /// A limited member's scope: only the reports made in their places are listed. None: the whole farm.
    std::optional<farm::StaffScope> scope{};
    /// Whether sale amounts and payments are shown (the member's finance right).
    bool finance = true;
};

/// The listed reports as the job builds them: each entry's values, with the texts entries repeat (names, kinds,
/// quantities, days) kept once for the whole list. An entry becomes a JSON object only when a reader asks for it
/// (the list of all reports asks for the rows it shows), so a thousand reports make no thousand JSON objects on
/// either thread. Never changed once built; copies share it.
class RecentReports {
public:
    struct Data;

    RecentReports();
    explicit RecentReports(std::shared_ptr<const Data> data);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    /// The entry of the report at `index` (see the keys in recentdatareports.cpp); null past the end.
    nlohmann::json entryJson(std::size_t index) const;

private:
    std::shared_ptr<const Data> m_data;
};

/// Every entry, in order, as a JSON list: what readers of the JSON value (the dashboard card) get.
nlohmann::json toJson(const RecentReports &reports);

/// The reports of the window. A farm that is not stored gives an empty list. A report whose JSON is broken, or
/// one value of the wrong type, leaves only those values none; the entry is still listed. Query errors reach
/// the caller (the job runner turns them into `error`).
///
/// Created and updated times are seconds since 2020-01-01 UTC, the unit of every server stamp.
RecentReports readRecentDataReports(db::FarmDatabase &database, const RecentReportsQuery &query);

} // namespace tolvane::dashboard
