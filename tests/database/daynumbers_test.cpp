// Day numbers are calendar days in a named zone; packed times and the zone shift.
#include "database/daynumbers.h"

#include "engine/clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::db;

namespace {

// The check is non-fatal because gtest's ASSERT macros need a function returning void. An unknown
// id is therefore reported by name, and the invalid zone is still returned to the caller.
QTimeZone zone(const char *id)
{
    const QTimeZone z(id);
    EXPECT_TRUE(z.isValid()) << id;
    return z;
}

QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// The arguments are the wall clock in `z`, not UTC: 22:00 on 1 July 2024 in Sydney is the instant
// 12:00 UTC.
QDateTime local(const QTimeZone &z, int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), z);
}

} // namespace

TEST(DayNumbers, CountCalendarDaysInTheNamedZone)
{
    // Zones built from seconds east of UTC have a fixed offset, so these two cases are free of
    // summer time.
    const QTimeZone plus3 = QTimeZone(3 * 3600);
    const QTimeZone minus5 = QTimeZone(-5 * 3600);
    const QTimeZone london = zone("Europe/London");
    const QTimeZone sydney = zone("Australia/Sydney");
    struct Case {
        const char *what;
        QDateTime instant;
        QTimeZone zone;
        qint64 day;
    };
    // Day 0 is 1 January 2020. The 400 checks out by hand: 2020 has 366 days, January 2021 adds 31
    // to reach 397 on 1 February, and three more days give 4 February. At five hours behind UTC, 2
    // January 00:00 UTC is still 19:00 on 1 January, hence day 0.
    const Case cases[] = {
        {"epoch in UTC", utc(2020, 1, 1), QTimeZone::utc(), 0},
        {"one second before the epoch", utc(2019, 12, 31, 23, 59), QTimeZone::utc(), -1},
        {"a day before", utc(2019, 12, 31), QTimeZone::utc(), -1},
        {"400 days on", utc(2021, 2, 4), QTimeZone::utc(), 400},
        {"2 Jan 00:00 UTC ahead of UTC", utc(2020, 1, 2), plus3, 1},
        {"2 Jan 00:00 UTC behind UTC", utc(2020, 1, 2), minus5, 0},
        {"London summer midnight", local(london, 2024, 7, 1), london, QDate(2020, 1, 1).daysTo(QDate(2024, 7, 1))},
        {"London summer 00:30 is 23:30 UTC the day before", local(london, 2024, 7, 1, 0, 30), london,
         QDate(2020, 1, 1).daysTo(QDate(2024, 7, 1))},
        {"London winter evening", local(london, 2024, 1, 15, 23, 59), london,
         QDate(2020, 1, 1).daysTo(QDate(2024, 1, 15))},
        {"Sydney summer (January) midnight", local(sydney, 2024, 1, 10), sydney,
         QDate(2020, 1, 1).daysTo(QDate(2024, 1, 10))},
        {"Sydney winter (July) midnight", local(sydney, 2024, 7, 10), sydney,
         QDate(2020, 1, 1).daysTo(QDate(2024, 7, 10))},
        {"before the epoch in Sydney", local(sydney, 2019, 6, 1, 12), sydney,
         QDate(2020, 1, 1).daysTo(QDate(2019, 6, 1))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dayNumberFromDate(c.instant, c.zone), c.day);
        // The way back yields the start of the day, not the original instant, so the round trip is
        // checked on the day number and the local time of day.
        const QDateTime midnight = dateFromDayNumber(c.day, c.zone);
        EXPECT_EQ(dayNumberFromDate(midnight, c.zone), c.day);
        EXPECT_EQ(midnight.toTimeZone(c.zone).time(), QTime(0, 0));
    }
}

