// The overview's metric batches on the benchmark farm, each beside a bare sqlite3 SELECT of the rows it reads,
// and one whole overview through the store: its wall time and the longest pause of the thread it runs on.

#include "dashboardoverview.h"

#include "dashboardlists.h"
#include "signedinowner.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/overviewrequests.h"
#include "database/daynumbers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane::bench {

namespace {

// Counts days from 2020-01-01 as day 0, on a clock three hours ahead of UTC, matching the
// UTC+03:00 zone that LoadedFarm gives the farm. At 22:30 UTC on 2020-01-01 the shifted clock
// reads 01:30 on January 2, so the result is 1. Without the shift, the last three UTC hours of a
// day would give windows that end one farm day early.
qint64 overviewToday()
{
    return QDate(2020, 1, 1).daysTo(QDateTime::currentDateTimeUtc().addSecs(3 * 3600).date());
}

/// One overview batch as the store runs it, over `days` days to today.
std::size_t batchJob(const db::FarmDatabaseOptions &options, const char *batch, const QString &scope, qint64 id,
                     qint64 days)
{
    const dashboard::RequestSpec *spec = dashboard::overviewBatchSpec(QString::fromLatin1(batch));
    // The range is inclusive at both ends, hence the + 1: with today at 2000 and `days` at 30 it
    // runs from 1971 to 2000.
    const dashboard::RequestInputs inputs = dashboard::overviewBatchInputs(
        kFarm, scope, id, overviewToday() - days + 1, overviewToday(), overviewToday(), std::nullopt, true);
    // The keys come from the batch's own rules for these same inputs, so they follow the scope, id
    // and range passed in.
    QStringList keys;
    for (const dashboard::DataKeyRule &rule : spec->dataKeys(inputs))
        keys << rule.key;
    // Nothing sets this flag, so a timed job is not cut short by cancellation.
    std::atomic_bool cancelled{false};
    return dashboard::runDashboardJob(options, spec->job, inputs, QDateTime::currentDateTimeUtc(), cancelled, keys)
        .size();
}

/// Bare prepared SELECTs of the rows a batch reads.
class Bare {
public:
    // Opens one read-only connection that serves every rows() call. Read-only mode does not create
    // a file, so the farm must already be stored in the options' directory.
    explicit Bare(const db::FarmDatabaseOptions &options)
    {
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(options.directory)).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    // rows() finalizes each statement it prepares, so none is left to keep the connection open
    // here.
    ~Bare() { sqlite3_close_v2(m_db); }

    // Runs the SELECTs one after another and returns the sum of their row counts, so two that
    // yield 30 and 1000 rows give 1030. In each SELECT ?1 is the farm, and ?2 and ?3 are the first
    // and last day where it has them.
    std::size_t rows(std::initializer_list<const char *> sqls, qint64 from, qint64 to)
    {
        std::size_t rows = 0, bytes = 0;
        for (const char *sql : sqls) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, kFarm);
            // SQLite reports the highest parameter index here: a SELECT with just ?1 gives 1 and
            // skips the dates, one that goes up to ?3 gives 3 and gets both.
            if (sqlite3_bind_parameter_count(s) >= 3) {
                sqlite3_bind_int64(s, 2, from);
                sqlite3_bind_int64(s, 3, to);
            }
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                // Asking for the byte length makes SQLite produce the first column's value,
                // converting an integer to text. The other columns are selected but not fetched.
                bytes += std::size_t(sqlite3_column_bytes(s, 0));
            }
            sqlite3_finalize(s);
        }
        // Keeps the byte sum observable, so the compiler can't drop it as an unused result.
        benchmark::DoNotOptimize(bytes);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// `batch`, `scope`, `id` and `days` feed batchJob, while `bare` chooses its own window and ids. A
// change to one side therefore needs a matching look at the other. `aimMs` is only printed beside
// the result and fails nothing.
struct OverviewCase {
    const char *name;
    const char *batch;
    QString scope;
    qint64 id;
    qint64 days;
    double aimMs;
    std::function<std::size_t(Bare &)> bare;
};

