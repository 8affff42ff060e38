// The activity figures: labels and notes, the staff ranking and the completion chart in which undone
// activities count 0, today's gauges, the schedule and due lists (priority order, filters, the farm's day), the
// worker restriction (a worker without a staff row sees nothing), one statement per table whatever the farm's
// size, and typed values kept as built in the store.
#include "statementcount.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/jobreads.h"
#include "database/idlists.h"
#include "database/daynumbers.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Every row the fixture files belongs to this farm, and the same id goes into the requests, so the
// two must agree.
constexpr qint64 kFarm = 7;
// Types of farm 7.
constexpr qint64 kFarmScope = 1, kBuildingScope = 2, kCoopScope = 3, kAnimalScope = 4, kFlockScope = 5;
// These ids are filed under the type names the code under test looks for; tests that need a type
// without a row use ids outside this set, such as 99 and 999.
constexpr qint64 kFeeding = 10, kWatering = 11, kCleaning = 12, kCollection = 13;
// Filed as Urgent, High, Normal, Low and, for kOdd, "Someday", a name outside the usual ranks that
// has to sort after Low.
constexpr qint64 kUrgent = 20, kHigh = 21, kNormal = 22, kLow = 23, kOdd = 24;
// The constructor writes this id as a literal 30 in the animals rows, so changing it here means
// changing those rows too.
constexpr qint64 kLayer = 30;
/// 2024-03-04, a Monday.
constexpr qint64 kMonday = 1524;

/// Farm 7 with staff 3 Ann, 4 Ben and 5 Cy, building 1 "Main barn", coop 101 "Pen 1A1", the living animal 12
/// (a Layer) and the dead animal 13; the priorities filed as the farm server files them ("priority_type").
struct ActivityFixture {
    // The options read the folder's path, so this works because folder is declared, and therefore
    // constructed, before database.
    ActivityFixture() : database(std::make_unique<db::FarmDatabase>(options()))
    {
        exec("INSERT INTO farms (farm_id, farm_owner, farm_name, farm_type, timezone) VALUES (7, 'o', 'Hillside', "
             "'Livestock', 'UTC+02:00')");
        // Names and categories have to match what the readers expect: "ProductionCollection" is
        // one word, and the priorities sit under "priority_type".
        const struct {
            qint64 id;
            const char *name, *category;
        } types[] = {{kFarmScope, "Farm", "scope_type"},        {kBuildingScope, "Building", "scope_type"},
                     {kCoopScope, "Coop", "scope_type"},        {kAnimalScope, "Animal", "scope_type"},
                     {kFlockScope, "Flock", "scope_type"},
                     {kFeeding, "Feeding", "activity_type"},    {kWatering, "Watering", "activity_type"},
                     {kCleaning, "Cleaning", "activity_type"},  {kCollection, "ProductionCollection", "activity_type"},
                     {kUrgent, "Urgent", "priority_type"},      {kHigh, "High", "priority_type"},
                     {kNormal, "Normal", "priority_type"},      {kLow, "Low", "priority_type"},
                     {kOdd, "Someday", "priority_type"},        {kLayer, "Layer", "animal_type"}};
        for (const auto &t : types)
            exec("INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES (?, ?, ?, 1, 7)",
                 {t.id, QString::fromUtf8(t.name), QString::fromUtf8(t.category)});
        // Cy has no role on purpose, which lets the ranking test see the "Staff" fallback. Ben's
        // user id "u-ben" is repeated in the sign-in tests.
        exec("INSERT INTO staffs (staff_id, user_id, name, role, is_whole_farm_assigned, has_finance_access, "
             "is_active, farm_id) VALUES (3, 'u-ann', 'Ann', 'Worker', 1, 0, 1, 7), "
             "(4, 'u-ben', 'Ben', 'Worker', 1, 0, 1, 7), (5, 'u-cy', 'Cy', NULL, 1, 0, 1, 7)");
        exec("INSERT INTO buildings (building_id, building_name, farm_id) VALUES (1, 'Main barn', 7)");
        // The coop starts without a path and so without a building; the test on shared names adds
        // the path itself.
        exec("INSERT INTO coops (coop_id, coop_name, farm_id) VALUES (101, 'Pen 1A1', 7)");
        // Both animals are Layers, so the differing labels "Layer #12" and "Animal #13" come from
        // is_alive alone.
        exec("INSERT INTO animals (animal_id, animal_type_id, is_alive, farm_id) VALUES (12, 30, 1, 7), "
             "(13, 30, 0, 7)");
    }

    // Another store can open the same farm data from these options, which is how the store test
    // sees the rows written through the fixture.
    db::FarmDatabaseOptions options() const { return {.directory = folder.path()}; }
    void exec(const char *sql, std::vector<db::sql::Value> args = {})
    {
        database->customStatement(QString::fromUtf8(sql), args);
    }

