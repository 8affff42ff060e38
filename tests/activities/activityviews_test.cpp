// The schedule and due lists' rules and the deletion of a schedule: what the cards write for each activity
// type in the farm's units, the colours, and a deletion that reports its own outcome, once per confirmation.
#include "activities/screens/activityfullviews.h"
#include "activities/screens/scheduledeletion.h"

#include "schedulingfixture.h"

#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/activitydetails.h"
#include "dashboard/cards/schedulelook.h"
#include "dashboard/screens/cards/activitycompletiontiles.h"
#include "dashboard/data/dashboarddatastore.h"
#include "database/daynumbers.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// Fills in just the fields that the measure rules depend on and leaves the rest at their defaults.
dashboard::ActivitySchedule schedule(const QString &type, std::optional<double> value, std::optional<qint64> secondary,
                                     std::optional<QString> valueTypeName = std::nullopt)
{
    dashboard::ActivitySchedule s;
    s.activityType = type;
    s.reportedValue = value;
    s.secondaryValue = secondary;
    s.valueTypeName = std::move(valueTypeName);
    return s;
}

// Pairs each activity type with its two captions and texts. The type decides which unit a raw
// number gets, and for production and transfer the name of the value type decides as well.
TEST(ScheduleMeasures, BaseUnitsAreShownAsWeightsAndVolumesNotAsTheirRawNumbers)
{
    struct Case {
        dashboard::ActivitySchedule schedule;
        dashboard::ScheduleMeasures expected;
    };
    // 2500 becomes 2.5 kg and 10000 becomes 10.0 L, both divided by 1000, while 30 eggs stay
    // pieces. A transfer of feed is a weight, one of equipment a count. A missing value, or a
    // water volume of 0, reads "--". Miscellaneous shows "--" even for the values it has, and
    // "feeding" in lower case works like "Feeding".
    const Case cases[] = {
        {schedule(u"Feeding"_s, 2500, 10000), {u"Feed Quantity"_s, u"2.5 kg"_s, u"Water Volume"_s, u"10.0 L"_s}},
        {schedule(u"feeding"_s, std::nullopt, 0), {u"Feed Quantity"_s, u"--"_s, u"Water Volume"_s, u"--"_s}},
        {schedule(u"WeightMonitoring"_s, 1800, std::nullopt),
         {u"Target Weight"_s, u"1.8 kg"_s, u"Secondary Value"_s, u"--"_s}},
        {schedule(u"ProductionCollection"_s, 30, std::nullopt, u"Eggs"_s),
         {u"Expected Production"_s, u"30.0 pieces"_s, u"Secondary Value"_s, u"--"_s}},
        {schedule(u"ProductionCollection"_s, 12000, std::nullopt, u"Milk"_s),
         {u"Expected Production"_s, u"12.0 L"_s, u"Secondary Value"_s, u"--"_s}},
        {schedule(u"Medication"_s, 5, 12, u"Amoxicillin"_s),
         {u"Dosage"_s, u"5.0 mg Amoxicillin"_s, u"Animal Count"_s, u"12 animals"_s}},
        {schedule(u"Cleaning"_s, std::nullopt, std::nullopt),
         {u"Cleaning Type"_s, u"General cleaning"_s, u"Secondary Value"_s, u"--"_s}},
        {schedule(u"Transfer"_s, 3, 9, u"Equipment"_s),
         {u"Transfer Amount"_s, u"3.0 units"_s, u"Destination"_s, u"ID: 9"_s}},
        {schedule(u"Transfer"_s, 4000, std::nullopt, u"Feed"_s),
         {u"Transfer Amount"_s, u"4.0 kg"_s, u"Destination"_s, u"--"_s}},
        {schedule(u"Miscellaneous"_s, 1, 1), {u"Primary Value"_s, u"--"_s, u"Secondary Value"_s, u"--"_s}},
    };
    const auto en = locale::Translations::load(u"en"_s);
    for (const Case &c : cases) {
        // Some types occur twice, so the value type's name is added to tell the failing case
        // apart.
        SCOPED_TRACE(c.schedule.activityType.toStdString() + " " + c.schedule.valueTypeName.value_or(u""_s).toStdString());
        EXPECT_EQ(dashboard::scheduleMeasures(c.schedule, nullptr, *en), c.expected);
    }
    // The captions, unit words and the animal count read in the chosen language.
    const auto de = locale::Translations::load(u"de"_s);
    // Captions and the word for animals are translated, while the medicine's name, the figure and
    // mg stay as they are.
    EXPECT_EQ(dashboard::scheduleMeasures(schedule(u"Medication"_s, 5, 12, u"Amoxicillin"_s), nullptr, *de),
              (dashboard::ScheduleMeasures{u"Dosierung"_s, u"5.0 mg Amoxicillin"_s, u"Tieranzahl"_s, u"12 Tiere"_s}));
    EXPECT_EQ(dashboard::scheduleMeasures(schedule(u"ProductionCollection"_s, 30, std::nullopt, u"Eggs"_s), nullptr, *de).primaryText,
              u"30.0 Stück"_s);
    EXPECT_EQ(dashboard::scheduleMeasures(schedule(u"Transfer"_s, 3, 9, u"Equipment"_s), nullptr, *de).secondaryCaption, u"Ziel"_s);
}

