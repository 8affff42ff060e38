// Loads the benchmark farm (20 000 living animals) through the farm data store, from the initialise event to the
// detailed state with every list in it, against bare sqlite3 SELECTs of the same rows into plain structs, in the
// same run. Also measures the longest pause of the UI thread's event loop while the store loads.
//
// After the benchmark table, prints both times and their ratio (store / bare) from alternating rounds.

#include "signedinowner.h"
#include "storeload.h"
#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"
#include "engine/channels.h"
#include "farm/farmdatastore.h"
#include "settings/securestorage.h"
#include "support/core/fakeservices.h"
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
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

using bench::kFarm;
using bench::kOwner;
using bench::SignedInOwner;

/// The generated farm in a database file, made once.
struct Farm {
    // Members are initialised in declaration order before this body runs, so the folder already
    // has its path when the database is given it.
    Farm()
    {
        database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{.directory = folder.path()});
        const auto rows = devserver::generateFarm(kFarm, kOwner, devserver::benchmarkFarmShape(10), 1);
        test::storeGeneratedFarm(*database, rows);
        // Today as a UTC day number counted from 2020-01-01 as day 0, so 2020-01-31 is 30. readAll
        // binds it to the date columns of the daily tables.
        today = QDateTime::currentDateTimeUtc().date().toJulianDay() - QDate(2020, 1, 1).toJulianDay();
    }
    // Declared before the database so that it is destroyed after it: the folder is removed only
    // once the database object is gone.
    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    qint64 today = 0;
    // Must stay above services and secure, whose constructors take it.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage secure{channels};
    SignedInOwner auth;
};

// The function-local static is built on the first call and shared by every later one, so both
// sides of the comparison read the same rows.
Farm &benchFarm()
{
    static Farm instance;
    return instance;
}

/// One load through a fresh store, with a 1 ms ticker on the event loop to find the longest pause.
bench::StoreRun loadThroughStore()
{
    Farm &f = benchFarm();
    return bench::loadThroughStore(f.auth, f.secure, *f.database);
}

// --- the baseline: bare prepared SELECTs of the same rows -------------------------------------------------------

struct BareAnimal {
    qint64 id;
    // Nullable columns stay optional, so a missing id is not mistaken for the id 0.
    std::optional<qint64> path, flock, type;
};
struct BarePlace {
    qint64 id;
    std::string name;
    std::optional<qint64> path;
};

std::optional<qint64> optionalInt(sqlite3_stmt *s, int column)
{
    // sqlite3_column_int64 returns 0 for NULL, so the type has to be checked first to tell the two
    // apart.
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, column);
}
std::string text(sqlite3_stmt *s, int column)
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 form. SQLite
    // owns the pointer and drops it at the next step, hence the copy. NULL becomes an empty
    // string.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return t ? std::string(t, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

class BareReader {
public:
    BareReader()
    {
        // A connection of its own, read-only, on the file the store's database uses. Calling
        // benchFarm() here also makes sure the farm has been generated.
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(benchFarm().folder.path())).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareReader() { sqlite3_close_v2(m_db); }

