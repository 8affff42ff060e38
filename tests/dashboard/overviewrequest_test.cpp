// The overview through the store: a scope filled at once and refilled on a move, a member without rights, late
// and throttled results of an old scope, a picked range in the device's zone, a store closed mid-request, and
// the quadrant filling its panels as figures arrive.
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

namespace {

/// The store over the overview farm, with the farm data loaded for farm 7 and the given member's scope.
struct OverviewStore {
    // Members are built in this order: the clock starts from the farm's time, and the store comes
    // last because its services refer to the members above it.
    OverviewFarm farm;
    tolvane::test::FakeClock clock{farm.now};
    tolvane::test::FixedFarmData farmData;
    // Read through a callback each time the right is checked, so a test can change it after the
    // store has been built.
    bool manage = true;
    std::unique_ptr<DashboardDataStore> store;

    // Without a worker the staff scope stays empty and the whole farm is visible. With one, the
    // paths below decide which coops lie in the worker's buildings.
    explicit OverviewStore(std::optional<farm::StaffScope> worker = std::nullopt)
    {
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = 7;
        // Starts at 1 so that a test can publish changed farm data under a higher number.
        loaded.generation = 1;
        db::Farm row;
        row.farmId = 7;
        row.farmName = u"Hillside"_s;
        row.timezone = u"UTC"_s;
        loaded.farm = row;
        std::vector<db::Path> paths;
        // Each tuple is path, building, coop. Path 11 puts coop 101 in building 1 and path 12 puts
        // coop 202 in building 2; the coop summaries below use the same path ids.
        for (const auto &[id, building, coop] : std::vector<std::tuple<qint64, qint64, qint64>>{{11, 1, 101}, {12, 2, 202}}) {
            db::Path p;
            p.pathId = id;
            p.buildingId = building;
            p.coopId = coop;
            p.farmId = 7;
            paths.push_back(p);
        }
        loaded.paths = farm::Immutable<std::vector<db::Path>>(std::move(paths));
        std::vector<farm::CoopSummary> coops;
        for (const auto &[id, name, path] : std::vector<std::tuple<qint64, QString, qint64>>{{101, u"Pen 1A1"_s, 11},
                                                                                            {202, u"Pen 2A1"_s, 12}}) {
            farm::CoopSummary c;
            c.id = id;
            c.name = name;
            c.pathId = path;
            coops.push_back(c);
        }
        loaded.coops = farm::Immutable<std::vector<farm::CoopSummary>>(std::move(coops));
        loaded.staffScope = std::move(worker);
        farmData.set(loaded);
        DashboardDataServices services{farmData, [](qint64) { return true; }, farm.options(), clock};
        // The lambda holds a pointer to this fixture, so the fixture has to stay where it was
        // built for as long as the store lives.
        services.canManageFarm = [this] { return manage; };
        // A short window lets the throttle test get past its end with a real wait of 150 ms.
        services.timings.longThrottle = engine::Duration(40);
        store = std::make_unique<DashboardDataStore>(std::move(services));
    }
    ~OverviewStore()
    {
        // The store goes first so that nothing new is queued, then the shared pool is drained.
        // Both happen before the members are destroyed, so a job still running finishes while the
        // farm and clock exist, and none carries over into the next test.
        store.reset();
        dashboardPool().waitForDone();
    }

    // Asks for the seven days up to the farm's now and runs the request to its end. A failed
    // assertion here returns only from this helper, so the calling test goes on and checks its
    // values itself.
    void ask(const char *scope, qint64 id, const char *source = "overview_card_widget")
    {
        ASSERT_TRUE(tolvane::test::runTask(store->add(RequestOverviewData{QString::fromLatin1(scope), id,
                                                                          farm.now.addDays(-7), farm.now,
                                                                          QString::fromLatin1(source)})));
    }
    // A null pointer means the state has no value for the key, be it cleared, denied or not
    // computed. Tests therefore assert that it is not null before they read through it.
    const json *value(const char *key) const { return readComputedData(store->state(), QString::fromLatin1(key)); }
};

} // namespace

