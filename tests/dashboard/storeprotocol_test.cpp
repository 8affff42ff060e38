// The store's protocol: which requests start a job, which wait as trailing requests, which results are kept.
#include "storefixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::test::spin;
using tolvane::test::waitUntil;

namespace tolvane::dashboard::test {

namespace {

using S = ComputationStatus;

// Statuses published for `key`, with direct repeats merged: queued, queued, computing, completed
// becomes three entries. Changes of other keys in between are skipped, and a status that comes
// back later is kept.
std::vector<S> statusesOf(const StoreFixture &f, const QString &key)
{
    std::vector<S> out;
    for (const auto &[k, s] : f.statuses) {
        if (k == key && (out.empty() || out.back() != s))
            out.push_back(s);
    }
    return out;
}

} // namespace

TEST(DashboardStore, ARequestGoesQueuedComputingCompletedAndIsStampedWithFarmInputsAndGeneration)
{
    StoreFixture f;
    // The fixture starts at generation 1, so 4 shows that the stamp comes from the current farm
    // data.
    f.loadFarm(7, 4);
    f.run(f.request());
    ASSERT_NE(f.entry(), nullptr);
    EXPECT_EQ(statusesOf(f, u"testFigure"_s), (std::vector<S>{S::queued, S::computing, S::completed}));
    EXPECT_EQ(f.entry()->farmId, 7);
    EXPECT_EQ(f.entry()->generation, 4);
    EXPECT_EQ(f.entry()->inputs, f.request().inputs);
    // The clock moves only when a test advances it, so the times can be compared exactly.
    EXPECT_EQ(f.entry()->loadedAt, f.clock.now());
    EXPECT_EQ((*f.entry()->value)["filter"], "all");
    EXPECT_EQ(computationStatusText(f.entry()->status), u"ComputationStatus.completed"_s);
}

TEST(DashboardStore, DroppedRequestsLeaveTheStateAsItWas)
{
    struct Case {
        const char *name;
        bool loaded;
        bool allowed;
    };
    // Each case breaks just one of the two conditions, so neither can hide behind the other.
    for (const Case &c : {Case{"farm data not loaded", false, true}, Case{"feature denied", true, false}}) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        if (!c.loaded) {
            farm::FarmDataLoadingState loading;
            // The loading state already names farm 7, so the request is dropped because the data
            // is not loaded, not for want of a farm.
            loading.selectedFarmId = 7;
            f.farmData.set(loading);
        }
        f.allowed = c.allowed;
        f.run(f.request());
        // Nothing is in flight after a dropped request, so run() returns at once; this leaves time
        // for a job that should not start.
        spin(50ms);
        EXPECT_EQ(f.store->jobsStarted(), 0u);
        EXPECT_EQ(computationStatusFor(f.store->state(), u"testFigure"_s), S::notStarted);
    }
}

TEST(DashboardStore, FreshValuesAreNotComputedAgainEvenWithABypassWordButAreAfterTheDataChanged)
{
    StoreFixture f;
    f.run(f.request());
    ASSERT_EQ(f.store->jobsStarted(), 1u);

    f.clock.advance(1s); // past the throttle: only freshness can hold it back
    // The source only contains the bypass word `data_refresh`, it is not equal to it.
    f.run(f.request(u"all"_s, u"pull_data_refresh"_s));
    EXPECT_EQ(f.store->jobsStarted(), 1u) << "a bypass word lifts the throttle, never the freshness";

    f.loadFarm(7, 2); // a sync or a local change landed
    f.run(f.request());
    EXPECT_EQ(f.store->jobsStarted(), 2u);
    EXPECT_EQ(f.entry()->generation, 2);
}