TEST(ActivityViewRules, DatesColoursAndPriorities)
{
    // A schedule's days read as every other whole date of the screens in that language, not as a fixed
    // day/month/year that reads as another day to a reader of month/day.
    const auto en = locale::Translations::load(u"en"_s);
    // The same day is laid out by language: month name first in English, day first with dots in
    // German.
    const auto de = locale::Translations::load(u"de"_s);
    EXPECT_EQ(dashboard::scheduleDateText(QDate(2025, 3, 5), *en), u"Mar 5, 2025"_s);
    EXPECT_EQ(dashboard::scheduleDateText(QDate(2025, 3, 5), *de), u"05.03.2025"_s);
    EXPECT_EQ(dashboard::scheduleDateText(std::nullopt, *en), u"--"_s);
    dashboard::ActivitySchedule s;
    // Day number 0 is 1 January 2020, so execution dates count whole days from there.
    s.expectedExecutionDate = 0;
    // Seconds, unlike the day number above: 31 days and one hour, which goes past the end of
    // January and makes the month February.
    s.createdAt = 86400 * 31 + 3600;
    EXPECT_EQ(dashboard::scheduleExecutionDate(s), QDate(2020, 1, 1));
    EXPECT_EQ(dashboard::scheduleCreatedDate(s)->month(), 2);

    // Each limit belongs to the band below it: 25 is still red and 25.1 orange, 50 is orange, 75
    // is yellow and 75.1 green. Values outside 0 to 100 take the colour of the nearest end, so -5
    // is red and 130 green.
    const std::pair<double, QColor> levels[] = {{-5, QColor(0xF4, 0x43, 0x36)}, {25, QColor(0xF4, 0x43, 0x36)}, {25.1, QColor(0xFF, 0x98, 0x00)},
                                                {50, QColor(0xFF, 0x98, 0x00)}, {60, QColor(0xFB, 0xC0, 0x2D)},
                                                {75, QColor(0xFB, 0xC0, 0x2D)}, {75.1, QColor(0x4C, 0xAF, 0x50)},
                                                {130, QColor(0x4C, 0xAF, 0x50)}};
    for (const auto &[percent, colour] : levels)
        EXPECT_EQ(dueCompletionColour(percent), colour) << percent;

    // The farm's most pressing priority is "Urgent": it is never drawn as an unknown one.
    EXPECT_EQ(dashboard::priorityBadgeColour(u"Urgent"_s), dashboard::priorityBadgeColour(u"critical"_s));
    // The badge colour is a packed number with alpha. Comparing it with an opaque QColor also
    // checks that the alpha is full.
    EXPECT_EQ(QColor::fromRgba(dashboard::priorityBadgeColour(u"Normal"_s)), QColor(0x9E, 0x9E, 0x9E));
    const auto t = locale::Translations::load(u"en"_s);
    EXPECT_EQ(dashboard::localizedPriorityName(u"High"_s, *t), u"High"_s);
    // A priority without a translation is shown as the farm wrote it.
    EXPECT_EQ(dashboard::localizedPriorityName(u"Whenever"_s, *t), u"Whenever"_s);
}

// Runs the deletion with a signed-in owner, a loaded farm and a scripted server. The default reply
// accepts the removal of activity 5, and the notices are read from the navigator's snack bar.
class ScheduleDeletionTest : public test::SchedulingFixture {
protected:
    void SetUp() override
    {
        setUp(u"FarmOwner"_s, json{{"farmowner", {707, 1003}}}, test::SelectorFarm::loaded());
        answer = {{"success", true}, {"deletedActivityMasterIds", {5}}};
    }
    // Runs a deletion to its end, for at most five seconds. An empty result equals neither true
    // nor false, so a run that does not finish fails either comparison.
    std::optional<bool> remove(qint64 activityId)
    {
        return test::runTask(deleteSchedule(navigator->currentPage(), services(), activityId), std::chrono::seconds(5));
    }
};

