/*
 * Builds a dashboard data store whose jobs stop at a gate the test controls. Requests made by the
 * fixture go through the real store to its job, which passes JobGate::run on a pool thread and
 * answers with its own inputs and run number. The gate's mutex guards what the test thread and the
 * jobs share, and each status change the store signals is recorded in order. On teardown the gate
 * has to open before the pool is waited for.
 */
#include "storefixture.h"

#include "dashboard/data/dashboardjobs.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::dashboard::test {

nlohmann::json JobGate::run(const RequestInputs &inputs)
{
    std::unique_lock lock(mutex);
    ++waiting;
    const nlohmann::json &filter = inputs.value(u"filter");
    const std::string name = filter.is_string() ? filter.get<std::string>() : std::string();
    // Waiting gives up the mutex, so other jobs can enter and pass meanwhile. release() wakes all
    // of them, and each checks its own filter again.
    changed.wait(lock, [&] { return open && !held.contains(name); });
    --waiting;
    // Numbered after the wait, so runs count in the order jobs pass the gate, not the order they
    // started. The first is 1, so a failOnRun of 0 matches none.
    const int run = ++runs;
    if (run == failOnRun)
        throw std::runtime_error("the test's job failed");
    nlohmann::json out = inputs.toJson();
    out["run"] = run;
    return out;
}

StoreFixture::StoreFixture()
{
    // The job captures its own shared pointer to the gate, not the fixture.
    spec = RequestSpec{
        .prefix = u"test_figure"_s,
        .feature = 900,
        .throttle = Throttle::short500ms,
        .bypassWords = {u"data_refresh"_s},
        .dataKeys = singleKey(u"testFigure"_s),
        .job = [gate = gate](JobContext &context) { return gate->run(context.inputs); },
    };
    pagedSpec = spec;
    pagedSpec.prefix = u"test_pages"_s;
    pagedSpec.dataKeys = singleKey(u"testPages"_s);
    pagedSpec.paging = Paging::offset;
    pagedSpec.pageIdField = u"id"_s;
    pagedSpec.job = [gate = gate](JobContext &context) {
        // Called for the waiting, counting and failing alone; its answer is dropped.
        gate->run(context.inputs);
        // Rows "id" offset .. offset + limit - 1, at most up to 5 rows in all.
        nlohmann::json rows = nlohmann::json::array();
        const qint64 offset = context.inputs.integer(u"offset").value_or(0);
        const qint64 limit = context.inputs.integer(u"limit").value_or(0);
        // run() has released the mutex by now, so locking it again cannot deadlock.
        const qint64 overlap = [&] {
            std::lock_guard lock(gate->mutex);
            return gate->pageOverlap;
        }();
        // Offset 2, limit 2 and overlap 1 give rows 1, 2, 3; offset 4 with limit 2 gives just row
        // 4; offset 7 gives none.
        for (qint64 id = offset - overlap; id < std::min<qint64>(offset + limit, 5); ++id)
            rows.push_back({{"id", id}});
        return rows;
    };
    // Set before the store exists, so the store starts out with farm 7 loaded at generation 1.
    loadFarm(7, 1);
    store = std::make_unique<DashboardDataStore>(DashboardDataServices{
        farmData, [this](qint64) { return allowed; }, {.directory = folder.path()}, clock,
        {.shortThrottle = 200ms, .mediumThrottle = 400ms, .longThrottle = 600ms}});
    QObject::connect(store.get(), &DashboardDataStore::entryChanged, store.get(), [this](const QString &key) {
        statuses.emplace_back(key, computationStatusFor(store->state(), key));
    });
}

StoreFixture::~StoreFixture()
{
    // A job still held at the gate would keep waitForDone() blocked forever.
    gate->release();
    store.reset();
    dashboardPool().waitForDone();
}

void StoreFixture::loadFarm(qint64 farmId, qint64 generation)
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = farmId;
    state.generation = generation;
    farmData.set(state);
}

// The request points at this fixture's `spec`, so it must not outlive the fixture. The farm id is
// the one selected at the time of the call.
DashboardRequest StoreFixture::request(const QString &filter, const QString &source) const
{
    const qint64 farmId = farm::farmData(farmData.state()).selectedFarmId.value_or(0);
    return {&spec, RequestInputs{{u"farmId"_s, farmId}, {u"filter"_s, filter.toStdString()}}, source};
}

void StoreFixture::run(DashboardRequest r)
{
    // Read before `r` is moved away. If the wait runs into its 5 seconds, this returns without a
    // failure, so callers check the outcome themselves.
    const QString key = r.requestKey();
    QCoro::connect(store->request(std::move(r)), store.get(), [] {});
    tolvane::test::waitUntil([&] { return !store->isInFlight(key); }, 5s);
}

// Points into the store's state, so tests fetch it anew after each change. Null means the key has
// no entry.
const DataEntry *StoreFixture::entry() const
{
    const auto it = store->state().entries.constFind(u"testFigure"_s);
    return it == store->state().entries.cend() ? nullptr : &*it;
}

int StoreFixture::waitingJobs()
{
    std::lock_guard lock(gate->mutex);
    return gate->waiting;
}

} // namespace tolvane::dashboard::test
