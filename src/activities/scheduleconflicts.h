#pragma once

// Which activities already scheduled on the farm clash with a new schedule: on a day both take place, at times
// that overlap, on the same place or with a staff member in common.

#include "activities/scheduleform.h"
#include "database/farmdatabase.h"
#include "database/rows/activitytables.h"
#include "farm/farmdatastates.h"

#include <qcoro/qcorotask.h>

#include <span>
#include <vector>

namespace tolvane::activities {

/// The conflict entries of `answers` among the farm's `masters`, in the masters' order, one per clashing master:
/// {"activityId", "activityType", "scopeType", "scopeId", "scopeName", "staffNames", "startDateTime",
/// "endDateTime"} (the two times on the first day they clash, as ISO texts; "unknown" for a type the farm lacks;
/// the scope name null for the farm and for a place the data lacks, which the screen words).
/// Names come from the loaded farm data.
std::vector<nlohmann::json> findConflicts(const ScheduleAnswers &answers, std::span<const db::ActivityMaster> masters,
                                          const farm::FarmDataLoadedState &data);

/// The farm's masters read on a database object of the job's own, then `findConflicts`; none for a state that is
/// not loaded. Errors give an empty list.
QCoro::Task<std::vector<nlohmann::json>> findScheduleConflicts(ScheduleAnswers answers, farm::FarmDataState state,
                                                               db::FarmDatabaseOptions database);

} // namespace tolvane::activities