    // One planned activity with defaults for a plain case: a feeding of coop 101 by Ann on the
    // Monday, not repeated, at Normal priority. Tests set just the fields they are about, in
    // declaration order as designated initializers demand.
    struct Master {
        qint64 id;
        qint64 type = kFeeding;
        qint64 scopeType = kCoopScope;
        qint64 scopeId = 101;
        // A comma-separated list of staff ids kept as text, so "12,21" must not be taken to name
        // staff 1 or 2. A null pointer is stored as NULL.
        const char *staff = "3";
        qint64 date = kMonday;
        // 127 sets all seven weekdays and 2 stands for Monday alone. The value is written as a
        // one-byte blob, and 0 is written as NULL.
        int repeat = 0; ///< weekday bits, 0 for a one-off
        std::optional<qint64> repeatEnd{};
        std::optional<qint64> priority = kNormal;
        const char *notes = nullptr;
        // Seconds since 2020-01-01 UTC: 100 reads back as 2020-01-01T00:01:40Z. Left empty, the
        // activity sorts last among the schedules.
        std::optional<qint64> createdAt{};
    };
    // The arguments follow the order of the columns, with the time and the farm id as literals in
    // the SQL; a new column has to be added in both places.
    void add(const Master &m)
    {
        // 30615 seconds after midnight is 08:30:15. The odd 15 seconds let the due list test show
        // that seconds are dropped.
        exec("INSERT INTO activity_masters (activity_id, activity_type_id, scope_type_id, scope_id, staff_ids, "
             "expected_execution_date, expected_execution_time, repeat_frequency, repeat_end_date, priority_id, "
             "notes, farm_id, created_at) VALUES (?, ?, ?, ?, ?, ?, 30615, ?, ?, ?, ?, 7, ?)",
             {m.id, m.type, m.scopeType, m.scopeId, m.staff ? db::sql::Value(QString::fromUtf8(m.staff)) : db::sql::Value(),
              m.date, m.repeat ? db::sql::Value(QByteArray(1, char(m.repeat))) : db::sql::Value(), m.repeatEnd,
              m.priority, m.notes ? db::sql::Value(QString::fromUtf8(m.notes)) : db::sql::Value(), m.createdAt});
    }
    // Adds a row each time, so several calls for one activity and day build up the values whose
    // mean is that day's level. The percentage is stored unchecked, which lets tests file -10 or
    // 120.
    void complete(qint64 parent, qint64 day, qint64 percent)
    {
        // The time is 09:00 of that day, counted in seconds since day 0, then scaled by 10000 with
        // 1000 added. The counter gives every completion of the fixture its own id.
        exec("INSERT INTO activity_completions (completion_id, parent_activity_id, completion_date, completion_time, "
             "completion_percentage, farm_id) VALUES (?, ?, ?, ?, ?, 7)",
             {++completions, parent, day, (day * 86400 + 9 * 3600) * 10000 + 1000, percent});
    }

    /// Runs a request's job on its own as the store would, with these inputs.
    TypedValue runTyped(const RequestSpec &spec, const RequestInputs &inputs)
    {
        // Stays false, so the job is never told to stop early.
        const std::atomic_bool cancelled{false};
        JobContext context{*database, inputs, now, {}, cancelled};
        return spec.typedJob(context);
    }

    // Must stay ahead of database: members are destroyed in reverse order, so the database closes
    // before its directory is removed.
    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    qint64 completions = 0;
    // Midday UTC on Wednesday, day 1526, two days after kMonday.
    QDateTime now = QDateTime(QDate(2024, 3, 6), QTime(12, 0), Qt::UTC);
};

std::vector<ActivityMasterEntry> mastersOf(ActivityFixture &f, ActivityViewer viewer = {})
{
    // The default viewer carries no restriction. A viewer with a staff id gets the activities
    // naming that id, and id 0 gets none.
    return readActivityMasters(*f.database, kFarm, viewer);
}

/// The lookups of every master of the fixture.
ActivityLookups lookupsOf(ActivityFixture &f)
{
    const std::vector<ActivityMasterEntry> masters = mastersOf(f);
    // The pointers refer into masters, which is neither resized nor destroyed while the lookups
    // are read.
    std::vector<const ActivityMasterEntry *> all;
    for (const ActivityMasterEntry &m : masters)
        all.push_back(&m);
    return ActivityLookups::read(*f.database, kFarm, all);
}

// Turns day numbers into the window the charts walk. Both ends count, so days(1524, 1526) covers
// three days, while days(5, 1) is reversed and holds none.
ActivityWindow days(qint64 first, qint64 last)
{
    // Day 0 is 2020-01-01. The midnights are in local time, QDateTime's default when no zone is
    // given.
    return walkDays(QDateTime(QDate(2020, 1, 1).addDays(first), QTime(0, 0)),
                    QDateTime(QDate(2020, 1, 1).addDays(last), QTime(0, 0)));
}

} // namespace

// Two coops with one name are told apart by adding their building, found through the path of each
// coop. A name that occurs once stays bare.
TEST(ActivityFigures, PlacesThatShareANameNameTheirBuilding)
{
    ActivityFixture f;
    f.exec("INSERT INTO buildings (building_id, building_name, farm_id) VALUES (2, 'Back barn', 7)");
    // Each path ties a coop to a building: 101 to "Main barn" and 102 to "Back barn".
    f.exec("INSERT INTO paths (path_id, building_id, coop_id, farm_id) VALUES (1, 1, 101, 7), (2, 2, 102, 7)");
    f.exec("UPDATE coops SET path_id = 1 WHERE coop_id = 101");
    f.exec("INSERT INTO coops (coop_id, coop_name, path_id, farm_id) VALUES (102, 'Pen 1A1', 2, 7)");
    f.add({.id = 1, .scopeType = kCoopScope, .scopeId = 101});
    f.add({.id = 2, .scopeType = kCoopScope, .scopeId = 102});
    // Building 2 has a name of its own, so its label gets no addition.
    f.add({.id = 3, .scopeType = kBuildingScope, .scopeId = 2});
    const ActivityLookups lookups = lookupsOf(f);
    EXPECT_EQ(lookups.scopeLabel(kCoopScope, 101), u"Pen 1A1 \u00b7 Main barn"_s);
    EXPECT_EQ(lookups.dueScopeLabel(kCoopScope, 102), u"Pen 1A1 \u00b7 Back barn"_s);
    EXPECT_EQ(lookups.scopeLabel(kBuildingScope, 2), u"Back barn"_s);
}

