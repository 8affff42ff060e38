#pragma once

// When a scheduled activity is due, and how its priority ranks: the rules the scheduling screens, the
// activity lists and the activity figures share.

#include "database/rows/activitytables.h"

#include <QtCore/QString>

namespace tolvane::farm {

/// The weekday of day number `day`: 0 Sunday to 6 Saturday (day 0, 2020-01-01, is a Wednesday).
int weekdayOf(qint64 day);

/// Whether the activity is due on `day`: a one-off activity (no weekday bits) on its expected execution date; a
/// repeating one on the weekdays of its first byte's bits, from its expected execution date through its repeat
/// end date (no end when there is none).
bool masterFallsOn(const db::ActivityMaster &master, qint64 day);

/// Where a priority name sorts, most pressing first: "Urgent" or "Critical" 0, "High" 1, "Normal" or "Medium" 2,
/// "Low" 3, any other name (or none) 4. Names are compared exactly, as the farm's types store them.
int priorityRank(const QString &priority);

} // namespace tolvane::farm