TEST(DashboardStore, InsideTheThrottleTheLastRequestWaitsAndRunsWhenTheWindowEnds)
{
    StoreFixture f;
    f.run(f.request());
    // Makes the first value stale, so that from here on only the throttle can hold a request back.
    // 50 ms is well inside the fixture's short window of 200 ms.
    f.loadFarm(7, 2);
    f.clock.advance(50ms);
    // Three requests inside the window: none starts now, the newest runs once at its end.
    for (int i = 0; i < 3; ++i)
        QCoro::connect(f.store->request(f.request(u"all"_s, u"card_"_s + QString::number(i))), f.store.get(), [] {});
    spin(20ms);
    EXPECT_EQ(f.store->jobsStarted(), 1u);
    // The count rises when the job starts and the key leaves flight when it ends, so both are
    // needed before the entry is read.
    ASSERT_TRUE(waitUntil([&] { return f.store->jobsStarted() == 2u && !f.store->isInFlight(f.request().requestKey()); }));
    // Longer than the 200 ms window: a second trailing run, for one of the two older requests,
    // would show up here.
    spin(250ms);
    EXPECT_EQ(f.store->jobsStarted(), 2u);
    EXPECT_EQ(f.entry()->generation, 2);

    // With a bypass word the same request inside the window runs at once.
    f.loadFarm(7, 3);
    f.run(f.request(u"all"_s, u"data_refresh"_s));
    EXPECT_EQ(f.store->jobsStarted(), 3u);
}

// The throttle makes one exception: a run made while the farm row was missing does not hold back
// the first request after it arrives.
TEST(DashboardStore, TheFirstRequestOnceANewDevicesFarmArrivedRunsInsideTheWindowLaterOnesWait)
{
    StoreFixture f; // signed in on a new device: the farm data is loaded, but no row of the farm is here yet
    f.run(f.request());
    ASSERT_EQ(f.store->jobsStarted(), 1u);

    farm::FarmDataLoadedState synced;
    synced.selectedFarmId = 7;
    synced.generation = 2;
    // loadFarm() leaves this field unset, so the state is built by hand here. It is what sets this
    // change apart from an ordinary new generation.
    synced.farm = db::Farm{}; // the first sync brought the farm in
    f.farmData.set(synced);
    f.clock.advance(50ms);
    // Only 50 ms after the first run and without a bypass word, so an ordinary request would have
    // to wait.
    f.run(f.request());
    EXPECT_EQ(f.store->jobsStarted(), 2u) << "the run over empty tables is no reason to wait";
    ASSERT_NE(f.entry(), nullptr);
    EXPECT_EQ(f.entry()->generation, 2);

    // From then on the window holds as before: the next change waits for its end.
    synced.generation = 3;
    f.farmData.set(synced);
    f.clock.advance(50ms);
    // Sent without run(), so that the count can be checked while the request is still waiting for
    // the window to end.
    QCoro::connect(f.store->request(f.request()), f.store.get(), [] {});
    spin(20ms);
    EXPECT_EQ(f.store->jobsStarted(), 2u);
    ASSERT_TRUE(waitUntil([&] { return f.store->jobsStarted() == 3u && !f.store->isInFlight(f.request().requestKey()); }));
    EXPECT_EQ(f.entry()->generation, 3);
}

TEST(DashboardStore, TwentyIdenticalRequestsStartOneJob)
{
    StoreFixture f;
    // Keeps the first job in flight while the other 19 requests arrive; otherwise it might finish
    // early and they would meet a fresh value instead.
    f.gate->close();
    for (int i = 0; i < 20; ++i)
        QCoro::connect(f.store->request(f.request()), f.store.get(), [] {});
    f.gate->release();
    ASSERT_TRUE(waitUntil([&] { return f.entry() && f.entry()->status == S::completed; }));
    // Outlasts the 200 ms window, so a trailing job left behind by one of the repeats would be
    // counted.
    spin(300ms);
    EXPECT_EQ(f.store->jobsStarted(), 1u);
}

TEST(DashboardStore, AJobStartedBeforeADataChangeRunsOnceMoreAndItsResultIsNotFresh)
{
    StoreFixture f;
    f.gate->close();
    QCoro::connect(f.store->request(f.request()), f.store.get(), [] {});
    // The job must have started on generation 1 before the data changes, or there would be no
    // outdated run to test.
    ASSERT_TRUE(waitUntil([&] { return f.waitingJobs() == 1; }));
    f.loadFarm(7, 2);
    QCoro::connect(f.store->request(f.request()), f.store.get(), [] {}); // in flight, but from before the change
    f.gate->release();
    ASSERT_TRUE(waitUntil([&] { return f.gate->runs == 2 && !f.store->isInFlight(f.request().requestKey()); }));
    EXPECT_EQ(f.store->jobsStarted(), 2u);
    EXPECT_EQ(f.entry()->generation, 2);
    // Run 1 is the outdated job and run 2 the one made after the change, so the kept value has to
    // carry 2.
    EXPECT_EQ((*f.entry()->value)["run"], 2);
}