// Checks the wording a screen falls back on when a type, place, staff member or amount is absent,
// then the reading of notes and the turning of day and seconds into a time.
TEST(ActivityFigures, LabelsNotesAndTimes)
{
    ActivityFixture f;
    // No type row has id 99, so the scope cannot be named.
    f.add({.id = 1, .scopeType = 99, .scopeId = 7});
    // There is no building 4, so the label has to be made from the type and the number.
    f.add({.id = 2, .scopeType = kBuildingScope, .scopeId = 4});
    f.add({.id = 3, .scopeType = kAnimalScope, .scopeId = 12});
    f.add({.id = 4, .scopeType = kAnimalScope, .scopeId = 13});
    f.add({.id = 5, .scopeType = kFarmScope, .scopeId = 7});
    f.add({.id = 6, .scopeType = kCoopScope, .scopeId = 101});
    f.add({.id = 7, .scopeType = kBuildingScope, .scopeId = 1});
    f.exec("INSERT INTO flocks (flock_id, flock_name, initial_animal_count, farm_id) VALUES (3, 'Layers', 4, 7), "
           "(901, NULL, 6, 7)");
    f.add({.id = 8, .scopeType = kFlockScope, .scopeId = 3});
    f.add({.id = 9, .scopeType = kFlockScope, .scopeId = 901});
    // The lookups are read for the masters handed in, so each scope checked below has its master
    // above.
    const ActivityLookups lookups = lookupsOf(f);
    // One scope with its two wordings. Schedule and due lists differ in the fallbacks ("Building
    // 4" against "Building #4") and for the farm itself ("Farm" against "Entire Farm").
    struct Scope {
        qint64 scopeType, scopeId;
        const char *schedule, *due;
    };
    for (const Scope &c : {Scope{99, 7, "Unknown Scope 7", "Unknown Scope"}, Scope{kBuildingScope, 4, "Building 4", "Building #4"},
                           Scope{kBuildingScope, 1, "Main barn", "Main barn"}, Scope{kAnimalScope, 12, "Layer #12", "Layer #12"},
                           Scope{kAnimalScope, 13, "Animal #13", "Animal #13"}, Scope{kFarmScope, 7, "Farm", "Entire Farm"},
                           Scope{kCoopScope, 101, "Pen 1A1", "Pen 1A1"}, Scope{kFlockScope, 3, "Layers", "Layers"},
                           // An unnamed flock reads as in the flock lists and tiles.
                           Scope{kFlockScope, 901, "Flock 901", "Flock 901"}}) {
        SCOPED_TRACE(c.schedule);
        EXPECT_EQ(lookups.scopeLabel(c.scopeType, c.scopeId), QString::fromUtf8(c.schedule));
        EXPECT_EQ(lookups.dueScopeLabel(c.scopeType, c.scopeId), QString::fromUtf8(c.due));
    }
    // A staff id the farm has no row of stays empty for the screen to word by its number.
    EXPECT_EQ(lookups.staffNames(db::parseIdList(u"3, abc,9,3"_s)), (QStringList{u"Ann"_s, QString(), u"Ann"_s}));
    // Parsing drops entries that are not numbers and keeps order and repeats: "3, abc,9,3" gives
    // 3, 9, 3 and so three names. A text without any number gives an empty list.
    EXPECT_TRUE(lookups.staffNames(db::parseIdList(u""_s)).isEmpty());
    EXPECT_TRUE(lookups.staffNames(db::parseIdList(u"x"_s)).isEmpty());
    EXPECT_EQ(lookups.priorityName(kUrgent, u"Normal"_s), u"Urgent"_s);
    // The second argument is what an activity without a priority shows; the caller picks it.
    EXPECT_EQ(lookups.priorityName(std::nullopt, u"Normal"_s), u"Normal"_s);

    struct Measure {
        const char *type;
        std::optional<double> reported;
        std::optional<qint64> secondary;
        const char *primary, *secondaryText;
    };
    // 12.25 is exact in binary, so "12.3 kg" shows that ties round up to one decimal, while
    // animals are counted whole and 1 takes the singular. Type names match by case: "feeding" is
    // treated as unknown and keeps its plain number. Without a value the label names what would be
    // measured.
    for (const Measure &c : {Measure{"Transfer", 12.25, std::nullopt, "12 animals", "Destination"},
                             Measure{"Feeding", 12.25, 40, "12.3 kg", "40 animals"},
                             Measure{"Transfer", 1, std::nullopt, "1 animal", "Destination"},
                             Measure{"HealthCheck", std::nullopt, 1, "Health Assessment", "1 animal"},
                             Measure{"feeding", 12.25, std::nullopt, "12.25", "Secondary"},
                             Measure{"Misc", 3, 7, "3.0", "7"}, Measure{"Feeding", std::nullopt, std::nullopt,
                                                                         "Feed Amount", "Animal Count"}}) {
        SCOPED_TRACE(c.type);
        const MeasureLabels labels = activityMeasureDescription(QString::fromUtf8(c.type), c.reported, c.secondary, {});
        EXPECT_EQ(labels.primary, QString::fromUtf8(c.primary));
        EXPECT_EQ(labels.secondary, QString::fromUtf8(c.secondaryText));
    }

    // Each line is a label and a value. Spaces around the value are trimmed, the quantity is the
    // leading number of "12 bags", and "Return To" fills the destination.
    const NoteFields notes = readNoteFields(u"Item: Feed bags \nQuantity: 12 bags\nFrom:  Store A\nReturn To: Coop 3"_s);
    EXPECT_EQ(notes.itemName, u"Feed bags"_s);
    EXPECT_EQ(notes.transferQuantity, 12);
    EXPECT_EQ(notes.fromScopeName, u"Store A"_s);
    EXPECT_EQ(notes.toScopeName, u"Coop 3"_s);
    // The value may also stand on the line after its label.
    EXPECT_EQ(readNoteFields(u"Visitor:\nDr. Kariuki"_s).visitorName, u"Dr. Kariuki"_s);
    // Twenty digits do not fit a 64-bit integer, so the quantity is left out instead of being cut
    // or wrapped.
    EXPECT_EQ(readNoteFields(u"Quantity: 99999999999999999999"_s).transferQuantity, std::nullopt);
    EXPECT_EQ(readNoteFields(u"Nothing to read"_s), NoteFields{});

    // 3661 seconds are 1 hour, 1 minute and 1 second.
    EXPECT_EQ(dateTimeFromDayAndSeconds(0, 3661), QDateTime(QDate(2020, 1, 1), QTime(1, 1, 1)));
    // Seconds past a full day carry over: 90000 is 86400 plus 3600, giving 01:00 on the next day.
    EXPECT_EQ(dateTimeFromDayAndSeconds(0, 90000), QDateTime(QDate(2020, 1, 2), QTime(1, 0)));
}