TEST_F(ScheduleDeletionTest, ItSaysItIsDeletingThenSaysItsOwnOutcome)
{
    // Keeps the reply back so that the notice shown during the deletion can be read before the
    // outcome replaces it.
    hold = true;
    // The task starts at once and is kept in a variable, because its result is collected after the
    // reply is released.
    QCoro::Task<bool> deleting = deleteSchedule(navigator->currentPage(), services(), 5);
    EXPECT_EQ(snack(), u"Deleting activity..."_s);
    EXPECT_EQ(navigator->snackBarColor(), QColor(0xFF, 0x98, 0x00));
    hold = false;
    // Releasing the hold does not finish the task by itself; the event loop has to run until the
    // reply has been handled.
    const std::optional<bool> deleted = test::runTask(std::move(deleting), std::chrono::seconds(5));
    EXPECT_EQ(deleted, true);
    EXPECT_EQ(navigator->snackBarText(), u"Activity deleted successfully"_s);
    EXPECT_EQ(navigator->snackBarColor(), QColor(0x4C, 0xAF, 0x50));
    ASSERT_EQ(stack.http.requests.size(), 1);
    // The farm id comes from the loaded farm state, as the caller passes no more than the activity
    // id.
    EXPECT_EQ(stack.http.requests.front().url.path(), u"/farm/delete/activity/%1/5"_s.arg(test::SelectorFarm::kFarm));

    answer = {{"success", false}, {"message", "Activity master not found"}};
    EXPECT_EQ(remove(5), false);
    // The notice is a fixed text; the server's "Activity master not found" is not shown to the
    // user.
    EXPECT_EQ(navigator->snackBarText(), u"Failed to delete activity"_s);
    EXPECT_EQ(navigator->snackBarColor(), QColor(0xF4, 0x43, 0x36));
}

TEST_F(ScheduleDeletionTest, AnAnswerLaterThanTheNoticeIsStillShown)
{
    // Shortened before the services are handed over, so the "no answer yet" notice comes after 50
    // ms.
    timings.outcomeNotice = std::chrono::milliseconds(50);
    hold = true;
    QCoro::Task<bool> deleting = deleteSchedule(navigator->currentPage(), services(), 5);
    // Waits for the notice while the reply is still held, which proves that the notice does not
    // depend on an answer.
    EXPECT_TRUE(test::waitUntil([&] { return navigator->snackBarText().startsWith(u"Error deleting activity: "_s); },
                                std::chrono::seconds(2)));
    EXPECT_EQ(navigator->snackBarText(),
              u"Error deleting activity: no answer from the server yet; the deletion is still under way."_s);
    hold = false;
    // The late notice does not end the deletion: the same task still returns true once the answer
    // comes, and its success text replaces the warning.
    EXPECT_EQ(test::runTask(std::move(deleting), std::chrono::seconds(5)), true);
    EXPECT_EQ(navigator->snackBarText(), u"Activity deleted successfully"_s);
    // Waiting past the notice must not send the deletion a second time.
    EXPECT_EQ(stack.http.requests.size(), 1);
}

TEST_F(ScheduleDeletionTest, WithoutALoadedFarmNothingIsSentOrSaid)
{
    // Without a loaded farm there is no farm id to put into the request, so the deletion returns
    // false before it says or sends anything.
    farmData.set(farm::FarmDataInitialState{});
    EXPECT_EQ(remove(5), false);
    EXPECT_TRUE(stack.http.requests.empty());
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
}

} // namespace

namespace {

/// The two lists over a real dashboard store on the fixture's database, with `count` schedules on farm 7.
class ActivityListsTest : public test::SchedulingFixture {
protected:
    void SetUp() override { signIn(json{{"farmowner", {702, 707, 1003}}}); }
    // setUp comes first because the rest builds on its directory, farm state, clock and access
    // controller. The test's database and the store work on the same directory, so rows inserted
    // here are what the lists find. The store asks for access through a function, so the map given
    // here decides what it may load.
    void signIn(const json &map)
    {
        setUp(u"FarmOwner"_s, map, test::SelectorFarm::loaded());
        database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{dir.path()});
        store = std::make_unique<dashboard::DashboardDataStore>(dashboard::DashboardDataServices{
            farmData, [this](qint64 code) { return access->hasFeatureAccess(code); }, {.directory = dir.path()}, clock});
    }
    // Adds schedules 1 to count for farm 7, all due on the given day. Odd ids go to staff 3 and
    // even ids to staff 4, so 1000 schedules give each of them 500. The creation time grows by 60
    // with each id, so the highest id is the newest.
    void addSchedules(int count, qint64 day)
    {
        // One transaction around the loop: without it SQLite would commit each insert by itself,
        // which is slow for a thousand rows.
        database->customStatement(u"BEGIN"_s);
        for (int i = 1; i <= count; ++i)
            database->customStatement(
                u"INSERT INTO activity_masters (activity_id, scope_id, staff_ids, expected_execution_date, "
                "reported_value, farm_id, created_at) VALUES (?, 101, ?, ?, 2500, 7, ?)"_s,
                {qint64(i), i % 2 ? u"3"_s : u"4"_s, day, qint64(i) * 60});
        // The rows become visible to other connections, such as the store's, with this commit.
        database->customStatement(u"COMMIT"_s);
    }
    // The holder points the views to the fixture's store, so views have to be gone before the
    // store is.
    ActivityViewServicesPtr viewServices()
    {
        return std::make_shared<const ActivityViewServices>(ActivityViewServices{services(), *store});
    }

