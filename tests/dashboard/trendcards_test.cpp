// The trend cards over a real store: health over a picked range, the cards without their feature, feed and
// weight by the chosen scope, the staff comparison per tab, the completion chart's filters and failures, and
// the finance chart cards' tabs and ranges.
#include "reportsfixture.h"

#include "dashboard/cards/activityfigurerequests.h"
#include "dashboard/data/activitycharts.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/chartcarddata.h"
#include "dashboard/data/chartmath.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/screens/cards/trendcards.h"
#include "finance/screens/financechartcards.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"
#include "ui/cards/chartcards.h"
#include "ui/selectors/entityselectorchip.h"
#include "ui/selectors/scopeselector.h"
#include "ui/wheelguard.h"

#include <QtGui/QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

/// The fixture farm loaded in a holder, a real store and a context over both, at the fixture's "now"
/// (14 March 2026), with deaths on 2 and 5 March and ill animals on 3 March, and today's feed reports of "Main
/// barn" (3 kg for 2 animals) and of coop "Pen 1A1" (9 kg for 3).
struct ChartCardRig : ReportsFixture {
    // Writes the reports straight into the tables, then builds the farm state, the store and the
    // context in that order, as each is made from the one before. The base class is constructed
    // first, so `now` is set when the clock takes it.
    ChartCardRig() : clock(now)
    {
        // Report dates are stored as days since 1 January 2020: 1 March 2026 is 2251, so base + 1
        // is 2 March and base + 4 is 5 March.
        const qint64 base = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 1));
        database->customStatement(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, farm_id) "
                                  "VALUES (?, 2, 7), (?, 3, 7)"_s,
                                  {base + 1, base + 4});
        database->customStatement(u"INSERT INTO daily_health_statuses (report_date, ill_animal_count, farm_id) "
                                  "VALUES (?, 4, 7)"_s,
                                  {base + 2});
        // These rows give the scope type ids 201 and 202 their names; the reports below point to
        // the ids, while the feed card chooses its scope by the name "Building".
        database->customStatement(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES "
                                  "(201, 'Building', 'scope_type', 1, 7), (202, 'Coop', 'scope_type', 1, 7)"_s);
        const qint64 today = QDate(2020, 1, 1).daysTo(now.date());
        // Feed is stored in grams, 3000 for 2 animals and 9000 for 3. The first report belongs to
        // building 1, which the feed test later picks alone, so the second must then drop out.
        database->customStatement(
            u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
            "feed_quantities, feed_animal_count, produce_quantities, animal_count, avg_weight, farm_id) VALUES "
            "(1, ?, 201, 1, '{\"31\": 3000}', 2, NULL, 2, 2500, 7), (2, ?, 202, 101, '{\"31\": 9000}', 3, NULL, 3, "
            "1800, 7)"_s,
            {today, today});
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = kFarm;
        loaded.generation = 1;
        db::Farm farmRow;
        farmRow.farmId = kFarm;
        // Points to type 50 below, whose "kg" ends up in the feed legend.
        farmRow.weightUnit = 50;
        farmRow.primaryProduceId = kEggs;
        loaded.farm = farmRow;
        loaded.types = farm::Immutable<std::vector<db::TypeRow>>(std::vector<db::TypeRow>{
            {50, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s, std::nullopt, true},
            {kEggs, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s, std::nullopt, true}});
        farmData.set(loaded);
        // The check captures this rig and reads `denied` at every call, so a test can take a
        // feature away after construction; the rig must stay at one address.
        store = std::make_unique<DashboardDataStore>(
            DashboardDataServices{farmData, [this](qint64 code) { return granted(code); }, options(), clock});
        // The context refers to the rig's own store, so a test declares its cards after the rig:
        // they are then destroyed first, while the store is still there.
        context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
            .farmData = farmData,
            .dashboard = *store,
            .hasFeature = [this](qint64 code) { return granted(code); },
            .translations = locale::Translations::identity(),
            .clock = clock,
            .currentScreen = [] { return std::optional<int>(AnalyticsScreen); },
        });
    }
    ~ChartCardRig()
    {
        // Resetting here matters because `denied` is declared last and would be destroyed before
        // the store whose check reads it. Waiting for the pool then lets running jobs finish
        // before the fixture's database goes.
        store.reset();
        dashboardPool().waitForDone();
    }
    bool granted(qint64 code) const { return !denied.contains(code); }

    tolvane::test::FakeClock clock;
    tolvane::test::FixedFarmData farmData;
    std::unique_ptr<DashboardDataStore> store;
    ui::DashboardContextPtr context;
    QSet<qint64> denied;
};