// A member's percentage is the sum of the daily levels divided by the activities due, done or not.
// A level is the mean of that day's completions, and it counts as completed at 80 but not at 75.
TEST(ActivityFigures, StaffRankingCountsUndoneDaysAsZero)
{
    ActivityFixture f;
    f.add({.id = 1, .staff = "3", .repeat = 127});         // Ann, daily
    f.add({.id = 2, .staff = "4,4", .repeat = 127});       // Ben, named twice
    f.add({.id = 3, .staff = "5", .date = kMonday + 10});  // Cy, one-off outside the window
    f.complete(1, kMonday, 100);
    f.complete(1, kMonday + 1, 100);
    f.complete(1, kMonday + 1, 50); // level 75: not completed
    f.complete(2, kMonday, -10);
    f.complete(2, kMonday, 90);     // level 45: the -10 adds nothing but counts
    f.complete(2, kMonday + 1, 100);
    f.complete(2, kMonday + 1, 60); // level 80: completed
    const ActivityWindow window = days(kMonday, kMonday + 2);
    // Read for the same days as the window, so that each due day can find its completions.
    const ActivityCompletions done = ActivityCompletions::read(*f.database, kFarm, kMonday, kMonday + 2);
    const std::vector<ActivityStaff> staff = readActivityStaff(*f.database, kFarm);

    const StaffCompletionChart chart = staffCompletionChart(mastersOf(f), done, staff, window, {});
    // Highest percentage first: Ann about 58.3, Ben about 41.7, Cy 0. Cy is listed although
    // nothing of his falls in the window.
    ASSERT_EQ(chart.staff.size(), 3u);
    EXPECT_EQ(chart.staff[0].name, u"Ann"_s);
    EXPECT_NEAR(chart.staff[0].completionPercentage, (100.0 + 75.0 + 0.0) / 3.0, 1e-9);
    EXPECT_EQ(chart.staff[0].totalActivities, 3);
    EXPECT_EQ(chart.staff[0].completedActivities, 1);
    EXPECT_EQ(chart.staff[1].name, u"Ben"_s);
    // Day one is (0 + 90) / 2 = 45, day two (100 + 60) / 2 = 80, day three has no completion and
    // adds 0. The divisor is 3 and not 6, as "4,4" names Ben once.
    EXPECT_NEAR(chart.staff[1].completionPercentage, (45.0 + 80.0) / 3.0, 1e-9);
    EXPECT_EQ(chart.staff[1].totalActivities, 3);
    EXPECT_EQ(chart.staff[1].completedActivities, 1);
    EXPECT_EQ(chart.staff[2].name, u"Cy"_s);
    EXPECT_EQ(chart.staff[2].totalActivities, 0);
    // Cy's role is NULL in the database and reads as "Staff".
    EXPECT_EQ(chart.staff[2].role, u"Staff"_s);

    // A worker sees their own row only; a worker without a staff row sees nobody.
    const ActivityViewer ben{4};
    // The viewer is passed twice: it narrows the masters that are read and also the members that
    // are listed.
    const StaffCompletionChart own = staffCompletionChart(mastersOf(f, ben), done, staff, window, ben);
    ASSERT_EQ(own.staff.size(), 1u);
    EXPECT_EQ(own.staff[0].name, u"Ben"_s);
    // 0 is a restriction that matches no one, unlike a default viewer, which is not restricted.
    const ActivityViewer nobody{0};
    EXPECT_TRUE(staffCompletionChart(mastersOf(f, nobody), done, staff, window, nobody).staff.empty());
    EXPECT_TRUE(mastersOf(f, nobody).empty());

    // A reversed window lists every member with nothing due.
    const StaffCompletionChart reversed = staffCompletionChart(mastersOf(f), done, staff, days(5, 1), {});
    ASSERT_EQ(reversed.staff.size(), 3u);
    EXPECT_EQ(reversed.staff[0].totalActivities, 0);
}

