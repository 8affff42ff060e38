// The dashboard's jobs on the year-of-data farm (about 180 000 data reports, 290 000 coop weight reports,
// 50 000 transactions and 100 000 completions at --scale=10), each beside a bare sqlite3 SELECT of the same rows
// in the same run, plus the store's own costs: identical requests that start one job.
//
// --scale=N sizes the farm (10 by default; the suite runs --scale=1), --rounds=N the alternating rounds of the
// summary (9 by default). Google Benchmark's own options pass through.

#include "dashboardfinance.h"
#include "dashboardactivity.h"
#include "dashboardlists.h"
#include "dashboardoverview.h"
#include "signedinowner.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/recentdatareports.h"
#include "database/daynumbers.h"
#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"
#include "support/server/generatedfarm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

using bench::kFarm;
using bench::kOwner;

// Read once, when benchFarm() first builds the farm, so main() has to parse --scale before that
// call; a later change would alter the printed headings but not the data.
int g_scale = 10;
int g_rounds = 9;

/// The generated farm in a database file, made once.
struct Farm {
    // Members are set up before this body runs, so the temporary folder already exists when the
    // database is opened in it. The rows are stored first, then the deletion stamps are set, and
    // the counts printed last therefore include the rows stamped deleted.
    Farm()
    {
        database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{.directory = folder.path()});
        const auto started = std::chrono::steady_clock::now();
        rows = test::storeGeneratedFarm(
            *database, devserver::generateFarm(kFarm, kOwner, devserver::yearOfDataFarmShape(g_scale), 1));
        std::printf("year-of-data farm at scale %d: %zu rows stored in %.1f s\n", g_scale, rows,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // The server sends no deletion stamps, so the bench marks one booking in a hundred deleted itself: every
        // money figure must step over them.
        database->customStatement(u"UPDATE transactions SET deleted_at = 1 WHERE transaction_id % 100 = 0"_s);
        for (const char *table : {"data_reports", "feed_produce_weight_reports", "transactions", "activity_completions",
                                  "activity_masters", "staffs", "produce_sales", "animal_feed_produce_weight_directs"}) {
            // count(*) without GROUP BY gives exactly one row with a non-null integer, which is
            // why front() and the dereference below need no check, even for an empty table.
            const auto count = database->customSelect(u"SELECT count(*) FROM "_s + QString::fromLatin1(table)).get();
            std::printf("  %-36s %lld\n", table, static_cast<long long>(*count.front().at(0).integer()));
        }
    }
    // Points at the same folder as `database`, so a job that opens its own database from these
    // options reads the file filled above.
    db::FarmDatabaseOptions options() const { return {.directory = folder.path()}; }
    // Must stay declared before `database`: members are destroyed in reverse order, so the
    // database is closed before the folder and its file are removed.
    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    std::size_t rows = 0;
};

// The first call generates and stores the whole farm, which takes seconds at larger scales; later
// calls return the same object. main() makes that first call after reading the options and before
// any timing, so no benchmark pays for it.
Farm &benchFarm()
{
    static Farm instance;
    return instance;
}

// --- the jobs, as the store runs them (own database object, read-only, one read transaction) ----------------

std::size_t recentReportsJob(qint64 limit)
{
    // The job takes a flag it can be cancelled by; nothing here sets it, so the run always goes to
    // its end.
    std::atomic_bool cancelled{false};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The inputs are written out by hand, not made by a request's toRequest(), so their names must
    // match what the job looks up.
    const dashboard::RequestInputs inputs{{u"farmId"_s, kFarm}, {u"limit"_s, limit}};
    const dashboard::TypedValue list = dashboard::runDashboardJob(
        benchFarm().options(), dashboard::dataReportsSpec().typedJob, inputs, now, cancelled);
    // The typed job of dataReportsSpec() has to yield a RecentReports, as the pointer is
    // dereferenced directly. The size can be below `limit` when fewer reports qualify.
    return list.get<dashboard::RecentReports>()->size();
}

// Asks for all the keys farmDashboardKeys() lists, so the timing covers the full dashboard and not
// a single figure. The one number returned only gives the call a result; main() ignores it.
double farmDashboardJob()
{
    std::atomic_bool cancelled{false};
    QStringList keys;
    for (const dashboard::DataKeyRule &rule : dashboard::farmDashboardKeys())
        keys << rule.key;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const dashboard::RequestInputs inputs{{u"farmId"_s, kFarm}, {u"scope"_s, nullptr}};
    const nlohmann::json r = dashboard::runDashboardJob(benchFarm().options(), dashboard::farmDashboardSpec().job,
                                                        inputs, now, cancelled, keys);
    // A missing dailyFeedData group falls back to an empty object and a missing figure in it to
    // 0.0, so an absent key doesn't throw.
    return r.value("dailyFeedData", nlohmann::json::object()).value("todayFeedUsed", 0.0);
}

