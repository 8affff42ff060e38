// The trend charts: windows of calendar days, quantity maps read whole or not at all, the feed and weight
// figures of both sources, production by scope (an animal's own records included), health over a custom range
// that counts only its days, and one statement per table whatever the window's rows.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/data/trends.h"
#include "support/server/generatedfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Day numbers count from 1 January 2020 as day 0, so 14 March 2025 is 1899. The report_date values
// inserted below use the same count; a different epoch here would move rows out of the windows
// under test.
qint64 dayOf(int year, int month, int day)
{
    return QDate(2020, 1, 1).daysTo(QDate(year, month, day));
}

// Passing the zone explicitly keeps day and month boundaries the same whatever time zone the test
// machine runs in.
const QTimeZone kUtc = QTimeZone::utc();

// Reads one label per point in window order: the month label where the point carries one,
// otherwise the day label. A point must carry one of the two as a string, because the day label is
// read without a check.
std::vector<std::string> labels(const TrendWindow &w)
{
    std::vector<std::string> out;
    for (const TrendWindow::Point &p : w.points)
        out.push_back(p.fields.contains("monthLabel") ? p.fields["monthLabel"].get<std::string>()
                                                      : p.fields["dayLabel"].get<std::string>());
    return out;
}

} // namespace

// The total is compared for rejected texts too, which pins down that the callback sees no entry
// until the whole text has proved valid. For {"1":30,"x":1} the total must be 0, not the 30 that a
// parser reporting as it goes would leave.
TEST(Trends, AQuantityMapIsReadWholeOrNotAtAll)
{
    struct Case {
        const char *text;
        bool readable;
        double total;
    };
    // Empty text and {} are both readable and add nothing. Spaces, exponents and negative values
    // are accepted, so 2.5e1 and -3 give 22. Non-numeric keys, quoted values, arrays, a trailing
    // comma, text after the closing brace, nan and a leading plus make the whole map unreadable.
    for (const Case &c : {Case{R"({"1":30,"2":5})", true, 35}, Case{"", true, 0}, Case{"{}", true, 0},
                          Case{R"( { "31" : 2.5e1 , "32":-3 } )", true, 22}, Case{R"({"a":1})", false, 0},
                          Case{R"({"1":"30"})", false, 0}, Case{R"({"1":30,"x":1})", false, 0}, Case{"[1,2]", false, 0},
                          Case{R"({"1":30,})", false, 0}, Case{R"({"1":30} x)", false, 0}, Case{R"({"1":nan})", false, 0},
                          Case{R"({"1":+4})", false, 0}}) {
        SCOPED_TRACE(c.text);
        double total = 0;
        EXPECT_EQ(parseQuantityMap(c.text, [&](qint64, double v) { total += v; }), c.readable);
        EXPECT_DOUBLE_EQ(total, c.total);
    }
}

