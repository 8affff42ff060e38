// The overview card's figures: the keys each scope asks and which batch and right each needs, the health and
// production batches on a small farm, and the request through the store: info at once, a scope move that
// clears the old scope, and a limited worker who gets nothing for a place outside their assignment.
#include "overviewfarm.h"
#include "statementcount.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/overviewmetrics.h"
#include "dashboard/data/overviewrequests.h"
#include "dashboard/data/trends.h"
#include "dashboard/screens/overviewquadrant.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/localzone.h"
#include "support/core/selectorfarm.h"
#include "support/server/generatedfarm.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

// Walks the scope names through overviewMetricKeys and then asks overviewBatchOf for each key
// returned, so a key added to a scope's list without being placed in a batch fails here. The
// counts are exact, so adding or removing a key means changing this table as well.
TEST(OverviewKeys, EachScopeAsksItsKeysAndEachKeyHasOneBatch)
{
    struct Case {
        const char *scope;
        qsizetype keys;
    };
    // Scope names are case-sensitive: "Farm" has 22 keys and "farm" has none. "AllAssigned" also
    // gives an empty list, although the production batch below accepts it as a scope and answers
    // it like the farm.
    for (const Case &c : {Case{"Animal", 22}, Case{"Flock", 28}, Case{"Coop", 22}, Case{"Section", 22},
                          Case{"Building", 22}, Case{"Farm", 22}, Case{"farm", 0}, Case{"AllAssigned", 0}}) {
        SCOPED_TRACE(c.scope);
        const QStringList &keys = overviewMetricKeys(QString::fromLatin1(c.scope));
        EXPECT_EQ(keys.size(), c.keys);
        for (const QString &key : keys)
            EXPECT_FALSE(overviewBatchOf(key).isEmpty()) << key.toStdString();
    }
    EXPECT_EQ(overviewBatchOf(u"vaccinationStatus"_s), u"activity_batch"_s) << "the first set that holds it";
    EXPECT_EQ(overviewBatchOf(u"riskScore"_s), u"health_status_batch"_s);
    EXPECT_EQ(overviewBatchOf(u"financialHealth"_s), u"production_batch"_s);
    // A key that belongs to no batch gets an empty name, not a default batch, so an empty result
    // is how a caller tells an unplaced key.
    EXPECT_TRUE(overviewBatchOf(u"netProfit"_s).isEmpty());
    EXPECT_EQ(overviewMetricFeature(u"financialHealth"_s), 628);
    EXPECT_EQ(overviewMetricFeature(u"riskScore"_s), 624);
    EXPECT_FALSE(overviewMetricFeature(u"optimalActionsX"_s));
    EXPECT_TRUE(isOverviewFinanceKey(u"totalRevenue"_s));
    EXPECT_FALSE(isOverviewFinanceKey(u"riskScore"_s));
}

// Reads the key rules of the production batch directly, without a database. The money right takes
// keys out of the request itself, so a member without it does not ask for the figures at all.
TEST(OverviewKeys, MoneyKeysNeedTheRightToManageTheFarm)
{
    const RequestSpec *production = overviewBatchSpec(u"production_batch"_s);
    ASSERT_NE(production, nullptr);
    // Holds the farm, the days and the staff scope still and varies just the scope name and the
    // right to manage. The order of the returned keys is the order of the rules, and the
    // comparisons below depend on it.
    const auto keys = [&](bool manage, const char *scope) {
        QStringList out;
        const RequestInputs inputs =
            overviewBatchInputs(7, QString::fromLatin1(scope), 7, 10, 17, 17, std::nullopt, manage);
        for (const DataKeyRule &rule : production->dataKeys(inputs))
            out << rule.key;
        return out;
    };
    EXPECT_EQ(keys(true, "Farm"), (QStringList{u"sustainabilityScore"_s, u"financialHealth"_s, u"operationalEfficiency"_s}));
    EXPECT_EQ(keys(false, "Farm"), (QStringList{u"operationalEfficiency"_s}))
        << "the sustainability score is the farm's margin: money too";
    EXPECT_EQ(keys(false, "AllAssigned"), keys(false, "Farm")) << "a member's part of the farm asks the farm's keys";
    // Even with the right to manage, a coop has no keys in this batch; the three figures are the
    // farm's.
    EXPECT_TRUE(keys(true, "Coop").isEmpty());
}

// Probes both sides of the class borders, because an exchanged > and >= would change the answer at
// exactly one value and show nowhere else.
TEST(OverviewKeys, ThresholdsBelongToTheClassTheyOpen)
{
    struct Risk {
        double ill, dead, score;
    };
    // Both inputs are percentages and the worse one decides. The borders are exclusive: 21 % ill
    // scores 95 while exactly 20 % falls to 85, and 1 % dead with 2 % ill stays at the lowest
    // score of 10 while 1.5 % dead gives 30.
    for (const Risk &r : {Risk{21, 0, 95}, Risk{20, 0, 85}, Risk{0, 10.5, 95}, Risk{16, 0, 85}, Risk{11, 0, 70},
                          Risk{0, 5.5, 70}, Risk{6, 0, 50}, Risk{3, 0, 30}, Risk{0, 1.5, 30}, Risk{2, 1, 10}}) {
        SCOPED_TRACE(std::to_string(r.ill) + "/" + std::to_string(r.dead));
        EXPECT_EQ(riskBaseScore(r.ill, r.dead), r.score);
    }
    struct Word {
        qint64 days;
        const char *word;
    };
    // Here the borders are inclusive, unlike the risk score's: day 14 is already "bad", 30 "ok",
    // 60 "good" and 90 "great". A negative runway is still a word, "critical", not an error.
    for (const Word &w : {Word{13, "critical"}, Word{14, "bad"}, Word{29, "bad"}, Word{30, "ok"}, Word{59, "ok"},
                          Word{60, "good"}, Word{89, "good"}, Word{90, "great"}, Word{-5, "critical"}}) {
        SCOPED_TRACE(w.days);
        EXPECT_STREQ(financialHealthWord(w.days), w.word);
    }
    // The margin is in percent and a border belongs to the better class: 30 gives 5, 20 gives 4,
    // 10 gives 3 and 0 gives 2. Anything below zero, even -0.1, is the lowest class, 1.
    for (const auto &[margin, score] : std::vector<std::pair<double, int>>{{40, 5}, {30, 5}, {20, 4}, {10, 3}, {0, 2}, {-0.1, 1}})
        EXPECT_EQ(sustainabilityClass(margin), score) << margin;
}

namespace {


// The last entry is deliberately a key the batch doesn't know. A batch answers it with 0 instead
// of leaving it out, so the result has as many members as keys were asked.
const QStringList kActivityKeys{u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s, u"maintenanceScore"_s,
                                u"staffEfficiency"_s,            u"vaccinationStatus"_s,     u"nextVaccineDue"_s,
                                u"nextGroupVaccination"_s,       u"lastVetVisit"_s,          u"breedingCycleStatus"_s,
                                u"activeAlertsCount"_s,          u"optimalActions"_s,        u"noSuchKey"_s};

// Shared by the health tests and the statement count, so a key added here is also measured there.
// It ends with an unknown key for the same reason as the activity list.
const QStringList kHealthKeys{u"healthStatus"_s,     u"illAnimalsCount"_s, u"deadAnimalsCount"_s,
                              u"mortalityStatus"_s,  u"illnessCount"_s,    u"primaryIllnessCause"_s,
                              u"allTimeDeathRate"_s, u"healthTrend"_s,     u"overallCondition"_s,
                              u"riskScore"_s,        u"noSuchKey"_s};

} // namespace

