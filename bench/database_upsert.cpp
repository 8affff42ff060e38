// Writing 100 000 rows of a wide table (`animals`, 16 columns): one upsert batch through the typed layer against
// raw sqlite3 prepared inserts of the same rows, both in one transaction on a WAL file with synchronous NORMAL.
// Prints both rates and their ratio (typed / raw).
#include "database/farmdatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

constexpr int kRows = 100000;

// Builds the rows on the first call and returns the same vector afterwards, so both benchmarks
// write identical data. Each fetches it before its timed loop, which keeps the building out of the
// measurement.
const std::vector<AnimalsCompanion> &rows()
{
    static const std::vector<AnimalsCompanion> all = [] {
        std::vector<AnimalsCompanion> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // Each value follows from `i`, so runs are repeatable and animal ids are unique. For i
            // = 49: animal 50, path 10, flock 25, type 4, alive because 49 % 50 is not 0, and not
            // healthy because 49 % 7 is 0. All 16 fields are set, which the raw benchmark's binds
            // rely on.
            out.push_back({.animalId = i + 1,
                           .pathId = 1 + i % 40,
                           .flockId = 1 + i % 25,
                           .animalTypeId = 3 + i % 4,
                           .birthDate = 1000 + i % 700,
                           .isAlive = i % 50 != 0,
                           .isHealthy = i % 7 != 0,
                           .isQuarantined = i % 97 == 0,
                           .needsAttention = i % 13 == 0,
                           .isPregnant = i % 5 == 0,
                           .isLactating = i % 9 == 0,
                           .isReproductiveAge = i % 3 != 0,
                           .isVaccinated = i % 2 == 0,
                           .farmId = 1,
                           .createdAt = 100000 + i,
                           .updatedAt = 200000 + i});
        }
        return out;
    }();
    return all;
}

// Accepts the three codes that mean success for exec, prepare and step; anything else prints the
// connection's last error and aborts, so no rate is reported from a failed write.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void BM_TypedUpsert(benchmark::State &state)
{
    QTemporaryDir dir;
    FarmDatabase db(FarmDatabaseOptions{.directory = dir.path()});
    // A first query before the loop keeps the opening of the database out of the timing.
    selectOneQuery(db).get();
    const auto &data = rows();
    for (auto _ : state) {
        // The table is emptied after each pass, so these upserts insert new rows and don't meet
        // existing ids.
        db.batch([&](sql::Batch &b) { b.insertAllOnConflictUpdate(db.animals(), std::span(data)); });
        state.PauseTiming();
        db.deleteFrom(db.animals()).go();
        state.ResumeTiming();
    }
    // Yields the items_per_second counter that RateReporter collects.
    state.SetItemsProcessed(state.iterations() * kRows);
    db.close();
}

void BM_RawPreparedInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        // The same file, schema and pragmas, made by the database object.
        FarmDatabase db(FarmDatabaseOptions{.directory = dir.path()});
        // The query makes the database object create the file, and close() releases it before the
        // raw connection opens it.
        selectOneQuery(db).get();
        db.close();
    }
    sqlite3 *db = nullptr;
    // Without the create flag this open fails if the file is not there, instead of making an empty
    // one with no `animals` table.
    check(sqlite3_open_v2(farmDatabaseFilePath(dir.path()).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
          db);
    // WAL mode is stored in the file, but synchronous belongs to a connection, so it has to be set
    // again here.
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO animals (animal_id, path_id, flock_id, animal_type_id, birth_date, is_alive, "
                             "is_healthy, is_quarantined, needs_attention, is_pregnant, is_lactating, "
                             "is_reproductive_age, is_vaccinated, farm_id, created_at, updated_at) VALUES "
                             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    const auto &data = rows();
    for (auto _ : state) {
        // One transaction spans all rows; without it SQLite would commit after every insert.
        // IMMEDIATE takes the write lock at the start instead of at the first insert.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (const AnimalsCompanion &r : data) {
            // SQLite numbers parameters from 1. Each bind moves `i` on by one, so the calls below
            // must keep the column order of the INSERT.
            int i = 1;
            const auto bindInt = [&](const sql::ColumnValue<qint64> &v) {
                // Dereferences the value without a test, so every field must be set, as rows()
                // does.
                sqlite3_bind_int64(insert, i++, *v.value());
            };
            const auto bindBool = [&](const sql::ColumnValue<bool> &v) { sqlite3_bind_int(insert, i++, *v.value()); };
            bindInt(r.animalId);
            bindInt(r.pathId);
            bindInt(r.flockId);
            bindInt(r.animalTypeId);
            bindInt(r.birthDate);
            bindBool(r.isAlive);
            bindBool(r.isHealthy);
            bindBool(r.isQuarantined);
            bindBool(r.needsAttention);
            bindBool(r.isPregnant);
            bindBool(r.isLactating);
            bindBool(r.isReproductiveAge);
            bindBool(r.isVaccinated);
            bindInt(r.farmId);
            bindInt(r.createdAt);
            bindInt(r.updatedAt);
            check(sqlite3_step(insert), db);
            // A stepped statement must be reset before it takes new bindings; the next row then
            // overwrites all 16.
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        // The delete is untimed, and it is needed because the next pass inserts the same animal
        // ids again.
        state.PauseTiming();
        check(sqlite3_exec(db, "DELETE FROM animals", nullptr, nullptr, nullptr), db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// A fixed iteration count adds "/iterations:8" to the benchmark's name, and main() looks the rates
// up under that full name. Changing the count here means changing both lookups.
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_TypedUpsert)->Unit(benchmark::kMillisecond)->Iterations(8);

/// The console report, plus the rows-per-second figures for the closing comparison.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Stores each run's rate under its full name, then passes the runs on to the base class, which
    // prints the usual table.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that did not run, for example because of a filter flag, has no entry; operator[]
    // then gives 0 and the comparison below is skipped.
    const double raw = reporter.rates["BM_RawPreparedInsert/iterations:8"];
    const double typed = reporter.rates["BM_TypedUpsert/iterations:8"];
    if (raw > 0 && typed > 0) {
        std::printf("\nraw sqlite3 prepared inserts: %.0f rows/s\n", raw);
        std::printf("typed layer upsert batch:     %.0f rows/s\n", typed);
        std::printf("ratio typed/raw:              %.2f (aim: at least 0.70)\n", typed / raw);
    }
    return 0;
}
