#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace tolvane::locale { class Translations; }
// Helpers the activity lists share: the date fields of the schedule and completion records, and the
// subtitle line of a scheduled-activity row.
namespace tolvane::farm {

/// The furthest an instant may lie from 1970-01-01 UTC, in milliseconds, either way.
inline constexpr qint64 MaxItemDateMsecs = 8'640'000'000'000'000;

/// A record's date field, which may arrive as a date, an ISO-8601 text or milliseconds since 1970-01-01 UTC:
/// a date-time is returned as it is, a date as its local midnight, a text when it parses, an integer as
/// that instant in local time. Anything else, and a text that is not a date, gives none. Throws
/// std::range_error for an integer beyond `MaxItemDateMsecs` either way.
std::optional<QDateTime> readItemDate(const QVariant &value);

/// "HH:mm".
QString formatClockTime(const QTime &time);

/// `scopeName`, with the stored "Entire Farm" shown as the translation of "common.entireFarm".
QString localizeEntireFarm(const QString &scopeName, const locale::Translations &translations);

/// The subtitle of a scheduled-activity row: the type's display name (the id as a number when the loaded
/// farm data has no such type), ": " and the localised scope name.
QString scheduledActivitySubtitleText(qint64 activityTypeId, const QString &scopeName,
                                      const farm::FarmDataState &farmData, const locale::Translations &translations);

} // namespace tolvane::farm