// Zero stands for no line at all as well as for an empty one, which is how the tests see that a
// chart shows no figures yet.
int pointsOf(const ui::TrendChartCard &card)
{
    return card.lineSeries().empty() ? 0 : int(card.lineSeries().front()->count());
}

} // namespace

TEST(TrendCards, HealthShowsDeathsAndIllnessesAndAPickedRangeOfDays)
{
    ChartCardRig rig;
    HealthTrendCard card(rig.context);
    card.resize(420, 560);
    card.show();
    ui::TrendChartCard &chart = *card.chartCard();
    // One point a day: 13 February to 14 March, both ends counted, is 16 + 14 = 30.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return pointsOf(chart) == 30; }));
    EXPECT_EQ(chart.valueText(), u"5 healthTrend.deaths • 4 healthTrend.illnesses"_s);
    EXPECT_TRUE(chart.subtitleText().startsWith(u"healthTrend.past30Days - Feb 13"_s)) << chart.subtitleText().toStdString();
    EXPECT_EQ(card.rangeChip()->text(), u"healthTrend.selectCustomRange"_s);

    card.applyCustomRange(QDate(2026, 3, 1), QDate(2026, 3, 10));
    // Read before the event loop has run again, so this sees what the card shows in the moment
    // between the choice and the computed result.
    EXPECT_EQ(pointsOf(chart), 0) << "the 30 days never show under the range's subtitle";
    EXPECT_EQ(chart.subtitleText(), u"healthTrend.customRange - Mar 1, 2026 common.to Mar 10, 2026"_s);
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return pointsOf(chart) == 10; }));
    EXPECT_EQ(chart.args().data.labels.front(), u"Mar 1"_s);
    EXPECT_EQ(card.rangeChip()->text(), u"Mar 1, 2026 - Mar 10, 2026"_s);
    // The three reports lie within 1 to 10 March, so the totals equal those of the 30 days, and it
    // is the point count that tells the two charts apart.
    EXPECT_EQ(chart.valueText(), u"5 healthTrend.deaths • 4 healthTrend.illnesses"_s);

    // Another range: the stored range of other days reads as absent until the new one is computed.
    card.applyCustomRange(QDate(2026, 3, 3), QDate(2026, 3, 4));
    EXPECT_EQ(pointsOf(chart), 0);
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return pointsOf(chart) == 2; }));

    // Tapping a period tab drops the custom range, and with it the dates on the chip.
    chart.tapTab(0);
    EXPECT_FALSE(card.selection().customActive);
    EXPECT_EQ(card.selection().periodIndex, 0);
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return pointsOf(chart) == 30; }));
    EXPECT_EQ(card.rangeChip()->text(), u"healthTrend.selectCustomRange"_s);
}

TEST(TrendCards, WithoutTheFeatureNothingIsAskedAndTheNoAccessTextsShow)
{
    ChartCardRig rig;
    rig.denied = {902, 905};
    HealthTrendCard health(rig.context);
    FeedWeightTrendCard feed(rig.context);
    health.show();
    feed.show();
    // Lets queued work run before the job count is read; without it, a request still waiting in
    // the event queue would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.store->jobsStarted(), 0u);
    EXPECT_EQ(health.chartCard()->subtitleText(), u"healthTrend.noDataAvailable"_s);
    EXPECT_TRUE(health.chartCard()->insightNoAccess());
    EXPECT_EQ(health.chartCard()->insightShown(), u"insights.noAccess.health_trend.short"_s);
    EXPECT_TRUE(health.rangeChip()->isHidden());
    EXPECT_EQ(feed.scopeChip()->isVisible(), false) << "no scope filter without the feature";
}