// Runs one key list at the levels of farm, coop and animal, plus a place and an animal that don't
// exist. The expected numbers rest on the rows OverviewFarm stores, so a change to that fixture
// moves many of them together.
TEST(OverviewHealth, CountsDistinctAnimalsOfTheScope)
{
    OverviewFarm f;
    // Gives coop 101 a report with 30 eggs for today. Without produce of its own the coop would
    // lose the production part of overallCondition, which is 30 of the 80 points expected further
    // down.
    f.weights(1, f.today, 70, 101, R"({"31": 500})", R"({"40": 30})");
    const json farm = computeOverviewHealth(*f.database, f.args("Farm", 7, kHealthKeys));
    EXPECT_EQ(farm["healthStatus"], "75.0%") << "3 of the 4 living animals are healthy";
    EXPECT_EQ(farm["illAnimalsCount"], 3) << "1, 3 and 4: animal 1 named twice counts once, animal 2 too long ago";
    EXPECT_EQ(farm["illnessCount"], 3);
    EXPECT_EQ(farm["deadAnimalsCount"], 2) << "the farm's stored totals of the range, as the health trend counts";
    EXPECT_EQ(farm["mortalityStatus"], "40.0%");
    EXPECT_EQ(farm["primaryIllnessCause"], "--");
    // 20 is one in five, while mortalityStatus above is two in five: the all-time rate and the
    // window's rate do not count the same deaths, so neither can stand in for the other.
    EXPECT_DOUBLE_EQ(farm["allTimeDeathRate"].get<double>(), 20.0);
    EXPECT_EQ(farm["healthTrend"], "0.4 ill/day, 0.3 deaths/day");
    EXPECT_EQ(farm["noSuchKey"], 0);
    // 3 of 5 ill and 1 dead in the week: 95 + 10, and illness rising in the week's second half: + 15, clamped.
    EXPECT_EQ(farm["riskScore"], 100.0);

    const json coop = computeOverviewHealth(*f.database, f.args("Coop", 101, kHealthKeys));
    EXPECT_EQ(coop["healthStatus"], "50.0%");
    EXPECT_EQ(coop["illAnimalsCount"], 1);
    EXPECT_EQ(coop["deadAnimalsCount"], 0);
    // "0.0%" is a computed rate, no deaths among animals that exist. The coop without any animals,
    // below, gets "0%" without the decimal, so the two forms are different answers and must not be
    // merged.
    EXPECT_EQ(coop["mortalityStatus"], "0.0%");
    EXPECT_EQ(coop["allTimeDeathRate"], 0.0) << "only the farm and a flock have one";
    EXPECT_EQ(computeOverviewHealth(*f.database, f.args("Coop", 202, kHealthKeys))["deadAnimalsCount"], 1)
        << "the bitmask names 5 where the text says 3";
    // Health 1/2 x 40, survival 30, and the coop's own reports produced eggs: 30.
    EXPECT_DOUBLE_EQ(coop["overallCondition"].get<double>(), 80.0);

    // No coop has the id 999, so the divisors are zero. The percentages fall back to a fixed "0%",
    // the risk to 0 and the overall condition to null.
    const json empty = computeOverviewHealth(*f.database, f.args("Coop", 999, kHealthKeys));
    EXPECT_EQ(empty["healthStatus"], "0%");
    EXPECT_EQ(empty["mortalityStatus"], "0%");
    EXPECT_EQ(empty["riskScore"], 0.0);
    EXPECT_TRUE(empty["overallCondition"].is_null()) << "nothing to rate is no perfect score";

    // For one animal the same keys return words instead of percentages. A dead animal is reported
    // as ill as well, so the two keys never contradict each other here.
    const json dead = computeOverviewHealth(*f.database, f.args("Animal", 5, kHealthKeys));
    EXPECT_EQ(dead["healthStatus"], "ill");
    EXPECT_EQ(dead["mortalityStatus"], "dead");
    // An animal without a row gets the defaults "healthy" and "alive". The job does not say that
    // the animal is unknown, so a caller must not read these words as proof that it exists.
    const json missing = computeOverviewHealth(*f.database, f.args("Animal", 77, kHealthKeys));
    EXPECT_EQ(missing["healthStatus"], "healthy");
    EXPECT_EQ(missing["mortalityStatus"], "alive");
}

// The StaffScope narrows the animals before anything is divided: with building 1 alone the farm
// has two animals in view, one of them ill, and so 50 % instead of the 75 % that an unlimited
// reader gets.
TEST(OverviewHealth, ALimitedWorkerCountsOnlyTheAnimalsTheySee)
{
    OverviewFarm f;
    farm::StaffScope worker;
    worker.staffId = 3;
    worker.buildingIds = {1};
    const json farm = computeOverviewHealth(*f.database, f.args("Farm", 7, kHealthKeys, worker));
    EXPECT_EQ(farm["healthStatus"], "50.0%") << "animals 1 and 2 stand in building 1";
    EXPECT_EQ(farm["illAnimalsCount"], 1);
    // An unlimited reader gets 2 here from the farm's stored totals. Those totals are per farm and
    // day and name no building, so the worker's number has to come from what stands in their
    // buildings.
    EXPECT_EQ(farm["deadAnimalsCount"], 0);
    // Coop 202 is in building 2, outside the worker's assignment. The answer is the same as for an
    // empty place: zeros, and no error that would tell the worker more.
    const json other = computeOverviewHealth(*f.database, f.args("Coop", 202, kHealthKeys, worker));
    EXPECT_EQ(other["healthStatus"], "0%");
    EXPECT_EQ(other["illAnimalsCount"], 0);
}