// --- the baselines: bare prepared SELECTs of the same rows -----------------------------------------------------

class BareReader {
public:
    // Opens one read-only connection on the farm's file and keeps it for the reader's life.
    // Callers create the reader outside the timed part, so the baseline leaves out the opening,
    // while each call still pays for preparing its statement.
    BareReader()
    {
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(benchFarm().folder.path())).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareReader() { sqlite3_close_v2(m_db); }

    /// The same reports' columns, without names, labels or parsing.
    std::size_t recentReports(qint64 limit)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT report_id, report_type_id, reported_by_staff_id, raw_data_json, report_date, "
                           "report_time, deletion_status, deletion_error, created_at, updated_at FROM data_reports "
                           "WHERE farm_id = ? AND deleted_at IS NULL AND created_at >= ? "
                           "ORDER BY created_at DESC, report_id DESC LIMIT ?",
                           -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, kFarm);
        // created_at is compared in seconds since 2020, so the window is 72 * 3600 = 259 200
        // seconds, the last three days up to the moment of the call.
        sqlite3_bind_int64(s, 2, db::secondsSince2020(QDateTime::currentDateTimeUtc()) - 72 * 3600);
        sqlite3_bind_int64(s, 3, limit);
        std::size_t bytes = 0, rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            // Column 3 is raw_data_json. Its length is added up but the text is never parsed, and
            // DoNotOptimize below keeps the compiler from dropping the sum.
            bytes += std::size_t(sqlite3_column_bytes(s, 3));
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }

    /// The rows the farm dashboard reads for today and yesterday, without summing or converting.
    std::size_t farmDashboardRows()
    {
        // Day numbers count from 2020-01-01 as day 0, and the clock is moved three hours ahead of
        // UTC first. At 22:30 UTC on 1 January 2020 the shifted time is 01:30 on the 2nd, so today
        // is 1, not 0.
        const qint64 today = QDate(2020, 1, 1).daysTo(QDateTime::currentDateTimeUtc().addSecs(3 * 3600).date());
        std::size_t rows = 0;
        // The numbered parameters let one bound day serve both ends of the range: with ?2 = 100
        // the dates 99 and 100 match. The animals SELECT has no ?2, so the second bind below is
        // out of range there and leaves the statement as it was.
        for (const char *sql : {"SELECT account_id, amount FROM transactions WHERE farm_id = ?1 AND deleted_at IS NULL "
                                "AND date BETWEEN ?2 - 1 AND ?2",
                                "SELECT scope_id, feed_quantities, produce_quantities FROM feed_produce_weight_reports "
                                "WHERE farm_id = ?1 AND report_date BETWEEN ?2 - 1 AND ?2",
                                "SELECT sale_quantity FROM produce_sales WHERE farm_id = ?1 AND sale_date BETWEEN ?2 - 1 "
                                "AND ?2",
                                "SELECT animal_id FROM animals WHERE farm_id = ?1 AND is_alive = 1"}) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, kFarm);
            sqlite3_bind_int64(s, 2, today);
            while (sqlite3_step(s) == SQLITE_ROW)
                ++rows;
            sqlite3_finalize(s);
        }
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// state.range(0) is the limit given by Arg() below. The counter holds the row count of the last
// iteration, so a run can be checked against the bare SELECT's count for the same limit.
void BM_RecentReportsJob(benchmark::State &state)
{
    std::size_t rows = 0;
    for (auto _ : state)
        rows = recentReportsJob(state.range(0));
    state.counters["rows"] = double(rows);
}

void BM_RecentReportsBareSelect(benchmark::State &state)
{
    // Created before the timing loop, so opening the file isn't measured.
    BareReader reader;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = reader.recentReports(state.range(0));
    state.counters["rows"] = double(rows);
}

// The macro registers during static initialization, before main() has read --scale; that works
// because it only stores the function, and the farm is touched when the benchmark runs.
// Iterations(10) fixes the count, so the library doesn't extend the runs to reach a minimum time.
BENCHMARK(BM_RecentReportsJob)->Arg(5)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RecentReportsBareSelect)->Arg(5)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

using bench::median;
using bench::secondsOf;

/// 20 identical requests inside 100 ms through a store: how many jobs start, and how long until the value.
struct Burst {
    quint64 jobs = 0;
    // Time from the first request until the entry is completed, or about 30 if the timer below
    // ended the wait.
    double seconds = 0;
};