// Covers the three window builders: the fixed 30 days, the fixed 12 months, and the custom range
// that chooses between daily and monthly points by its length.
TEST(Trends, WindowsAreCalendarDaysAndMonths)
{
    const qint64 today = dayOf(2025, 3, 14);
    // Today is the last of the 30 days, so the window starts 29 days earlier: 16 days from 13 to
    // 28 February plus 14 in March.
    const TrendWindow days = past30Days(today, QDateTime(QDate(2025, 3, 14), QTime(9, 30), kUtc), kUtc);
    ASSERT_EQ(days.points.size(), 30u);
    EXPECT_EQ(days.firstDay, dayOf(2025, 2, 13));
    EXPECT_EQ(days.points.back().day, today);
    EXPECT_EQ(labels(days).front(), "13");
    // The end carries the current time rather than midnight, while the start of the 12-month
    // window below is midnight on its first day.
    EXPECT_EQ(days.endDate, "2025-03-14T09:30:00.000");

    // Whole calendar months are covered, so the window runs on to 31 March although today is the
    // 14th.
    const TrendWindow months = past12Months(today, kUtc);
    EXPECT_EQ(months.firstDay, dayOf(2024, 4, 1));
    EXPECT_EQ(months.lastDay, dayOf(2025, 3, 31));
    EXPECT_EQ(labels(months), (std::vector<std::string>{"Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
                                                        "Jan", "Feb", "Mar"}));
    EXPECT_EQ(months.startDate, "2024-04-01T00:00:00.000");
    // A day maps to the index of the month containing it: the last day of April still belongs to
    // point 0, and the first day of March already belongs to point 11.
    EXPECT_EQ(months.pointOf(dayOf(2024, 4, 30)), 0u);
    EXPECT_EQ(months.pointOf(dayOf(2025, 3, 1)), 11u);

    struct Case {
        QDate start, end;
        const char *period;
        std::vector<std::string> labels;
        std::size_t points;
    };
    // The switch from daily to monthly lies between 31 and 32 calendar days: 1 to 31 March gives
    // 31 daily points, and one day more gives two monthly ones. An end before the start gives no
    // points, and a start five centuries back stops at 121 points instead of growing with the
    // range.
    for (const Case &c : {Case{{2024, 1, 15}, {2024, 3, 10}, "custom_range_monthly", {"Jan 24", "Feb 24", "Mar 24"}, 3},
                          Case{{2024, 3, 1}, {2024, 3, 31}, "custom_range_daily", {}, 31},
                          Case{{2024, 3, 1}, {2024, 4, 1}, "custom_range_monthly", {"Mar 24", "Apr 24"}, 2},
                          Case{{2024, 3, 10}, {2024, 3, 9}, "custom_range_daily", {}, 0},
                          Case{{1524, 3, 1}, {2024, 3, 9}, "custom_range_monthly", {}, 121}}) {
        SCOPED_TRACE(c.period);
        // Starting at noon and ending at 08:00 shows that dates are counted, not elapsed hours.
        // From 1 to 31 March less than 30 full days pass, yet 31 points are expected.
        const TrendWindow w = customRange(QDateTime(c.start, QTime(12, 0), kUtc), QDateTime(c.end, QTime(8, 0), kUtc), kUtc);
        EXPECT_EQ(w.period, QString::fromLatin1(c.period));
        EXPECT_EQ(w.points.size(), c.points);
        // An empty list means the case leaves its labels unchecked, not that it expects none.
        if (!c.labels.empty())
            EXPECT_EQ(labels(w), c.labels);
    }
    // Both end dates are included, so two neighbouring days give two points. Daily labels of a
    // custom range include the month, unlike the bare day number of the 30-day window.
    const TrendWindow march = customRange(QDateTime(QDate(2024, 3, 7), QTime(0, 0), kUtc),
                                          QDateTime(QDate(2024, 3, 8), QTime(0, 0), kUtc), kUtc);
    EXPECT_EQ(labels(march), (std::vector<std::string>{"3/7", "3/8"}));
}

namespace {

// These ids must match the types rows inserted by the TrendFarm constructor, since reports name
// their scope kind through scope_type_id.
constexpr qint64 kTrendFlockScope = 200, kTrendBuildingScope = 201, kTrendAnimalScope = 202;

/// The fixture farm with scope types, two flocks in two buildings and their animals (1, 2 in flock 9 in
/// building 1; 3 in flock 10 in building 2).
struct TrendFarm : ReportsFixture {
    TrendFarm()
    {
        db::FarmDatabase &db = *database;
        // Production resolves a scope such as "Flock" through these names. The spelling matters: a
        // later case asks for "flock" and finds no reports.
        db.customStatement(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES "
                           "(200, 'Flock', 'scope_type', 1, 7), (201, 'Building', 'scope_type', 1, 7), "
                           "(202, 'Animal', 'scope_type', 1, 7)"_s);
        db.customStatement(u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES "
                           "(2, 1, NULL, NULL, 7), (3, 2, NULL, NULL, 7)"_s);
        db.customStatement(u"INSERT INTO flocks (flock_id, flock_name, initial_animal_count, farm_id) VALUES "
                           "(9, 'Nine', 2, 7), (10, 'Ten', 1, 7)"_s);
        // An animal's building is known through its path: animals 1 and 2 use path 2 in building
        // 1, animal 3 uses path 3 in building 2. Building scopes depend on that link to find the
        // animals' own records.
        db.customStatement(u"INSERT INTO animals (animal_id, path_id, flock_id, farm_id) VALUES (1, 2, 9, 7), "
                           "(2, 2, 9, 7), (3, 3, 10, 7)"_s);
    }