TEST(OverviewHealth, AFlocksLossByCountCountsWhereverTheFlockStands)
{
    // Flock 1 stands in coop 101 (its animals 1 and 2 do) and lost 4 hens two days ago, reported by count: the
    // day's stored total holds them, the report names no animal.
    OverviewFarm f;
    // Adds the day's total and the report separately, because the farm reads the first and the
    // smaller places read the second. Leaving out either insert would make the two levels
    // disagree.
    f.exec(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, farm_id) VALUES (?, 4, 7)"_s,
           {f.today - 2});
    // affectedAnimalIds is empty and mortalityCount is 4, so the loss can be placed just by its
    // scope, flock 1, and from there by the coop and building where the flock's animals stand.
    f.addReport(51, 48, R"({"reportType":"Health","realReportType":"Mortality","scopeType":"Flock","scopeId":1,)"
                        R"("affectedAnimalIds":[],"mortalityCount":4})");
    // addReport is given no day, so the report is moved to the day of the stored total. Both must
    // lie in the same window for the counts below to agree.
    f.exec(u"UPDATE data_reports SET report_date = ? WHERE report_id = 51"_s, {f.today - 2});
    const auto dead = [&](const char *scope, qint64 id, std::optional<farm::StaffScope> worker = {}) {
        return computeOverviewHealth(*f.database, f.args(scope, id, {u"deadAnimalsCount"_s}, worker))["deadAnimalsCount"];
    };
    // The expected number is read from the table, not written down, so it follows the fixture's
    // own deaths plus the 4 added here. BETWEEN includes both ends: today - 7 to today is eight
    // days.
    const qint64 stored = *f.database
                               ->customSelect(u"SELECT SUM(total_mortality_count) FROM mortality_reports WHERE farm_id = 7 "
                                              "AND mortality_date BETWEEN ? AND ?"_s,
                                              {f.today - 7, f.today})
                               .get()
                               .front()
                               .at(0)
                               .integer();
    EXPECT_EQ(dead("Farm", 7), stored) << "the farm agrees with its stored totals";
    EXPECT_EQ(dead("Flock", 1), 4);
    EXPECT_EQ(dead("Coop", 101), 4);
    EXPECT_EQ(dead("Building", 1), 4);
    EXPECT_EQ(dead("Coop", 202), 1) << "animal 5 only";
    // Animal 1 is a member of the flock, but a loss given as a number names no animal, so none of
    // the flock's animals may be shown as dead because of it.
    EXPECT_EQ(dead("Animal", 1), 0);
    farm::StaffScope worker;
    worker.staffId = 3;
    worker.buildingIds = {1};
    EXPECT_EQ(dead("Farm", 7, worker), 4) << "the worker's building holds the flock";
    // The same worker moved to building 2 loses the flock's 4 and sees animal 5's death instead.
    // This shows that the count follows the buildings assigned and not the staff id.
    worker.buildingIds = {2};
    EXPECT_EQ(dead("Farm", 7, worker), 1);

    // The health trend of the same days counts the same deaths as the farm's overview.
    TrendQuery q;
    q.farmId = 7;
    q.chartType = u"custom_range"_s;
    // Day numbers count from 1 January 2020, so adding them to that date turns them back into
    // calendar days. Start at midnight and end at noon, both in UTC, cover the same eight days as
    // the overview's window; another zone could shift a day at either end.
    q.customStart = QDateTime(QDate(2020, 1, 1).addDays(f.today - 7), QTime(0, 0), Qt::UTC);
    q.customEnd = QDateTime(QDate(2020, 1, 1).addDays(f.today), QTime(12, 0), Qt::UTC);
    q.today = f.today;
    q.now = f.now;
    q.zone = QTimeZone::utc();
    qint64 charted = 0;
    const json trend = computeHealthTrend(*f.database, q);
    // The chart has one point per day and the overview one sum. Adding up the points must give the
    // overview's figure, or the two cards would show different deaths for the same week.
    for (const json &point : trend["dailyData"])
        charted += point["mortalityCount"].get<qint64>();
    EXPECT_EQ(dead("Farm", 7), charted) << trend.dump();
}

TEST(OverviewHealth, TheRiskOfAQuietWeek)
{
    OverviewFarm f;
    // The fixture's illnesses and deaths must go first: they would lift the share above 20 % and
    // bring in the additions for deaths and for a rise. What is left is the base score alone, 1 of
    // 5 = 20 % giving 85.
    f.exec(u"DELETE FROM daily_health_statuses"_s);
    f.exec(u"DELETE FROM mortality_reports"_s);
    // 1 of 5 ill early in the week, the same animal late: 20 % ill (not above 20), no rise.
    f.exec(u"INSERT INTO daily_health_statuses (report_date, ill_animal_count, affected_animals_ids, farm_id) VALUES "
           "(?, 1, '1', 7), (?, 1, '1', 7), (?, 1, '1', 7)"_s,
           {f.today - 6, f.today - 5, f.today});
    EXPECT_EQ(computeOverviewHealth(*f.database, f.args("Farm", 7, {u"riskScore"_s}))["riskScore"], 85.0);
}

// Sets up one month of reports, accounts and bookings, then changes just the main produce and the
// feed stock from case to case. The costs stay at 158 throughout, so a different score or
// efficiency comes from the produce, and a different health word from the stock.
TEST(OverviewProduction, TheFarmsMarginRunwayAndEfficiency)
{
    OverviewFarm f;
    // The price is stored in hundredths: 60 is 0.60 for a litre of milk.
    f.exec(u"UPDATE types SET secondary_detail = 60 WHERE type_id = 41"_s);
    f.weights(1, f.today, 70, 101, R"({"31": 1000})", R"({"40": 1000, "41": 175000})");
    // Ten days back is outside the week but inside the 31 days. The margin therefore counts both
    // reports, 2000 eggs and 2 kg of feed, while the runway's daily use counts the first report's
    // 1 kg alone.
    f.weights(2, f.today - 10, 70, 202, R"({"31": 1000})", R"({"40": 1000, "41": 175000})");
    f.weights(3, f.today - 40, 70, 101, R"({"31": 99999})", R"({"40": 99999})"); // before the 31 days
    f.weights(4, f.today, 70, 202, R"({"31": "x"})", R"({"40": 5000, "x": 1})");    // unreadable: counts nothing
    // The second account's rate of 1.08 turns its booking of 100 into 108. The third is marked as
    // excluded from statistics, so its 90000 is no part of the 1500 in cash that the runway is
    // worked out from.
    f.exec(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, is_active, is_default, "
           "rate_multiplier, balance, farm_id) VALUES (1, 'Main', 'USD', 0, 1, 1, 1.0, 1500, 7), "
           "(2, 'Euro', 'EUR', 0, 1, 0, 1.08, 0, 7), (3, 'Hidden', 'USD', 1, 1, 0, 1.0, 90000, 7)"_s);
    // Writes an expense. The deletion is a mark in deleted_at, not a missing row, so the jobs have
    // to filter on it themselves; NULL means the booking stands.
    const auto booking = [&](qint64 id, qint64 account, double amount, qint64 day, qint64 category, bool deleted = false) {
        f.exec(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, subcategory, farm_id, "
               "deleted_at) VALUES (?, ?, 'E', ?, ?, ?, 7, ?)"_s,
               {id, account, amount, day, category, deleted ? db::sql::Value(qint64(1)) : db::sql::Value()});
    };
    booking(1, 1, 100, f.today, 80);
    // A negative amount lowers the expenses: 100 and -50 on the same account leave 50. Adding the
    // absolute values would give 150 and spoil the 158 used in the table below.
    booking(2, 1, -50, f.today - 5, 80);      // the account's sum is 50
    booking(3, 2, 100, f.today - 20, 80);     // 108 dollars, outside the week
    booking(4, 1, 1000, f.today, 80, true);   // deleted
    booking(5, 1, 500, f.today, 81);          // not an operating category
    const QStringList keys{u"sustainabilityScore"_s, u"financialHealth"_s, u"operationalEfficiency"_s};

    // Feed in grams at 0.10 a kilogram, eggs at 0.20 each, milk in millilitres at 0.60 a litre.
    struct Case {
        qint64 produce;
        qint64 stockGrams;
        int score;
        double efficiency;
        const char *health;
    };
    // The runway is the shorter of cash and feed. Cash lasts 239 days in all four cases: 4000 g of
    // feed lasts 32 days, so "ok"; 400000 g lasts 3200, so cash decides and the word is "great";
    // no feed at all gives "critical" however much cash there is.
    for (const Case &c : {
             Case{40, 4000, 5, 2000 * 0.20 / (50 + 108.0) * 100, "ok"},
             Case{40, 400000, 5, 2000 * 0.20 / (50 + 108.0) * 100, "great"},
             Case{41, 400000, 4, 350 * 0.60 / (50 + 108.0) * 100, "great"},
             Case{40, 0, 5, 2000 * 0.20 / (50 + 108.0) * 100, "critical"},
         }) {
        SCOPED_TRACE(std::to_string(c.produce) + " with " + std::to_string(c.stockGrams) + " g of feed");
        // Both reports list eggs and milk, so changing the farm's main produce is enough to switch
        // the income from 2000 x 0.20 = 400 to 350 x 0.60 = 210 without new reports.
        f.exec(u"UPDATE farms SET primary_produce_id = ? WHERE farm_id = 7"_s, {c.produce});
        // Clears the stock of the case before, which would otherwise collide on inventory_id 1 or
        // be left over in the case without feed. That last case has no row at all, not a row with
        // 0.
        f.exec(u"DELETE FROM inventories"_s);
        if (c.stockGrams > 0)
            f.exec(u"INSERT INTO inventories (inventory_id, item_type_id, item_name, quantity, farm_id) VALUES "
                   "(1, 31, 'Layer Mash', ?, 7)"_s,
                   {c.stockGrams});
        const json farm = computeOverviewProduction(*f.database, f.args("Farm", 7, keys));
        EXPECT_EQ(farm["sustainabilityScore"], c.score);
        EXPECT_NEAR(farm["operationalEfficiency"].get<double>(), c.efficiency, 1e-9);
        EXPECT_EQ(farm["financialHealth"], c.health);
    }
    // The margins: eggs (400 - 2 kg x 0.10 - 158) / 400 = 60.45 %, milk (210 - 0.20 - 158) / 210 = 24.67 %. The
    // runway: 1500 / ((1 kg x 0.10 + 50) / 8 a day) = 239 days of cash; 4000 g of feed at 1000 g / 8 a day lasts 32.

    const json coop = computeOverviewProduction(*f.database, f.args("Coop", 101, keys));
    // These are the fallbacks for a place that is not the farm: the lowest score, "unknown" and 0.
    // They are not figures of coop 101, although it has reports of its own.
    EXPECT_EQ(coop, (json{{"sustainabilityScore", 1}, {"financialHealth", "unknown"}, {"operationalEfficiency", 0.0}}));

    // With no expenses the efficiency would divide by zero, so 100 is returned as a fixed answer.
    f.exec(u"DELETE FROM transactions"_s);
    EXPECT_EQ(computeOverviewProduction(*f.database, f.args("Farm", 7, keys))["operationalEfficiency"], 100.0)
        << "no operating expenses";
}

