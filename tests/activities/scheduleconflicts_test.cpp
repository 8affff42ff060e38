// Which schedules already on the farm clash with a new one.
#include "activities/scheduleconflicts.h"

#include "support/core/pickerfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// 2026-03-02 is a Monday.
const QDate Monday(2026, 3, 2);

// Ids tie this data to the builders below: master() stores type 60 and scope type 4, so those rows
// must exist here for an entry to say "Cleaning" and "Coop". Coops 101 and 102 and staff 2 and 3
// are likewise what the cases refer to by number.
farm::FarmDataLoadedState farmData()
{
    test::PickerFarm farm{{test::typeRow(4, u"Coop"_s, u"scope_type"_s, true), test::typeRow(2, u"Building"_s, u"scope_type"_s, true),
                           test::typeRow(60, u"Cleaning"_s, u"activity_type"_s, true)}};
    farm::FarmDataLoadedState state = farm.loaded();
    // The third field of a coop stays at its default here. The namesakes case further down sets it
    // to 3 and 4, the ids of the path rows that place the two coops in their buildings.
    state.coops = farm::Immutable<std::vector<farm::CoopSummary>>(
        std::vector<farm::CoopSummary>{{{101, u"Coop One"_s, {}}}, {{102, u"Coop Two"_s, {}}}});
    state.staff = farm::Immutable<std::vector<farm::StaffSummary>>(
        std::vector<farm::StaffSummary>{{2, u"u2"_s, u"Mary"_s, u"Worker"_s}, {3, u"u3"_s, u"John"_s, u"Worker"_s}});
    return state;
}

/// A cleaning of 09:00 to 10:00 on `coop` by `staff`, on Monday or every week on `weekdays`.
db::ActivityMaster master(qint64 id, qint64 coop, QString staff, int weekdays = 0, std::optional<qint64> repeatEnd = {})
{
    db::ActivityMaster m;
    m.activityId = id;
    m.activityTypeId = 60;
    m.scopeTypeId = 4;
    m.scopeId = coop;
    m.staffIds = std::move(staff);
    // Stored dates are day numbers with 2020-01-01 as 0, so this Monday is 2252. Stored times are
    // seconds from midnight, which makes 09:00 the number 32400. The date and the time are
    // separate fields, so an end time says nothing by itself about which day it falls on.
    m.expectedExecutionDate = dayNumberSince2020(Monday);
    m.expectedExecutionTime = 9 * 3600;
    m.expectedCompletionTime = 10 * 3600;
    // The mask is one byte with Sunday in bit 0, so 2 means Mondays and 8 means Wednesdays. A mask
    // of 0 leaves the field untouched, which is how a schedule that happens once is described.
    if (weekdays)
        m.repeatFrequency = QByteArray(1, char(weekdays));
    m.repeatEndDate = repeatEnd;
    m.farmId = 7;
    return m;
}

/// A new schedule on `coop` with staff 2 on `day`, from `from` to `to`.
ScheduleAnswers plannedAt(qint64 coop, QDate day, QTime from, QTime to)
{
    // The new schedule has staff 2 in every case, so whether a member is shared depends on the id
    // list given to master(). Start and end both fall on `day`, so `to` has to be later than
    // `from`.
    ScheduleAnswers answers;
    answers.activityType = u"Miscellaneous"_s;
    answers.scopeType = u"Coop"_s;
    answers.scopeId = coop;
    answers.staffIds = {2};
    answers.startDateTime = QDateTime(day, from);
    answers.endDateTime = QDateTime(day, to);
    return answers;
}

/// A new schedule on `coop` with staff 2 on `day`, from half past `from` to `to` o'clock.
ScheduleAnswers planned(qint64 coop, QDate day, int from, int to)
{
    // The half hour makes the overlap partial: planned(101, Monday, 9, 11) runs from 09:30 to
    // 11:00 and shares just 09:30 to 10:00 with the cleaning from master().
    return plannedAt(coop, day, QTime(from, 30), QTime(to, 0));
}