TEST(TrendCards, FeedAndWeightFollowTheChosenScopeAndNeverShowAnotherOnesResult)
{
    ChartCardRig rig;
    FeedWeightTrendCard card(rig.context);
    card.resize(420, 560);
    card.show();
    ui::TrendChartCard &chart = *card.chartCard();
    // The last of the 30 points is today. -1 marks a chart that is not complete, which no feed
    // figure can be, so waiting for a value from 0 up means waiting for data.
    const auto todayFeed = [&] {
        return pointsOf(chart) == 30 ? chart.lineSeries().front()->at(29).y() : -1.0;
    };
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return todayFeed() >= 0; }));
    // Feed and animals are summed before dividing, (3 + 9) / (2 + 3) = 2.4; averaging the two
    // reports' own figures, 1.5 and 3, would give 2.25.
    EXPECT_NEAR(todayFeed(), 2.4, 1e-9) << "both reports: 12 kg over 5 animals";
    EXPECT_TRUE(chart.legendTexts().front().endsWith(u" kg feedWeightTrend.avgFeedPerAnimal"_s));
    EXPECT_TRUE(card.clearButton()->isHidden());

    card.onScopeChosen(u"Building"_s, 1, u"Main barn"_s);
    EXPECT_EQ(pointsOf(chart), 0) << "the farm's figures are no building's";
    EXPECT_FALSE(card.clearButton()->isHidden());
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return todayFeed() >= 0; }));
    EXPECT_NEAR(todayFeed(), 1.5, 1e-9) << "Main barn's report: 3 kg over 2 animals";
    EXPECT_TRUE(chart.subtitleText().endsWith(u" • Main barn"_s)) << chart.subtitleText().toStdString();

    card.clearFilters();
    EXPECT_EQ(card.selection().scopeType, u"Farm"_s);
    EXPECT_FALSE(chart.subtitleText().contains(u"•"_s));
    EXPECT_TRUE(card.clearButton()->isHidden());
    // Waits for 2.4 itself, since a test for 0 or more would also accept the building's 1.5.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return std::abs(todayFeed() - 2.4) < 1e-9; }));
}