// Uses a fresh store, so no earlier value can answer the requests. All 20 are added before the
// event loop runs, then the function waits for the entry to complete and reads how many jobs the
// store started for them.
Burst identicalRequests()
{
    // Stands in for the app's farm data: its state is loaded with kFarm selected from the start.
    // loaded() is static because it runs to make the base class's argument, before the object
    // itself exists. The holder is declared before the store and so outlives it.
    class LoadedFarm final : public engine::StateHolder<farm::FarmDataState> {
    public:
        LoadedFarm() : StateHolder(loaded()) {}

    private:
        static farm::FarmDataState loaded()
        {
            farm::FarmDataLoadedState state;
            state.selectedFarmId = kFarm;
            state.generation = 1;
            return state;
        }
    } farmData;
    dashboard::DashboardDataStore store(
        {farmData, [](qint64) { return true; }, benchFarm().options(), engine::systemClock(), {}});
    QEventLoop loop;
    // Must equal the key the store gives this request. With any other text the handler below would
    // never match and the loop would end only by the timer.
    const QString key = u"data_reports_all_"_s + QString::number(kFarm);
    // The signal also comes for other keys and other states of this entry, so the loop ends only
    // once this key reads completed. quit() has no effect on a loop that isn't running yet, so the
    // completion has to arrive during exec().
    QObject::connect(&store, &dashboard::DashboardDataStore::entryChanged, &loop, [&](const QString &changed) {
        if (changed == key && dashboard::computationStatusFor(store.state(), key) ==
                                  dashboard::ComputationStatus::completed)
            loop.quit();
    });
    Burst burst;
    burst.seconds = secondsOf([&] {
        for (int i = 0; i < 20; ++i)
            QCoro::connect(store.add(dashboard::RequestDataReportsData{kFarm, 1000, u"bench"_s}), &store, [] {});
        // Bounds the wait at 30 seconds, so an entry that never completes can't hang the run.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    burst.jobs = store.jobsStarted();
    store.close();
    // Waits until the pool's threads are idle, so no job is still reading the file when the store
    // is destroyed and the summaries go on timing.
    dashboard::dashboardPool().waitForDone();
    return burst;
}

} // namespace

// The order matters: options first, then the farm, then registration, which also hands each group
// the farm's database options, then the benchmarks and the summaries that use those options. The
// exit code depends only on the burst starting exactly one job; a missed time aim is printed but
// doesn't fail the run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sends QStandardPaths lookups to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Collects what is left for Google Benchmark, which expects the program name first.
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // The offset 8 is the length of "--scale=", so "--scale=3" leaves "3" for atoi; the 9
        // below does the same for "--rounds=". Text that isn't a number reads as 0 and is raised
        // to 1, so there is always at least one round to take a median of.
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            g_scale = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchFarm(); // build the farm before any timing
    bench::registerListBenchmarks(benchFarm().options());
    bench::registerFinanceBenchmarks(benchFarm().options());
    bench::registerActivityBenchmarks(benchFarm().options());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();

    BareReader reader;
    std::vector<double> cardJob, cardBare, fullJob, fullBare, farmJob, farmBare;
    std::size_t fullRows = 0;
    // Each bare SELECT runs right beside its job, so a slow spell of the machine tends to hit
    // both, and the median keeps a single outlier from moving the result.
    for (int round = 0; round < g_rounds; ++round) {
        cardBare.push_back(secondsOf([&] { reader.recentReports(5); }));
        cardJob.push_back(secondsOf([&] { recentReportsJob(5); }));
        fullBare.push_back(secondsOf([&] { fullRows = reader.recentReports(1000); }));
        fullJob.push_back(secondsOf([&] { recentReportsJob(1000); }));
        farmBare.push_back(secondsOf([&] { reader.farmDashboardRows(); }));
        farmJob.push_back(secondsOf([&] { farmDashboardJob(); }));
    }
    // Runs after the rounds, so the store's threads don't compete with the timed pairs above.
    const Burst burst = identicalRequests();
    std::printf("\nmedian of %d alternating rounds, year-of-data farm at scale %d:\n", g_rounds, g_scale);
    std::printf("recent reports, card (5):        job %.1f ms, bare SELECT %.2f ms\n", median(cardJob) * 1000,
                median(cardBare) * 1000);
    std::printf("recent reports, full (%zu rows): job %.1f ms (aim: at most 20), bare SELECT %.2f ms\n", fullRows,
                median(fullJob) * 1000, median(fullBare) * 1000);
    std::printf("farm dashboard (8 figures):      job %.1f ms, bare SELECT %.2f ms (aim: job at most 4x)\n",
                median(farmJob) * 1000, median(farmBare) * 1000);
    bench::printListSummary(g_rounds);
    bench::printFinanceSummary(g_rounds);
    bench::printActivitySummary(g_rounds);
    bench::printOverviewSummary(benchFarm().options(), g_rounds);
    std::printf("20 identical requests:           %llu job(s) started (aim: 1), value after %.1f ms\n",
                static_cast<unsigned long long>(burst.jobs), burst.seconds * 1000);
    return burst.jobs == 1 ? 0 : 1;
}
