/*
 * Tests FarmDataStore against a fixture database: the quick first state with the farm row, the two
 * merges that add structure and livestock, and the refreshes that reload everything. StoreWatch
 * records each state and each posted source tag, so tests can check their order and number. Where
 * timing matters, replaced loaders stop a load at a known point until the test releases it, which
 * makes bursts, stale results and deletion during a load repeatable. An event's task completing
 * means that the event was handled, not that it succeeded, so tests inspect the state afterwards.
 */
#include "farm/farmdatastore.h"

#include "database/upsertbatch.h"
#include "farm/refreshfarmdata.h"
#include "farm/staffscope.h"
#include "farmfixture.h"
#include "locale/translations.h"
#include "support/core/coro.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farm;

namespace {

/// Records every state and every posted source tag of a store.
struct StoreWatch {
    explicit StoreWatch(FarmDataStore &store) : store(store)
    {
        // The context object belongs to the watch, so the connection ends with the watch and the
        // lambda can't run on a destroyed one.
        QObject::connect(&store, &FarmDataStore::stateChanged, &context,
                         [this] { states.push_back(this->store.state()); });
        store.onFullRefresh(&context, [this](const QString &source) {
            tags.push_back(source);
            // Notes how many states had been seen when the tag arrived, which lets a test prove
            // that the tag came after the new state.
            statesAtTag.push_back(states.size());
        });
    }
    std::vector<QString> kinds() const
    {
        std::vector<QString> names;
        for (const auto &s : states)
            names.push_back(farmDataStateName(s));
        return names;
    }
    // Counts loaded states marked as full refreshes, not requests, so requests merged into one
    // refresh count once.
    int fullRefreshes() const
    {
        return int(std::count_if(states.cbegin(), states.cend(), [](const FarmDataState &s) {
            return isFarmDataLoaded(s) && farmData(s).changedTables.contains(u"full_refresh"_s);
        }));
    }