TEST(DashboardStore, AValueForOtherInputsIsNotTheAskedOnesAndDoesNotHoldTheirRequestBack)
{
    StoreFixture f;
    f.run(f.request(u"eggs"_s));
    const RequestInputs milk = f.request(u"milk"_s).inputs;
    const RequestInputs eggs = f.request(u"eggs"_s).inputs;
    // Given inputs, a read answers only if the entry's value was computed for them. The entry
    // holds eggs, so milk finds nothing although the data key is the same.
    EXPECT_EQ(readComputedData(f.store->state(), u"testFigure"_s, &milk), nullptr);
    EXPECT_EQ(computationStatusFor(f.store->state(), u"testFigure"_s, &milk), S::notStarted);
    EXPECT_NE(readComputedData(f.store->state(), u"testFigure"_s, &eggs), nullptr);

    f.run(f.request(u"milk"_s));
    // The clock has not moved since the eggs job, so this also shows that one filter's throttle
    // does not delay another's.
    EXPECT_EQ(f.store->jobsStarted(), 2u);
    EXPECT_EQ((*readComputedData(f.store->state(), u"testFigure"_s, &milk))["filter"], "milk");
    // Both filters share one entry under the data key, so the milk value has replaced the eggs
    // value.
    EXPECT_EQ(computationStatusFor(f.store->state(), u"testFigure"_s, &eggs), S::notStarted);
}

TEST(DashboardStore, TheLatestStartedJobOfAKeyWinsWhateverFinishesLast)
{
    StoreFixture f;
    // Holds back this one filter while the gate stays open for others, which lets the later job
    // overtake the earlier one.
    f.gate->hold("old");
    QCoro::connect(f.store->request(f.request(u"old"_s)), f.store.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return f.waitingJobs() == 1; }));
    f.run(f.request(u"new"_s)); // another filter: another request key, the same data key
    ASSERT_EQ((*f.entry()->value)["filter"], "new");
    f.gate->release();
    // "new" passed the gate as run 1, so run 2 is the held job finishing last. The short spin
    // after it gives the store time to receive that late result.
    ASSERT_TRUE(waitUntil([&] { return f.gate->runs == 2 && !f.store->isInFlight(f.request(u"old"_s).requestKey()); }));
    spin(20ms);
    EXPECT_EQ((*f.entry()->value)["filter"], "new");
    EXPECT_EQ(f.entry()->statusInputs, f.request(u"new"_s).inputs);
    EXPECT_EQ(f.entry()->status, S::completed);
}

TEST(DashboardStore, AFailingJobMarksErrorAndKeepsTheValue)
{
    StoreFixture f;
    f.run(f.request());
    f.loadFarm(7, 2);
    f.gate->failOnRun = 2;
    // The bypass word is needed because the clock still stands inside the first run's window;
    // without it the failing job would not start at once.
    f.run(f.request(u"all"_s, u"data_refresh"_s));
    ASSERT_NE(f.entry(), nullptr);
    EXPECT_EQ(f.entry()->status, S::error);
    EXPECT_TRUE(f.entry()->hasValue);
    EXPECT_EQ((*f.entry()->value)["run"], 1);
    // The failed run does not stamp its generation: the value stays marked as generation 1 while
    // the farm data is at 2, so it still counts as outdated.
    EXPECT_EQ(f.entry()->generation, 1);
}

TEST(DashboardStore, AFarmSwitchClearsTheValuesAndVoidsTheJobsStillRunning)
{
    StoreFixture f;
    f.run(f.request());
    ASSERT_NE(f.entry(), nullptr);
    // A new generation makes the first value stale, so the next request really starts a job, which
    // is then caught at the gate during the switch.
    f.loadFarm(7, 2);
    f.gate->close();
    QCoro::connect(f.store->request(f.request(u"all"_s, u"data_refresh"_s)), f.store.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return f.waitingJobs() == 1; }));

    f.loadFarm(8, 3);
    EXPECT_EQ(f.entry(), nullptr) << "farm 7's value is gone at once";
    EXPECT_EQ(f.store->farmId(), 8);
    f.gate->release();
    // The switch does not stop the job, which still passes the gate and counts as run 2. Only its
    // result is thrown away.
    ASSERT_TRUE(waitUntil([&] { return f.gate->runs == 2; }));
    spin(50ms);
    EXPECT_EQ(f.entry(), nullptr) << "farm 7's late result is dropped";

    // The new farm's own request runs at once: the old farm's throttle does not hold it back.
    f.run(f.request());
    ASSERT_NE(f.entry(), nullptr);
    EXPECT_EQ(f.entry()->farmId, 8);
    EXPECT_EQ((*f.entry()->value)["farmId"], 8);
}

