#pragma once

#include <QtCore/QString>

namespace tolvane::locale {

class Translations;

/// The display title of an activity or report type, as the location selector heads itself: a report type
/// ("FeedReport") by its "activityTypes.<kind>Report" text, else the kind and " Report"; the seven schedulable
/// types by their titles ("Feeding" gives "activityTypes.feedingSchedule"); any other type by
/// "activityTypes." and the lower-cased type with blanks as "_", else unchanged.
QString localizedScheduleTypeTitle(const QString &type, const Translations &translations);

} // namespace tolvane::locale