// Runs the batches on a farm with one building and on one with four and compares the number of
// statements. A read placed inside a loop over rows, days or places makes the second count larger.
TEST(OverviewBatches, RunAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<int> counts;
    for (const int buildings : {1, 4}) {
        // Declared before the database on purpose: locals are destroyed in reverse order, so the
        // folder is removed after the database that has its file in it.
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", smallFarm(buildings, 5, true), 5));
        // A fixed date written as a day number, days since 1 January 2020. It does not depend on
        // the clock of the machine, and it must stay the same day as a.now below.
        const qint64 today = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 14));
        OverviewJobArgs a;
        a.farmId = 1;
        a.scope = u"Farm"_s;
        a.scopeId = 1;
        a.startDay = today - 7;
        a.endDay = today;
        a.today = today;
        a.now = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
        a.keys = kHealthKeys;
        int statements = statementsOf(database, [&] { computeOverviewHealth(database, a); });
        // The same argument object is reused and just its keys are replaced, because a batch may
        // skip reads that no requested key needs. Each batch has to get its own keys for its
        // statements to be counted.
        a.keys = {u"sustainabilityScore"_s, u"financialHealth"_s, u"operationalEfficiency"_s};
        statements += statementsOf(database, [&] { computeOverviewProduction(database, a); });
        a.keys = overviewMetricKeys(u"Farm"_s);
        statements += statementsOf(database, [&] { computeOverviewFeedWeight(database, a); });
        a.keys = {u"averageAge"_s, u"farmManager"_s, u"lastVaccinationDate"_s, u"overallCapacity"_s};
        statements += statementsOf(database, [&] { computeOverviewInfo(database, a); });
        a.keys = kActivityKeys;
        statements += statementsOf(database, [&] { computeOverviewActivity(database, a); });
        // Feed and activity are measured once more for a coop, since a place below the farm also
        // takes its part of the reports made for the building and farm above it.
        a.scope = u"Coop"_s;
        a.scopeId = 1;
        a.keys = overviewMetricKeys(u"Coop"_s);
        statements += statementsOf(database, [&] { computeOverviewFeedWeight(database, a); });
        a.keys = kActivityKeys;
        statements += statementsOf(database, [&] { computeOverviewActivity(database, a); });
        counts.push_back(statements);
        database.close();
    }
    EXPECT_EQ(counts[0], counts[1]) << "no statement per row, day, animal or place";
    // 60 before the farm's stored day totals of deaths (one read), the weighings (their place types and two
    // reads, per feed batch) and the sales' currency.
    EXPECT_LE(counts[0], 69);
}

namespace {

/// The overview farm with reports at several levels: the farm's own (fed to its 5 animals), building 1's (fed to
/// 2), coop 101's and coop 202's, and weighings of animals 1 and 2 on the window's first and last days.
struct FeedFarm : OverviewFarm {
    FeedFarm()
    {
        // Writes one report; a null pointer or an empty optional is stored as NULL, which is
        // different from 0. The scope types used below are 69 for the farm, 70 for a coop and 71
        // for a building.
        const auto report = [&](qint64 id, qint64 day, qint64 type, qint64 scope, const char *feed, const char *produce,
                                std::optional<qint64> water, std::optional<qint64> fed, std::optional<double> weight) {
            exec(u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
                 "feed_quantities, produce_quantities, water_volume, feed_animal_count, avg_weight, farm_id) VALUES "
                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, 7)"_s,
                 {id, day, type, scope, feed ? db::sql::Value(QString::fromLatin1(feed)) : db::sql::Value(),
                  produce ? db::sql::Value(QString::fromLatin1(produce)) : db::sql::Value(),
                  water ? db::sql::Value(*water) : db::sql::Value(), fed ? db::sql::Value(*fed) : db::sql::Value(),
                  weight ? db::sql::Value(*weight) : db::sql::Value()});
        };
        // The 5 is the number of animals fed. It is what lets a smaller place claim its part of
        // this feed: coop 101 with two animals gets 2/5 of 1200 g, which is 480 g.
        report(1, today, 69, 7, R"({"31": 1200})", nullptr, 600, 5, std::nullopt);
        report(2, today, 70, 101, R"({"31": 500})", R"({"40": 30})", 100, std::nullopt, 2000.0);
        report(3, today - 1, 70, 202, R"({"32": 300})", R"({"40": 10})", std::nullopt, std::nullopt, std::nullopt);
        report(4, today, 71, 1, R"({"31": 400})", nullptr, std::nullopt, 2, std::nullopt);
        // Far more feed than all the others together, but 30 days old, so a wrong window border
        // would be obvious in any total.
        report(5, today - 30, 70, 101, R"({"31": 99999})", nullptr, std::nullopt, std::nullopt, std::nullopt);
        // Animal 6 belongs to farm 8 and weighs 9000, so a query that forgets the farm would pull
        // up the mean of the last day at once.
        exec(u"INSERT INTO animal_feed_produce_weight_directs (animal_id, report_date, weight, farm_id) VALUES "
             "(1, ?, 1800, 7), (1, ?, 2100, 7), (2, ?, 1700, 7), (2, ?, 1900, 7), (6, ?, 9000, 8)"_s,
             {today - 7, today, today - 7, today, today});
    }
};