    FarmDataStore &store;
    QObject context;
    std::vector<FarmDataState> states;
    std::vector<QString> tags;
    std::vector<std::size_t> statesAtTag;
};

/// Holds one of a store's three loads (0 the farm row, 1 the structure, 2 the livestock) until released, and
/// counts the loads that start once the store is gone. The loaders take it as a parameter: their closures die
/// with the store.
struct LoadGate {
    // No load has the number -1, so by default every load passes and a store can initialise
    // undisturbed.
    int holdAt = -1;
    std::shared_ptr<engine::Completion> release = std::make_shared<engine::Completion>();
    bool held = false;
    bool storeGone = false;
    int loadsAfterwards = 0;
};

// The gate is taken by value, so the coroutine frame shares ownership and can go on after the
// store and its closures are gone.
QCoro::Task<> passGate(std::shared_ptr<LoadGate> gate, int step)
{
    // Counted on entry, before any waiting. A load already held when the store is deleted is
    // therefore not counted, only those begun later.
    if (gate->storeGone)
        ++gate->loadsAfterwards;
    if (step == gate->holdAt) {
        // Set before the wait, so that a test can see the load has arrived and act while it is
        // suspended.
        gate->held = true;
        co_await engine::Completion::wait(gate->release);
    }
}

QCoro::Task<std::optional<db::Farm>> gatedFarmRow(std::shared_ptr<LoadGate> gate, db::FarmDatabaseOptions options,
                                                  qint64 farmId)
{
    // The gate comes before the real read, so a held load has not touched the database yet. The
    // loader in startHolding does the reverse and holds rows it has already read.
    co_await passGate(gate, 0);
    co_return co_await loadFarmRowInBackground(std::move(options), farmId);
}

QCoro::Task<StructureBundle> gatedStructure(std::shared_ptr<LoadGate> gate, db::FarmDatabaseOptions options,
                                            qint64 farmId, qint64 today)
{
    co_await passGate(gate, 1);
    co_return co_await loadStructureBundle(std::move(options), farmId, today);
}

QCoro::Task<AnimalsFlocksStaffBundle> gatedLivestock(std::shared_ptr<LoadGate> gate, db::FarmDatabaseOptions options,
                                                     qint64 farmId)
{
    co_await passGate(gate, 2);
    co_return co_await loadAnimalsFlocksStaff(std::move(options), farmId);
}

// These lambdas are plain functions that hand the gate to a coroutine as a parameter. Were they
// coroutines themselves, their captures would vanish with the closure when the store is deleted
// during a wait.
FarmDataLoaders gatedLoaders(const std::shared_ptr<LoadGate> &gate)
{
    FarmDataLoaders loaders;
    loaders.farmRow = [gate](db::FarmDatabaseOptions options, qint64 farmId) {
        return gatedFarmRow(gate, std::move(options), farmId);
    };
    loaders.structure = [gate](db::FarmDatabaseOptions options, qint64 farmId, qint64 today) {
        return gatedStructure(gate, std::move(options), farmId, today);
    };
    loaders.livestock = [gate](db::FarmDatabaseOptions options, qint64 farmId) {
        return gatedLivestock(gate, std::move(options), farmId);
    };
    return loaders;
}

// Members are destroyed in reverse order: first the watch, then the store, then the fixture whose
// session, database and clock the store was built on. Keep the declarations in this order.
class FarmDataStoreTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.auth.signIn(u"owner-1"_s, u"7"_s, u"FarmOwner"_s); }
    FarmDataStore &start()
    {
        store = test::makeStore(fixture);
        // Attached before any event is added, so the recorded list begins with the very first
        // state change.
        watch = std::make_unique<StoreWatch>(*store);
        return *store;
    }
    /// Initialises and waits for both merges.
    FarmDataStore &started()
    {
        start();
        EXPECT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
        EXPECT_TRUE(test::waitForDetailed(*store));
        // The two merges arrive separately, so a detailed state alone is not taken as proof that
        // the structure is in. The buildings show that it is.
        test::waitUntil([&] { return !farmData(store->state()).buildings->empty(); });
        return *store;
    }
    /// Starts a store whose structure loads, once read, wait for `release` where `holds` says so of their number
    /// (0 for the first); `loads` counts the loads begun.
    void startHolding(std::function<bool(int)> holds, std::shared_ptr<engine::Completion> release, int &loads)
    {
        // Only the structure loader is replaced; the other two stay as FarmDataLoaders sets them
        // up.
        FarmDataLoaders loaders;
        loaders.structure = [holds = std::move(holds), release, &loads](
                                db::FarmDatabaseOptions options, qint64 farmId, qint64 today) -> QCoro::Task<StructureBundle> {
            // Numbered before the first suspension, so a test can wait for the count to rise and
            // know that a load has begun.
            const int number = loads++;
            QCoro::Task<StructureBundle> loading = loadStructureBundle(std::move(options), farmId, today);
            // The rows are read before the wait. A held load therefore carries the data as it was
            // then, which is what makes it stale once a test changes the database.
            StructureBundle bundle = co_await std::move(loading);
            // The closure's captures are still read after the suspension, so the store that holds
            // the loaders has to outlive any load in progress.
            if (holds(number))
                co_await engine::Completion::wait(release);
            co_return bundle;
        };
        store = std::make_unique<FarmDataStore>(fixture.auth, fixture.secure, *fixture.database, fixture.clock,
                                                std::move(loaders));
        watch = std::make_unique<StoreWatch>(*store);
    }
    const FarmDataFields &data() const { return farmData(store->state()); }
    // Returns whether the event's task completed. It is true for a failed refresh too, which shows
    // only in the state.
    bool refresh(std::optional<QString> source = std::nullopt)
    {
        RefreshData event;
        event.source = std::move(source);
        return test::runTask(store->add(std::move(event)));
    }

    test::FarmFixture fixture;
    std::unique_ptr<FarmDataStore> store;
    std::unique_ptr<StoreWatch> watch;
};

} // namespace

TEST(FarmDataEventsTest, TextForms)
{
    // A missing source is written as null, so it can't be confused with a source of some name.
    EXPECT_EQ(describe(RefreshData{u"mortality_report"_s}), u"RefreshData(source: mortality_report)"_s);
    EXPECT_EQ(describe(RefreshData{}), u"RefreshData(source: null)"_s);
    EXPECT_EQ(describe(RefreshDataSelective{{u"transactions"_s, u"accounts"_s}, u"transaction_deletion"_s}),
              u"RefreshDataSelective(tables: transactions, accounts, source: transaction_deletion)"_s);
}