TEST(OverviewRequest, FillsTheScopeAndRefillsAtOnceOnAMove)
{
    OverviewStore s;
    s.ask("Farm", 7);
    ASSERT_NE(s.value("farmName"), nullptr) << "the info keys come at once";
    EXPECT_EQ(*s.value("farmName"), "Hillside");
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    // Three on the whole farm: one in coop 101 and two in coop 202. The tests below tell the
    // scopes apart by these numbers.
    EXPECT_EQ(*s.value("illAnimalsCount"), 3);
    ASSERT_NE(s.value("riskScore"), nullptr);
    ASSERT_NE(s.value("financialHealth"), nullptr);
    EXPECT_EQ(s.store->state().overviewScopeType, u"Farm"_s);

    s.ask("Coop", 101);
    EXPECT_EQ(s.value("farmName"), nullptr) << "the farm's keys are cleared";
    EXPECT_EQ(s.value("financialHealth"), nullptr);
    ASSERT_NE(s.value("coopName"), nullptr);
    EXPECT_EQ(*s.value("coopName"), "Pen 1A1");
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    EXPECT_EQ(*s.value("illAnimalsCount"), 1);
    EXPECT_EQ(s.store->state().overviewScopeId, 101);

    // The job counter is compared before and after the repeated ask, since the values alone would
    // look the same if they had been computed twice.
    const quint64 jobs = s.store->jobsStarted();
    s.ask("Coop", 101);
    EXPECT_EQ(s.store->jobsStarted(), jobs) << "the same scope's fresh values are not computed again";

    // The farm's batches ran only a moment ago, so this ask falls inside their throttle window.
    // The figures must be back when the request ends, not after the window.
    s.ask("Farm", 7);
    ASSERT_NE(s.value("illAnimalsCount"), nullptr) << "back to the farm at once, inside the throttle window";
    EXPECT_EQ(*s.value("illAnimalsCount"), 3);

    s.ask("Animal", 1);
    ASSERT_NE(s.value("animalAge"), nullptr);
    // A newborn's age is a real 0, which is why the check for null comes first: a missing value
    // must not pass as zero.
    EXPECT_EQ(*s.value("animalAge"), 0);
    ASSERT_NE(s.value("currentWeight"), nullptr);
}

TEST(OverviewRequest, AMemberWithoutTheRightsGetsNoMoneyAndNothingOutsideTheirPlaces)
{
    farm::StaffScope worker;
    worker.staffId = 3;
    // Building 1 holds coop 101 only, so coop 202 lies outside this worker's places.
    worker.buildingIds = {1};
    OverviewStore s(worker);
    s.manage = false;
    s.ask("Coop", 202);
    EXPECT_EQ(s.value("coopName"), nullptr);
    EXPECT_EQ(s.value("illAnimalsCount"), nullptr);
    // The coop is refused before any work starts, yet the scope still moves to it, as the next
    // check shows. Nothing of an earlier scope can then stay on the card.
    EXPECT_EQ(s.store->jobsStarted(), 0u);
    EXPECT_EQ(s.store->state().overviewScopeId, 202);

    s.ask("Farm", 7);
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    EXPECT_EQ(*s.value("illAnimalsCount"), 1) << "the worker's part of the farm";
    EXPECT_EQ(s.value("financialHealth"), nullptr);
    // The status tells a denied key from one still on its way: both have no value, but a queued
    // key would not read as not started.
    EXPECT_EQ(computationStatusFor(s.store->state(), u"financialHealth"_s), ComputationStatus::notStarted)
        << "a denied key is not queued";
    EXPECT_EQ(s.value("sustainabilityScore"), nullptr) << "a score made of money is money";

    // The assigned places are no single entity, so the id is only a placeholder.
    s.ask("AllAssigned", -1);
    ASSERT_NE(s.value("illAnimalsCount"), nullptr) << "the assigned places read as the worker's part of the farm";
    EXPECT_EQ(*s.value("illAnimalsCount"), 1);
    EXPECT_EQ(s.value("farmName"), nullptr) << "no info keys for the assigned places";
}

TEST(OverviewRequest, ALateResultOfTheOldScopeIsDropped)
{
    OverviewStore s;
    // Coop 101's batches start; before they end the card moves to coop 202.
    QCoro::Task<> first = s.store->add(RequestOverviewData{u"Coop"_s, 101, s.farm.now.addDays(-7), s.farm.now,
                                                           u"overview_card_widget"_s});
    // A QCoro task starts running when it is called, so coop 101's request is already under way
    // here; it is held without being awaited while the scope moves on.
    s.ask("Coop", 202);
    ASSERT_TRUE(tolvane::test::runTask(std::move(first)));
    // Draining the pool ends the jobs, and processing events then delivers whatever they posted to
    // this thread. Without both steps the old result might simply not have arrived yet, and the
    // checks would pass for the wrong reason.
    dashboardPool().waitForDone();
    QCoreApplication::processEvents();
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    EXPECT_EQ(*s.value("illAnimalsCount"), 2) << "coop 202's animals 3 and 4, never coop 101's 1";
    EXPECT_EQ(*s.value("coopName"), "Pen 2A1");
}