const QStringList kFeedKeys{u"totalFeedIntake"_s, u"dailyFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s,
                            u"averageGrowth"_s, u"averageFeedConversionRatio"_s, u"productionOutput"_s,
                            u"feedType"_s, u"totalRevenue"_s, u"feedInventoryDaysRemaining"_s, u"feedIntake"_s};

} // namespace

TEST(OverviewFeedWeight, GathersOwnContainedAndSharedReports)
{
    FeedFarm f;
    f.exec(u"INSERT INTO inventories (inventory_id, item_type_id, item_name, quantity, farm_id) VALUES "
           "(1, 31, 'Layer Mash', 3000, 7)"_s);
    // The farm: its own 1200, building 1's 400 and both coops' 500 and 300; the month-old report is outside.
    const json farm = computeOverviewFeedWeight(*f.database, f.args("Farm", 7, kFeedKeys));
    EXPECT_EQ(farm["totalFeedIntake"], 2400.0);
    // The window counts both of its ends, so the 2400 g are divided by eight days and not by
    // seven.
    EXPECT_EQ(farm["dailyFeedIntake"], 300.0);
    EXPECT_EQ(farm["totalWaterIntake"], 700.0);
    EXPECT_EQ(farm["averageWeight"], 2000.0)
        << "the last weighing day: coop 101's report for one animal at 2000, animals 1 and 2 at 2100 and 1900";
    EXPECT_EQ(farm["averageGrowth"], 35.714) << "(2000 - 1750) / 7, three decimals";
    EXPECT_EQ(farm["averageFeedConversionRatio"], 0.02)
        << "the coops' 0.8 kg fed where the 40 eggs were laid, per egg; the farm's and the barn's feed laid none";
    EXPECT_EQ(farm["productionOutput"], 40.0);
    // Feed 31 makes up 2100 g of the 2400 g and feed 32 the other 300 g. The answer is the type's
    // id; a place with no feed gets "--" instead, so the value is a number or a string.
    EXPECT_EQ(farm["feedType"], 31);
    EXPECT_EQ(farm["totalRevenue"], (json{{"amount", 8.0}, {"source", "estimate"}, {"currencySymbol", "$"}}))
        << "no sales: 40 eggs at 0.20, said to be an estimate";
    // The stock is divided by the whole daily intake, 3000 / 300 = 10. Using just feed 31's own
    // 2100 g, or 262.5 g a day, would have given 11.
    EXPECT_EQ(farm["feedInventoryDaysRemaining"], 10);
    EXPECT_EQ(farm["feedIntake"], 0.0);

    // Coop 101: its own 500, all of building 1's 400 (both of its animals are the coop's) and 2/5 of the farm's.
    const json coop = computeOverviewFeedWeight(*f.database, f.args("Coop", 101, kFeedKeys));
    // 500 + 400 + 1200 x 2/5 = 1380. The water is shared in the same way: 100 of its own and 600 x
    // 2/5 = 240 of the farm's make 340.
    EXPECT_EQ(coop["totalFeedIntake"], 1380.0);
    EXPECT_EQ(coop["totalWaterIntake"], 340.0);
    EXPECT_EQ(coop["averageWeight"], 2000.0) << "the coop's own report weighs";
    EXPECT_EQ(coop["feedType"], 31);

    const json animal = computeOverviewFeedWeight(*f.database, f.args("Animal", 1, {u"currentWeight"_s, u"growthRateTrend"_s}));
    EXPECT_EQ(animal["currentWeight"], 2100.0) << "its last weighing, not the mean of the window";
    // (2100 - 1800) / 7 days between the two weighings, to three decimals. The divisor is the
    // distance between the days, so seven here, unlike the eight days of the daily intake.
    EXPECT_EQ(animal["growthRateTrend"], 42.857);

    const json empty = computeOverviewFeedWeight(*f.database, f.args("Coop", 999, {u"totalFeedIntake"_s, u"feedType"_s}));
    EXPECT_EQ(empty["totalFeedIntake"], 0.0);
    EXPECT_EQ(empty["feedType"], "--");

    // The window of 4000 days holds all the reports, and the answer is still 0: a window that is
    // too long is refused as a whole, not shortened to an allowed length.
    OverviewJobArgs longWindow = f.args("Farm", 7, {u"totalFeedIntake"_s});
    longWindow.startDay = longWindow.endDay - 4000;
    EXPECT_EQ(computeOverviewFeedWeight(*f.database, longWindow)["totalFeedIntake"], 0.0);
}

TEST(OverviewFeedWeight, MoneyValuesFeedByTheKilogramAndProduceByItsPricesUnit)
{
    FeedFarm f;
    // Prices the produce 42 at 4.50 a kilogram, stored in hundredths. Its quantities are in grams,
    // so the 2500 in the report below is worth 2.5 x 4.50 = 11.25.
    f.exec(u"UPDATE types SET secondary_detail = 450 WHERE type_id = 42"_s);
    f.exec(u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
           "produce_quantities, farm_id) VALUES (6, ?, 70, 101, '{\"42\": 2500}', 7)"_s,
           {f.today});
    struct Case {
        const char *scope;
        qint64 id, produce;
        double revenue, profitability, share;
    };
    // Building 1 takes its own 400 g, coop 101's 500 g and 480 g of the farm's feed, so 1.38 kg.
    // Its 30 eggs are worth 6.00 of the farm's 8.00, a share of 75 %; all of the produce 42 comes
    // from its coop, so 100 %. The farm gets 0 as its share, not 100.
    for (const Case &c : {
             Case{"Farm", 7, 40, 40 * 0.20, 40 * 0.20 - 2.4 * 0.10, 0},
             Case{"Farm", 7, 42, 2.5 * 4.50, 2.5 * 4.50 - 2.4 * 0.10, 0},
             Case{"Building", 1, 40, 30 * 0.20, 30 * 0.20 - 1.38 * 0.10, 75},
             Case{"Building", 1, 42, 2.5 * 4.50, 2.5 * 4.50 - 1.38 * 0.10, 100},
         }) {
        SCOPED_TRACE(std::string(c.scope) + " producing " + std::to_string(c.produce));
        f.exec(u"UPDATE farms SET primary_produce_id = ? WHERE farm_id = 7"_s, {c.produce});
        const json v = computeOverviewFeedWeight(
            *f.database, f.args(c.scope, c.id, {u"totalRevenue"_s, u"profitability"_s, u"farmRevenueShare"_s}));
        EXPECT_NEAR(v["totalRevenue"]["amount"].get<double>(), c.revenue, 1e-3);
        EXPECT_EQ(v["totalRevenue"]["source"], "estimate");
        EXPECT_NEAR(v["profitability"]["amount"].get<double>(), c.profitability, 1e-3);
        EXPECT_NEAR(v["farmRevenueShare"].get<double>(), c.share, 1e-9);
    }
}

