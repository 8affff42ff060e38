#pragma once

// The overview's metric batches on the benchmark farm beside bare SELECTs of their rows, and the whole
// overview through the store (wall time, longest pause of the thread that asked).

#include "database/farmdatabase.h"

namespace tolvane::bench {

/// Runs `rounds` alternating rounds of each batch and its bare SELECT on the farm stored in `options`' file and
/// prints their medians beside the targets.
void printOverviewSummary(const db::FarmDatabaseOptions &options, int rounds);

struct OverviewRun {
    double seconds = 0;
    double longestPauseMs = 0;
    /// The rows the farm's batches read, counted by their bare SELECTs after the run.
    std::size_t rowsRead = 0;
};
/// The whole overview of the farm through the store, once: every batch on the two-thread pool while this thread
/// keeps its event loop, whose longest gap between two 1 ms ticks is the pause a user would feel.
OverviewRun wholeOverview(const db::FarmDatabaseOptions &options);

} // namespace tolvane::bench