// A clash takes two things at once: an overlap in time on a common day, and the same place or a
// shared member. The cases start from a pair that clashes and then take away or replace one of
// these.
TEST(ScheduleConflicts, SameDayOverlappingTimeAndAPlaceOrAMemberInCommon)
{
    const farm::FarmDataLoadedState data = farmData();
    struct Case {
        const char *name;
        ScheduleAnswers answers;
        db::ActivityMaster existing;
        bool clash;
    };
    ScheduleAnswers touching = planned(101, Monday, 10, 11);
    // planned() would start at 10:30, so the start is moved to 10:00, the moment the stored
    // cleaning ends. The end of a schedule is exclusive, and touching ones do not clash.
    touching.startDateTime = QDateTime(Monday, QTime(10, 0));
    // Begins on Monday 23 February but repeats on Wednesdays, against a stored schedule that
    // begins on Monday 2 March and also repeats on Wednesdays. Neither first date is a Wednesday,
    // so the clash is found only if both sides are expanded by weekday; the first common day is 4
    // March.
    ScheduleAnswers weekly = planned(102, Monday.addDays(-7), 9, 10);
    weekly.repeats = true;
    weekly.repeatDays[3] = true; // Wednesdays
    // Dates to keep in mind: a week after Monday is 9 March and eight days after is Tuesday 10
    // March. The ended repetition stops on 5 March, before its next Monday, so 9 March is free.
    // The ids "12,22" contain the digit 2 but not the id 2, which a plain text search would get
    // wrong.
    const Case cases[] = {
        {"same coop, same time", planned(101, Monday, 9, 11), master(1, 101, u"3"_s), true},
        {"same coop, starting when it ends", touching, master(1, 101, u"3"_s), false},
        {"same coop, another day", planned(101, Monday.addDays(1), 9, 11), master(1, 101, u"3"_s), false},
        {"another coop, a member in common", planned(102, Monday, 9, 11), master(1, 101, u"3,2"_s), true},
        {"staff ids are whole ids, not digits", planned(102, Monday, 9, 11), master(1, 101, u"12,22"_s), false},
        {"another coop, other staff", planned(102, Monday, 9, 11), master(1, 101, u"3"_s), false},
        {"a weekly Monday clashes a week on", planned(101, Monday.addDays(7), 9, 11), master(1, 101, u"3"_s, 2), true},
        {"a weekly Monday, on a Tuesday", planned(101, Monday.addDays(8), 9, 11), master(1, 101, u"3"_s, 2), false},
        {"a repetition that has ended", planned(101, Monday.addDays(7), 9, 11),
         master(1, 101, u"3"_s, 2, dayNumberSince2020(Monday.addDays(3))), false},
        {"a new weekly Wednesday against a repeating Wednesday", weekly, master(1, 102, u"3"_s, 8), true},
    };
    for (const Case &c : cases) {
        const std::vector<json> found = findConflicts(c.answers, std::span(&c.existing, 1), data);
        EXPECT_EQ(!found.empty(), c.clash) << c.name;
    }
}

TEST(ScheduleConflicts, AScheduleThatRunsPastMidnightHoldsTheRestOfItsEvening)
{
    // A night watch of 22:00 to 02:00 is stored with an end before its start: it was taken for a moment at 22:00,
    // so a task at 22:30 with the same member passed as free.
    db::ActivityMaster nightWatch = master(8, 101, u"2"_s);
    nightWatch.expectedExecutionTime = 22 * 3600;
    // An end of 7200 against a start of 79200 is the stored form of a schedule that finishes on
    // the following day.
    nightWatch.expectedCompletionTime = 2 * 3600;
    const farm::FarmDataLoadedState data = farmData();
    // The coops differ, 102 against 101, so staff 2 is the one thing in common and the clash rests
    // on the hours alone.
    const std::vector<json> found = findConflicts(planned(102, Monday, 22, 23), std::span(&nightWatch, 1), data);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().at("startDateTime"), "2026-03-02T22:00:00");
    EXPECT_EQ(found.front().at("endDateTime"), "2026-03-03T02:00:00");
    // The same evening's early hours are still free.
    EXPECT_TRUE(findConflicts(planned(102, Monday, 20, 21), std::span(&nightWatch, 1), data).empty());
}