// Builds the table afresh on each call. The lambdas capture by value because they outlive this
// function; `window` carries its own copy of `t`, so all windows of one table end on the same day
// even if midnight passes during a run.
std::vector<OverviewCase> overviewCases()
{
    const qint64 t = overviewToday();
    // Gives the same inclusive range as batchJob, which suits BETWEEN: for t = 2000, window(8) is
    // 1993 to 2000, eight days.
    const auto window = [t](qint64 days) { return std::pair<qint64, qint64>{t - days + 1, t}; };
    return {
        {"feed batch, farm, 30 days", "feed_weight_batch", u"Farm"_s, kFarm, 30, 250,
         [=](Bare &b) {
             // The animals SELECT has no date condition, so it reads the farm's whole herd
             // whatever the window.
             const auto [from, to] = window(30);
             return b.rows({"SELECT feed_quantities, produce_quantities, water_volume, avg_weight FROM "
                            "feed_produce_weight_reports WHERE farm_id = ?1 AND report_date BETWEEN ?2 AND ?3",
                            "SELECT feed_quantities, weight FROM animal_feed_produce_weight_directs WHERE farm_id = ?1 "
                            "AND report_date BETWEEN ?2 AND ?3",
                            "SELECT animal_id, flock_id, path_id FROM animals WHERE farm_id = ?1"},
                           from, to);
         }},
        {"feed batch, coop 1, 30 days", "feed_weight_batch", u"Coop"_s, 1, 30, 40,
         [=](Bare &b) {
             // The id 1 is written into the SQL instead of being bound, so it has to change
             // together with the case's `id`.
             const auto [from, to] = window(30);
             return b.rows({"SELECT feed_quantities, produce_quantities FROM feed_produce_weight_reports WHERE "
                            "farm_id = ?1 AND report_date BETWEEN ?2 AND ?3 AND scope_id = 1",
                            "SELECT animal_id FROM animals WHERE farm_id = ?1"},
                           from, to);
         }},
        {"feed batch, animal 1, 30 days", "feed_weight_batch", u"Animal"_s, 1, 30, 30,
         [=](Bare &b) {
             const auto [from, to] = window(30);
             return b.rows({"SELECT feed_quantities, weight FROM animal_feed_produce_weight_directs WHERE farm_id = ?1 "
                            "AND report_date BETWEEN ?2 AND ?3 AND animal_id = 1",
                            "SELECT feed_quantities FROM feed_produce_weight_reports WHERE farm_id = ?1 AND "
                            "report_date BETWEEN ?2 AND ?3 AND scope_id = 1"},
                           from, to);
         }},
        {"health batch, farm, 7 days", "health_status_batch", u"Farm"_s, kFarm, 8, 80,
         [=](Bare &b) {
             const auto [from, to] = window(8);
             return b.rows({"SELECT animal_id, flock_id, path_id, is_alive, is_healthy FROM animals WHERE farm_id = ?1",
                            "SELECT affected_animals_ids, affected_animals_bitmask FROM daily_health_statuses WHERE "
                            "farm_id = ?1 AND report_date BETWEEN ?2 AND ?3",
                            "SELECT affected_animals_ids, affected_animals_bitmask FROM mortality_reports WHERE "
                            "farm_id = ?1 AND mortality_date BETWEEN ?2 AND ?3"},
                           from, to);
         }},
        {"production batch, farm", "production_batch", u"Farm"_s, kFarm, 8, 60,
         [=](Bare &b) {
             // These SELECTs cover 31 days, although the job is given 8 as its `days`.
             const auto [from, to] = window(31);
             return b.rows({"SELECT feed_quantities, produce_quantities FROM feed_produce_weight_reports WHERE "
                            "farm_id = ?1 AND report_date BETWEEN ?2 AND ?3",
                            "SELECT account_id, amount FROM transactions WHERE farm_id = ?1 AND date BETWEEN ?2 AND ?3 "
                            "AND record_type = 'E'"},
                           from, to);
         }},
        {"activity batch, farm, 30 days", "activity_batch", u"Farm"_s, kFarm, 30, 120,
         [=](Bare &b) {
             // The activity masters and animals are read in full; only the completions, sanitation
             // statuses and report dates are limited to the window.
             const auto [from, to] = window(30);
             return b.rows({"SELECT activity_id, scope_type_id, scope_id, expected_execution_date, repeat_frequency "
                            "FROM activity_masters WHERE farm_id = ?1",
                            "SELECT parent_activity_id, completion_date, completion_percentage FROM "
                            "activity_completions WHERE farm_id = ?1 AND completion_date BETWEEN ?2 AND ?3",
                            "SELECT cleaned_buildings_ids, cleaned_coops_ids FROM daily_sanitation_statuses WHERE "
                            "farm_id = ?1 AND sanitation_date BETWEEN ?2 AND ?3",
                            "SELECT report_date FROM feed_produce_weight_reports WHERE farm_id = ?1 AND report_date "
                            "BETWEEN ?2 AND ?3",
                            "SELECT animal_id, is_vaccinated FROM animals WHERE farm_id = ?1"},
                           from, to);
         }},
        {"activity batch, coop 1, 30 days", "activity_batch", u"Coop"_s, 1, 30, 40,
         [=](Bare &b) {
             const auto [from, to] = window(30);
             return b.rows({"SELECT activity_id, scope_type_id, scope_id, expected_execution_date, repeat_frequency "
                            "FROM activity_masters WHERE farm_id = ?1",
                            "SELECT parent_activity_id, completion_date, completion_percentage FROM "
                            "activity_completions WHERE farm_id = ?1 AND completion_date BETWEEN ?2 AND ?3",
                            "SELECT animal_id, is_vaccinated FROM animals WHERE farm_id = ?1"},
                           from, to);
         }},
        {"info batch, farm", "info_batch", u"Farm"_s, kFarm, 30, 60,
         [=](Bare &b) {
             // Neither SELECT has ?2 or ?3, so rows() does not bind the two zeros.
             return b.rows({"SELECT animal_id, birth_date, animal_type_id FROM animals WHERE farm_id = ?1",
                            "SELECT application_date, treated_animals_ids FROM medication_applications WHERE farm_id = "
                            "?1 ORDER BY application_date DESC"},
                           0, 0);
         }},
    };
}