TEST(OverviewFeedWeight, SalesInTheDefaultCurrencyStandForEveryScope)
{
    FeedFarm f;
    // The default account sets the currency of the answer, and the rate of another account
    // converts into it: 9 euros x 140 = 1260 shillings.
    f.exec(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, is_active, is_default, "
           "rate_multiplier, farm_id) VALUES (1, 'Till', 'KES', 0, 1, 1, 1, 7), (2, 'Euro account', 'EUR', 0, 1, 0, "
           "140, 7)"_s);
    // The sales below refer to these bookings by id, and the booking's account tells the currency
    // of the sale. A list such as '12, 13' is resolved through booking 12, the one of the two
    // stored here.
    f.exec(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) VALUES "
           "(11, 1, 'I', 500, ?, 7), (12, 2, 'I', 9, ?, 7)"_s,
           {f.today, f.today});
    // 500 shillings, EUR 9.00 (1260 shillings at the account's rate), 40 without a booking; a deleted sale and
    // one of last month count nothing.
    f.exec(u"INSERT INTO produce_sales (sale_id, sale_date, sale_time, sale_quantity, seller_staff_id, total_amount, "
           "transaction_ids, deleted_at, farm_id) VALUES (1, ?, 0, 30, 3, 500, '11', NULL, 7), (2, ?, 0, 1, 3, 9, "
           "'12, 13', NULL, 7), (3, ?, 0, 2, 3, 40, NULL, NULL, 7), (4, ?, 0, 2, 3, 70, NULL, 5, 7), (5, ?, 0, 2, 3, "
           "80, NULL, NULL, 7)"_s,
           {f.today, f.today - 1, f.today, f.today, f.today - 40});
    const json farm = computeOverviewFeedWeight(*f.database, f.args("Farm", 7, {u"totalRevenue"_s, u"profitability"_s}));
    EXPECT_EQ(farm["totalRevenue"], (json{{"amount", 1800.0}, {"source", "sales"}, {"currencySymbol", "KSh"}}));
    // Sales replace the estimate from the produce here too: 1800 less 2.4 kg of feed at 0.10. The
    // coop's profitability below stays an estimate, since the sales are not divided among the
    // places.
    EXPECT_NEAR(farm["profitability"]["amount"].get<double>(), 1800 - 2.4 * 0.10, 1e-3);
    const json coop = computeOverviewFeedWeight(*f.database, f.args("Coop", 101, {u"totalRevenue"_s, u"profitability"_s}));
    EXPECT_EQ(coop["totalRevenue"]["amount"], 1800.0);
    EXPECT_EQ(coop["totalRevenue"]["source"], "farmSales") << "the farm's sales, named so on a place";
    EXPECT_NEAR(coop["profitability"]["amount"].get<double>(), 30 * 0.20 - 1.38 * 0.10, 1e-3)
        << "a place's own eggs at their price less its own feed";
    EXPECT_EQ(coop["profitability"]["source"], "estimate");
}

TEST(OverviewFeedWeight, FeedConversionInKilogramsPerUnitOfTheProduce)
{
    FeedFarm f;
    // Milk in litres: the coop gives 12 L (12000 mL) for 13.2 kg of feed, 1.1 kg a litre.
    f.exec(u"UPDATE farms SET primary_produce_id = 41 WHERE farm_id = 7"_s);
    // Coop 202 also used 300 g of feed yesterday, but gave just eggs that day. Feed counts on the
    // days and places that gave the main produce, so the ratio is 13.2 / 12 = 1.1; with the 300 g
    // it would be 1.125.
    f.exec(u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
           "feed_quantities, produce_quantities, farm_id) VALUES (7, ?, 70, 202, '{\"31\": 13200}', "
           "'{\"41\": 12000}', 7)"_s,
           {f.today});
    const QStringList keys{u"averageFeedConversionRatio"_s, u"feedEfficiencyRating"_s};
    const json coop = computeOverviewFeedWeight(*f.database, f.args("Coop", 202, keys));
    EXPECT_EQ(coop["averageFeedConversionRatio"], 1.1);
    // The rating is the ratio turned round, produce per kilogram of feed, and rounded to three
    // decimals.
    EXPECT_EQ(coop["feedEfficiencyRating"], 0.909) << "12 L for 13.2 kg";
    // Meat in kilograms: 2.5 kg of meat for 5.25 kg of feed on the same coop and day.
    f.exec(u"UPDATE farms SET primary_produce_id = 42 WHERE farm_id = 7"_s);
    // Rewrites report 7 instead of adding another, so that coop 202's feed of this day belongs to
    // the meat alone: 5.25 / 2.5 = 2.1.
    f.exec(u"UPDATE feed_produce_weight_reports SET feed_quantities = '{\"31\": 5250}', produce_quantities = "
           "'{\"42\": 2500}' WHERE report_id = 7"_s);
    const json meat = computeOverviewFeedWeight(*f.database, f.args("Coop", 202, keys));
    EXPECT_EQ(meat["averageFeedConversionRatio"], 2.1);
    EXPECT_EQ(meat["feedEfficiencyRating"], 0.476);
    // Eggs by the piece: the farm's coops laid 40 for 0.8 kg.
    f.exec(u"UPDATE farms SET primary_produce_id = 40 WHERE farm_id = 7"_s);
    // Report 7's 5.25 kg is in the farm's window but gave no eggs, so it stays out. The two egg
    // reports remain, 0.5 kg and 0.3 kg for 40 eggs, which is 0.02 kg an egg or 50 eggs a
    // kilogram.
    const json eggs = computeOverviewFeedWeight(*f.database, f.args("Farm", 7, keys));
    EXPECT_EQ(eggs["averageFeedConversionRatio"], 0.02);
    EXPECT_EQ(eggs["feedEfficiencyRating"], 50.0);
}

// The worker gets the farm's own report whole, 1200 g, plus building 1's 400 g and coop 101's 500
// g. The farm's feed is not cut down to the animals in view, as it would be for a place.
TEST(OverviewFeedWeight, ALimitedWorkerLeavesOutThePlacesTheyDoNotSee)
{
    FeedFarm f;
    farm::StaffScope worker;
    worker.staffId = 3;
    worker.buildingIds = {1};
    const json farm = computeOverviewFeedWeight(*f.database, f.args("Farm", 7, {u"totalFeedIntake"_s}, worker));
    EXPECT_EQ(farm["totalFeedIntake"], 2100.0) << "coop 202's 300 is building 2's";
}

TEST(OverviewInfo, StagesFollowTheTypesAges)
{
    // Codes: the job has no table, the screen words them.
    EXPECT_EQ(overviewProductionStage(u"chicken"_s, 20), u"chick"_s);
    // The age is in days and the stages differ by type: at 100 days a pig is a "grower" and a goat
    // still "young". A type without stages of its own has one border, where 89 days is "young" and
    // 90 is "mature".
    EXPECT_EQ(overviewProductionStage(u"chicken"_s, 126), u"layer"_s);
    EXPECT_EQ(overviewProductionStage(u"pig"_s, 100), u"grower"_s);
    EXPECT_EQ(overviewProductionStage(u"goat"_s, 400), u"mature"_s);
    EXPECT_EQ(overviewProductionStage(u"goat"_s, 100), u"young"_s);
    EXPECT_EQ(overviewProductionStage(u"sheep"_s, 10), u"kidLamb"_s);
    EXPECT_EQ(overviewProductionStage(u"unknown"_s, 89), u"young"_s);
    EXPECT_EQ(overviewProductionStage(u"unknown"_s, 90), u"mature"_s);
}

