#pragma once

// A dashboard data store over a farm data holder the test sets, with one request row whose job the test
// holds back and releases, and shrunken throttles.

#include "dashboard/data/dashboarddatastore.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <set>

namespace tolvane::dashboard::test {

/// Jobs wait here until the test opens the gate; every job counts its run and echoes its inputs.
struct JobGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    /// Jobs of these "filter" inputs wait even while the gate is open.
    std::set<std::string> held;
    int runs = 0;
    int waiting = 0;
    /// The run number (1 = first) that throws instead of answering.
    int failOnRun = 0;
    /// Paged jobs: how many rows before the asked offset a page repeats.
    int pageOverlap = 0;

    void close()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
            held.clear();
        }
        changed.notify_all();
    }
    void hold(const std::string &filter)
    {
        std::lock_guard lock(mutex);
        held.insert(filter);
    }
    nlohmann::json run(const RequestInputs &inputs);
};

struct StoreFixture {
    StoreFixture();
    ~StoreFixture();

    /// The farm data loaded for `farmId` at `generation`.
    void loadFarm(qint64 farmId, qint64 generation);
    /// A request of the test row with this filter (an input of the key) and source.
    DashboardRequest request(const QString &filter = QStringLiteral("all"), const QString &source = {}) const;
    /// Runs `request` and waits until no job of its key runs any more.
    void run(DashboardRequest r);
    /// The entry of the test row's data key.
    const DataEntry *entry() const;
    int waitingJobs();

    QTemporaryDir folder;
    tolvane::test::FakeClock clock;
    tolvane::test::FixedFarmData farmData;
    std::shared_ptr<JobGate> gate = std::make_shared<JobGate>();
    RequestSpec spec;
    RequestSpec pagedSpec;
    bool allowed = true;
    std::unique_ptr<DashboardDataStore> store;
    /// Every (key, status) the store published, in order.
    std::vector<std::pair<QString, ComputationStatus>> statuses;
};

} // namespace tolvane::dashboard::test