TEST(TrendCards, StaffComparisonFollowsBothKeysStatusesAndAsksPerTab)
{
    ChartCardRig rig;
    // The staff completion figures stand in for the store's row: a list per period, the second failing on
    // demand, each request remembered.
    QStringList asked;
    // Requests hold the spec's address, so it is static and outlives the jobs. Being static it
    // also keeps its settings when the test is repeated, hence the reset on the next line.
    static RequestSpec spec;
    spec = RequestSpec{};
    spec.prefix = u"staff_test"_s;
    // With throttling, or with fresh data skipped, the repeated requests below might not run their
    // job.
    spec.throttle = Throttle::none;
    spec.freshSkip = false;
    // The period decides which stored value a result lands in, so the lists of both tabs can be
    // held side by side.
    spec.dataKeys = [](const RequestInputs &in) {
        return std::vector<DataKeyRule>{{in.value(u"period") == "current_month" ? u"staffCompletionCurrentMonthData"_s
                                                                                : u"staffCompletionLast60DaysData"_s}};
    };
    spec.job = [](JobContext &c) -> json {
        if (c.inputs.value(u"period") == "current_month")
            return json::parse(R"([{"name":"Ann","completionPercentage":95},{"name":"Bo","completionPercentage":40}])");
        return json::parse(R"([{"name":"Ann","completionPercentage":80}])");
    };
    // Takes the place of the card's request builder. It notes the period with its length in days,
    // both ends counted, but puts just the farm and the period into the request, which makes the
    // first key "staff_test_7_current_month".
    StaffCompletionRequestFn build = [&](qint64 farmId, const DateWindow &window, const QString &period,
                                         const RequestContext &) -> std::optional<DashboardRequest> {
        asked << period + u' ' + QString::number(window.start.date().daysTo(window.end.date()) + 1);
        return DashboardRequest{&spec, RequestInputs{{u"farmId"_s, farmId}, {u"period"_s, period.toStdString()}}};
    };
    // The rig's context is const and set to the analytics screen, so the test changes the screen
    // in a copy.
    auto context = std::make_shared<ui::DashboardContext>(*rig.context);
    context->currentScreen = [] { return std::optional<int>(ActivityScreen); };
    StaffComparisonCard card(context, build);
    card.resize(420, 560);
    card.show();
    ui::InsightChartCard &chart = *card.chartCard();
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return chart.xLabelsShown().size() == 2; }));
    // Showing the card asks for both periods, which is why the second tab can show its list
    // without waiting later on.
    EXPECT_EQ(asked, (QStringList{u"current_month 30"_s, u"last_60_days 60"_s}));
    EXPECT_EQ(card.view(), StaffComparisonCard::View::chart);
    // The mean of the two staff members, (95 + 40) / 2.
    EXPECT_EQ(chart.valueText(), u"67.5%"_s);
    EXPECT_EQ(chart.barColourOf(1), 0xFFE53935u);
    EXPECT_EQ(chart.insightShown(), u"insights.noInsight.activity_staff_comparison.short"_s);

    chart.tapTab(1);
    EXPECT_EQ(card.selectedPeriodIndex(), 1);
    EXPECT_EQ(chart.xLabelsShown(), QStringList{u"Ann"_s}) << "the stored 60-day list at once";
    EXPECT_EQ(asked.back(), u"last_60_days 60"_s);

    // Both keys failing: the error view, whose retry asks for the selected period only.
    ASSERT_TRUE(tolvane::test::waitUntil([&] {
        return !rig.store->isInFlight(u"staff_test_7_last_60_days"_s) && !rig.store->isInFlight(u"staff_test_7_current_month"_s);
    }));
    // Jobs read `spec.job` on pool threads, so the wait above lets both requests finish before it
    // is replaced.
    spec.job = [](JobContext &) -> json { throw std::runtime_error("failed"); };
    for (const QString &period : {u"current_month"_s, u"last_60_days"_s}) {
        // The window given here is merely noted in `asked`; 30 days do for both periods because
        // the request does not carry them.
        std::optional<DashboardRequest> request = build(ReportsFixture::kFarm, trailingDays(rig.now, 30), period,
                                                        rig.store->requestContext());
        // These requests go through the store and not through the card, which has to learn of the
        // failures from the store.
        QCoro::connect(rig.store->request(std::move(*request)), &card, [] {});
    }
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return card.view() == StaffComparisonCard::View::error; }));
    // `build` was also called by the loop above, so the log is emptied to leave the retry's
    // request alone in it.
    asked.clear();
    card.retryButton()->click();
    EXPECT_EQ(asked, QStringList{u"last_60_days 60"_s});
}

TEST(TrendCards, CompletionChartRequestsCarryTheFiltersAndTheirDays)
{
    ChartCardRig rig;
    // The check reads `rig.denied` when called, so the same context serves for the refusal at the
    // end.
    const CardRequestContext asking{rig.farmData.state(), [&](qint64 code) { return rig.granted(code); }, rig.now};
    const RequestContext store = rig.store->requestContext();
    std::vector<DashboardRequest> all = completionChartCardRequests(asking, store, {}, {u"trend"_s, u"cumulative"_s});
    ASSERT_EQ(all.size(), 2u);
    // Counts both ends, so a window within a single day gives 1.
    const auto days = [](const DashboardRequest &r) {
        return QDateTime::fromMSecsSinceEpoch(*r.inputs.integer(u"start"))
                   .date()
                   .daysTo(QDateTime::fromMSecsSinceEpoch(*r.inputs.integer(u"end")).date()) +
               1;
    };
    EXPECT_EQ(all[0].inputs.value(u"chartType"), "trend");
    EXPECT_EQ(days(all[0]), 30);
    EXPECT_EQ(days(all[1]), 60);
    EXPECT_TRUE(all[0].inputs.value(u"scopeFilter").is_null()) << "\"All\" narrows nothing";
    EXPECT_EQ(all[0].spec, &activityCompletionChartSpec());

    const std::vector<DashboardRequest> coop =
        completionChartCardRequests(asking, store, {u"Coop"_s, 101, 3}, {u"cumulative"_s});
    ASSERT_EQ(coop.size(), 1u);
    EXPECT_EQ(coop[0].inputs.value(u"scopeFilter"), "Coop");
    EXPECT_EQ(coop[0].inputs.integer(u"scopeIdFilter"), 101);
    EXPECT_EQ(coop[0].inputs.integer(u"staffIdFilter"), 3);
    // Same chart type, other filters: unequal inputs keep the two results from being taken for
    // each other.
    EXPECT_NE(coop[0].inputs, all[1].inputs);

    rig.denied = {704};
    EXPECT_TRUE(completionChartCardRequests(asking, store, {}, {u"trend"_s}).empty());
}