TEST_F(FarmDataStoreTest, InitialiseShowsTheFarmAtOnceThenMergesTheRest)
{
    started();
    const auto kinds = watch->kinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], u"FarmDataLoadingState"_s);
    EXPECT_EQ(kinds[1], u"FarmDataLoadedState"_s);
    EXPECT_EQ(kinds.back(), u"FarmDataDetailedState"_s);

    // The state at index 1 is the first loaded one: it has the farm row and the owned farms, while
    // the buildings are still empty.
    const FarmDataFields &first = farmData(watch->states[1]);
    EXPECT_EQ(first.selectedFarmId, 7);
    ASSERT_TRUE(first.farm);
    EXPECT_EQ(first.farm->farmName, u"Hillside"_s);
    EXPECT_TRUE(first.buildings->empty()) << "the lists arrive with the merges";
    ASSERT_EQ(first.ownedFarms->size(), 2u);
    EXPECT_EQ(first.ownedFarms->front().farmName, u"Hillside"_s);
    EXPECT_EQ(*first.ownedFarmIds, (std::vector<qint64>{7, 8}));

    EXPECT_EQ(data().buildings->size(), 2u);
    EXPECT_EQ(data().animals->size(), 3u);
    EXPECT_EQ(data().staff->size(), 4u);
    ASSERT_TRUE(data().todayHealthStatus);
    EXPECT_EQ(data().todayHealthStatus->illAnimalCount, 2);
    EXPECT_FALSE(data().staffScope) << "an owner sees the whole farm";
    ASSERT_NE(data().pathById(4), nullptr);
    EXPECT_EQ(data().pathById(4)->coopId, 1);
    EXPECT_EQ(data().animalsOfFlock(1).size(), 2u);
    // Loading the farm row also stores the farm's time zone, a side effect that outlasts the
    // state.
    EXPECT_EQ(fixture.services.secureStore.value(u"farmTimezone"_s), u"UTC+03:00"_s);
    EXPECT_TRUE(watch->tags.empty()) << "only full refreshes post tags";
}

TEST_F(FarmDataStoreTest, StaffScopeByRole)
{
    // The scope expected for a worker with assignments: staff row 4 with its building, section,
    // coop, flock and two animals.
    StaffScope limited;
    limited.staffId = 4;
    limited.hasFinanceAccess = true;
    limited.buildingIds = {1};
    limited.sectionIds = {1};
    limited.coopIds = {1};
    limited.flockIds = {1};
    limited.animalIds = {1, 2};
    // The scope column has two easily confused values: nullopt means no restriction, while a
    // default StaffScope allows nothing. A worker without a staff row must get the second.
    const struct {
        const char *who;
        QString userId;
        std::optional<QString> role;
        std::optional<StaffScope> scope;
    } cases[] = {
        {"owner", u"owner-1"_s, u"FarmOwner"_s, std::nullopt},
        {"owner, lower case", u"owner-1"_s, u"farmowner"_s, std::nullopt},
        {"manager on the whole farm", u"manager-1"_s, u"FarmManager"_s, std::nullopt},
        {"worker on the whole farm", u"worker-1"_s, u"Worker"_s, std::nullopt},
        {"worker without a staff row sees nothing", u"stranger"_s, u"Worker"_s, farm::StaffScope{}},
        {"worker on part of the farm", u"worker-2"_s, u"Worker"_s, limited},
        {"no farm role", u"worker-2"_s, std::nullopt, limited},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        fixture.auth.signIn(c.userId, u"7"_s, c.role);
        // Each case needs a new store, because the user and role are changed before the store
        // initialises.
        start();
        ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
        ASSERT_TRUE(test::waitForDetailed(*store));
        EXPECT_EQ(data().staffScope, c.scope);
    }
    EXPECT_EQ(staffScopeFor(net::Unauthenticated{}, *data().staff), std::nullopt);
}