    std::unique_ptr<db::FarmDatabase> database;
    // Declared after the database and so destroyed before it.
    std::unique_ptr<dashboard::DashboardDataStore> store;
};

TEST_F(ActivityListsTest, TheSchedulesAreListedForExactlyTheFiltersAskedAndThousandsCostNoWidgets)
{
    // The day comes from the fixture's clock, not the system's, so that the rows match what the
    // views take as today.
    addSchedules(1000, db::dayNumberFromDate(clock.now()));
    auto *sheet = new ActiveSchedulesSheet(viewServices());
    show(sheet);
    // The list is loaded asynchronously, so the row count is polled while events are processed.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->rowCount() == 1000; }, std::chrono::seconds(10)));
    EXPECT_FALSE(sheet->showsEmpty());
    // Newest first, labelled when read.
    EXPECT_EQ(sheet->scheduleAt(0).activityId, 1000);
    // A widget for each row would give at least a thousand children; the small limit shows that
    // the rows are not widgets.
    EXPECT_LT(sheet->listView()->findChildren<QWidget *>().size(), 40);

    // A new staff filter is asked with its own inputs; the old filter's list is never shown as its answer.
    sheet->chooseStaff(3);
    // The request is there as soon as the filter is chosen, before its rows have arrived.
    ASSERT_TRUE(sheet->lastRequest());
    EXPECT_EQ(sheet->lastRequest()->staffIdFilter, 3);
    EXPECT_EQ(sheet->lastRequest()->farmId, test::SelectorFarm::kFarm);
    // Staff 3 has the odd ids from 1 to 999, which makes 500 rows.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->rowCount() == 500; }, std::chrono::seconds(10)));

    // Choosing a scope type alone does not filter; "All" drops a picked scope.
    sheet->chooseScopeType(u"Coop"_s);
    EXPECT_EQ(sheet->lastRequest()->scopeFilter, std::nullopt);
    // Type and id are set together here, and just then do both appear in the request.
    sheet->chooseScope(u"Coop"_s, 101, u"Coop One"_s);
    EXPECT_EQ(sheet->lastRequest()->scopeFilter, u"Coop"_s);
    EXPECT_EQ(sheet->lastRequest()->scopeIdFilter, 101);
    sheet->chooseScopeType(u"All"_s);
    EXPECT_EQ(sheet->lastRequest()->scopeFilter, std::nullopt);
    EXPECT_EQ(sheet->lastRequest()->scopeIdFilter, std::nullopt);
    // Clearing the staff filter brings back the full list, since the scope was already dropped
    // above.
    sheet->chooseStaff(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->rowCount() == 1000; }, std::chrono::seconds(10)));

    // A schedule deleted (here or by another session) is gone once the farm data reloads.
    database->customStatement(u"DELETE FROM activity_masters WHERE activity_id = 1000"_s);
    farm::FarmDataLoadedState reloaded = test::SelectorFarm::loaded();
    // A generation one above the current state marks this as a new load although the farm itself
    // is unchanged; the list is expected to read its rows again after it.
    reloaded.generation = farm::farmData(farmData.state()).generation + 1;
    farmData.set(reloaded);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->rowCount() == 999; }, std::chrono::seconds(10)));
    // With 1000 gone, the next newest schedule moves to the top.
    EXPECT_EQ(sheet->scheduleAt(0).activityId, 999);
}