TEST(ScheduleConflicts, AScheduleThatRunsPastMidnightHoldsTheNextMorningToo)
{
    // A night watch of 22:00 to 02:00 still runs at 01:00 the day after it starts, yet a task then with the same
    // member passed as free: only the evening part was counted.
    const auto nightWatch = [](int weekdays = 0, std::optional<qint64> repeatEnd = {}, qint64 end = 2 * 3600) {
        db::ActivityMaster m = master(8, 101, u"2"_s, weekdays, repeatEnd);
        m.expectedExecutionTime = 22 * 3600;
        // An `end` of 0 is midnight. It is still below the start, so the night fills the evening
        // up to midnight and has no part on the next day.
        m.expectedCompletionTime = end;
        return m;
    };
    const QDate tuesday = Monday.addDays(1);
    // Runs from 00:30 to 02:00 on Monday. It touches the early hours, yet its end lies after its
    // start, so it must not be carried into Tuesday as a night watch is.
    db::ActivityMaster earlyRound = master(9, 101, u"2"_s);
    earlyRound.expectedExecutionTime = 30 * 60;
    earlyRound.expectedCompletionTime = 2 * 3600;
    // The series begins on Tuesday 24 February, before the night watch exists. Its run on 3 March
    // meets the tail of the night that began on 2 March, so the search has to compare nights with
    // later runs too, beyond the first date.
    ScheduleAnswers everyTuesday = plannedAt(102, Monday.addDays(-6), QTime(1, 0), QTime(1, 30));
    everyTuesday.repeats = true;
    everyTuesday.repeatDays[2] = true;
    // On Tuesday 3 March this runs from 01:00 and meets the Monday night's last hour. A search
    // that ignored the night begun the day before would report 9 March as the first clash.
    ScheduleAnswers allDayFromTuesday = plannedAt(102, tuesday, QTime(1, 0), QTime(23, 30));
    allDayFromTuesday.repeats = true;
    allDayFromTuesday.repeatDays.fill(true);
    struct Case {
        const char *name;
        ScheduleAnswers answers;
        db::ActivityMaster existing;
        const char *start; // the first clashing night's start and end, none when free
        const char *end;
    };
    // The expected start is that of the night, which may lie on the day before the task. The
    // repeat end limits the day a night begins on: with a last repetition on 9 March, the hours up
    // to 02:00 on 10 March are still taken.
    const Case cases[] = {
        {"inside the evening part", plannedAt(102, Monday, QTime(23, 0), QTime(23, 30)), nightWatch(),
         "2026-03-02T22:00:00", "2026-03-03T02:00:00"},
        {"inside the next morning's part", plannedAt(102, tuesday, QTime(1, 0), QTime(1, 30)), nightWatch(),
         "2026-03-02T22:00:00", "2026-03-03T02:00:00"},
        {"from midnight on the next day", plannedAt(102, tuesday, QTime(0, 0), QTime(0, 15)), nightWatch(),
         "2026-03-02T22:00:00", "2026-03-03T02:00:00"},
        {"starting just when it ends", plannedAt(102, tuesday, QTime(2, 0), QTime(3, 0)), nightWatch(), nullptr, nullptr},
        {"the early hours of its own first day", plannedAt(102, Monday, QTime(1, 0), QTime(1, 30)), nightWatch(), nullptr,
         nullptr},
        {"two days after a night that does not repeat", plannedAt(102, Monday.addDays(2), QTime(1, 0), QTime(1, 30)),
         nightWatch(), nullptr, nullptr},
        {"the morning after a Monday night a week on", plannedAt(102, tuesday.addDays(7), QTime(1, 0), QTime(1, 30)),
         nightWatch(2), "2026-03-09T22:00:00", "2026-03-10T02:00:00"},
        {"a Monday morning of a Monday night", plannedAt(102, Monday.addDays(7), QTime(1, 0), QTime(1, 30)), nightWatch(2),
         nullptr, nullptr},
        {"the morning after the last repetition", plannedAt(102, tuesday.addDays(7), QTime(1, 0), QTime(1, 30)),
         nightWatch(2, dayNumberSince2020(Monday.addDays(7))), "2026-03-09T22:00:00", "2026-03-10T02:00:00"},
        {"a weekly Tuesday task begun the week before", everyTuesday, nightWatch(), "2026-03-02T22:00:00",
         "2026-03-03T02:00:00"},
        {"a daily task clashes first in the morning after the first night", allDayFromTuesday, nightWatch(2),
         "2026-03-02T22:00:00", "2026-03-03T02:00:00"},
        {"a night ending at midnight leaves the next day free", plannedAt(102, tuesday, QTime(0, 0), QTime(0, 30)),
         nightWatch(0, {}, 0), nullptr, nullptr},
        {"an early schedule that is not overnight holds no day after", plannedAt(102, tuesday, QTime(1, 0), QTime(1, 30)),
         earlyRound, nullptr, nullptr},
    };
    const farm::FarmDataLoadedState data = farmData();
    for (const Case &c : cases) {
        const std::vector<json> found = findConflicts(c.answers, std::span(&c.existing, 1), data);
        // A null start stands for a free slot. The loop moves on here because front() on an empty
        // vector is undefined.
        if (!c.start) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found.front().at("startDateTime"), c.start) << c.name;
        EXPECT_EQ(found.front().at("endDateTime"), c.end) << c.name;
    }
}