TEST_F(FarmDataStoreTest, WithoutAUsableSelectionTheStateIsEmptyAndRefreshesDoNothing)
{
    // A missing farm id and one that is not a number must lead to the same empty loaded state, not
    // to an error.
    for (const std::optional<QString> &farmId : {std::optional<QString>(), std::optional<QString>(u"seven"_s)}) {
        fixture.auth.signIn(u"owner-1"_s, farmId, u"FarmOwner"_s);
        start();
        ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
        ASSERT_TRUE(std::holds_alternative<FarmDataLoadedState>(store->state()));
        EXPECT_FALSE(data().selectedFarmId);
        EXPECT_FALSE(data().farm);
        EXPECT_TRUE(data().ownedFarms->empty());
        ASSERT_TRUE(refresh(u"activity_screen"_s));
        // A tag would be posted after the refresh task has completed, so the test gives a wrong
        // one time to appear.
        test::spin(30ms);
        EXPECT_TRUE(watch->tags.empty());
        EXPECT_EQ(watch->fullRefreshes(), 0);
    }
}

TEST_F(FarmDataStoreTest, SelectedFarmMissingLocallyStillLoadsTheLists)
{
    // Farm 404 has no row in the database. The selection is kept and the merges still run, but
    // with no farm row there is no time zone to store.
    fixture.auth.signIn(u"owner-1"_s, u"404"_s, u"FarmOwner"_s);
    start();
    ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
    ASSERT_TRUE(test::waitForDetailed(*store));
    EXPECT_EQ(data().selectedFarmId, 404);
    EXPECT_FALSE(data().farm);
    EXPECT_EQ(data().ownedFarms->size(), 2u);
    EXPECT_FALSE(fixture.services.secureStore.contains(u"farmTimezone"_s));
}

TEST_F(FarmDataStoreTest, SignedOutInitialiseAndLoadFail)
{
    fixture.auth.set(net::Unauthenticated{});
    start();
    ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
    const auto *error = std::get_if<FarmDataErrorState>(&store->state());
    ASSERT_NE(error, nullptr);
    // The message joins a prefix for the step that failed with the store's own reason; the German
    // text below must translate both halves.
    EXPECT_EQ(error->message, u"Failed to initialize data: The user is not signed in"_s);
    // A screen reads the same failure in its language, the store's own reason included.
    EXPECT_EQ(shownMessage(*error, *locale::Translations::load(u"de"_s)),
              u"Daten konnten nicht eingerichtet werden: Niemand ist angemeldet"_s);

    ASSERT_TRUE(refresh()); // not loaded: a load runs instead
    error = std::get_if<FarmDataErrorState>(&store->state());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(u"Failed to load data: "_s)) << error->message.toStdString();
}

TEST_F(FarmDataStoreTest, RefreshEmitsThenPostsItsSource)
{
    started();
    fixture.renameBuilding(1, u"Big barn"_s);
    const std::size_t before = watch->states.size();
    ASSERT_TRUE(refresh(u"structural_management"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !watch->tags.empty(); }));

    EXPECT_EQ(watch->tags, (std::vector<QString>{u"structural_management"_s}));
    // If the tag had been posted before the refreshed state, the number noted with it would still
    // equal the count taken before the refresh.
    EXPECT_GT(watch->statesAtTag.front(), before) << "the tag follows the new state";
    EXPECT_TRUE(std::holds_alternative<FarmDataDetailedState>(store->state())) << "the kind is kept";
    EXPECT_EQ(data().changedTables, (QSet<QString>{u"full_refresh"_s}));
    EXPECT_EQ(data().buildings->front().name, u"Big barn"_s);
    EXPECT_TRUE(data().animals->size() == 3u);

    // Without a source the tag is "full_refresh"; a selective refresh is a refresh with its source.
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(test::runTask(store->add(RefreshDataSelective{{u"accounts"_s}, u"transaction_deletion"_s})));
    ASSERT_TRUE(test::waitUntil([&] { return watch->tags.size() == 3; }));
    EXPECT_EQ(watch->tags[1], u"full_refresh"_s);
    EXPECT_EQ(watch->tags[2], u"transaction_deletion"_s);
}