    /// Calls `row` for every result row of `sql` with the farm id (and, when given, the day) bound.
    template<typename Fn>
    void each(const char *sql, Fn row, std::optional<qint64> day = std::nullopt)
    {
        // The statement is prepared anew on each call, so the baseline's time includes compiling
        // the SQL. Parameters count from 1: the farm id is the first placeholder, and a day may be
        // passed only with SQL that has a second.
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, kFarm);
        if (day)
            sqlite3_bind_int64(s, 2, *day);
        while (sqlite3_step(s) == SQLITE_ROW)
            row(s);
        sqlite3_finalize(s);
    }

    std::size_t readAll(qint64 today)
    {
        // The vectors start empty on every call, so their growth and the copying of names are part
        // of the measured time.
        std::vector<BareAnimal> animals;
        each("SELECT animal_id, path_id, flock_id, animal_type_id FROM animals WHERE farm_id = ? AND is_alive = 1",
             [&](sqlite3_stmt *s) {
                 animals.push_back({sqlite3_column_int64(s, 0), optionalInt(s, 1), optionalInt(s, 2), optionalInt(s, 3)});
             });
        std::vector<BarePlace> places;
        // Reads by position: each SELECT given to it must yield an integer id, a name and a
        // nullable integer, in that order.
        const auto place = [&](sqlite3_stmt *s) {
            places.push_back({sqlite3_column_int64(s, 0), text(s, 1), optionalInt(s, 2)});
        };
        each("SELECT building_id, building_name, path_id FROM buildings WHERE farm_id = ?", place);
        each("SELECT section_id, section_name, path_id FROM sections WHERE farm_id = ?", place);
        each("SELECT coop_id, coop_name, path_id FROM coops WHERE farm_id = ?", place);
        each("SELECT flock_id, flock_name, flock_type_id, current_animal_count FROM flocks WHERE farm_id = ?", place);
        std::size_t other = 0;
        // Touches every column of tables that have no struct here, so their values are really
        // fetched. Text adds its byte length and anything else 1: a row of 7, 'abc' and NULL adds
        // 1 + 3 + 1 = 5.
        const auto count = [&](sqlite3_stmt *s) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                other += sqlite3_column_type(s, c) == SQLITE_TEXT ? text(s, c).size() : 1;
        };
        each("SELECT * FROM paths WHERE farm_id = ?", count);
        each("SELECT type_id, type_name, type_type, detail, secondary_detail, is_system FROM types WHERE farm_id = ?",
             count);
        each("SELECT * FROM accounts WHERE farm_id = ? AND is_active = 1", count);
        each("SELECT staff_id, user_id, name, role, has_finance_access, is_active, is_whole_farm_assigned, "
             "assigned_building_ids, assigned_section_ids, assigned_coop_ids, assigned_flock_ids, assigned_animal_ids "
             "FROM staffs WHERE farm_id = ?",
             count);
        each("SELECT * FROM daily_health_statuses WHERE farm_id = ? AND report_date = ? LIMIT 1", count, today);
        each("SELECT * FROM daily_sanitation_statuses WHERE farm_id = ? AND sanitation_date = ? LIMIT 1", count, today);
        each("SELECT * FROM mortality_reports WHERE farm_id = ? AND mortality_date = ? LIMIT 1", count, today);
        each("SELECT * FROM farm_widget_insights WHERE farm_id = ? ORDER BY created_at DESC", count);
        each("SELECT * FROM farms WHERE farm_id = ?", count);
        // Without a visible use of the sum, the compiler could drop the counting.
        benchmark::DoNotOptimize(other);
        return animals.size() + places.size();
    }

private:
    sqlite3 *m_db = nullptr;
};

void BM_BareSelect(benchmark::State &state)
{
    // Opened outside the loop, so connecting is not timed.
    BareReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.readAll(benchFarm().today));
}

void BM_StoreLoad(benchmark::State &state)
{
    // Keeps the worst pause of all iterations, whereas main prints the median over its rounds.
    double longestPause = 0;
    std::size_t animals = 0;
    for (auto _ : state) {
        const bench::StoreRun run = loadThroughStore();
        longestPause = std::max(longestPause, run.longestPauseMs);
        animals = run.animals;
    }
    state.counters["animals"] = double(animals);
    state.counters["ui_pause_ms"] = longestPause;
}

// Wall time is reported because CPU time of the main thread would miss waiting and work on other
// threads.
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Takes a copy, so the caller's order survives the sort. The input must not be empty. Nine values
// give index 4, the middle one; an even count gives the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the farm is built, so that standard paths looked up from then on point to Qt's
    // test locations and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    benchFarm(); // build the farm before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    BareReader reader;
    std::vector<double> bare, store, pauses;
    // Taking turns lets a slow spell of the machine fall on both sides instead of skewing one.
    for (int round = 0; round < 9; ++round) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reader.readAll(benchFarm().today));
        bare.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const bench::StoreRun run = loadThroughStore();
        // The store's time is the one the run itself reports, not one taken with the clock above.
        store.push_back(run.seconds);
        pauses.push_back(run.longestPauseMs);
    }
    std::printf("\nmedian of 9 alternating rounds, farm of 20 000 living animals:\n");
    std::printf("bare sqlite3 SELECTs:        %.1f ms\n", median(bare) * 1000);
    std::printf("farm data store load:        %.1f ms\n", median(store) * 1000);
    // A ratio of the two medians, not a median of per-round ratios: 30 ms against 20 ms prints
    // 1.50.
    std::printf("ratio store/bare:            %.2f (aim: at most 1.5)\n", median(store) / median(bare));
    std::printf("longest UI-thread pause:     %.1f ms (median of rounds)\n", median(pauses));
    return 0;
}