TEST(TrendCards, CompletionChartShowsOnlyItsFiltersResultsAndFailsOnlyWhenBothDo)
{
    ChartCardRig rig;
    // A copy of the rig's state with two staff members added, set before the card is built so that
    // its staff list has them.
    farm::FarmDataLoadedState loaded = *farm::loadedFarmData(rig.farmData.state());
    loaded.staff = farm::Immutable<std::vector<farm::StaffSummary>>(std::vector<farm::StaffSummary>{
        {.staffId = 3, .name = u"Wanjiru Kamau"_s}, {.staffId = 4, .name = u"Bo"_s}});
    rig.farmData.set(loaded);
    // The completion figures stand in for the store's row: a day per requested day with the staff id as its
    // level, so each filter's result is told apart; failing on demand; each computation remembered.
    static std::mutex lock;
    // Written by jobs on pool threads and read by the test, so access goes through `lock` once
    // jobs can be running. It is static, hence emptied at the start.
    static QStringList ran;
    ran.clear();
    // In the order asked; the jobs may run in any order.
    const auto asked = [] {
        const std::lock_guard guard(lock);
        QStringList sorted = ran;
        // Descending order puts "trend" before "cumulative", the order in which the test expects
        // them.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        return sorted;
    };
    const auto forget = [] {
        const std::lock_guard guard(lock);
        ran.clear();
    };
    static RequestSpec spec;
    // Atomic because the test flips it while jobs on other threads may be reading it.
    static std::atomic<bool> failing = false;
    failing = false;
    spec = RequestSpec{};
    spec.prefix = u"completion_test"_s;
    spec.throttle = Throttle::none;
    spec.freshSkip = false;
    spec.dataKeys = [](const RequestInputs &in) {
        return std::vector<DataKeyRule>{{in.value(u"chartType") == "trend" ? u"activityCompletionTrendData"_s
                                                                           : u"activityCompletionCumulativeData"_s}};
    };
    // Notes the request first and fails afterwards, so failed computations count in `ran` too. The
    // inner braces release the lock before the chart is built.
    spec.typedJob = [](JobContext &c) -> TypedValue {
        {
            const std::lock_guard guard(lock);
            ran << QString::fromStdString(c.inputs.value(u"chartType").get<std::string>() + ' ' +
                                          c.inputs.value(u"scope").get<std::string>());
        }
        if (failing)
            throw std::runtime_error("failed");
        CompletionChart chart;
        chart.cumulative = c.inputs.value(u"chartType") != "trend";
        // No staff id gives level 50 and staff member 4 gives level 4, so a single point is enough
        // to tell whose chart is shown.
        const double level = double(c.inputs.integer(u"staff").value_or(50));
        for (int i = 0; i < (chart.cumulative ? 60 : 30); ++i)
            chart.points.push_back({.date = {}, .dailyAverage = level, .cumulativeAverage = level});
        return TypedValue::of(std::move(chart));
    };
    // Like completionChartCardRequests, it gives nothing without feature 704; otherwise it makes
    // one request per chart type, in the order given.
    CompletionChartRequestFn build = [&](const CardRequestContext &context, const CompletionChartSelection &selection,
                                         const QStringList &chartTypes) {
        std::vector<DashboardRequest> out;
        if (context.hasFeature && !context.hasFeature(704))
            return out;
        for (const QString &type : chartTypes) {
            // An unset place or staff id goes in as JSON null; for the staff id the job then finds
            // no integer and falls back to 50.
            out.push_back(DashboardRequest{
                &spec, RequestInputs{{u"farmId"_s, ReportsFixture::kFarm},
                                     {u"chartType"_s, type.toStdString()},
                                     {u"scope"_s, selection.scopeFilter.toStdString()},
                                     {u"scopeId"_s, selection.scopeId ? json(*selection.scopeId) : json()},
                                     {u"staff"_s, selection.staffId ? json(*selection.staffId) : json()}}});
        }
        return out;
    };
    auto context = std::make_shared<ui::DashboardContext>(*rig.context);
    context->currentScreen = [] { return std::optional<int>(ActivityScreen); };
    CompletionChartCard card(context, build);
    card.resize(460, 600);
    card.show();
    ui::TrendChartCard &chart = *card.chartCard();
    const auto level = [&] { return pointsOf(chart) > 0 ? chart.lineSeries().front()->at(0).y() : -1.0; };
    // Waits for both computations and not merely for the visible chart: a late cumulative job
    // could otherwise turn up in the log after it is emptied.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return pointsOf(chart) == 30 && asked().size() == 2; }));
    EXPECT_EQ(asked(), (QStringList{u"trend All"_s, u"cumulative All"_s}));
    EXPECT_EQ(card.view(), CompletionChartCard::View::chart);
    EXPECT_EQ(chart.titleText(), u"activity.completion.chart.title"_s);
    EXPECT_EQ(chart.insightShown(), u"insights.noInsight.activity_completion.short"_s);
    EXPECT_TRUE(card.clearButton()->isHidden());
    ASSERT_EQ(card.staffBox()->count(), 3);
    // A name of 13 characters is cut to its first ten and three dots, while the short one is left
    // whole.
    EXPECT_EQ(card.staffBox()->itemText(1), u"Wanjiru Ka..."_s);
    EXPECT_EQ(card.staffBox()->itemText(2), u"Bo"_s);
    // The wheel scrolls the dashboard past the card; it never picks a staff member.
    tolvane::ui::installWheelGuard(QCoreApplication::instance()); // the app-wide rule, as the app's main installs it
    // One notch downwards, which would move an unguarded combo box to its next entry.
    QWheelEvent wheel(QPointF(5, 5), card.staffBox()->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(card.staffBox(), &wheel);
    EXPECT_EQ(card.staffBox()->currentIndex(), 0);
    EXPECT_FALSE(card.selection().staffId);

    // A tab asks only for itself and shows its stored chart at once.
    forget();
    chart.tapTab(1);
    EXPECT_EQ(card.selectedTab(), 1);
    EXPECT_EQ(pointsOf(chart), 60) << "the stored running chart at once";
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return !asked().isEmpty() && card.view() == CompletionChartCard::View::chart; }));
    EXPECT_EQ(asked(), QStringList{u"cumulative All"_s});

    // A staff member: both tabs asked; the unfiltered chart never shows as the member's.
    forget();
    card.onStaffPicked(4);
    // Checked right after the pick, before any event runs: the chart may be empty, which reads as
    // -1, but it must not still stand at 50.
    EXPECT_NE(level(), 50.0);
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return level() == 4.0 && asked().size() == 2; }));
    // The log holds the scope and not the staff id, so these entries look the same as those of the
    // first load.
    EXPECT_EQ(asked(), (QStringList{u"trend All"_s, u"cumulative All"_s}));
    EXPECT_FALSE(card.clearButton()->isHidden());

    // A scope type shows its place chip; "All" (or clearing) forgets the place.
    card.onScopeTypePicked(u"Coop"_s);
    auto *selector = card.findChild<ui::ScopeSelector *>(u"CompletionScopeChip"_s);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->width(), 130);
    card.onPlacePicked(101, u"Pen 1A1"_s);
    EXPECT_EQ(card.selection(), (CompletionChartSelection{u"Coop"_s, 101, 4}));
    // A place of another kind chosen in the selector's dialog moves the filter's kind with it.
    card.onPlaceChosen(u"Flock"_s, 901, u"Flock 901"_s);
    EXPECT_EQ(card.selection(), (CompletionChartSelection{u"Flock"_s, 901, 4}));
    EXPECT_EQ(card.scopeBox()->currentData().toString(), u"Flock"_s);
    card.onPlaceChosen(u"Coop"_s, 101, u"Pen 1A1"_s);
    // Going back to "All" drops the place and removes its chip but keeps the staff member;
    // clearFilters() below resets that as well.
    card.onScopeTypePicked(u"All"_s);
    EXPECT_EQ(card.selection(), (CompletionChartSelection{u"All"_s, std::nullopt, 4}));
    EXPECT_EQ(card.findChild<ui::ScopeSelector *>(u"CompletionScopeChip"_s), nullptr);
    card.clearFilters();
    EXPECT_EQ(card.selection(), CompletionChartSelection{});
    EXPECT_TRUE(card.clearButton()->isHidden());
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return level() == 50.0; }));

    // Both tabs failing: the error view, whose retry asks for both again.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return card.view() == CompletionChartCard::View::chart; }));
    // Switched on once the unfiltered chart is back, so that the error belongs to the next pick.
    failing = true;
    // Member 3 has not been picked before, so neither tab has a stored result to show in place of
    // the error.
    card.onStaffPicked(3);
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return card.view() == CompletionChartCard::View::error; }));
    failing = false;
    forget();
    card.retryButton()->click();
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return level() == 3.0 && asked().size() == 2; }));
    EXPECT_EQ(asked(), (QStringList{u"trend All"_s, u"cumulative All"_s}));
}