// Each day's value is the mean over the activities due that day, with 0 for those not done. The
// cumulative line averages the days so far.
TEST(ActivityFigures, CompletionChartIsPulledDownByUndoneActivities)
{
    ActivityFixture f;
    f.add({.id = 1, .scopeType = kCoopScope, .scopeId = 101, .staff = "3", .repeat = 127});
    f.add({.id = 2, .scopeType = kBuildingScope, .scopeId = 1, .staff = "4", .repeat = 127});
    f.complete(1, kMonday, 100); // one of two done on the first day
    f.complete(1, kMonday + 1, 100);
    f.complete(2, kMonday + 1, 100);
    const ActivityWindow window = days(kMonday, kMonday + 2);
    const ActivityCompletions done = ActivityCompletions::read(*f.database, kFarm, kMonday, kMonday + 2);
    // Built from the type rows alone, which is enough for the chart to match a scope type by name.
    const ActivityLookups lookups(readFarmTypes(*f.database, kFarm), {});
    const auto daily = [&](const ActivityFilters &filters, bool cumulative = false) {
        std::vector<double> out;
        for (const CompletionPoint &p :
             activityCompletionChart(mastersOf(f), done, lookups, window, filters, cumulative).points)
            out.push_back(cumulative ? p.cumulativeAverage : p.dailyAverage);
        return out;
    };
    // Day one is (100 + 0) / 2, on day two both are done, on day three neither.
    EXPECT_EQ(daily({}), (std::vector<double>{50, 100, 0}));
    // The running means are 50, (50 + 100) / 2 = 75 and (50 + 100 + 0) / 3 = 50.
    EXPECT_EQ(daily({}, true), (std::vector<double>{50, 75, 50}));
    // Matched without regard to case, leaving activity 1 alone.
    EXPECT_EQ(daily({.scopeType = u"coop"_s}), (std::vector<double>{100, 100, 0}));
    EXPECT_EQ(daily({.scopeType = u"Nowhere"_s}), daily({})); // a type the farm lacks narrows nothing
    // Staff 4 has activity 2 alone, which was not done on the first day.
    EXPECT_EQ(daily({.staffId = 4}), (std::vector<double>{0, 100, 0}));
    const CompletionChart chart = activityCompletionChart(mastersOf(f), done, lookups, window, {}, false);
    EXPECT_EQ(chart.points[0].date.date().toString(u"MMM dd"_s), u"Mar 04"_s);
    EXPECT_EQ(chart.points[0].activitiesCount, 2);
    EXPECT_EQ(chart.minY, 0.0);
    EXPECT_EQ(chart.maxY, 100.0);
    EXPECT_EQ(toJson(chart)["title"], "Daily Activity Completion Trend");

    struct Axis {
        std::vector<double> values;
        double lo, hi;
    };
    // Without values the axis is the full 0 to 100. Equal values get room around them, 50 becoming
    // 45 to 55, with the top held at 100 and zeros given 0 to 10. Differing values span their own
    // minimum and maximum.
    for (const Axis &c : {Axis{{}, 0, 100}, Axis{{0, 0}, 0, 10}, Axis{{50, 50}, 45, 55}, Axis{{100}, 95, 100},
                          Axis{{20, 80, 40}, 20, 80}}) {
        EXPECT_EQ(completionAxis(c.values), std::make_pair(c.lo, c.hi));
    }
    // A reversed window gives no points at all, whereas the staff ranking still lists its members.
    EXPECT_TRUE(activityCompletionChart(mastersOf(f), done, lookups, days(5, 1), {}, true).points.empty());
}

// A gauge is the mean over the activities of its types due on one day, undone ones counting 0.
// With nothing due it is 0 and not a division by zero.
TEST(ActivityFigures, GaugesAverageEveryDueActivityOfTheirTypes)
{
    ActivityFixture f;
    f.add({.id = 1, .type = kFeeding});
    f.add({.id = 2, .type = kFeeding});
    f.add({.id = 3, .type = kWatering});
    // The end date still counts: the activity is due on kMonday + 7 and no longer on kMonday + 14.
    f.add({.id = 4, .type = kCleaning, .repeat = 2, .repeatEnd = kMonday + 7}); // Mondays only
    f.complete(1, kMonday, 100);
    f.complete(3, kMonday, 50);
    f.complete(4, kMonday + 7, 100);
    const std::vector<db::TypeRow> types = readFarmTypes(*f.database, kFarm);
    // The key is a position in activityFigureKeys(): 0 covers collection, 1 feeding and watering
    // together, 2 cleaning. Reordering that table breaks the expectations below.
    const auto gauge = [&](qint64 day, std::size_t key) {
        const ActivityCompletions done = ActivityCompletions::read(*f.database, kFarm, day, day);
        return activityTypeCompletion(mastersOf(f), done, types, day, activityFigureKeys()[key].typeNames);
    };
    EXPECT_DOUBLE_EQ(gauge(kMonday, 1), 50.0); // (100 + 0 + 50) / 3
    EXPECT_DOUBLE_EQ(gauge(kMonday, 2), 0.0);  // the cleaning is due and undone
    EXPECT_DOUBLE_EQ(gauge(kMonday + 7, 2), 100.0);
    EXPECT_DOUBLE_EQ(gauge(kMonday + 14, 2), 0.0); // past its end: nothing due
    EXPECT_DOUBLE_EQ(gauge(kMonday, 0), 0.0);      // a collection type with nothing due
}