TEST(DashboardStore, PagesAppendWithoutDuplicatesReplaceFromOffsetZeroAndDropAGap)
{
    StoreFixture f;
    // The bypass word in the source keeps the throttle out of the way, since the steps follow each
    // other without the clock moving.
    const auto page = [&](qint64 offset, qint64 limit) {
        return DashboardRequest{&f.pagedSpec,
                                RequestInputs{{u"farmId"_s, 7}, {u"offset"_s, offset}, {u"limit"_s, limit}},
                                u"data_refresh"_s};
    };
    const auto ids = [&] {
        std::vector<qint64> out;
        const nlohmann::json *value = readComputedData(f.store->state(), u"testPages"_s);
        if (value)
            for (const auto &row : *value)
                out.push_back(row["id"].get<qint64>());
        return out;
    };
    struct Step {
        const char *name;
        qint64 offset, limit;
        int overlap;
        bool newData; ///< the farm data changed before this page
        std::vector<qint64> ids;
        bool complete;
    };
    // The second page brings rows 1, 2, 3 to a list of 0, 1, and the repeated 1 is added once.
    // Offset 7 leaves a gap after row 3, so that page is dropped and does not complete the list,
    // although it is empty. Offset 4 with limit 2 brings only row 4, fewer than asked, which
    // completes it. The final page is full with 3 of 3 rows, so the list is open again.
    const std::vector<Step> steps{
        {"first page", 0, 2, 0, false, {0, 1}, false},
        {"next page, repeating one row", 2, 2, 1, false, {0, 1, 2, 3}, false},
        {"a gap is dropped", 7, 2, 0, false, {0, 1, 2, 3}, false},
        {"a short last page completes the list", 4, 2, 0, false, {0, 1, 2, 3, 4}, true},
        {"a page of a complete list is not read again", 2, 2, 0, false, {0, 1, 2, 3, 4}, true},
        {"after a data change a page does not join the old list", 5, 2, 0, true, {0, 1, 2, 3, 4}, true},
        {"offset zero replaces", 0, 3, 0, false, {0, 1, 2}, false},
    };
    // Matches the generation the fixture loads, so the first increment gives 2, a real change.
    qint64 generation = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.newData)
            f.loadFarm(7, ++generation);
        {
            // Jobs read the overlap on a pool thread under this mutex. The block ends before
            // run(), because the job needs the same mutex to pass the gate.
            std::lock_guard lock(f.gate->mutex);
            f.gate->pageOverlap = s.overlap;
        }
        f.run(page(s.offset, s.limit));
        EXPECT_EQ(ids(), s.ids);
        EXPECT_EQ(f.store->state().entries.value(u"testPages"_s).complete, s.complete);
        EXPECT_EQ(computationStatusFor(f.store->state(), u"testPages"_s), S::completed);
    }
}

TEST(DashboardStore, ClosingVoidsRunningJobsAndIgnoresNewRequests)
{
    StoreFixture f;
    f.gate->close();
    QCoro::connect(f.store->request(f.request()), f.store.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return f.waitingJobs() == 1; }));
    // Closed while the job is still waiting, so its result comes back to a store that no longer
    // takes it.
    f.store->close();
    f.gate->release();
    ASSERT_TRUE(waitUntil([&] { return f.gate->runs == 1; }));
    spin(50ms);
    // Another filter means another request key, so neither the earlier job nor its throttle can be
    // the reason that nothing starts.
    f.run(f.request(u"other"_s));
    EXPECT_EQ(f.store->jobsStarted(), 1u);
    // The entry from the first request is still there, but it does not reach completed.
    EXPECT_NE(f.entry()->status, S::completed);
}

} // namespace tolvane::dashboard::test