TEST(TrendCards, CompletionChartWithoutItsFeatureAsksNothingAndOffersNoFilters)
{
    ChartCardRig rig;
    rig.denied = {704};
    int built = 0;
    // Passes the card's questions on to completionChartCardRequests, which returns no request
    // without feature 704, so the card has nothing to send.
    CompletionChartRequestFn build = [&](const CardRequestContext &context, const CompletionChartSelection &selection,
                                         const QStringList &chartTypes) {
        ++built;
        return completionChartCardRequests(context, rig.store->requestContext(), selection, chartTypes);
    };
    CompletionChartCard card(rig.context, build);
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.store->jobsStarted(), 0u);
    // Having no request to make differs from a failed one: the card stays on its chart view and
    // does not go to the error view.
    EXPECT_EQ(card.view(), CompletionChartCard::View::chart);
    EXPECT_TRUE(card.chartCard()->insightNoAccess());
    EXPECT_EQ(card.chartCard()->insightShown(), u"insights.noAccess.activity_completion.short"_s);
    EXPECT_TRUE(card.scopeBox()->isHidden());
    EXPECT_TRUE(card.staffBox()->isHidden());
}

} // namespace tolvane::dashboard::test

namespace tolvane::dashboard::test {

TEST(FinanceChartCards, TabsAndRangesShowOnlyTheirOwnFiguresAndAskForThem)
{
    ChartCardRig rig;
    finance::CashFlowCard cash(rig.context);
    finance::BreakdownCard income(rig.context, BreakdownCardKind::sourceOfIncome);
    cash.show();
    income.show();
    ui::TrendChartCard &flow = *cash.chartCard();
    QCoreApplication::processEvents();
    // By default the range starts 30 days before now: 14 March less 30 days is 12 February.
    EXPECT_EQ(income.chartCard()->subtitleText(), u"Feb 12, 2026 - Mar 14, 2026"_s);

    // Showing the cards may already have started jobs, so the tab's request is seen as a rise over
    // this number and not as a fixed count.
    const quint64 before = rig.store->jobsStarted();
    flow.tapTab(1);
    EXPECT_EQ(cash.selectedTab(), 1);
    EXPECT_EQ(flow.subtitleText(), u"cashFlowWidget.noDataAvailable"_s) << "the 30 days never show under the year's tab";
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return rig.store->jobsStarted() > before; }))
        << "the year's figures are asked for at once";

    // A new range: the breakdown of the old range never shows under the new dates.
    income.applyRange(QDate(2026, 3, 1), QDate(2026, 3, 10));
    // 1 to 10 March counts as 10 days, both ends included. Dates and value change within the call
    // itself, before figures for the new range exist.
    EXPECT_EQ(income.chartCard()->subtitleText(),
              u"sourceOfIncomeWidget.last 10 sourceOfIncomeWidget.days - Mar 1 common.to Mar 10"_s);
    EXPECT_EQ(income.chartCard()->valueText(), u"--"_s);
    // These ends are 374 days apart. A refused range leaves the previous one in place, as its
    // unchanged start shows.
    income.applyRange(QDate(2025, 3, 1), QDate(2026, 3, 10));
    EXPECT_EQ(income.rangeStart().date(), QDate(2026, 3, 1)) << "over a year is refused";

    const quint64 beforeLabels = rig.store->jobsStarted();
    income.chartCard()->tapTab(1);
    EXPECT_EQ(income.groupingTab(), 1);
    EXPECT_EQ(income.chartCard()->valueText(), u"--"_s) << "the categories never show under the labels tab";
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return rig.store->jobsStarted() > beforeLabels; }))
        << "the labels breakdown is asked for at once, not at the next refresh";
}