// Gives two animals of coop 101 an age and stores three medication applications, then asks for an
// animal, a coop and a building. The same key can change its kind of value with the scope.
TEST(OverviewInfo, TheScopesFactsFromItsRows)
{
    OverviewFarm f;
    f.exec(u"UPDATE animals SET birth_date = ? WHERE animal_id = 1"_s, {f.today - 425});
    f.exec(u"UPDATE animals SET birth_date = ?, is_quarantined = 1 WHERE animal_id = 2"_s, {f.today - 25});
    // created_at holds seconds since 1 January 2020 in UTC, not the Unix epoch, and the job has to
    // turn them back into a date.
    f.exec(u"UPDATE coops SET created_at = ? WHERE coop_id = 101"_s,
           {qint64(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).secsTo(QDateTime(QDate(2024, 3, 7), QTime(8, 0), Qt::UTC)))});
    // The three rows show both ways to name the animals treated: a text list and a bitmask, where
    // the lowest bit stands for animal 1. The newest row treats animal 4, which is not in coop
    // 101, so it must not be taken for the coop's last one.
    f.exec(u"INSERT INTO medication_applications (application_id, application_date, treated_animals_ids, "
           "treated_animals_bitmask, farm_id) VALUES (1, ?, '2', NULL, 7), (2, ?, '4', NULL, 7), (3, ?, NULL, ?, 7)"_s,
           {f.today - 100, f.today - 3, f.today - 200, QByteArray(1, char(0x01))});
    const json animal = computeOverviewInfo(
        *f.database, f.args("Animal", 1, {u"isAlive"_s, u"animalAge"_s, u"quarantineStatus"_s, u"primaryCaretaker"_s,
                                           u"lastVaccinationDate"_s, u"majorityAnimalType"_s}));
    EXPECT_EQ(animal["isAlive"], true);
    EXPECT_EQ(animal["animalAge"], 425) << "in days, worded by the screen";
    EXPECT_EQ(animal["quarantineStatus"], "normal");
    EXPECT_EQ(animal["primaryCaretaker"], "John Kamau") << "the caretaker of the animal's building";
    EXPECT_EQ(animal["lastVaccinationDate"].get<std::string>(),
              QDate(2020, 1, 1).addDays(f.today - 200).toString(Qt::ISODate).toStdString())
        << "found by its bitmask, older than the farm's newest applications";
    EXPECT_EQ(animal["majorityAnimalType"], "--");

    const json coop = computeOverviewInfo(
        *f.database, f.args("Coop", 101, {u"animalAverageAge"_s, u"dateAdded"_s, u"lastVaccinationDate"_s}));
    EXPECT_EQ(coop["animalAverageAge"], 225) << "(425 + 25) / 2 days";
    EXPECT_EQ(coop["dateAdded"], "2024-03-07");
    // Animal 2's application of 100 days ago is newer than animal 1's of 200 days ago, so a place
    // gets the latest date among its animals.
    EXPECT_EQ(coop["lastVaccinationDate"].get<std::string>(),
              QDate(2020, 1, 1).addDays(f.today - 100).toString(Qt::ISODate).toStdString());

    const json building = computeOverviewInfo(*f.database, f.args("Building", 1, {u"overallCapacity"_s, u"buildingManager"_s}));
    EXPECT_EQ(building["overallCapacity"], 0.1) << "2 living animals in the 2000 a building without a capacity holds";
    EXPECT_EQ(building["buildingManager"], "John Kamau");

    // For a place this key is a number, the animals in quarantine; for the single animal above it
    // was the word "normal".
    const json quarantined = computeOverviewInfo(*f.database, f.args("Coop", 101, {u"quarantineStatus"_s}));
    EXPECT_EQ(quarantined["quarantineStatus"], 1);
}

namespace {

/// Coop 101 (building 1, through path 11) with six due activities in the card's week, sanitation, feed
/// reports, vet visits and vaccinations around it.
struct ActivityFarm : OverviewFarm {
    // Id n is bit n - 1, counted from the lowest bit of the first byte. Coop 101 is bit 100, and
    // 100 = 12 x 8 + 4, so the mask needs 13 bytes with bit 4, 0x10, set in the last one.
    static QByteArray coop101Bit()
    {
        QByteArray mask(13, char(0));
        mask[12] = char(0x10);
        return mask;
    }

    // Beside the rows that count, most tables here get one that must not: another coop's activity,
    // cleaning and feed report, a visit still to come, and a completion on a day when nothing was
    // due.
    ActivityFarm()
    {
        exec(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES "
             "(90, 'Vet', 'visitor_type', 1, 7), (91, 'Vaccination', 'activity_type', 1, 7), "
             "(92, 'Feeding', 'activity_type', 1, 7)"_s);
        // Due: 1 today (done at 100 and 50), 2 yesterday (done on another day), 3 daily for three days (done on
        // two), the vaccination 7 today (done); 4 is after the week, 5 has no date, 6 belongs to the other coop.
        exec(u"INSERT INTO activity_masters (activity_id, activity_type_id, scope_type_id, scope_id, "
             "expected_execution_date, repeat_frequency, repeat_end_date, farm_id) VALUES "
             "(1, 92, 70, 101, ?, NULL, NULL, 7), (2, 92, 70, 101, ?, NULL, NULL, 7), "
             "(3, 92, 70, 101, ?, ?, ?, 7), (4, 91, 70, 101, ?, NULL, NULL, 7), "
             "(5, 92, 70, 101, NULL, NULL, NULL, 7), (6, 92, 70, 202, ?, NULL, NULL, 7), "
             "(7, 91, 70, 101, ?, NULL, NULL, 7)"_s,
             {today, today - 1, today - 3, QByteArray(1, char(0x7F)), today - 1, today + 3, today, today});
        // Activity 1 is due once but completed at 100 and 50, so it is one day done, and 0.75
        // where the percentage counts. Activity 2 was completed the day before it was due, which
        // earns nothing. With two of activity 3's three days and the vaccination, four of the six
        // due days are done.
        exec(u"INSERT INTO activity_completions (completion_id, parent_activity_id, completion_date, "
             "completion_percentage, farm_id) VALUES (1, 1, ?, 100, 7), (2, 1, ?, 50, 7), (3, 3, ?, 100, 7), "
             "(4, 3, ?, 100, 7), (5, 6, ?, 100, 7), (6, 2, ?, 100, 7), (7, 7, ?, 100, 7)"_s,
             {today, today, today - 3, today - 1, today, today - 2, today});
        // A cleaning is stored as a text list or as a bitmask, and both forms must be read. The
        // third row names just coop 202 and leaves coop 101 with two clean days.
        exec(u"INSERT INTO daily_sanitation_statuses (sanitation_date, cleaned_coops_ids, cleaned_coops_bitmask, "
             "farm_id) VALUES (?, '101, 5', NULL, 7), (?, NULL, ?, 7), (?, '202', NULL, 7)"_s,
             {today, today - 1, coop101Bit(), today - 2});
        weights(1, today, 70, 101, "{\"31\": 5}", "{}");
        // A report for the whole farm makes this a fed day for coop 101 as well. The amount does
        // not matter for that, so 5 g is enough.
        weights(2, today - 1, 69, 7, "{\"31\": 5}", "{}");
        weights(3, today - 2, 70, 202, "{\"31\": 5}", "{}");
        // The building's vet visit of three days ago counts for its coop; tomorrow's has not happened.
        exec(u"INSERT INTO farm_visits (visit_id, visit_date, visitor_type_id, scope_type_id, scope_ids, farm_id) "
             "VALUES (1, ?, 90, 71, '1', 7), (2, ?, 90, 69, NULL, 7), (3, ?, 90, 70, '202', 7)"_s,
             {today - 3, today + 1, today});
    }
};


} // namespace

