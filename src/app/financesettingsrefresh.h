#pragma once

#include "engine/timings.h"

#include <qcoro/qcorotask.h>

// The pull-to-refresh of the finance settings menu the setup journey opens.
namespace tolvane::app {

struct FinanceSettingsMenuTimings {
    /// How long the pull-to-refresh indicator turns.
    engine::Duration refresh{std::chrono::seconds(1)};
};

/// The pull-to-refresh action of the finance settings menu: it waits and reloads nothing.
QCoro::Task<> refreshFinanceSettingsMenu(FinanceSettingsMenuTimings timings = {});

} // namespace tolvane::app
