#pragma once

// The dashboard's list figures (produce sales, farm visits, stock, the overview's info keys) and its 12-month
// trends on the benchmark farm, each beside a bare sqlite3 SELECT of the same rows, and the timing helpers the dashboard benchmark
// shares.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace tolvane::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template<typename Fn>
double secondsOf(Fn &&fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// One case of a table of jobs: the job, a bare SELECT of the same rows on a `Reader` (a plain sqlite3 reader
/// of the benchmark farm), and the aim on the scale-10 farm in milliseconds.
template<typename Reader>
struct BenchCase {
    const char *name;
    std::size_t (*job)();
    std::size_t (*bare)(Reader &);
    double aimMs = 50;
};

/// Registers each case and its bare SELECT with Google Benchmark as "<group>/<name>" and "<group>BareSelect/<name>".
template<typename Reader>
void registerCases(const std::string &group, const std::vector<BenchCase<Reader>> &cases)
{
    for (const BenchCase<Reader> &c : cases) {
        benchmark::RegisterBenchmark((group + "/" + c.name).c_str(),
                                     [&c](benchmark::State &state) {
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(c.job());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
        benchmark::RegisterBenchmark((group + "BareSelect/" + c.name).c_str(),
                                     [&c](benchmark::State &state) {
                                         Reader reader;
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(c.bare(reader));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
}

/// Runs `rounds` alternating rounds of each case's bare SELECT and job and prints their medians, the aim and the
/// job's share of its SELECT.
template<typename Reader>
void printCases(const std::vector<BenchCase<Reader>> &cases, int rounds)
{
    Reader reader;
    for (const BenchCase<Reader> &c : cases) {
        std::vector<double> job, bare;
        std::size_t entries = 0, rows = 0;
        for (int round = 0; round < rounds; ++round) {
            bare.push_back(secondsOf([&] { rows = c.bare(reader); }));
            job.push_back(secondsOf([&] { entries = c.job(); }));
        }
        const double j = median(job) * 1000, b = median(bare) * 1000;
        std::printf("%-34s job %.1f ms (aim: at most %.0f; %zu entries), bare SELECT %.2f ms (%zu rows), %.1fx\n",
                    c.name, j, c.aimMs, entries, b, rows, b > 0 ? j / b : 0.0);
    }
}

/// One figure's job run once, as the growth table times it, with the rows its bare SELECT reads.
struct FigureRun {
    const char *name;
    double seconds = 0;
    std::size_t entries = 0;
    std::size_t rowsRead = 0;
};

/// Runs each case's job once (first, so it meets the caches as a dashboard's first request does), then counts
/// the rows its bare SELECT reads.
template<typename Reader, typename Case>
std::vector<FigureRun> runFiguresOnce(const std::vector<Case> &cases)
{
    std::vector<FigureRun> runs;
    Reader reader;
    for (const Case &c : cases) {
        FigureRun run{c.name};
        run.seconds = secondsOf([&] { run.entries = c.job(); });
        run.rowsRead = c.bare(reader);
        runs.push_back(run);
    }
    return runs;
}

/// The farm home's lists (sales, visits, stock, the overview's info keys), each once, on the farm in `options`.
std::vector<FigureRun> farmHomeFigures(const db::FarmDatabaseOptions &options);
/// The analytics dashboard's 12-month trends, each once.
std::vector<FigureRun> analyticsFigures(const db::FarmDatabaseOptions &options);

/// Registers the list cases with Google Benchmark, on the farm stored in `options`' file.
void registerListBenchmarks(const db::FarmDatabaseOptions &options);
/// Runs `rounds` alternating rounds of each list job and its bare SELECT and prints their medians beside the
/// aim (on the scale-10 farm each list at most 50 ms, each 12-month trend at most 150 ms).
void printListSummary(int rounds);

} // namespace tolvane::bench