TEST(OverviewActivity, CountsTheScopesDueDaysCleanDaysVisitsAndVaccinations)
{
    ActivityFarm f;
    const json v = computeOverviewActivity(*f.database, f.args("Coop", 101, kActivityKeys));
    EXPECT_EQ(v["completedVsTotalActivities"], "66.7%") << "four of six due days done";
    EXPECT_EQ(v["dailySanitationStatus"], "25.0%") << "today by ids, yesterday by bitmask, of eight days";
    EXPECT_EQ(v["maintenanceScore"], "25.0%") << "two fed days (own and farm reports) and two clean of 16";
    EXPECT_EQ(v["staffEfficiency"], "37.9%") << "rate 3.75 / 6 and two animals for one whole-farm member";
    EXPECT_EQ(v["vaccinationStatus"], "0.0%");
    // Builds the expected answer for a day n days from today. inDays is signed: positive for
    // something still to come, negative for the past.
    const auto inDays = [&](qint64 n) {
        return json{{"date", QDate(2020, 1, 1).addDays(f.today + n).toString(Qt::ISODate).toStdString()}, {"inDays", n}};
    };
    EXPECT_EQ(v["nextVaccineDue"], inDays(3)) << "today's vaccination is not the next one";
    EXPECT_EQ(v["nextGroupVaccination"], inDays(3));
    EXPECT_EQ(v["lastVetVisit"], inDays(-3)) << "the building's visit; tomorrow's has not happened";
    EXPECT_EQ(v["breedingCycleStatus"], "smallGroup");
    EXPECT_EQ(v["activeAlertsCount"], 3);
    // Here each of the three facts falls short: at most four of six due days done, two clean days
    // of eight, and no animal vaccinated. The list has codes, not sentences, in a fixed order.
    EXPECT_EQ(v["optimalActions"], json::array({"improveCompletionRate", "increaseSanitation", "updateVaccinationRecords"}));
    EXPECT_EQ(v["noSuchKey"], 0);
    EXPECT_EQ(v.size(), std::size_t(kActivityKeys.size()));

    // Alerts alone still gather the facts they stand on.
    const json alone = computeOverviewActivity(*f.database, f.args("Coop", 101, {u"activeAlertsCount"_s}));
    // Asked alone, the key must still load activities, sanitation and animals. A count of 0 here
    // would mean that the job loads facts just for the keys it was asked for by name.
    EXPECT_EQ(alone["activeAlertsCount"], 3);

    // An animal, a scope without a scope type, and a window that ends before it starts.
    EXPECT_EQ(computeOverviewActivity(*f.database, f.args("Animal", 1, {u"vaccinationStatus"_s}))["vaccinationStatus"],
              "unknown");
    // Activities and visits are tied to a farm, building or coop, not to a flock. With nothing due
    // the rate is the fixed "0%", while the sanitation is computed over eight days and so reads
    // "0.0%".
    const json flock = computeOverviewActivity(*f.database, f.args("Flock", 1, kActivityKeys));
    EXPECT_EQ(flock["completedVsTotalActivities"], "0%");
    EXPECT_EQ(flock["nextVaccineDue"], "notScheduled");
    EXPECT_EQ(flock["lastVetVisit"], "noRecentVisits");
    EXPECT_EQ(flock["dailySanitationStatus"], "0.0%") << "a flock is never cleaned as such";
    OverviewJobArgs backwards = f.args("Coop", 101, kActivityKeys);
    // Exchanging the ends leaves a window with no days. The shares then have nothing to divide by
    // and return "0%" instead of failing.
    std::swap(backwards.startDay, backwards.endDay);
    const json none = computeOverviewActivity(*f.database, backwards);
    EXPECT_EQ(none["dailySanitationStatus"], "0%");
    EXPECT_EQ(none["maintenanceScore"], "0%");
    EXPECT_EQ(none["completedVsTotalActivities"], "0%");

    // The farm server's catalogue names the vet "Veterinarian".
    f.exec(u"UPDATE types SET type_name = 'Veterinarian' WHERE type_id = 90"_s);
    EXPECT_EQ(computeOverviewActivity(*f.database, f.args("Coop", 101, {u"lastVetVisit"_s}))["lastVetVisit"]["inDays"], -3);
}

// Checks the rules on their own with plain numbers first and then once through the database, so a
// failure shows whether the rule or the facts given to it changed.
TEST(OverviewActivity, ActionsGroupsAndStaffReferences)
{
    struct Actions {
        double rate;
        qint64 clean, days, vaccinated, animals;
        QStringList expected;
    } actions[] = {
        {0.9, 8, 8, 10, 10, {}},
        {0.79, 8, 8, 10, 10, {u"improveCompletionRate"_s}},
        {0.8, 5, 8, 10, 10, {u"increaseSanitation"_s}},
        {0.8, 6, 8, 0, 0, {}},
        {0.8, 6, 8, 7, 10, {u"updateVaccinationRecords"_s}},
    };
    // The borders are those of the table: a rate of 0.8 is enough and 0.79 is not, 6 clean days of
    // 8 are enough and 5 are not, and 7 vaccinated of 10 are too few. With no animals at all no
    // vaccination is asked for.
    for (const Actions &a : actions)
        EXPECT_EQ(recommendActions(a.rate, a.clean, a.days, a.vaccinated, a.animals), a.expected) << a.rate;
    for (const auto &[n, word] : std::vector<std::pair<qint64, QString>>{
             {0, u"noAnimals"_s}, {1, u"smallGroup"_s}, {9, u"smallGroup"_s}, {10, u"growingFlock"_s},
             {49, u"growingFlock"_s}, {50, u"matureBreedingGroup"_s}})
        EXPECT_EQ(breedingStatusForCount(n), word) << n;
    // The type's name is matched without regard to case and as part of a longer name, as in "dairy
    // cow". A type that is not known gets 200.
    EXPECT_EQ(animalsPerStaffReference(u"Chicken"_s), 500);
    EXPECT_EQ(animalsPerStaffReference(u"dairy cow"_s), 50);
    EXPECT_EQ(animalsPerStaffReference(u"Alpaca"_s), 200);

    ActivityFarm f;
    f.exec(u"DELETE FROM activity_masters"_s);
    f.exec(u"UPDATE animals SET is_vaccinated = 1"_s);
    // Together with today and yesterday from the fixture this makes seven clean days of eight,
    // above the border, so the advice on sanitation goes away. The update before it does the same
    // for the vaccinations.
    f.exec(u"INSERT INTO daily_sanitation_statuses (sanitation_date, cleaned_coops_ids, farm_id) VALUES "
           "(?, '101', 7), (?, '101', 7), (?, '101', 7), (?, '101', 7), (?, '101', 7)"_s,
           {f.today - 3, f.today - 4, f.today - 5, f.today - 6, f.today - 7});
    const json calm = computeOverviewActivity(*f.database, f.args("Coop", 101, {u"optimalActions"_s}));
    EXPECT_EQ(calm["optimalActions"], json::array({"improveCompletionRate"}))
        << "no due day gives a rate of 0";
}

} // namespace tolvane::dashboard::test