TEST_F(FarmDataStoreTest, ARefreshBringsTheOwnedFarmsNewRows)
{
    started();
    // Returns nullopt for a farm that is not in the list, so a farm that went missing fails the
    // comparison instead of reading as 0.
    const auto countOf = [&](qint64 farmId) {
        for (const FarmSummary &farm : *data().ownedFarms)
            if (farm.farmId == farmId)
                return farm.livestockCount;
        return std::optional<qint64>();
    };
    ASSERT_EQ(countOf(7), 40);
    const auto before = data().ownedFarms;
    ASSERT_TRUE(refresh());
    // Compares identity and not content: the refresh read the same rows and must keep the very
    // same list object, unlike the buildings, which are rebuilt on each reload.
    EXPECT_TRUE(data().ownedFarms.isSameAs(before)) << "an unchanged list is kept";

    // Another session added animals to the open farm and to the second one; the rows came in with the sync.
    fixture.setLivestockCount(7, 54);
    fixture.setLivestockCount(8, 3);
    ASSERT_TRUE(refresh(u"data_change_notification"_s));
    EXPECT_EQ(countOf(7), 54);
    EXPECT_EQ(countOf(8), 3);
    EXPECT_EQ(data().ownedFarms->size(), 2u);
}

TEST_F(FarmDataStoreTest, UnchangedListsAreSharedBetweenStates)
{
    started();
    // A copy, not a reference, since the refresh replaces the store's state. The copy also keeps
    // the old lists alive for the identity checks.
    const FarmDataFields before = data();
    ASSERT_TRUE(refresh());
    EXPECT_GT(data().generation, before.generation);
    EXPECT_FALSE(data().buildings.isSameAs(before.buildings)) << "a reload builds new lists";
    const FarmDataFields refreshed = data();
    const FarmDataState copy = store->state();
    EXPECT_TRUE(farmData(copy).animals.isSameAs(refreshed.animals)) << "copying a state copies no list";
}