TEST_F(ActivityListsTest, TodaysActivitiesShowWithTheirCompletion)
{
    const qint64 today = db::dayNumberFromDate(clock.now());
    addSchedules(3, today);
    // Just activity 2 gets a completion, at 40 percent and dated today.
    database->customStatement(u"INSERT INTO activity_completions (completion_id, parent_activity_id, completion_date, "
                              "completion_percentage, farm_id) VALUES (1, 2, ?, 40, 7)"_s,
                              {today});
    auto *view = new ScheduledActivitiesFullView(viewServices());
    show(view);
    ASSERT_TRUE(test::waitUntil([&] { return view->rowCount() == 3; }, std::chrono::seconds(10)));
    // Starts at a value that no completion has, so a missing row 2 fails instead of passing by
    // chance.
    double done = -1;
    for (int row = 0; row < 3; ++row)
        if (view->activityAt(row)->activityId == 2)
            done = view->activityAt(row)->completionPercentage;
    EXPECT_EQ(done, 40);
}

// Puts both views into one window to compare their scope buttons: today's view shows its button
// even while the choice is "All", the schedules sheet just after a type is chosen.
TEST_F(ActivityListsTest, TodaysScopeButtonShowsForAllTooAndTheSchedulesOnlyOnceATypeIsChosen)
{
    auto *sheet = new ActiveSchedulesSheet(viewServices());
    auto *today = new ScheduledActivitiesFullView(viewServices());
    auto *both = new QWidget;
    auto *column = new QVBoxLayout(both);
    column->addWidget(sheet);
    column->addWidget(today);
    show(both);
    // Finds the scope button a user would see. A choice rebuilds the filter row, and the old
    // button can still be found as a child until it is deleted, so pending work is done first and
    // hidden buttons are passed over. Pointers from an earlier call may be stale after a new
    // choice, so the button is looked up again each time.
    const auto scopeButton = [](QWidget *view) {
        QCoreApplication::processEvents(); // the old row goes, the new one shows
        // processEvents does not reliably carry out deleteLater here, so those deletions are sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPushButton *button : view->findChildren<QPushButton *>(u"scopeFilterButton"_s))
            if (button->isVisibleTo(view))
                return button;
        // The cast gives this return the same type as the one above, which the deduced return type
        // of a lambda requires.
        return static_cast<QPushButton *>(nullptr);
    };
    QPushButton *todays = scopeButton(today);
    ASSERT_NE(todays, nullptr) << "today's activities show the scope button while the choice is All";
    EXPECT_TRUE(todays->text().startsWith(tr(u"common.select"_s)));
    const auto *todayBox = today->findChild<QComboBox *>(u"scopeTypeFilter"_s);
    EXPECT_EQ(todayBox->placeholderText(), tr(u"activity.scheduled.filter.scopeHint"_s));
    // Still on "All", so the schedules sheet has no scope button.
    EXPECT_EQ(scopeButton(sheet), nullptr);
    sheet->chooseScopeType(u"Flock"_s);
    EXPECT_NE(scopeButton(sheet), nullptr);
    today->chooseScope(u"Coop"_s, 101, u"Coop One"_s);
    ASSERT_NE(scopeButton(today), nullptr);
    // A chosen scope is written as its id and name: 101 and "Coop One" give "101 - Coop One".
    EXPECT_TRUE(scopeButton(today)->text().startsWith(u"101 - Coop One"_s));
    today->chooseScopeType(u"All"_s);
    ASSERT_NE(scopeButton(today), nullptr) << "All drops the scope, not the button";
    EXPECT_TRUE(scopeButton(today)->text().startsWith(tr(u"common.select"_s)));
}

TEST_F(ActivityListsTest, TheEmptySchedulesPanelOffersToCreateOneWhichClosesTheViewAndSaysItIsComing)
{
    // Opened through the same function as in the dashboard's flow instead of being built by hand,
    // so the title and the closing of the sheet are tested too.
    showActiveSchedules(navigator->currentPage(), viewServices());
    ActiveSchedulesSheet *sheet = nullptr;
    // The sheet appears after some events, so the condition stores the pointer as soon as it is
    // found.
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = window()->findChild<ActiveSchedulesSheet *>()) != nullptr; }));
    EXPECT_TRUE(showsText(tr(u"activity.activeSchedules.dialog.title"_s)));
    // No schedules were added, so the empty panel is the final result of the load and not a
    // passing state.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->showsEmpty(); }));
    ASSERT_NE(sheet->createButton(), nullptr);
    EXPECT_EQ(sheet->createButton()->text(), tr(u"activity.activeSchedules.createNew.button"_s));
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    // The sheet must be closed before the notice is read, as the notice belongs to the page
    // beneath it.
    EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    EXPECT_EQ(snack(), tr(u"activity.activeSchedules.createNew.comingSoon"_s));
}

// Repeats the list setup with a role map that lacks 702 and 707, the codes the base fixture grants
// in addition to 1003.
class ActivityListsWithoutAccessTest : public ActivityListsTest {
protected:
    // Replaces the base SetUp instead of calling it, so the store and access controller are built
    // once, with the smaller map.
    void SetUp() override { signIn(json{{"farmowner", {1003}}}); }
};