// The card keeps due order and is cut to five, while the full list is ordered by priority. Ids are
// given out against the priority order, so neither result can pass for the other.
TEST(ActivityFigures, DueListsArePriorityOrderedOnTheFarmsDay)
{
    ActivityFixture f;
    const qint64 day = 1526; // 2024-03-06
    f.add({.id = 1, .date = day, .priority = kLow});
    f.add({.id = 2, .date = day, .priority = kUrgent});
    f.add({.id = 3, .date = day, .priority = kNormal, .notes = "Visitor: Dr. Kariuki"});
    f.add({.id = 4, .date = day, .priority = kHigh});
    f.add({.id = 5, .date = day, .priority = kUrgent});
    f.add({.id = 6, .date = day, .priority = kOdd});
    // Without a priority the due list says "Medium" and ranks it with Normal.
    f.add({.id = 7, .scopeType = kBuildingScope, .scopeId = 1, .date = day, .priority = std::nullopt});
    // Due a day later, so it must be absent from both lists.
    f.add({.id = 8, .date = day + 1});
    f.complete(2, day, 100);
    f.complete(2, day, 120); // the lists show the mean as stored: 110

    // The card's day is the farm's: 23:30 UTC on the 5th is already the 6th at UTC+02:00.
    farm::FarmDataLoadedState loaded = tolvane::test::SelectorFarm::loaded();
    // The farm has to be set before its timezone can be reached through the arrow.
    loaded.farm = db::Farm{};
    loaded.farm->timezone = u"UTC+02:00"_s;
    const farm::FarmDataState state(loaded);
    const RequestContext context{state, f.now};
    // 01:30 on the 6th at the farm. A day taken from the UTC date would be 1525 and match none of
    // the activities.
    const QDateTime lateEvening(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    const DashboardRequest card = toRequest(RequestScheduledActivitiesData{kFarm, lateEvening, 10}, context);
    EXPECT_EQ(card.inputs.integer(u"day"), day);
    // Ten were asked for; the request holds the card to five.
    EXPECT_EQ(card.inputs.integer(u"limit"), 5);
    const DueActivities *cardList = nullptr;
    // Kept in a named variable because the list pointer taken from it is used further down.
    const TypedValue cardValue = f.runTyped(*card.spec, card.inputs);
    cardList = cardValue.get<DueActivities>();
    ASSERT_NE(cardList, nullptr);
    std::vector<qint64> ids;
    for (const DueActivity &a : cardList->items)
        ids.push_back(a.activityId);
    EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3, 4, 5})); // due order, the first five
    EXPECT_EQ(cardList->farmTimezone, u"UTC+02:00"_s);
    EXPECT_EQ(cardValue.json()[0]["farmTimezone"], "UTC+02:00");

    // Runs the full list for a scope filter and writes each entry as "id:priority", so one
    // comparison checks order and wording together.
    const auto full = [&](std::optional<QString> scope) {
        const DashboardRequest r = toRequest(RequestAllScheduledActivitiesData{kFarm, lateEvening, scope}, context);
        const TypedValue value = f.runTyped(*r.spec, r.inputs);
        std::vector<QString> out;
        for (const DueActivity &a : value.get<DueActivities>()->items)
            out.push_back(QString::number(a.activityId) + u':' + a.priority);
        return out;
    };
    EXPECT_EQ(full(std::nullopt), (std::vector<QString>{u"5:Urgent"_s, u"2:Urgent"_s, u"4:High"_s, u"3:Normal"_s,
                                                         u"7:Medium"_s, u"1:Low"_s, u"6:Someday"_s}))
        << "Urgent first, the least done first within a rank, Medium as Normal, unknown names after Low";
    // "All" is the same as no filter.
    EXPECT_EQ(full(u"All"_s).size(), 7u);
    EXPECT_EQ(full(u"BUILDING"_s), (std::vector<QString>{u"7:Medium"_s}));
    // An unknown scope empties the due list, unlike the completion chart and the schedules, where
    // it narrows nothing.
    EXPECT_TRUE(full(u"Nowhere"_s).empty());

    const DashboardRequest r = toRequest(RequestAllScheduledActivitiesData{kFarm, lateEvening}, context);
    const TypedValue value = f.runTyped(*r.spec, r.inputs);
    const json list = value.json();
    // Found by id, since the position in the list depends on the ordering checked above.
    const auto urgentDone = std::find_if(list.begin(), list.end(), [](const json &e) { return e["activityId"] == 2; });
    EXPECT_DOUBLE_EQ((*urgentDone)["completionPercentage"].get<double>(), 110.0);
    EXPECT_EQ((*urgentDone)["expectedExecutionTime"], "2024-03-06T08:30:00.000"); // seconds dropped
    // The full list leaves out the timezone that the card's entries carry.
    EXPECT_FALSE(urgentDone->contains("farmTimezone"));
    const auto visit = std::find_if(list.begin(), list.end(), [](const json &e) { return e["activityId"] == 3; });
    EXPECT_EQ((*visit)["visitorName"], "Dr. Kariuki");
    EXPECT_EQ((*visit)["staffName"], "Ann");

    // A full view's filtered list has its own key: the cards' whole lists are never replaced by it.
    const auto keyOf = [](const DashboardRequest &request) { return request.spec->dataKeys(request.inputs).front().key; };
    EXPECT_EQ(keyOf(toRequest(RequestAllScheduledActivitiesData{kFarm, lateEvening}, context)),
              u"allScheduledActivitiesData"_s);
    // The last argument marks a full view and selects the separate key.
    EXPECT_EQ(keyOf(toRequest(RequestAllScheduledActivitiesData{kFarm, lateEvening, u"Coop"_s, 101, true}, context)),
              QString::fromUtf16(kAllScheduledActivitiesFullViewKey));
    EXPECT_EQ(keyOf(toRequest(RequestAllActiveActivitySchedulesData{kFarm}, context)),
              u"allActiveActivitySchedulesData"_s);
    EXPECT_EQ(keyOf(toRequest(RequestAllActiveActivitySchedulesData{kFarm, u"Coop"_s, 101, 3, true}, context)),
              QString::fromUtf16(kAllActiveSchedulesFullViewKey));
}