    // Inserts one group report. The animals fed and the animals counted are separate arguments
    // because the feed average divides by the first and the weight average is weighted by the
    // second.
    void report(qint64 id, qint64 day, std::optional<qint64> scopeType, qint64 scopeId, std::optional<QString> feed,
                std::optional<qint64> fed, std::optional<QString> produce, std::optional<qint64> counted,
                std::optional<double> weight)
    {
        database->customStatement(
            u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
            "feed_quantities, feed_animal_count, produce_quantities, animal_count, avg_weight, farm_id) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, 7)"_s,
            {id, day, scopeType, scopeId, feed, fed, produce, counted, weight});
    }
    // Inserts one animal's own record for a day. The bound values follow the column list, where
    // weight comes before produce, and not the order of the parameters.
    void animal(qint64 id, qint64 day, std::optional<QString> feed, std::optional<QString> produce,
                std::optional<double> weight)
    {
        database->customStatement(u"INSERT INTO animal_feed_produce_weight_directs (animal_id, report_date, "
                                  "feed_quantities, weight, produce_quantities, farm_id) VALUES (?, ?, ?, ?, ?, 7)"_s,
                                  {id, day, feed, weight, produce});
    }

    // Builds a query with a fixed day and time, so results don't depend on the clock. The day
    // number and the timestamp must name the same date; change them together.
    TrendQuery query(const char *chart, TrendScope scope = {}) const
    {
        return {.farmId = kFarm, .chartType = QString::fromLatin1(chart), .scope = std::move(scope),
                .produceTypeId = kEggs, .today = today, .now = QDateTime(QDate(2025, 3, 14), QTime(9, 30), kUtc),
                .zone = kUtc};
    }

    qint64 today = dayOf(2025, 3, 14);
};

// Counts points back from the newest, so 0 is today or the current month. The list must hold more
// than fromEnd points, or the unsigned index wraps around. The returned reference points into the
// result, which has to outlive it.
const json &point(const json &result, qint64 fromEnd)
{
    const json &points = result["dailyData"];
    return points[points.size() - 1 - std::size_t(fromEnd)];
}

} // namespace