TEST_F(ActivityListsWithoutAccessTest, NothingIsAskedAndTheNoAccessPanelShows)
{
    auto *sheet = new ActiveSchedulesSheet(viewServices());
    auto *today = new ScheduledActivitiesFullView(viewServices());
    show(sheet);
    EXPECT_TRUE(sheet->showsNoAccess());
    EXPECT_TRUE(today->showsNoAccess());
    // No request at all was put together: access is checked before the store is asked, not after
    // an answer.
    EXPECT_FALSE(sheet->lastRequest());
    EXPECT_FALSE(today->lastRequest());
    // This view was not handed to show(), so no window owns it and the test deletes it.
    delete today;
}

} // namespace

namespace {

// The summary depends on type and priority, so nothing else is set.
dashboard::ActivitySchedule typed(const QString &type, const QString &priority)
{
    dashboard::ActivitySchedule s;
    s.activityType = type;
    s.priority = priority;
    return s;
}

TEST(ActiveSchedulesCardRules, TheSummaryCountsEveryScheduleTheHighOnesAndTheMostFrequentType)
{
    const auto t = locale::Translations::load(u"en"_s);
    using dashboard::activeSchedulesSummary;
    // No schedules give an empty text, not a sentence about zero schedules.
    EXPECT_EQ(activeSchedulesSummary(std::vector<dashboard::ActivitySchedule>{}, *t), QString());
    // "HIGH" counts whatever its case. A single schedule names no most frequent type.
    EXPECT_EQ(activeSchedulesSummary({typed(u"Feeding"_s, u"HIGH"_s)}, *t), u"1 schedule, 1 high priority"_s);
    // Equal counts: the type seen first is named; "Critical" is not counted as high.
    EXPECT_EQ(activeSchedulesSummary({typed(u"Feeding"_s, u"Critical"_s), typed(u"Cleaning"_s, u"Low"_s),
                                      typed(u"Cleaning"_s, u"High"_s), typed(u"Feeding"_s, u"Normal"_s)},
                                     *t),
              u"4 schedules, 1 high priority, mostly Feeding"_s);
    // Parts without content are left out: no schedule is high, and no type occurs more than once,
    // so "mostly" is missing too.
    EXPECT_EQ(activeSchedulesSummary({typed(u"Feeding"_s, u"Low"_s), typed(u"Cleaning"_s, u"Low"_s)}, *t),
              u"2 schedules"_s);
}

TEST(ActiveSchedulesCardRules, DueDaysAreCalendarDaysAndMeasuresUseBaseUnits)
{
    const auto t = locale::Translations::load(u"en"_s);
    // A fixed day keeps the labels independent of the date on which the test runs.
    const QDate today(2026, 12, 17);
    using dashboard::relativeDayLabel;
    // One day either way has a word of its own; from two days on the label is a signed count, such
    // as +2d or -3d.
    EXPECT_EQ(relativeDayLabel(today, today, *t), u"Today"_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(1), today, *t), u"Tomorrow"_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(-1), today, *t), u"Yesterday"_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(2), today, *t), u"+2d"_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(-3), today, *t), u"-3d"_s);
    EXPECT_EQ(relativeDayLabel(std::nullopt, today, *t), u"--"_s);
    // The days ahead and behind in the language, the figure whole.
    const auto de = locale::Translations::load(u"de"_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(5), today, *de), u"+5 T."_s);
    EXPECT_EQ(relativeDayLabel(today.addDays(-3), today, *de), u"-3 T."_s);

    // Without a feed name the general word "Feed" stands in, and a water volume of 0 drops the
    // water part altogether.
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Feeding"_s, 2500, 0), *t, nullptr), u"Feed 2.5 kg"_s);
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Feeding"_s, 2500, 10000, u"Layer Mash"_s), *t, nullptr),
              u"Layer Mash 2.5 kg + 10.0 L water"_s);
    // Eggs are counted in whole pieces, so 12.4 becomes 12.
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Transfer"_s, 12.4, std::nullopt, u"Eggs"_s), *t, nullptr),
              u"Eggs x12"_s);
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Dancing"_s, std::nullopt, std::nullopt), *t, nullptr), u"--"_s);
    // A seeded visitor type reads in the language; a type the farm named itself stays as named.
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Visitation"_s, std::nullopt, std::nullopt, u"Veterinarian"_s),
                                             *de, nullptr),
              u"Tierarzt"_s);
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Visitation"_s, std::nullopt, std::nullopt, u"Hoof trimmer"_s),
                                             *de, nullptr),
              u"Hoof trimmer"_s);
    // Right to left the schedule's measures open in the language's direction, the name and each figure isolated.
    const auto ar = locale::Translations::load(u"ar"_s);
    // Changes how figures are written for the whole process, not just for this call, so it has to
    // be undone below.
    locale::useLanguageForFigures(*ar);
    // Unicode's invisible direction marks: left-to-right isolate, first-strong isolate, the end of
    // an isolate and the right-to-left mark, then the no-break space that keeps a figure and its
    // unit on one line.
    const QString lri(QChar(0x2066)), fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlm(QChar(0x200F)), nb(QChar(0x00A0));
    // The leading mark sets the direction of the line. The feed name takes its direction from its
    // own letters, while figures are forced left to right, so that "2.5 kg" is not turned round
    // inside the Arabic text.
    EXPECT_EQ(dashboard::scheduleMeasureText(schedule(u"Feeding"_s, 2500, 10000, u"Kibanda Mash"_s), *ar, nullptr),
              rlm + fsi + u"Kibanda Mash"_s + pdi + u" "_s + lri + u"2.5"_s + nb + u"kg"_s + pdi + u" + "_s + lri +
                  u"10.0"_s + nb + u"L"_s + pdi + u" "_s + ar->translate(u"general.water"_s));
    // Puts the default locale back to C, so that later tests in the same process do not inherit
    // Arabic figures.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dashboard::priorityBadgeText(u"Critical"_s, *t), u"Crit."_s);
    EXPECT_EQ(dashboard::priorityBadgeText(u"X"_s, *t), u"X"_s);
}