// Schedules come newest first by creation time, with entries lacking one at the end. Filters and
// the worker restriction narrow them without changing that order.
TEST(ActivityFigures, SchedulesFilterNewestFirstAndWorkersSeeTheirOwn)
{
    ActivityFixture f;
    f.add({.id = 1, .scopeType = kCoopScope, .staff = "3", .createdAt = 100});
    // Contains the digits 1 and 2 but not the ids, to catch a search that compares text instead of
    // whole ids.
    f.add({.id = 2, .scopeType = kBuildingScope, .scopeId = 1, .staff = "12,21", .createdAt = 300});
    f.add({.id = 3, .scopeType = kCoopScope, .staff = "4", .priority = std::nullopt, .createdAt = std::nullopt});
    // No type row has id 999, so the labels must fall back to "Unknown" and "Value".
    f.add({.id = 4, .type = 999, .scopeType = kCoopScope, .staff = "3,4", .createdAt = 200});
    const farm::FarmDataState loaded(tolvane::test::SelectorFarm::loaded());
    // An empty worker means no restriction; otherwise the staff id travels in the request context,
    // as it would for a signed-in worker.
    const auto ids = [&](const RequestAllActiveActivitySchedulesData &event, std::optional<qint64> worker = {}) {
        RequestContext context{loaded, f.now, worker};
        const DashboardRequest r = toRequest(event, context);
        const TypedValue value = f.runTyped(*r.spec, r.inputs);
        std::vector<qint64> out;
        const ActivitySchedules *list = value.get<ActivitySchedules>();
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back(list->at(i).activityId);
        return out;
    };
    // Created at 300, 200 and 100, then the one without a time.
    EXPECT_EQ(ids({kFarm}), (std::vector<qint64>{2, 4, 1, 3}));
    EXPECT_EQ(ids({kFarm, u"coop"_s}), (std::vector<qint64>{4, 1, 3}));
    EXPECT_EQ(ids({kFarm, u"Nowhere"_s}), ids({kFarm, u"All"_s}));
    EXPECT_EQ(ids({kFarm, std::nullopt, std::nullopt, 4}), (std::vector<qint64>{4, 3}));
    // A worker's own restriction stands in for the staff filter; 12 and 21 do not name staff 1 or 2.
    EXPECT_EQ(ids({kFarm, std::nullopt, std::nullopt, 4}, 3), (std::vector<qint64>{4, 1}));
    // Staff 1 appears in no list: "12,21" does not count.
    EXPECT_TRUE(ids({kFarm}, 1).empty());
    EXPECT_TRUE(ids({kFarm}, 0).empty());

    RequestContext context{loaded, f.now};
    const DashboardRequest card = toRequest(RequestActiveActivityScheduleData{kFarm, 10}, context);
    EXPECT_EQ(card.inputs.integer(u"limit"), 5);
    const TypedValue all = f.runTyped(allActiveSchedulesSpec(), toRequest(RequestAllActiveActivitySchedulesData{kFarm}, context).inputs);
    const json list = all.json();
    // Activity 4, by the order 2, 4, 1, 3 checked above; list[2] is activity 1 and list[3]
    // activity 3.
    const json &unknown = list[1];
    EXPECT_EQ(unknown["activityType"], "Unknown");
    EXPECT_EQ(unknown["primaryValueLabel"], "Value");
    EXPECT_EQ(unknown["staffNames"], "Ann, Ben");
    // The schedules say "Normal" for an absent priority where the due list says "Medium".
    EXPECT_EQ(list[3]["priority"], "Normal");
    EXPECT_EQ(list[3]["createdAt"], nullptr);
    // Planned dates carry no zone mark, while the creation time is a UTC instant and ends in Z.
    EXPECT_EQ(list[2]["expectedExecutionDate"], "2024-03-04T00:00:00.000");
    EXPECT_EQ(list[2]["createdAt"], "2020-01-01T00:01:40.000Z");
}

// Runs the same requests on a small and a large farm and compares the number of SQL statements. A
// read inside a loop over activities, places or staff would make the second count larger.
TEST(ActivityFigures, StatementCountsDoNotGrowWithTheFarm)
{
    const farm::FarmDataState loaded(tolvane::test::SelectorFarm::loaded());
    const RequestContext context{loaded, QDateTime(QDate(2024, 3, 20), QTime(12, 0), Qt::UTC)};
    const QDateTime start(QDate(2024, 2, 20), QTime(0, 0)), end(QDate(2024, 3, 20), QTime(0, 0));
    // Built once, so both farms are asked with identical inputs.
    std::vector<DashboardRequest> requests{
        toRequest(RequestStaffCompletionChartData{kFarm, start, end}, context),
        toRequest(RequestActivityCompletionChartData{kFarm, start, end, u"Coop"_s}, context),
        toRequest(RequestAllActiveActivitySchedulesData{kFarm, u"Coop"_s}, context),
        toRequest(RequestAllScheduledActivitiesData{kFarm, context.now, u"Coop"_s}, context),
        toRequest(RequestScheduledActivitiesData{kFarm, context.now}, context),
    };
    const auto countsAt = [&](int masters) {
        ActivityFixture f;
        for (int i = 1; i <= masters; ++i) {
            // Spreads the activities over animal, coop and building scopes and over one and two
            // staff members, so every kind of name lookup has work to do. Each fourth activity is
            // a one-off, the others are daily.
            f.add({.id = i, .scopeType = i % 3 == 0 ? kAnimalScope : i % 3 == 1 ? kCoopScope : kBuildingScope,
                   .scopeId = i % 3 == 0 ? 12 : i % 3 == 1 ? 101 : 1, .staff = i % 2 ? "3" : "4,5",
                   .date = 1500, .repeat = i % 4 ? 127 : 0, .createdAt = i});
            // The step is 1, 2 or 3 days by activity, giving 30, 15 or 10 completions: 110 rows
            // for 6 activities and 2200 for 120. They run to the day before the window's end.
            for (qint64 day = 1510; day < 1540; day += 1 + i % 3)
                f.complete(i, day, 40 + i % 60);
        }
        std::vector<int> counts;
        for (const DashboardRequest &r : requests)
            counts.push_back(statementsOf(*f.database, [&] { f.runTyped(*r.spec, r.inputs); }));
        const std::atomic_bool cancelled{false};
        // The gauges run through job and not typedJob, so runTyped does not fit and the context is
        // built here.
        const DashboardRequest gauges = toRequest(RequestActivityDashboardData{kFarm, context.now}, context);
        QStringList keys;
        // Asks for all the gauges at once, so their statements are counted together.
        for (const ActivityFigureKey &k : activityFigureKeys())
            keys << QString::fromLatin1(k.key);
        JobContext job{*f.database, gauges.inputs, context.now, keys, cancelled};
        counts.push_back(statementsOf(*f.database, [&] { activityDashboardSpec().job(job); }));
        return counts;
    };
    const std::vector<int> small = countsAt(6);
    EXPECT_EQ(small, countsAt(120));
    // Equal counts could still both be large; this bounds each request on its own.
    for (int n : small)
        EXPECT_LE(n, 10);
}

namespace {

// Holds the auth state it is given and adds no way to change it, so a store built on it sees one
// user throughout.
class FixedAuth final : public engine::StateHolder<net::AuthState> {
public:
    explicit FixedAuth(net::AuthState state) : StateHolder(std::move(state)) {}
};

} // namespace

