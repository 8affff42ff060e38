#pragma once

// The farm's visits: the latest few for the card, and every visit that passes the full view's filters, each
// with its visitor type's name, its length in minutes and whether it is scheduled, going on or over.

#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"

#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::dashboard {

/// The most visits the full view is given; a longer list is cut, newest (or first in its order) kept.
inline constexpr qint64 kMaxListedVisits = 5000;

/// Whole minutes from arrival to departure (seconds), halves away from zero; none when either is missing or
/// the departure lies before the arrival.
std::optional<qint64> visitDurationMinutes(std::optional<qint64> arrival, std::optional<qint64> departure);

/// "Scheduled" for a visit after today, "Completed" for one before today or of today with a duration above 0,
/// else "In_Progress". Days are calendar days (day numbers).
QString visitStatus(qint64 visitDay, std::optional<qint64> durationMinutes, qint64 today);

/// The id of the farm's "visitor_type" named exactly `name`; none when there is none.
std::optional<qint64> resolveVisitorTypeId(db::FarmDatabase &database, qint64 farmId, const QString &name);

struct FarmVisitsQuery {
    qint64 farmId = 0;
    /// The latest visits: this many, newest first. The full list ignores it.
    qint64 limit = 6;
    /// Full list only: a visitor type's name; none or "All" for every type (as is a name the farm lacks).
    std::optional<QString> visitorTypeFilter{};
    /// Full list only: a piece of the purpose, matched literally and without regard to ASCII case.
    std::optional<QString> purposeFilter{};
    /// Full list only: "Visitor", "Type", "Duration" (longest first, unknown last); else by date, newest first.
    std::optional<QString> sortBy{};
    /// Today's day number: the statuses are told against it.
    qint64 today = 0;
    /// The zone the visit days' texts are written in.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

/// The latest `limit` visits, newest first.
nlohmann::json listRecentFarmVisits(db::FarmDatabase &database, const FarmVisitsQuery &query);
/// Every visit that passes the filters, in the asked order, at most kMaxListedVisits.
nlohmann::json listAllFarmVisits(db::FarmDatabase &database, const FarmVisitsQuery &query);

/// The farm-visit card: the latest visits under "farmVisitInfoData".
struct RequestFarmVisitData {
    qint64 farmId = 0;
    qint64 limit = 6;
    QString source{};
};
/// Its row: feature 906, 2 s throttle lifted by "data_refresh" or "refresh", fresh skip. Today's day is an
/// input, so the statuses are told again on a new day.
const RequestSpec &farmVisitSpec();
DashboardRequest toRequest(const RequestFarmVisitData &event, const RequestContext &context);

/// The farm-visits full view: every visit that passes the filters under "allFarmVisitInfoData".
struct RequestAllFarmVisitData {
    qint64 farmId = 0;
    std::optional<QString> visitorTypeFilter{};
    std::optional<QString> purposeFilter{};
    std::optional<QString> sortBy{};
};
/// Its row: feature 906, no throttle and no fresh skip (only a request of the same key while it runs waits).
const RequestSpec &allFarmVisitsSpec();
DashboardRequest toRequest(const RequestAllFarmVisitData &event, const RequestContext &context);

} // namespace tolvane::dashboard