TEST(FinanceChartCards, OperatingCostsSayTheyAreLoadingUntilTheFarmDataIsThere)
{
    ChartCardRig rig;
    // Copied before the holder is switched to loading, so that the same state can be put back
    // later in the test.
    const farm::FarmDataState loaded = rig.farmData.state();
    rig.farmData.set(farm::FarmDataLoadingState{});
    finance::BreakdownCard costs(rig.context, BreakdownCardKind::operatingCosts);
    finance::BreakdownCard income(rig.context, BreakdownCardKind::sourceOfIncome);
    costs.show();
    income.show();
    QCoreApplication::processEvents();
    ASSERT_NE(costs.loadingPanel(), nullptr);
    EXPECT_TRUE(costs.loadingPanel()->isVisible());
    EXPECT_FALSE(costs.chartCard()->isVisible());
    // Null and not merely hidden: this kind of breakdown has no panel at all, so code that uses
    // loadingPanel() has to check for it.
    EXPECT_EQ(income.loadingPanel(), nullptr) << "the source of income has no loading panel";
    EXPECT_TRUE(income.chartCard()->isVisible());
    rig.farmData.set(loaded);
    QCoreApplication::processEvents();
    EXPECT_FALSE(costs.loadingPanel()->isVisible());
    EXPECT_TRUE(costs.chartCard()->isVisible());
}