TEST_F(FarmDataStoreTest, RefreshBurstsAreCoalesced)
{
    // The first refresh's load is held until the whole burst has arrived: on a loaded machine it could otherwise
    // end between two requests, and the count would measure the machine rather than the store.
    auto release = std::make_shared<engine::Completion>();
    bool hold = false;
    int loads = 0;
    startHolding([&hold](int) { return hold; }, release, loads);
    ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
    ASSERT_TRUE(test::waitForDetailed(*store));

    hold = true;
    const int before = loads;
    const std::vector<QString> sources{u"a"_s, u"b"_s, u"a"_s, u"c"_s, u"b"_s, u"d"_s};
    std::vector<QCoro::Task<>> adds;
    adds.push_back(store->add(RefreshData{sources.front()}));
    // Without this wait the other requests might arrive before the first load starts, and the
    // second "a" would then be merged with the first.
    ASSERT_TRUE(test::waitUntil([&] { return loads == before + 1; })) << "the first refresh is loading";
    for (std::size_t i = 1; i < sources.size(); ++i)
        adds.push_back(store->add(RefreshData{sources[i]}));
    test::spin(30ms); // every request of the burst reaches the store
    // Lowered before the release, so the refresh that follows for the rest of the burst is not
    // held as well.
    hold = false;
    release->finish();
    bool allDone = true;
    // runTask stands to the left of the and, so each remaining task is run even after one has
    // failed.
    for (auto &task : adds)
        allDone = test::runTask(std::move(task)) && allDone;
    EXPECT_TRUE(allDone) << "every caller's refresh completes";
    ASSERT_TRUE(test::waitUntil([&] { return watch->tags.size() >= 5; }));
    // Waiting for five tags would also pass if a sixth were on its way; the pause lets a surplus
    // one arrive before the exact comparison.
    test::spin(30ms);

    // Requests were a, b, a, c, b, d. The first a loads alone; b, a, c, b and d wait and share the
    // second refresh, where the repeated b is dropped. That makes two refreshes and five tags.
    EXPECT_EQ(watch->fullRefreshes(), 2) << "the running refresh and one for everything that came meanwhile";
    // The second "a" came after the first refresh had started, so it gets a refresh (and a tag) of its own.
    EXPECT_EQ(watch->tags, (std::vector<QString>{u"a"_s, u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
}

TEST_F(FarmDataStoreTest, AStoreDeletedDuringAFullRefreshStartsNoFurtherLoad)
{
    // A farm switch, a deletion or a sign-out deletes the store while a refresh waits for one of its three
    // loads; the refresh must not read the next loader out of the freed store.
    for (int holdAt = 0; holdAt < 3; ++holdAt) {
        SCOPED_TRACE("held at load " + std::to_string(holdAt));
        auto gate = std::make_shared<LoadGate>();
        // A store local to the loop and without a StoreWatch, because it is deleted in the middle
        // of its work.
        auto doomed = std::make_unique<FarmDataStore>(fixture.auth, fixture.secure, *fixture.database, fixture.clock,
                                                      gatedLoaders(gate));
        ASSERT_TRUE(test::runTask(doomed->add(FarmDataInitializeEvent{})));
        ASSERT_TRUE(test::waitForDetailed(*doomed));
        // A merge still on its way would pass through the same gate, and the test could then hold
        // a load of the initialise instead of one of the refresh.
        ASSERT_TRUE(test::waitUntil([&] { return !farmData(doomed->state()).buildings->empty(); }))
            << "both merges of the initialise are done";

        // Set only now: the gate stayed open for the initialise, and the next load with this
        // number belongs to the refresh.
        gate->holdAt = holdAt;
        QCoro::Task<> refreshing = doomed->add(RefreshData{});
        ASSERT_TRUE(test::waitUntil([&] { return gate->held; }));
        doomed.reset();
        // Set after the deletion and before the release, so any load the refresh begins from here
        // on is counted. Held at load 0, a refresh that carried on would begin loads 1 and 2.
        gate->storeGone = true;
        gate->release->finish();
        EXPECT_TRUE(test::runTask(std::move(refreshing))) << "the refresh ends with its store";
        test::spin(20ms);
        EXPECT_EQ(gate->loadsAfterwards, 0);
    }
}

TEST_F(FarmDataStoreTest, AnOlderLoadNeverReplacesNewerData)
{
    // The structure merge of the initialise reads the old name, then is held back until a refresh has shown
    // the new one.
    auto release = std::make_shared<engine::Completion>();
    int structureLoads = 0;
    // Holds load number 0, the structure merge of the initialise. The refresh's own structure load
    // is number 1 and passes.
    startHolding([](int number) { return number == 0; }, release, structureLoads);
    ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
    ASSERT_TRUE(test::waitUntil([&] { return structureLoads == 1; }));

    fixture.renameBuilding(1, u"Big barn"_s);
    ASSERT_TRUE(refresh());
    ASSERT_EQ(data().buildings->front().name, u"Big barn"_s);

    // The older rows now arrive last. If arrival order decided, the building would go back to its
    // old name.
    release->finish();
    test::spin(50ms);
    EXPECT_EQ(data().buildings->front().name, u"Big barn"_s) << "the held merge's older rows were dropped";
    EXPECT_TRUE(std::holds_alternative<FarmDataDetailedState>(store->state()));
}

TEST_F(FarmDataStoreTest, AtMidnightYesterdaysRowsLeave)
{
    started();
    ASSERT_TRUE(data().todayHealthStatus);

    // A failed read keeps today's row while it is still today.
    fixture.hideTable(u"daily_health_statuses"_s, true);
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(data().todayHealthStatus);

    // After midnight it is yesterday's row, failed read or not.
    fixture.clock.advance(20min);
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(data().todayHealthStatus);

    fixture.hideTable(u"daily_health_statuses"_s, false);
    ASSERT_TRUE(refresh());
    // The table can be read again, so the empty result now comes from the data and not from the
    // failed read.
    EXPECT_FALSE(data().todayHealthStatus) << "the new day has no row yet";
}

TEST_F(FarmDataStoreTest, ARefreshRecomputesTheScopeFromTheNewStaffList)
{
    fixture.auth.signIn(u"worker-2"_s, u"7"_s, u"Worker"_s);
    started();
    ASSERT_TRUE(data().staffScope);

    // Overwrites staff row 4, the one behind worker-2, moving the assignment from building 1 to
    // building 2. The sign-in does not change, so a different scope can only come from the
    // reloaded staff list.
    db::StaffsCompanion moved;
    moved.staffId = qint64(4);
    moved.farmId = fixture.kFarm;
    moved.name = u"Staff 4"_s;
    moved.isActive = true;
    moved.assignedBuildingIds = u"2"_s;
    db::upsertRows(*fixture.database, fixture.database->staffs(), std::span<const db::StaffsCompanion>(&moved, 1));
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(data().staffScope);
    EXPECT_EQ(data().staffScope->buildingIds, (QSet<qint64>{2}));
}

TEST_F(FarmDataStoreTest, AFailedRefreshReportsAndTheNextOneLoadsAgain)
{
    started();
    fixture.hideTable(u"paths"_s, true);
    ASSERT_TRUE(refresh(u"farm_visit"_s));
    const auto *error = std::get_if<FarmDataErrorState>(&store->state());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(u"Failed to refresh data: "_s)) << error->message.toStdString();
    // The storage layer's diagnostic stays as it came inside the language's sentence.
    const QString shown = shownMessage(*error, *locale::Translations::load(u"de"_s));
    EXPECT_EQ(shown, u"Daten konnten nicht aktualisiert werden: "_s + error->detail) << shown.toStdString();
    // The error state has its own lists, and they are empty: rows from before the failure are not
    // shown on.
    EXPECT_TRUE(error->buildings->empty());
    test::spin(20ms);
    EXPECT_TRUE(watch->tags.empty()) << "nothing is posted for a failed refresh";

    fixture.hideTable(u"paths"_s, false);
    // The store is in its error state, so this request runs a full load instead of a refresh. Its
    // lists come back through the merges, hence the extra wait for the buildings.
    ASSERT_TRUE(refresh(u"farm_visit"_s));
    ASSERT_TRUE(test::waitForDetailed(*store));
    test::waitUntil([&] { return !data().buildings->empty(); });
    EXPECT_EQ(data().buildings->size(), 2u);
    EXPECT_TRUE(watch->tags.empty()) << "the load that stands in for it posts nothing";
}

TEST_F(FarmDataStoreTest, FindStaffRowReadsTheSelectedFarm)
{
    start();
    // start only builds the store; until the initialise has run there is no selected farm to look
    // in, and the lookup returns nothing.
    EXPECT_FALSE(store->findStaffRow(4)) << "not loaded yet";
    ASSERT_TRUE(test::runTask(store->add(FarmDataInitializeEvent{})));
    const auto row = store->findStaffRow(4);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->assignedAnimalIds, u"1,2"_s);
    EXPECT_FALSE(store->findStaffRow(99));
}

TEST_F(FarmDataStoreTest, PullToRefreshLastsBetweenItsBounds)
{
    started();
    // The lower bound keeps a quick refresh waiting for at least 150 ms; the upper one ends the
    // wait at 400 ms when no refreshed state shows.
    const PullToRefreshTimings timings{.minimumDuration = 150ms, .timeout = 400ms};
    QElapsedTimer stopwatch;
    stopwatch.start();
    ASSERT_TRUE(test::runTask(refreshFarmDataAndWait(*store, u"activity_screen"_s, timings)));
    EXPECT_GE(stopwatch.elapsed(), 150);
    EXPECT_LT(stopwatch.elapsed(), 400) << "ends as the refreshed state shows";
    ASSERT_TRUE(test::waitUntil([&] { return !watch->tags.empty(); }));
    EXPECT_EQ(watch->tags.back(), u"activity_screen"_s);

    // A store that never answers: the wait gives up after the time-out.
    store->close();
    stopwatch.restart();
    ASSERT_TRUE(test::runTask(refreshFarmDataAndWait(*store, u"finance_screen"_s, timings)));
    // 360 leaves 40 ms of room below the 400 ms time-out, and the wide upper limit allows for a
    // slow machine.
    EXPECT_GE(stopwatch.elapsed(), 360) << "timers may fire a little early, never much";
    EXPECT_LT(stopwatch.elapsed(), 2000);
}