TEST(OverviewRequest, ARequestOfTheOldScopeWaitingInTheThrottleIsDroppedOnAMove)
{
    OverviewStore s;
    s.ask("Coop", 101);
    // The farm data changes and coop 101 is asked again inside its window: the ask waits as the trailing
    // request of its batches.
    farm::FarmDataLoadedState changed = *farm::loadedFarmData(s.farmData.state());
    // With unchanged farm data coop 101's values would still count as fresh, and asking again
    // would leave nothing waiting in the throttle.
    changed.generation = 2;
    s.farmData.set(changed);
    // One batch is requested directly instead of through the overview action, with the inputs the
    // overview would use for coop 101: the farm's days from a week ago to today.
    const RequestSpec *health = overviewBatchSpec(u"health_status_batch"_s);
    ASSERT_TRUE(tolvane::test::runTask(s.store->request(
        DashboardRequest{health, overviewBatchInputs(7, u"Coop"_s, 101, s.farm.today - 7, s.farm.today, s.farm.today,
                                                     std::nullopt, true),
                         u"overview_card_widget"_s, false})));
    s.ask("Coop", 202);
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    // Checked once right after the move and again after the window has passed, so a later change
    // can only come from the request that was waiting.
    EXPECT_EQ(*s.value("illAnimalsCount"), 2);
    // Past the window: the old scope's waiting request never runs over the new scope's rows.
    QTest::qWait(150);
    dashboardPool().waitForDone();
    QCoreApplication::processEvents();
    ASSERT_NE(s.value("illAnimalsCount"), nullptr);
    EXPECT_EQ(*s.value("illAnimalsCount"), 2) << "coop 202's animals 3 and 4, not coop 101's";
}

TEST(OverviewRequest, APickedRangeIsItsOwnDaysWhateverTheDevicesZone)
{
    // The device runs five hours behind UTC, the farm three ahead: a device midnight is 08:00 on the farm, and
    // the last picked second already the next farm day.
    tolvane::test::LocalZone device("America/New_York");
    // Built after the device's zone is set, and destroyed before that zone is put back.
    OverviewStore s;
    // This is a copy of the loaded state, so the changed zone takes effect only once it is set on
    // the farm data again.
    farm::FarmDataLoadedState eastern = *farm::loadedFarmData(s.farmData.state());
    eastern.farm->timezone = u"UTC+03:00"_s;
    s.farmData.set(eastern);
    // Runs the request and reads back the days that were stored with the computed entry, so the
    // check covers what the batch was really given. A day that is absent reads as -1 and cannot
    // match.
    const auto window = [&](const QDateTime &start, const QDateTime &end) {
        EXPECT_TRUE(tolvane::test::runTask(
            s.store->add(RequestOverviewData{u"Coop"_s, 101, start, end, u"overview_card_widget_data_refresh"_s})));
        const RequestInputs &inputs = s.store->state().entries.value(u"illAnimalsCount"_s).inputs;
        return std::pair{inputs.integer(u"startDay"_s).value_or(-1), inputs.integer(u"endDay"_s).value_or(-1)};
    };
    // Days are numbered from 1 January 2020, which makes 1 March 2026 day 2251 and the picked
    // range 2251 to 2257. Converting the last second to the farm's zone would give 8 March, day
    // 2258, one day too many.
    const qint64 march1 = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 1));
    EXPECT_EQ(window(QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 7).endOfDay()), std::pair(march1, march1 + 6));
    // A range up to now ends on the farm's today (14 March, 12:30 on the farm), the device's being 14 March too.
    const qint64 farmToday = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 14));
    // 14 March is day 2264, so the range starts on day 2260, 10 March.
    EXPECT_EQ(window(QDate(2026, 3, 10).startOfDay(), s.farm.now), std::pair(farmToday - 4, farmToday));
}

TEST(OverviewRequest, AStoreClosedWhileItsBatchesRunEndsTheRequestQuietly)
{
    // A sign-out or farm switch deletes the store, and the overview bookkeeping with it, while the batches run.
    OverviewStore s;
    QCoro::Task<> asking = s.store->add(RequestOverviewData{u"Farm"_s, 7, s.farm.now.addDays(-7), s.farm.now,
                                                            u"overview_card_widget"_s});
    // The request is suspended at this point. Its task must still run to its end although the
    // store it was started on is gone.
    s.store.reset();
    ASSERT_TRUE(tolvane::test::runTask(std::move(asking)));
    // Jobs that were already running may still deliver. There is no value left to check: the test
    // holds if the late results find their way without touching the deleted store.
    dashboardPool().waitForDone();
    QCoreApplication::processEvents();
}