TEST(FinanceChartCards, WithoutTheFeaturesNothingIsAskedButTheTabsStillSwitch)
{
    ChartCardRig rig;
    rig.denied = {802, 803, 804, 805};
    finance::CashFlowCard cash(rig.context);
    finance::BalanceProjectionCard projection(rig.context);
    finance::BreakdownCard costs(rig.context, BreakdownCardKind::operatingCosts);
    cash.show();
    projection.show();
    costs.show();
    QCoreApplication::processEvents();
    // With access given, a tab change starts a job, so it is made before the job count is read;
    // the count has to stay at zero all the same.
    cash.chartCard()->tapTab(1);
    costs.applyRange(QDate(2026, 3, 1), QDate(2026, 3, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.store->jobsStarted(), 0u);
    EXPECT_EQ(cash.selectedTab(), 1);
    EXPECT_TRUE(cash.chartCard()->insightNoAccess());
    EXPECT_TRUE(costs.chartCard()->insightNoAccess());
    // The projection is laid out with its 59 groups and 5 markers although no figures were asked
    // for.
    EXPECT_EQ(projection.chartCard()->args().data.groups.size(), 59u);
    EXPECT_EQ(projection.chartCard()->markerTexts().size(), 5);
}

} // namespace tolvane::dashboard::test
