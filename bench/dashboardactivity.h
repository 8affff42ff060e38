#pragma once

// The activity figures on the benchmark farm, each beside bare sqlite3 SELECTs of the rows it reads.

#include "dashboardlists.h"
#include "database/farmdatabase.h"

namespace tolvane::bench {

/// Registers the activity cases with Google Benchmark, on the farm stored in `options`' file.
void registerActivityBenchmarks(const db::FarmDatabaseOptions &options);
/// Runs `rounds` alternating rounds of each activity job and its bare SELECTs and prints their medians.
void printActivitySummary(int rounds);

/// The activity dashboard's charts, gauges and lists, each once, on the farm in `options`.
std::vector<FigureRun> activityFigures(const db::FarmDatabaseOptions &options);

} // namespace tolvane::bench
