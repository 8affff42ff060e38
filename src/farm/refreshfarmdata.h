#pragma once

#include "engine/timings.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::farm {

class FarmDataStore;

struct PullToRefreshTimings {
    /// The indicator shows at least this long, so a fast refresh does not flicker.
    engine::Duration minimumDuration{500};
    /// The wait for the refreshed state ends after this long.
    engine::Duration timeout{10000};
};

/// The pull-to-refresh routine: sends RefreshData with `source` and completes once a newer loaded state is
/// shown, the store reports an error, or the time-out passes; never sooner than the minimum duration. It never
/// fails.
QCoro::Task<> refreshFarmDataAndWait(FarmDataStore &store, std::optional<QString> source,
                                     PullToRefreshTimings timings = {});

} // namespace tolvane::farm