// Separates the farm as a scope from a place that happens to be called "Farm": the scope type
// decides whether the text is translated, not the name.
TEST(ActiveSchedulesCardRules, TheWholeFarmAndNoStaffReadInTheLanguagePlacesAndPeopleAsNamed)
{
    const auto ja = locale::Translations::load(u"ja"_s);
    // The list's own lookups mark the farm's scope; a building the farm itself named "Farm" stays a name.
    db::ActivityMaster wholeFarm;
    // Type 1 is the "Farm" row in the lookups below, which is what makes this schedule farm-wide.
    wholeFarm.scopeTypeId = 1;
    db::ActivityMaster barn = wholeFarm;
    barn.scopeTypeId = 2;
    barn.scopeId = 4;
    dashboard::ActivitySchedules list;
    // Each master is paired with its staff ids: none for the whole farm, 3 for the barn.
    list.masters = {{wholeFarm, {}}, {barn, {3}}};
    list.lookups = std::make_shared<const dashboard::ActivityLookups>(
        std::vector<db::TypeRow>{{1, u"Farm"_s, u"scope_type"_s}, {2, u"Building"_s, u"scope_type"_s}},
        std::vector<dashboard::ActivityStaff>{{3, u"Ann"_s, {}}});
    // The schedule is put together from master and lookups when it is read, including the
    // farm-wide mark.
    const dashboard::ActivitySchedule farm = list.at(0);
    EXPECT_TRUE(farm.farmWide);
    EXPECT_EQ(dashboard::schedulePlaceText(farm, *ja), u"農場"_s);
    EXPECT_EQ(dashboard::scheduleStaffText(farm, *ja), u"未割り当て"_s);

    dashboard::ActivitySchedule named = list.at(1);
    // Sets the name after the lookup, so the scope type remains Building and the name is kept
    // untranslated.
    named.scopeName = u"Farm"_s;
    EXPECT_FALSE(named.farmWide);
    EXPECT_EQ(dashboard::schedulePlaceText(named, *ja), u"Farm"_s);
    EXPECT_EQ(dashboard::scheduleStaffText(named, *ja), u"Ann"_s);
    named.staffIds = {3, 9};
    // Names and ids are matched by position; the second name is empty, so id 9 is shown as a
    // number.
    named.staffNames = {u"Ann"_s, QString()};
    EXPECT_EQ(dashboard::scheduleStaffText(named, *ja), u"Ann, スタッフ 9"_s) << "a staff id without a row by its number";
    // This exact text is translated even though the schedule is not marked farm-wide.
    named.scopeName = u"Entire Farm"_s;
    EXPECT_EQ(dashboard::schedulePlaceText(named, *ja), u"農場全体"_s);
}

} // namespace

