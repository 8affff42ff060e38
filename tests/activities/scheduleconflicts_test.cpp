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

farm::FarmDataLoadedState farmData()
{
    test::PickerFarm farm{{test::typeRow(4, u"Coop"_s, u"scope_type"_s, true), test::typeRow(2, u"Building"_s, u"scope_type"_s, true),
                           test::typeRow(60, u"Cleaning"_s, u"activity_type"_s, true)}};
    farm::FarmDataLoadedState state = farm.loaded();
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
    m.expectedExecutionDate = dayNumberSince2020(Monday);
    m.expectedExecutionTime = 9 * 3600;
    m.expectedCompletionTime = 10 * 3600;
    if (weekdays)
        m.repeatFrequency = QByteArray(1, char(weekdays));
    m.repeatEndDate = repeatEnd;
    m.farmId = 7;
    return m;
}

/// A new schedule on `coop` with staff 2 on `day`, from `from` to `to` o'clock.
ScheduleAnswers planned(qint64 coop, QDate day, int from, int to)
{
    ScheduleAnswers answers;
    answers.activityType = u"Miscellaneous"_s;
    answers.scopeType = u"Coop"_s;
    answers.scopeId = coop;
    answers.staffIds = {2};
    answers.startDateTime = QDateTime(day, QTime(from, 30));
    answers.endDateTime = QDateTime(day, QTime(to, 0));
    return answers;
}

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
    touching.startDateTime = QDateTime(Monday, QTime(10, 0));
    ScheduleAnswers weekly = planned(102, Monday.addDays(-7), 9, 10);
    weekly.repeats = true;
    weekly.repeatDays[3] = true; // Wednesdays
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
    nightWatch.expectedCompletionTime = 2 * 3600;
    const farm::FarmDataLoadedState data = farmData();
    const std::vector<json> found = findConflicts(planned(102, Monday, 22, 23), std::span(&nightWatch, 1), data);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().at("startDateTime"), "2026-03-02T22:00:00");
    EXPECT_EQ(found.front().at("endDateTime"), "2026-03-03T02:00:00");
    // The same evening's early hours are still free.
    EXPECT_TRUE(findConflicts(planned(102, Monday, 20, 21), std::span(&nightWatch, 1), data).empty());
}

TEST(ScheduleConflicts, AnEntryNamesWhatClashes)
{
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
}

} // namespace