// The result has three meanings: no value is unrestricted, a staff id limits to that member, and 0
// limits to nobody.
TEST(ActivityFigures, OnlyASignedInWorkerIsRestricted)
{
    farm::FarmDataLoadedState loaded = tolvane::test::SelectorFarm::loaded();
    loaded.staff = farm::Immutable<std::vector<farm::StaffSummary>>(
        {farm::StaffSummary{.staffId = 4, .userId = u"u-ben"_s, .name = u"Ben"_s}});
    const auto worker = [](const char *role, const char *user) {
        net::Authenticated signedIn;
        signedIn.userId = QString::fromUtf8(user);
        // A null role leaves farmRole unset, which is a different case from an empty one.
        if (role)
            signedIn.farmRole = QString::fromUtf8(role);
        return net::AuthState(signedIn);
    };
    EXPECT_EQ(workerStaffIdFor(worker("Worker", "u-ben"), loaded), 4);
    EXPECT_EQ(workerStaffIdFor(worker("Worker", "u-nobody"), loaded), 0) << "a worker without a row sees nothing";
    // Until the farm data is loaded the worker's row cannot be found, so the worker sees nothing
    // rather than everything.
    EXPECT_EQ(workerStaffIdFor(worker("Worker", "u-ben"), farm::FarmDataLoadingState{}), 0);
    // Having a staff row does not restrict anyone; the role "Worker" does.
    EXPECT_EQ(workerStaffIdFor(worker("Staff", "u-ben"), loaded), std::nullopt);
    EXPECT_EQ(workerStaffIdFor(worker("FarmManager", "u-ben"), loaded), std::nullopt);
    EXPECT_EQ(workerStaffIdFor(worker(nullptr, "u-ben"), loaded), std::nullopt);
    EXPECT_EQ(workerStaffIdFor(net::Unauthenticated{}, loaded), std::nullopt);
}

// Goes through the whole store: a request runs its job, the typed result lands in the state under
// its key, and JSON is derived from it on reading. A later request with another filter replaces
// the value.
TEST(ActivityFigures, TheStoreKeepsTypedValuesAndTheLastFilterAsked)
{
    ActivityFixture f;
    f.add({.id = 1, .scopeType = kCoopScope, .staff = "3", .createdAt = 1});
    f.add({.id = 2, .scopeType = kBuildingScope, .scopeId = 1, .staff = "4", .createdAt = 2});
    farm::FarmDataLoadedState loaded = tolvane::test::SelectorFarm::loaded();
    loaded.generation = 1;
    loaded.staff = farm::Immutable<std::vector<farm::StaffSummary>>(
        {farm::StaffSummary{.staffId = 4, .userId = u"u-ben"_s, .name = u"Ben"_s}});
    tolvane::test::FixedFarmData farmData(loaded);
    tolvane::test::FakeClock clock;
    net::Authenticated ben;
    ben.userId = u"u-ben"_s;
    // A manager is not restricted, although Ben has a staff row.
    ben.farmRole = u"FarmManager"_s;
    FixedAuth auth{net::AuthState(ben)};
    // Opens the farm from the fixture's directory, so it reads the activities added above. The
    // auth holder is declared earlier and so outlives the store that points to it.
    DashboardDataStore store(DashboardDataServices{farmData, [](qint64) { return true; }, f.options(), clock, {}, &auth});
    // Reads the state afresh on each call and gives an empty list when the key holds no schedules.
    const auto listed = [&] {
        std::vector<qint64> out;
        if (const auto *list = readTypedData<ActivitySchedules>(store.state(), u"allActiveActivitySchedulesData"_s))
            for (std::size_t i = 0; i < list->size(); ++i)
                out.push_back(list->at(i).activityId);
        return out;
    };
    // The request is a coroutine; runTask drives it to its end, so the state can be read right
    // after.
    ASSERT_TRUE(tolvane::test::runTask(store.request(
        toRequest(RequestAllActiveActivitySchedulesData{kFarm, u"Coop"_s}, store.requestContext()))));
    EXPECT_EQ(listed(), (std::vector<qint64>{1}));
    // Another filter at once is another request, not a repeat inside the throttle.
    ASSERT_TRUE(tolvane::test::runTask(store.request(
        toRequest(RequestAllActiveActivitySchedulesData{kFarm, u"Building"_s}, store.requestContext()))));
    // The fake clock has not been moved in between, so a throttle that ignored the filter would
    // have left activity 1 here.
    EXPECT_EQ(listed(), (std::vector<qint64>{2}));
    // The same key read as JSON must show the second filter's result too.
    const json *asJson = readComputedData(store.state(), u"allActiveActivitySchedulesData"_s);
    ASSERT_NE(asJson, nullptr);
    EXPECT_EQ((*asJson)[0]["activityId"], 2);
    EXPECT_EQ(asJson, readComputedData(store.state(), u"allActiveActivitySchedulesData"_s)) << "made once";

    // The same user as a worker: only the activities naming staff 4.
    ben.farmRole = u"Worker"_s;
    // The first holder took its own copy of the state, so changing ben does not reach it; the new
    // role needs its own holder and store.
    FixedAuth asWorker{net::AuthState(ben)};
    DashboardDataStore workerStore(
        DashboardDataServices{farmData, [](qint64) { return true; }, f.options(), clock, {}, &asWorker});
    // No filter is given, so the restriction can come only from the store's request context.
    ASSERT_TRUE(tolvane::test::runTask(workerStore.request(
        toRequest(RequestAllActiveActivitySchedulesData{kFarm}, workerStore.requestContext()))));
    const auto *own = readTypedData<ActivitySchedules>(workerStore.state(), u"allActiveActivitySchedulesData"_s);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->size(), 1u);
    EXPECT_EQ(own->at(0).activityId, 2);
    EXPECT_EQ(own->at(0).scopeName, u"Main barn"_s);
}

} // namespace tolvane::dashboard::test
