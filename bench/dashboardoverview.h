#pragma once

// The overview's metric batches on the benchmark farm beside bare SELECTs of their rows, and the whole
// overview through the store (wall time, longest pause of the thread that asked).

#include "database/farmdatabase.h"

namespace tolvane::bench {

/// Runs `rounds` alternating rounds of each batch and its bare SELECT on the farm stored in `options`' file and
/// prints their medians beside the targets.
void printOverviewSummary(const db::FarmDatabaseOptions &options, int rounds);

} // namespace tolvane::bench
