#include "database/daynumbers.h"

#include "engine/clock.h"

#include <stdexcept>

namespace tolvane::db {

namespace {

const QDate kEpochDate(2020, 1, 1);

// Local wall-clock time in `zone` read as if it were UTC, so that packed seconds count local clock seconds.
QDateTime epochLocal(const QTimeZone &zone)
{
    return QDateTime(kEpochDate, QTime(0, 0), zone);
}

} // namespace

QDateTime shiftToTimeZone(const QDateTime &instant, const QString &zoneLabel)
{
    const QDateTime utc = instant.toUTC();
    const QTimeZone zone(zoneLabel.toUtf8());
    if (!zone.isValid())
        return utc;
    return utc.addSecs(zone.offsetFromUtc(utc));
}

QDateTime nowInTimeZone(const QString &zoneLabel, const engine::Clock &clock)
{
    return shiftToTimeZone(clock.now(), zoneLabel);
}

qint64 dayNumberFromDate(const QDateTime &instant, const QTimeZone &zone)
{
    return kEpochDate.daysTo(instant.toTimeZone(zone).date());
}

QDateTime dateFromDayNumber(qint64 dayNumber, const QTimeZone &zone)
{
    const QDate date = kEpochDate.addDays(dayNumber);
    const QDateTime midnight(date, QTime(0, 0), zone);
    if (midnight.isValid() && midnight.toTimeZone(zone).date() == date)
        return midnight;
    // Summer time starts at midnight here (Santiago, Havana, Beirut, Asunción): Qt 6.4 gives an invalid value
    // inside the gap. The day starts where the gap ends, the first minute of the date that exists.
    for (int minute = 1; minute < 24 * 60; ++minute) {
        const QTime time = QTime(0, 0).addSecs(minute * 60);
        const QDateTime moment(date, time, zone);
        // A later Qt may move a time inside the gap forward instead: only a time that exists as asked counts.
        if (moment.isValid() && moment.toTimeZone(zone).date() == date && moment.toTimeZone(zone).time() == time)
            return moment;
    }
    return midnight;
}

std::optional<PackedTime> unpackTime(qint64 packed, const QTimeZone &zone)
{
    if (packed < 1)
        return std::nullopt;
    const qint64 seconds = packed / 10000;
    const int minutes = int(packed % 10000) - 1000;
    return PackedTime{epochLocal(zone).addSecs(seconds), minutes};
}

std::optional<QDateTime> packedTimeInstant(qint64 packed, const QTimeZone &zone)
{
    const auto unpacked = unpackTime(packed, zone);
    if (!unpacked)
        return std::nullopt;
    return unpacked->point.addSecs(qint64(unpacked->minutes) * 60);
}

qint64 packTime(const QDateTime &point, int minutes, const QTimeZone &zone)
{
    if (minutes < -1000 || minutes > 8999)
        throw std::invalid_argument("packed minutes must lie between -1000 and 8999");
    const qint64 seconds = epochLocal(zone).secsTo(point);
    if (seconds < 0)
        throw std::invalid_argument("a packed point cannot lie before 2020-01-01 00:00");
    return seconds * 10000 + (minutes + 1000);
}

namespace {
constexpr qint64 kEpoch2020Seconds = 1577836800;
// The widest instant a date-time holds, in milliseconds either side of 1970.
constexpr qint64 kMaxDateTimeMsecs = 8'640'000'000'000'000;
} // namespace

std::optional<QDateTime> dateFromSecondsSince2020(qint64 seconds)
{
    // Checked in seconds first, so the millisecond product cannot overflow.
    constexpr qint64 kMaxSeconds = kMaxDateTimeMsecs / 1000;
    if (seconds > kMaxSeconds - kEpoch2020Seconds || seconds < -kMaxSeconds - kEpoch2020Seconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch((seconds + kEpoch2020Seconds) * 1000, Qt::UTC);
}

qint64 secondsSince2020(const QDateTime &instant)
{
    const qint64 msecs = instant.toMSecsSinceEpoch();
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    return seconds - kEpoch2020Seconds;
}

} // namespace tolvane::db