namespace {

TEST(ActivityCompletionTiles, StoredValuesArePercentagesLimitedToTheRing)
{
    // The store writes percentages: a small value is a small percentage, never a fraction of 100.
    const std::pair<json, double> cases[] = {{json(0.5), 0.5},     {json(1), 1},         {json(66.9), 66.9},
                                             {json(130.0), 100},   {json(-4.0), 0},      {json("80"), 0},
                                             {json(nullptr), 0}};
    // Values are held between 0 and 100, so 130 fills the ring and -4 leaves it empty. Text is not
    // converted: "80" counts as 0, just like null.
    for (const auto &[value, percent] : cases)
        EXPECT_DOUBLE_EQ(dashboard::completionTilePercent(&value), percent) << value.dump();
    // A missing value is passed as a null pointer and also gives an empty ring.
    EXPECT_EQ(dashboard::completionTilePercent(nullptr), 0);
}

} // namespace

namespace {

TEST(ActivityDetailsCardRules, RowsByTypeStatusByValueAndNotesWithoutTheirLabels)
{
    const auto t = locale::Translations::load(u"en"_s);
    dashboard::DueActivity feeding;
    feeding.activityType = u"Feeding"_s;
    feeding.scopeName = u"Entire Farm"_s;
    feeding.reportedValue = 2500;
    feeding.waterVolume = 10000;
    feeding.valueTypeName = u"Layer Mash"_s;
    feeding.completionPercentage = 40;
    // The label and its figure are cut from the note, so "Quantity: 12 bags" leaves "bags"; the
    // second line has no label and stays whole.
    feeding.notes = u"Quantity: 12 bags\nMorning round"_s;
    QStringList shown;
    for (const dashboard::DetailRow &row : dashboard::activityDetailRows(feeding, *t, nullptr))
        shown << t->translate(row.labelKey) + u": "_s + row.value;
    // Compares the order of the rows as well as their texts. Fields left unset still get a row
    // with a default wording, such as "Normal" for the priority and "Unassigned" for the staff.
    EXPECT_EQ(shown, (QStringList{u"Target: "_s + t->translate(u"common.entireFarm"_s), u"Activity type: Feeding"_s,
                                  u"Feed type: Layer Mash"_s, u"Feed quantity: 2.5 kg"_s, u"Water volume: 10.0 L"_s,
                                  u"Status: In progress"_s, u"Priority: Normal"_s, u"Staff: Unassigned"_s,
                                  u"Expected: Not scheduled"_s, u"Completed: Not completed"_s,
                                  u"Notes: bags\nMorning round"_s}));

    // A transfer's labelled notes become rows of their own and the notes row is left out.
    dashboard::DueActivity transfer;
    transfer.activityType = u"Transfer"_s;
    // The count is cut to whole items, not rounded: 3.7 gives "3 items".
    transfer.reportedValue = 3.7;
    transfer.notes = u"Item: Crates\nFrom: Store\nTo: Market"_s;
    // The labelled fields are read out of the notes beforehand and stored with the activity, from
    // where the rows take them.
    transfer.noteFields = dashboard::readNoteFields(transfer.notes);
    QStringList keys;
    for (const dashboard::DetailRow &row : dashboard::activityDetailRows(transfer, *t, nullptr))
        keys << row.labelKey.section(u'.', -1) + u'=' + row.value;
    EXPECT_TRUE(keys.contains(u"itemName=Crates"_s)) << keys.join(u", "_s).toStdString();
    EXPECT_TRUE(keys.contains(u"transferCount=3 items"_s)) << keys.join(u", "_s).toStdString();
    EXPECT_TRUE(keys.contains(u"fromLocation=Store"_s));
    EXPECT_FALSE(keys.join(u' ').contains(u"notes="_s));

    // The status colour follows the status, whatever its translation says.
    using dashboard::CompletionStatus;
    EXPECT_EQ(dashboard::completionStatusOf(100), CompletionStatus::completed);
    // Any progress above zero counts as started, and the status stays in progress until 100 is
    // reached.
    EXPECT_EQ(dashboard::completionStatusOf(0.1), CompletionStatus::inProgress);
    EXPECT_EQ(dashboard::completionStatusOf(0), CompletionStatus::notStarted);
    EXPECT_NE(dashboard::completionStatusColour(CompletionStatus::completed),
              dashboard::completionStatusColour(CompletionStatus::inProgress));
    EXPECT_EQ(dashboard::formatCompletionDateTime(QDateTime(QDate(2025, 3, 5), QTime(14, 30)), *t),
              u"Mar 5, 2025 at 14:30"_s);
    EXPECT_EQ(dashboard::detailsProgressColour(74.9), 0xFFFB8C00u);
    // 75 already takes the higher colour here, unlike the due list's bands above, where 75 still
    // belongs to the lower one.
    EXPECT_EQ(dashboard::detailsProgressColour(75), 0xFF7CB342u);
}

} // namespace
