#pragma once

// The finance figures (cash flow, month totals, balance projection, breakdowns, transaction pages) on the
// benchmark farm, each beside a bare sqlite3 SELECT of the same rows measured in the same run.

#include "dashboardlists.h"
#include "database/farmdatabase.h"

namespace tolvane::bench {

/// Registers the finance cases with Google Benchmark, on the farm stored in `options`' file.
void registerFinanceBenchmarks(const db::FarmDatabaseOptions &options);
/// Runs `rounds` alternating rounds of each finance job and its bare SELECT and prints their medians, the ratio
/// and the aims (each job within 4x its SELECT; on the scale-10 farm the times of the figures table).
void printFinanceSummary(int rounds);

/// The finance dashboard's figures and transaction pages, each once, on the farm in `options`.
std::vector<FigureRun> financeFigures(const db::FarmDatabaseOptions &options);

} // namespace tolvane::bench
