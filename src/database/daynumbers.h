#pragma once

// Dates are stored as day numbers: calendar days since 1 January 2020 in a named zone, so that a summer date is
// filed under its own day and not the day before.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>

namespace tolvane::engine { class Clock; }
namespace tolvane::db {

/// The instant converted to UTC and then moved forward by the offset from UTC that `zoneLabel` has at that
/// instant. "UTC" and any label the platform does not know add nothing. Never fails.
QDateTime shiftToTimeZone(const QDateTime &instant, const QString &zoneLabel);

/// The wall-clock time of the zone `zoneLabel` now, in the form shiftToTimeZone gives: marked UTC, its
/// calendar fields read as that zone's clock. The day it falls on is its date, never a count of 24-hour steps.
QDateTime nowInTimeZone(const QString &zoneLabel, const engine::Clock &clock);

/// The calendar day of `instant` in `zone`, counted from 2020-01-01 (day 0); earlier days are negative.
qint64 dayNumberFromDate(const QDateTime &instant, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// Midnight at the start of day `dayNumber` in `zone` (the first valid moment of that day where summer time
/// skips midnight). dayNumberFromDate gives `dayNumber` back.
QDateTime dateFromDayNumber(qint64 dayNumber, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The UTC instant `seconds` whole seconds after 2020-01-01 00:00 UTC (the unit of the server's created_at and
/// updated_at stamps); none when it falls outside the range a date-time can hold.
std::optional<QDateTime> dateFromSecondsSince2020(qint64 seconds);
/// The whole seconds from 2020-01-01 00:00 UTC to `instant` (the fraction dropped toward the past).
qint64 secondsSince2020(const QDateTime &instant);

/// A point in time and a count of minutes packed in one integer: v / 10000 counts seconds from 2020-01-01 00:00
/// local time, (v mod 10000) - 1000 the minutes added to that point; a value below 1 is no time.
struct PackedTime {
    QDateTime point;
    int minutes = 0;
};

/// The point and minutes of a packed value; none for a value below 1.
std::optional<PackedTime> unpackTime(qint64 packed, const QTimeZone &zone = QTimeZone::systemTimeZone());
/// The instant a packed value stands for: its point plus its minutes; none for a value below 1.
std::optional<QDateTime> packedTimeInstant(qint64 packed, const QTimeZone &zone = QTimeZone::systemTimeZone());
/// Packs a point (whole seconds) and minutes (-1000 to 8999). Throws std::invalid_argument outside that range
/// or for a point before 2020-01-01 00:00 local time, which would not read back.
qint64 packTime(const QDateTime &point, int minutes, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace tolvane::db
