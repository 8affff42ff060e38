#pragma once

// What the visit pages of the reporting wizard list: the farm's visitors still on the farm, and the visits
// scheduled in the last seven days.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::reports {

/// A farm visit without a departure yet.
struct AdmittedVisit {
    qint64 visitId = 0;
    qint64 visitDate = 0;
    std::optional<QString> visitorName;
    std::optional<QString> visitorContact;
    std::optional<QString> purpose;
    std::optional<qint64> visitorTypeId;
    std::optional<QString> visitorTypeName;
    std::optional<qint64> scopeTypeId;
    std::optional<QString> scopeTypeName;
    /// Seconds since 1970.
    std::optional<qint64> arrivalTime;
    std::optional<qint64> departureTime;
    std::optional<qint64> authorizedBy;

    friend bool operator==(const AdmittedVisit &, const AdmittedVisit &) = default;
};

/// A Visitation activity of the last seven days, one per visitor name and type.
struct ScheduledVisit {
    qint64 activityId = 0;
    qint64 expectedExecutionDate = 0;
    /// Seconds of the local day.
    std::optional<qint64> expectedExecutionTime;
    /// The "Visitor: " line of the activity's notes, else the notes; empty when it has none.
    QString visitorName;
    std::optional<QString> notes;
    std::optional<qint64> visitorTypeId;
    std::optional<QString> visitorTypeName;
    std::optional<qint64> scopeTypeId;
    std::optional<qint64> scopeId;
    /// 0 scheduled today, 1 later, 2 earlier.
    int dayRank = 0;

    friend bool operator==(const ScheduledVisit &, const ScheduledVisit &) = default;
};

/// The farm's visits without a departure (none or 0), newest arrival first. Empty on any error.
std::vector<AdmittedVisit> farmVisitOptions(db::FarmDatabase &database, qint64 farmId);
/// The farm's Visitation activities from `today` − 7 to `today` (day numbers), one per visitor name and type
/// (the one nearest today kept), by day rank, then newest first. Empty without a "Visitation" activity type
/// or on any error.
std::vector<ScheduledVisit> activityMasterOptions(db::FarmDatabase &database, qint64 farmId, qint64 today);

/// The same, read in a background job on a database object of its own.
QCoro::Task<std::vector<AdmittedVisit>> loadFarmVisitOptions(db::FarmDatabaseOptions options, qint64 farmId);
QCoro::Task<std::vector<ScheduledVisit>> loadActivityMasterOptions(db::FarmDatabaseOptions options, qint64 farmId,
                                                                   qint64 today);

/// Whether `name` holds `search`, ignoring letter case; everything matches an empty search, and a missing
/// name matches only that.
bool visitorNameMatches(const std::optional<QString> &name, const QString &search);

} // namespace tolvane::reports
