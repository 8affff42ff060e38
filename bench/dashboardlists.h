#pragma once

// The dashboard's list figures (produce sales, farm visits, stock, the overview's info keys) and its 12-month
// trends on the benchmark farm, each beside a bare sqlite3 SELECT of the same rows, and the timing helpers the dashboard benchmark
// shares.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <algorithm>
#include <chrono>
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

/// Registers the list cases with Google Benchmark, on the farm stored in `options`' file.
void registerListBenchmarks(const db::FarmDatabaseOptions &options);
/// Runs `rounds` alternating rounds of each list job and its bare SELECT and prints their medians beside the
/// aim (on the scale-10 farm each list at most 50 ms, each 12-month trend at most 150 ms).
void printListSummary(int rounds);

} // namespace tolvane::bench