// Each day below isolates one merging rule, and the expected figures are chosen so that a
// different rule would give a different number.
TEST(Trends, FeedAndWeightMergeTheReportsAndTheAnimalRecords)
{
    TrendFarm f;
    const qint64 d = f.today;
    // Today: one report (1000 for 10 fed, 10 of 2.0) and two animal records: 100 and 2.0 against 50 and 2.1.
    f.report(1, d, kTrendBuildingScope, 1, uR"({"31":600,"32":400})"_s, 10, std::nullopt, 10, 2.0);
    // The two animals ate 100 together, 50 each, against 100 per animal in the report of the same
    // day.
    f.animal(1, d, uR"({"31":40})"_s, std::nullopt, 1.6);
    f.animal(2, d, uR"({"31":60})"_s, std::nullopt, 2.6);
    // Yesterday: two reports, 300 for 3 and 100 for 1, weights 2.0 for 3 and 4.0 for 1; one without a weight.
    f.report(2, d - 1, kTrendBuildingScope, 1, uR"({"31":300})"_s, 3, std::nullopt, 3, 2.0);
    f.report(3, d - 1, kTrendBuildingScope, 2, uR"({"31":100})"_s, 1, std::nullopt, 1, 4.0);
    // The large feed figure makes a mistake visible: were this report counted, yesterday's feed
    // average would be far above the expected 100.
    f.report(4, d - 1, kTrendBuildingScope, 2, uR"({"31":9999})"_s, 1, std::nullopt, 1, std::nullopt);
    // Two days ago: nobody fed counted, a map that cannot be read.
    f.report(5, d - 2, kTrendBuildingScope, 1, uR"({"31":"lots"})"_s, 0, std::nullopt, 4, 3.0);
    // Four days ago: a weighing without a feed map, and an animal fed but weighed 0 (its feed counts, its weight
    // does not).
    f.report(6, d - 4, kTrendBuildingScope, 1, std::nullopt, std::nullopt, std::nullopt, 2, 5.0);
    f.animal(3, d - 4, uR"({"31":30})"_s, std::nullopt, 0.0);

    const json days = computeFeedWeightTrend(*f.database, f.query("past_30_days"));
    ASSERT_EQ(days["dailyData"].size(), 30u);
    // Feed is averaged within each source first and the two averages are then averaged: (100 + 50)
    // / 2 = 75. Pooling all feed over all animals would give 1100 / 12, about 91.7.
    EXPECT_DOUBLE_EQ(point(days, 0)["avgFeedPerAnimal"].get<double>(), 75.0);
    // Weight, unlike feed, is pooled by head count: 24.2 over 12 animals, about 2.017.
    EXPECT_DOUBLE_EQ(point(days, 0)["avgWeight"].get<double>(), (10 * 2.0 + 1.6 + 2.6) / 12)
        << "every animal weighed counts once: the report's 10 and the two weighed alone";
    EXPECT_DOUBLE_EQ(point(days, 1)["avgFeedPerAnimal"].get<double>(), 100.0);
    // The reports are weighted by their counted animals: (3 * 2.0 + 1 * 4.0) / 4 = 2.5, where a
    // plain mean of the two reports would give 3.0.
    EXPECT_DOUBLE_EQ(point(days, 1)["avgWeight"].get<double>(), 2.5);
    // With no animals fed and an unreadable map the feed figure falls to 0, but the same report's
    // weight still counts.
    EXPECT_DOUBLE_EQ(point(days, 2)["avgFeedPerAnimal"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(point(days, 2)["avgWeight"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(point(days, 3)["avgWeight"].get<double>(), 0.0) << "no rows";
    EXPECT_DOUBLE_EQ(point(days, 4)["avgWeight"].get<double>(), 5.0);
    // The report without a feed map doesn't take part as a zero; otherwise the mean of the two
    // sources would be 15 instead of 30.
    EXPECT_DOUBLE_EQ(point(days, 4)["avgFeedPerAnimal"].get<double>(), 30.0);
    EXPECT_EQ(days["period"], "past_30_days");
    EXPECT_TRUE(days["scopeFilter"].is_null());

    // March holds four days with figures.
    const json months = computeFeedWeightTrend(*f.database, f.query("past_12_months"));
    ASSERT_EQ(months["dailyData"].size(), 12u);
    // A month is the mean of its daily averages, each day weighing the same whatever its head
    // count, here about 3.13. Days without figures are left out of the divisor, although they show
    // as 0 in the daily chart.
    EXPECT_DOUBLE_EQ(point(months, 0)["avgWeight"].get<double>(),
                     ((10 * 2.0 + 1.6 + 2.6) / 12 + 2.5 + 3.0 + 5.0) / 4);
    EXPECT_EQ(point(months, 0)["monthLabel"], "Mar");

    // Scoped to building 2: only its own reports count, and no animal stands there with records.
    const json scoped = computeFeedWeightTrend(*f.database, f.query("past_30_days", {u"Building"_s, 2}));
    EXPECT_DOUBLE_EQ(point(scoped, 1)["avgWeight"].get<double>(), 4.0);
    // Today's records belong to building 1 and its animals, so building 2 shows 0.
    EXPECT_DOUBLE_EQ(point(scoped, 0)["avgWeight"].get<double>(), 0.0);
    EXPECT_EQ(scoped["scopeFilter"], "Building");

    // An unrecognised chart type is answered under the 30-day period name with an empty list, so
    // point() must not be used on this result.
    const json other = computeFeedWeightTrend(*f.database, f.query("last_week"));
    EXPECT_EQ(other["period"], "past_30_days");
    EXPECT_TRUE(other["dailyData"].empty());
}

// The quantities differ in size so that a wrong total reveals which row was wrongly included or
// missed. Type 41 in the first report must not be added, because the query asks for eggs.
TEST(Trends, ProductionBySourceAndScope)
{
    TrendFarm f;
    const qint64 d = f.today;
    f.report(1, d, kTrendFlockScope, 9, std::nullopt, std::nullopt, uR"({"40":30,"41":5})"_s, 2, 2.0);
    f.report(2, d, kTrendFlockScope, 10, std::nullopt, std::nullopt, uR"({"40":7})"_s, 1, 2.0);
    f.report(3, d, kTrendBuildingScope, 1, std::nullopt, std::nullopt, uR"({"40":100})"_s, 2, 2.0);
    f.report(4, d, kTrendAnimalScope, 3, std::nullopt, std::nullopt, uR"({"40":1000})"_s, 1, 2.0);
    // Yesterday holds nothing but a zero and a negative quantity. A sum that let the second
    // through would show -4 instead of 0.
    f.report(5, d - 1, kTrendFlockScope, 9, std::nullopt, std::nullopt, uR"({"40":0})"_s, 2, 2.0);
    f.report(6, d - 1, kTrendFlockScope, 9, std::nullopt, std::nullopt, uR"({"40":-4})"_s, 2, 2.0);
    f.animal(1, d, std::nullopt, uR"({"40":2})"_s, 1.0);
    f.animal(3, d, std::nullopt, uR"({"40":3})"_s, 1.0);

    struct Case {
        const char *name;
        TrendScope scope;
        double today;
    };
    // Scopes don't roll up: building 1 takes its own report of 100 and animal 1's 2, but not the
    // 30 reported for flock 9, whose animals live there. In the last case the misspelt type
    // matches no reports, yet the flock's animals are still found, leaving 2.
    for (const Case &c : {Case{"whole farm", {}, 30 + 7 + 100 + 1000 + 2 + 3},
                          Case{"Farm with an id is still the whole farm", {u"Farm"_s, 7}, 1142},
                          Case{"flock 9: its reports and its animals' records", {u"Flock"_s, 9}, 32},
                          Case{"building 1: its own reports only, and its animals", {u"Building"_s, 1}, 102},
                          Case{"animal 3: its reports and its own records", {u"Animal"_s, 3}, 1003},
                          Case{"a scope type the farm lacks: its animals still count", {u"flock"_s, 9}, 2}}) {
        SCOPED_TRACE(c.name);
        const json r = computeProductionTrend(*f.database, f.query("past_30_days", c.scope));
        EXPECT_DOUBLE_EQ(point(r, 0)["productionCount"].get<double>(), c.today);
        EXPECT_DOUBLE_EQ(point(r, 1)["productionCount"].get<double>(), 0.0) << "0 and below are skipped";
        EXPECT_EQ(r["produceTypeName"], "Eggs") << "the farm's own name of type 40";
    }
    EXPECT_EQ(produceTypeName(*f.database, ReportsFixture::kFarm, 4), u"Fish"_s);
    EXPECT_EQ(produceTypeName(*f.database, ReportsFixture::kFarm, 12), QString()) << "unnamed: the chart words it";
    // Production is summed over the month, where feed and weight are averaged, so the month equals
    // today's total.
    const json months = computeProductionTrend(*f.database, f.query("past_12_months"));
    EXPECT_DOUBLE_EQ(point(months, 0)["productionCount"].get<double>(), 1142);
}

// The range starts and ends inside a month, so each monthly point has to leave out rows of its own
// month that lie outside the range. Rows are placed one day beyond either end to catch an error of
// a single day.
TEST(Trends, AHealthRangeCountsOnlyItsOwnDays)
{
    TrendFarm f;
    db::FarmDatabase &db = *f.database;
    const auto dead = [&](QDate day, std::optional<qint64> count) {
        db.customStatement(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, farm_id) VALUES "
                           "(?, ?, 7)"_s,
                           {QDate(2020, 1, 1).daysTo(day), count.value_or(0)});
    };
    const auto ill = [&](QDate day, qint64 count) {
        db.customStatement(u"INSERT INTO daily_health_statuses (report_date, ill_animal_count, farm_id) VALUES "
                           "(?, ?, 7)"_s,
                           {QDate(2020, 1, 1).daysTo(day), count});
    };
    dead({2024, 1, 10}, 5); // before the range
    dead({2024, 1, 20}, 2);
    dead({2024, 2, 3}, 1);
    dead({2024, 3, 10}, 4);
    dead({2024, 3, 11}, 8); // after it
    ill({2024, 1, 15}, 3);
    ill({2024, 1, 14}, 6);
    ill({2024, 2, 29}, 0);
    TrendQuery q = f.query("custom_range");
    q.customStart = QDateTime(QDate(2024, 1, 15), QTime(0, 0), kUtc);
    q.customEnd = QDateTime(QDate(2024, 3, 10), QTime(23, 0), kUtc);
    const json r = computeHealthTrend(db, q);
    EXPECT_EQ(r["period"], "custom_range_monthly");
    ASSERT_EQ(r["dailyData"].size(), 3u);
    // Pairs are deaths, then illnesses. Without clipping to the range, January would read 7 and 9
    // instead of 2 and 3, and March 12 deaths instead of 4.
    const std::vector<std::pair<qint64, qint64>> expected{{2, 3}, {1, 0}, {4, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r["dailyData"][i]["mortalityCount"], expected[i].first);
        EXPECT_EQ(r["dailyData"][i]["illnessCount"], expected[i].second);
    }
    EXPECT_EQ(r["dailyData"][0]["monthLabel"], "Jan 24");

    // This changes the shared query, so it has to follow the checks on the full range.
    q.customEnd.reset();
    EXPECT_EQ(computeHealthTrend(db, q)["period"], "past_30_days") << "a custom range needs both dates";

    // The request keeps both dates in its key; every custom range shares one data key.
    farm::FarmDataState data = farm::FarmDataLoadedState{};
    const DashboardRequest request = toRequest(
        RequestHealthTrendChartData{.farmId = 7, .chartType = u"custom_range"_s,
                                    .customStartDate = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)},
        RequestContext{data, QDateTime(QDate(2025, 3, 14), QTime(9, 0))});
    // A missing end date is written as null in the key, keeping such a request distinct from one
    // with both dates. The prefix check leaves the rest of the key open.
    EXPECT_TRUE(request.requestKey().startsWith(u"health_trend_7_custom_range_1000_null_"_s));
    EXPECT_EQ(request.spec->dataKeys(request.inputs).front().key, u"healthTrendCustomRangeData"_s);
}

TEST(Trends, TheRequestsResolveTheProduceTypeAndKeyTheScope)
{
    farm::FarmDataLoadedState loaded;
    db::Farm row;
    // The production request below names no produce type, so the 4 in both of its keys can come
    // only from this farm row.
    row.primaryProduceId = 4;
    loaded.farm = row;
    farm::FarmDataState data = loaded;
    const RequestContext context{data, QDateTime(QDate(2025, 3, 14), QTime(9, 0))};
    const DashboardRequest production = toRequest(RequestProductionTrendChartData{.farmId = 7}, context);
    EXPECT_EQ(production.spec->dataKeys(production.inputs).front().key, u"productionTrendPast30DaysData_4"_s);
    EXPECT_TRUE(production.requestKey().startsWith(u"production_trend_7_past_30_days_null_null_4_"_s));
    const DashboardRequest feed = toRequest(
        RequestFeedWeightTrendData{.farmId = 7, .chartType = u"past_12_months"_s, .scopeFilter = u"Coop"_s,
                                   .scopeIdFilter = 101},
        context);
    EXPECT_EQ(feed.spec->dataKeys(feed.inputs).front().key, u"feedWeightTrendPast12MonthsData"_s);
    // The scope and its id appear in the request key, while the data key above is the same as for
    // an unscoped chart.
    EXPECT_TRUE(feed.requestKey().startsWith(u"feed_weight_trend_7_past_12_months_Coop_101_"_s));
}

// Runs the same charts on farms of one and four buildings and compares the statement counts, so a
// query issued inside a loop over rows shows up as a difference.
TEST(Trends, AYearOfTrendsRunsAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<int> counts;
    for (const int buildings : {1, 4}) {
        // Declared before the database so that it is destroyed after it; the folder holds the
        // database's files.
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        devserver::FarmShape shape = smallFarm(buildings, 0, true);
        shape.reportDays = 60;
        shape.weeklyWeighedPercent = 50;
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", shape, 5));
        const qint64 today = dayOf(2026, 3, 14);
        TrendQuery q{.farmId = 1, .chartType = u"past_12_months"_s, .produceTypeId = 0, .today = today,
                     .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0), kUtc), .zone = kUtc};
        // Read before counting starts, so this select doesn't add to the measured statements.
        q.produceTypeId = database.customSelect(u"SELECT primary_produce_id FROM farms"_s).get().front().at(0).integer()[0];
        json feed, production, health, scoped;
        counts.push_back(statementsOf(database, [&] {
            feed = computeFeedWeightTrend(database, q);
            production = computeProductionTrend(database, q);
            health = computeHealthTrend(database, q);
            // Scope is set last because the lambda changes the shared query; the three charts
            // before it must run on the whole farm.
            q.scope = {u"Building"_s, 1};
            scoped = computeFeedWeightTrend(database, q);
        }));
        // Guards against a hollow pass: equal counts would prove little if the charts had found no
        // data. The generated reports must therefore reach into March 2026, the last point.
        EXPECT_GT(point(feed, 0)["avgWeight"].get<double>(), 0);
        EXPECT_GT(point(production, 0)["productionCount"].get<double>(), 0);
        database.close();
    }
    EXPECT_EQ(counts[0], counts[1]) << "no statement per row, day or month";
    // The weighings are read on their own (two reads, and a building's place types): 12 before.
    EXPECT_LE(counts[0], 15);
}

} // namespace tolvane::dashboard::test