TEST(ScheduleConflicts, AnEntryNamesWhatClashes)
{
    // Schedule 6 has the same hours but another coop and staff 3 alone, so it must stay out of the
    // result and the single entry has to be schedule 5.
    const db::ActivityMaster existing[] = {master(5, 101, u"2,3"_s), master(6, 102, u"3"_s)};
    const std::vector<json> found = findConflicts(planned(101, Monday, 9, 11), existing, farmData());
    ASSERT_EQ(found.size(), 1u);
    const json &entry = found.front();
    EXPECT_EQ(entry.at("activityId"), 5);
    EXPECT_EQ(entry.at("activityType"), "Cleaning");
    EXPECT_EQ(entry.at("scopeType"), "Coop");
    EXPECT_EQ(entry.at("scopeName"), "Coop One");
    EXPECT_EQ(entry.at("staffNames"), json::array({"Mary", "John"}));
    EXPECT_EQ(entry.at("startDateTime"), "2026-03-02T09:00:00");
    EXPECT_EQ(entry.at("endDateTime"), "2026-03-02T10:00:00");

    // A place the loaded data lacks comes with its id and without a name, which the screen words.
    const db::ActivityMaster gone[] = {master(7, 999, u"2"_s)};
    const std::vector<json> unnamed = findConflicts(planned(999, Monday, 9, 11), gone, farmData());
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_TRUE(unnamed.front().at("scopeName").is_null());
    EXPECT_EQ(unnamed.front().at("scopeId"), 999);

    // Two coops of one name are told apart by what holds them, as in the pickers.
    farm::FarmDataLoadedState namesakes = farmData();
    namesakes.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(
        std::vector<farm::BuildingSummary>{{{1, u"Barn"_s, 1}}, {{2, u"Shed"_s, 2}}});
    std::vector<db::Path> paths;
    // Pairs of building and coop, where a coop of 0 marks the row of the building itself. The rows
    // get ids 1 to 4 in this order, and the buildings and coops around this loop refer to those
    // numbers.
    for (const auto &[building, coop] : {std::pair<qint64, qint64>{1, 0}, {2, 0}, {1, 101}, {2, 102}}) {
        db::Path &path = paths.emplace_back();
        // The row has already been added, so the size counts it and ids start at 1.
        path.pathId = qint64(paths.size());
        path.buildingId = building;
        if (coop)
            path.coopId = coop;
    }
    namesakes.paths = farm::Immutable<std::vector<db::Path>>(std::move(paths));
    namesakes.coops = farm::Immutable<std::vector<farm::CoopSummary>>(
        std::vector<farm::CoopSummary>{{{101, u"Pen"_s, 3}}, {{102, u"Pen"_s, 4}}});
    // Coop 101 points to path 3, path 3 names building 1, and building 1 is the Barn, which gives
    // the suffix expected below.
    const std::vector<json> both = findConflicts(planned(101, Monday, 9, 11), existing, namesakes);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both.front().at("scopeName"), "Pen \u00b7 Barn");
}

} // namespace