/// The benchmark farm's data as loaded, in the farm zone the generator gives it.
class LoadedFarm final : public engine::StateHolder<farm::FarmDataState> {
public:
    // The base class is built from loaded(), which is static because no LoadedFarm object exists
    // yet at that point.
    LoadedFarm() : StateHolder(loaded()) {}

private:
    static farm::FarmDataState loaded()
    {
        farm::FarmDataLoadedState state;
        state.selectedFarmId = kFarm;
        state.generation = 1;
        db::Farm row;
        row.farmId = kFarm;
        // Must agree with the three hours added in overviewToday(), or the store and the batch
        // cases could place today on different days.
        row.timezone = u"UTC+03:00"_s;
        state.farm = row;
        return state;
    }
};

std::vector<OverviewCase> g_cases;
db::FarmDatabaseOptions g_overviewOptions;

} // namespace

// Sends one request to a new store and spins a local event loop until it finishes, while a 1 ms
// timer on the same thread measures the pauses. The rows are counted afterwards, outside the timed
// part. The calling thread needs a Qt application object for the loop and timers.
OverviewRun wholeOverview(const db::FarmDatabaseOptions &options)
{
    LoadedFarm farmData;
    // `farmData` is declared before the store, so it is destroyed after it.
    dashboard::DashboardDataStore store({farmData, [](qint64) { return true; }, options, engine::systemClock(), {}});
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    // restart() returns the milliseconds since the previous tick and starts again from zero. Ticks
    // at 1, 2 and 19 ms give gaps of 1, 1 and 17, so `longest` becomes 17.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { longest = std::max(longest, sinceTick.restart()); });
    const double wall = secondsOf([&] {
        // Has to start before the first tick, as restart() needs a running timer. The first gap
        // thus also includes any work add() does before the loop runs.
        sinceTick.start();
        tick.start();
        QCoro::connect(store.add(dashboard::RequestOverviewData{u"Farm"_s, kFarm,
                                                                QDateTime::currentDateTimeUtc().addDays(-29),
                                                                QDateTime::currentDateTimeUtc(), u"bench"_s}),
                       &loop, [&] { loop.quit(); });
        // Ends the wait after five minutes if the request has not finished; the run is then
        // reported with that wall time. The timer is tied to `loop`, so it is dropped when the
        // function returns first.
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    tick.stop();
    // Closing the store and draining the pool come before the count, so no pool job competes with
    // the bare SELECTs or runs on past this function.
    store.close();
    dashboard::dashboardPool().waitForDone();
    std::size_t rowsRead = 0;
    Bare bare(options);
    // Only the farm-scope cases count, since the request above asks for the farm and not for a
    // coop or an animal.
    for (const OverviewCase &c : overviewCases())
        if (c.scope == u"Farm"_s)
            rowsRead += c.bare(bare);
    return {wall, double(longest), rowsRead};
}

// `rounds` must be at least 1, because median() reads the element at size / 2 and an empty vector
// has none. For an even number it takes the upper middle value: of 4 rounds, the third smallest.
void printOverviewSummary(const db::FarmDatabaseOptions &options, int rounds)
{
    g_overviewOptions = options;
    g_cases = overviewCases();
    Bare bare(options);
    std::printf("\noverview batches (median of %d rounds, aim: each within 4x its bare SELECT):\n", rounds);
    for (const OverviewCase &c : g_cases) {
        std::vector<double> job, base;
        for (int round = 0; round < rounds; ++round) {
            // Taking both measurements in every round spreads a slow drift in machine load over
            // the two medians alike.
            base.push_back(secondsOf([&] { c.bare(bare); }));
            job.push_back(secondsOf([&] { batchJob(options, c.batch, c.scope, c.id, c.days); }));
        }
        // Medians are in seconds and are scaled to milliseconds for print: 0.012 against 0.004
        // shows 12.0 ms, 4.00 ms and 3.0x. The 1e-9 floor keeps the division defined when the
        // SELECT measures as zero.
        std::printf("  %-32s job %6.1f ms, bare SELECT %6.2f ms, %.1fx (target %.0f ms)\n", c.name,
                    median(job) * 1000, median(base) * 1000, median(job) / std::max(median(base), 1e-9), c.aimMs);
    }

    // The whole overview of the farm through the store: every batch on the two-thread pool while this thread
    // keeps its event loop, whose longest gap between two 1 ms ticks is the pause a user would feel.
    std::vector<double> walls, pauses;
    for (int round = 0; round < rounds; ++round) {
        const OverviewRun run = wholeOverview(options);
        walls.push_back(run.seconds);
        pauses.push_back(run.longestPauseMs);
    }
    // Wall times are in seconds and need the factor 1000; the pauses are already milliseconds.
    std::printf("  %-32s %6.1f ms wall time (target 300 ms), longest pause of its thread %.0f ms (aim: at most 16)\n",
                "whole farm overview, 30 days", median(walls) * 1000, median(pauses));
}

} // namespace tolvane::bench
