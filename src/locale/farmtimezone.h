#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <chrono>

namespace tolvane::locale {

/// The signed offset of a label "UTC", "UTC+H", "UTC-HH:MM"; zero for anything that does not parse. The
/// character after "UTC" is taken as the sign whatever it is ("UTC 5" is +5 h).
std::chrono::minutes parseUtcOffset(const QString &label);

/// The offset from UTC of a farm's zone at `instant`, for both forms the app stores: a zone name such as
/// "Africa/Nairobi" (from the farm creation wizard; its summer time counts) and a label such as "UTC+03:00"
/// (read as parseUtcOffset reads it). An empty or unknown text is UTC.
std::chrono::seconds farmZoneOffset(const QString &zone, const QDateTime &instant);

} // namespace tolvane::locale