TEST(DayNumbers, RoundTripEveryDayAcrossSummerTimeChanges)
{
    // Both directions of both hemispheres' changes lie within these years; São Paulo moved at midnight.
    for (const char *id : {"Europe/London", "Australia/Sydney", "America/Sao_Paulo", "UTC"}) {
        SCOPED_TRACE(id);
        const QTimeZone z = zone(id);
        // The range runs from 27 November 2018 to 14 April 2023, so negative numbers and the leap
        // day of 2020 are included.
        for (qint64 day = -400; day < 1200; ++day) {
            const QDateTime start = dateFromDayNumber(day, z);
            ASSERT_EQ(dayNumberFromDate(start, z), day);
            // The last second is found from the start of the next day rather than by adding 86400
            // seconds, because days with a clock change last 23 or 25 hours.
            ASSERT_EQ(dayNumberFromDate(dateFromDayNumber(day + 1, z).addSecs(-1), z), day);
            // The expected date comes from pure calendar arithmetic with no zone involved, so an
            // error made equally in both conversions would still show here.
            ASSERT_EQ(start.toTimeZone(z).date(), QDate(2020, 1, 1).addDays(day));
        }
    }
}

TEST(DayNumbers, ADayWhoseMidnightSummerTimeSkipsStartsAtItsFirstValidMoment)
{
    struct Case {
        const char *zone;
        QDate date;
    };
    const Case cases[] = {
        {"America/Santiago", QDate(2022, 9, 11)},
        {"America/Havana", QDate(2022, 3, 13)},
        {"Asia/Beirut", QDate(2022, 3, 27)},
        {"America/Asuncion", QDate(2022, 10, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone z = zone(c.zone);
        const qint64 day = QDate(2020, 1, 1).daysTo(c.date);
        const QDateTime start = dateFromDayNumber(day, z);
        ASSERT_TRUE(start.isValid());
        EXPECT_EQ(start.toTimeZone(z).date(), c.date);
        EXPECT_EQ(start.toTimeZone(z).time(), QTime(1, 0)); // the clocks go from 00:00 to 01:00
        EXPECT_EQ(dayNumberFromDate(start, z), day);
        // The moment before it belongs to the day before.
        EXPECT_EQ(dayNumberFromDate(start.addSecs(-1), z), day - 1);
        // The day before keeps its full 24 hours. The skipped hour is missing from the day that
        // starts at 01:00, which therefore has 23.
        EXPECT_EQ(dateFromDayNumber(day - 1, z).secsTo(start), 24 * 3600);
    }
}

// The result is a UTC date-time whose clock reading is the zone's local time, so it is generally a
// different instant from the one passed in. London in July turns 12:00 into 13:00, while in
// January nothing moves.
TEST(ShiftToTimeZone, MovesByTheLabelsOffset)
{
    const QDateTime instant = utc(2024, 7, 1, 12);
    EXPECT_EQ(shiftToTimeZone(instant, u"UTC"_s), instant);
    // QDateTime's equality compares instants and would accept another time spec, so the spec is
    // checked separately.
    EXPECT_EQ(shiftToTimeZone(instant, u"UTC"_s).timeSpec(), Qt::UTC);
    EXPECT_EQ(shiftToTimeZone(instant, u"Europe/London"_s), utc(2024, 7, 1, 13));
    EXPECT_EQ(shiftToTimeZone(utc(2024, 1, 1, 12), u"Europe/London"_s), utc(2024, 1, 1, 12));
    EXPECT_EQ(shiftToTimeZone(instant, u"Australia/Sydney"_s), utc(2024, 7, 1, 22));
    // An unknown zone label leaves the instant as it was instead of giving an invalid date.
    EXPECT_EQ(shiftToTimeZone(instant, u"No/Such_Zone"_s), instant);
    EXPECT_EQ(shiftToTimeZone(local(zone("Australia/Sydney"), 2024, 7, 1, 22), u"UTC"_s), instant);
}

TEST(NowInTimeZone, ReadsTheZonesClockAndItsCalendarDay)
{
    // Returns whatever instant the test has put in `at`, so the results do not depend on when the
    // test runs.
    struct StoppedClock final : tolvane::engine::Clock {
        QDateTime at;
        QDateTime now() const override { return at; }
    };
    struct Case {
        const char *label;
        QDateTime now;
        QDateTime wallClock;
        qint64 day; ///< the day number of the zone's date
    };
    const qint64 july1 = QDate(2020, 1, 1).daysTo(QDate(2024, 7, 1));
    // The labels are offsets in several spellings, with and without minutes. For example, 18:45
    // plus 5:30 is 24:15, which is 00:15 on the next day, and 10:00 on 28 February plus 14 hours
    // is midnight on the 29th.
    const Case cases[] = {
        {"UTC", utc(2024, 7, 1, 12), utc(2024, 7, 1, 12), july1},
        {"UTC+03:00", utc(2024, 7, 1, 12), utc(2024, 7, 1, 15), july1},
        // Late evening in UTC is already the next day three hours east, and still the day before five west.
        {"UTC+03:00", utc(2024, 6, 30, 22, 30), utc(2024, 7, 1, 1, 30), july1},
        {"UTC-05", utc(2024, 7, 2, 3), utc(2024, 7, 1, 22), july1},
        {"UTC+05:30", utc(2024, 6, 30, 18, 45), utc(2024, 7, 1, 0, 15), july1},
        // The last day of a leap February is a whole calendar day, whatever its hours.
        {"UTC+14:00", utc(2024, 2, 28, 10), utc(2024, 2, 29, 0), QDate(2020, 1, 1).daysTo(QDate(2024, 2, 29))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        StoppedClock clock;
        clock.at = c.now;
        const QDateTime shifted = nowInTimeZone(QString::fromLatin1(c.label), clock);
        EXPECT_EQ(shifted, c.wallClock);
        EXPECT_EQ(shifted.timeSpec(), Qt::UTC);
        // The day is counted in UTC because the shifted value already carries the zone's reading.
        // Passing the zone here would apply the offset a second time.
        EXPECT_EQ(dayNumberFromDate(shifted, QTimeZone::utc()), c.day);
    }
}

TEST(PackedTime, ReadsPointAndMinutes)
{
    const QTimeZone london = zone("Europe/London");
    const QDateTime epoch = local(london, 2020, 1, 1);
    struct Case {
        qint64 packed;
        qint64 seconds;
        int minutes;
    };
    // A packed value is seconds since the zone's epoch times 10000, plus 1000, plus the minutes.
    // So 36000940 splits into 3600 seconds and 940, and 940 less 1000 is -60 minutes. The last two
    // rows sit at the edges: 1 gives -999 minutes and 19999 gives 8999.
    const Case cases[] = {
        {1000, 0, 0},          // the epoch itself, no minutes
        {10001000, 1000, 0},   //
        {36001030, 3600, 30},  // an hour on, plus 30 minutes
        {36000940, 3600, -60}, // minutes may be negative
        {1, 0, -999},
        {19999, 1, 8999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packed);
        const auto unpacked = unpackTime(c.packed, london);
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(unpacked->point, epoch.addSecs(c.seconds));
        EXPECT_EQ(unpacked->minutes, c.minutes);
        // The instant is the point moved by the minutes: 36001030 lands 3600 + 30 * 60 = 5400
        // seconds after the epoch.
        EXPECT_EQ(*packedTimeInstant(c.packed, london), epoch.addSecs(c.seconds + c.minutes * 60));
        EXPECT_EQ(packTime(unpacked->point, unpacked->minutes, london), c.packed);
    }
    // Zero and negative numbers mean no time at all, although zero would otherwise split into
    // second 0 and -1000 minutes.
    EXPECT_FALSE(unpackTime(0, london));
    EXPECT_FALSE(unpackTime(-5, london));
    EXPECT_FALSE(packedTimeInstant(0, london));
    // The minutes must fit in the four digits below the seconds: 9000 + 1000 is 10000, which would
    // read back as one more second. Likewise -1001 would borrow from the seconds.
    EXPECT_THROW(packTime(epoch, 9000, london), std::invalid_argument);
    EXPECT_THROW(packTime(epoch, -1001, london), std::invalid_argument);
    EXPECT_THROW(packTime(epoch.addSecs(-1), 0, london), std::invalid_argument);
}