TEST(OverviewQuadrant, FillsItsPanelsAsFiguresArriveAndKeepsMoneyToTheFinanceRight)
{
    OverviewStore s;
    // Captured by reference in the context, so setting it later changes what a quadrant built
    // afterwards may see.
    bool finance = false;
    // The context refers to the fixture's farm data, store and clock, so the quadrants that share
    // it must not outlive the fixture. Translations are the identity, which is why the texts
    // compared below are mostly keys.
    auto context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
        .farmData = s.farmData,
        .dashboard = *s.store,
        .hasFeature = [](qint64 code) { return code != 636; },
        .financeRight = [&finance] { return finance; },
        .translations = locale::Translations::identity(),
        .clock = s.clock,
        .currentScreen = [] { return std::optional<int>(FarmHomeScreen); },
    });
    auto *visual = new QLabel(u"visual page"_s);
    OverviewQuadrant quadrant(context, u"Farm"_s, 7, s.farm.now.addDays(-7), s.farm.now, visual, nullptr, {50, 10});
    quadrant.resize(600, 500);
    quadrant.show();
    // Being in the quadrant's window means the page now has a parent there, and Qt deletes it with
    // that parent; the test must not delete it.
    EXPECT_EQ(visual->window(), &quadrant) << "the Visual panel holds the page it was given";
    // A row without a figure reads as an empty text, so a row that is absent needs an answer of
    // its own. Otherwise a label-only row and a hidden one could not be told apart.
    const auto value = [&](OverviewPanel panel, const char *label) {
        for (const auto &[l, v] : quadrant.shownRows(panel)) {
            if (l == QLatin1String(label))
                return v;
        }
        return u"<no row>"_s;
    };
    ASSERT_TRUE(tolvane::test::waitUntil(
        [&] { return value(OverviewPanel::Statistics, "overview.statistics.ill_animals") == u"3"_s; }))
        << value(OverviewPanel::Statistics, "overview.statistics.ill_animals").toStdString();
    EXPECT_EQ(value(OverviewPanel::Details, "overview.details.farm_name"), u"Hillside"_s) << "info keys at once";
    // Figures arrive batch by batch, so the ill animals being there does not mean the activities
    // are. The wait ends when the placeholder is replaced.
    ASSERT_TRUE(tolvane::test::waitUntil([&] {
        return value(OverviewPanel::Info, "overview.details.completed_vs_total_activities") != u"--"_s;
    }));
    EXPECT_EQ(value(OverviewPanel::Info, "overview.info.ai_forecast"), QString()) << "label only without 636";
    EXPECT_EQ(value(OverviewPanel::Info, "overview.info.temperature"), u"overview.messages.notAvailable"_s)
        << "no weather source, no made-up degrees";
    EXPECT_EQ(value(OverviewPanel::Statistics, "overview.statistics.total_revenue"), u"<no row>"_s)
        << "no revenue row, not even its label, without the finance right";
    // Ten of the farm's eleven statistics rows: the revenue row is left out altogether.
    EXPECT_EQ(quadrant.shownRows(OverviewPanel::Statistics).size(), 10);
    EXPECT_EQ(value(OverviewPanel::Info, "overview.info.sustainability_score"), u"<no row>"_s);
    EXPECT_EQ(value(OverviewPanel::Info, "overview.info.financial_health"), u"<no row>"_s);

    // The first quadrant was built without the right; the second, over the same context, shows all
    // eleven rows.
    finance = true;
    OverviewQuadrant owners(context, u"Farm"_s, 7, s.farm.now.addDays(-7), s.farm.now, nullptr);
    EXPECT_EQ(owners.shownRows(OverviewPanel::Statistics).size(), 11);
    // Looks for the label and not the figure, because the revenue row changes its label with the
    // source of its amount.
    const auto hasLabel = [](const OverviewQuadrant &q, const QString &label) {
        for (const auto &[l, v] : q.shownRows(OverviewPanel::Statistics)) {
            if (l == label)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(tolvane::test::waitUntil([&] {
        return hasLabel(owners, u"overview.statistics.estimated_value"_s);
    })) << "a farm without sales in the window values its eggs and says so";
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return !quadrant.hintShown(); })) << "the swipe hint fades and goes";

    OverviewQuadrant assigned(context, u"AllAssigned"_s, -1, s.farm.now.addDays(-7), s.farm.now, nullptr);
    EXPECT_TRUE(assigned.shownRows(OverviewPanel::Details).isEmpty()) << "the assigned places have no Details rows";

    // A scope whose figures are still being computed shows the loading state, not rows of "--" and zeros.
    OverviewQuadrant coop(context, u"Coop"_s, 202, s.farm.now.addDays(-7), s.farm.now, nullptr);
    // Read right after construction, before the waits below let results in; later the loading
    // state may already be over.
    EXPECT_TRUE(coop.loadingShown());
    // Searches the labels at any depth for the exact text, so the check does not depend on where
    // the quadrant puts its message.
    const auto says = [&](const QString &text) {
        const QList<QLabel *> labels = coop.findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *l) { return l->text() == text; });
    };
    EXPECT_TRUE(says(u"overview.quadrants.loadingData"_s)) << "in the user's language";
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return !coop.loadingShown(); }));
    EXPECT_FALSE(quadrant.loadingShown());
}

} // namespace tolvane::dashboard::test
