// Writing 100 000 rows of a wide table (`animals`, 16 columns): one upsert batch through the typed layer against
// raw sqlite3 prepared inserts of the same rows, both in one transaction on a WAL file with synchronous NORMAL.
// After the benchmark table, prints both rates and their ratio (typed / raw) from alternating rounds.
#include "database/farmdatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

constexpr int kRows = 100000;

const std::vector<AnimalsCompanion> &rows()
{
    static const std::vector<AnimalsCompanion> all = [] {
        std::vector<AnimalsCompanion> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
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

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

/// Writes the rows through the typed layer: one upsert batch on a FarmDatabase.
class TypedWriter {
public:
    TypedWriter() : m_db(FarmDatabaseOptions{.directory = m_dir.path()}) { selectOneQuery(m_db).get(); }
    ~TypedWriter() { m_db.close(); }

    void write(const std::vector<AnimalsCompanion> &data)
    {
        m_db.batch([&](sql::Batch &b) { b.insertAllOnConflictUpdate(m_db.animals(), std::span(data)); });
    }
    void clear() { m_db.deleteFrom(m_db.animals()).go(); }

private:
    QTemporaryDir m_dir;
    FarmDatabase m_db;
};

/// Writes the same rows with plain sqlite3 prepared inserts into the same schema, pragmas and journal.
class RawWriter {
public:
    RawWriter()
    {
        {
            FarmDatabase db(FarmDatabaseOptions{.directory = m_dir.path()});
            selectOneQuery(db).get();
            db.close();
        }
        const QByteArray path = farmDatabaseFilePath(m_dir.path()).toUtf8();
        check(sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), m_db);
        check(sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
                           nullptr),
              m_db);
        check(sqlite3_prepare_v2(m_db,
                                 "INSERT INTO animals (animal_id, path_id, flock_id, animal_type_id, birth_date, "
                                 "is_alive, is_healthy, is_quarantined, needs_attention, is_pregnant, is_lactating, "
                                 "is_reproductive_age, is_vaccinated, farm_id, created_at, updated_at) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &m_insert, nullptr),
              m_db);
    }
    ~RawWriter()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void write(const std::vector<AnimalsCompanion> &data)
    {
        check(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), m_db);
        for (const AnimalsCompanion &r : data) {
            int i = 1;
            const auto bindInt = [&](const sql::ColumnValue<qint64> &v) {
                sqlite3_bind_int64(m_insert, i++, *v.value());
            };
            const auto bindBool = [&](const sql::ColumnValue<bool> &v) { sqlite3_bind_int(m_insert, i++, *v.value()); };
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
            check(sqlite3_step(m_insert), m_db);
            sqlite3_reset(m_insert);
        }
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }
    void clear() { check(sqlite3_exec(m_db, "DELETE FROM animals", nullptr, nullptr, nullptr), m_db); }

private:
    QTemporaryDir m_dir;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

template<typename Writer>
void writeRows(benchmark::State &state)
{
    Writer writer;
    const auto &data = rows();
    for (auto _ : state) {
        writer.write(data);
        state.PauseTiming();
        writer.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawPreparedInsert(benchmark::State &state)
{
    writeRows<RawWriter>(state);
}

void BM_TypedUpsert(benchmark::State &state)
{
    writeRows<TypedWriter>(state);
}

/// Rows per second of each writer, measured in alternating rounds so that a change in the machine's load
/// affects both alike; the median round of each counts.
std::pair<double, double> interleavedRates(int rounds)
{
    RawWriter raw;
    TypedWriter typed;
    const auto &data = rows();
    std::vector<double> rawSeconds, typedSeconds;
    const auto timed = [&](auto &writer, std::vector<double> &seconds) {
        const auto start = std::chrono::steady_clock::now();
        writer.write(data);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        writer.clear();
    };
    for (int i = 0; i < rounds; ++i) {
        timed(raw, rawSeconds);
        timed(typed, typedSeconds);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {kRows / median(rawSeconds), kRows / median(typedSeconds)};
}

BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_TypedUpsert)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto [raw, typed] = interleavedRates(9);
    std::printf("\nmedian of 9 alternating rounds of %d rows:\n", kRows);
    std::printf("raw sqlite3 prepared inserts: %.0f rows/s\n", raw);
    std::printf("typed layer upsert batch:     %.0f rows/s\n", typed);
    std::printf("ratio typed/raw:              %.2f (aim: at least 0.70)\n", typed / raw);
    return 0;
}
