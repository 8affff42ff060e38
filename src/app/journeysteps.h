#pragma once

#include "engine/timings.h"
#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

// The setup journey: which of its steps are done, and the finance settings menu it opens.
namespace tolvane::app {

/// Done flags of the setup steps, in the order they were written.
using JourneyStepCompletion = std::vector<std::pair<QString, bool>>;

/// The done flags the journey map panel opens with. A read-only preview shows "farm" done and the other five
/// steps not done, whatever the data. Otherwise the loaded farm data decides "farm" (a farm row), "population"
/// (flocks), "team" (staff), "finance" (accounts), "operations" (always) and "structure" (as "farm"), and
/// `justCompletedStep` is done whatever the data says; a store that is not loaded adds only that step.
JourneyStepCompletion journeyStepCompletion(bool readOnly, const std::optional<QString> &justCompletedStep,
                                            const farm::FarmDataState &farmData);

struct FinanceSettingsMenuTimings {
    /// How long the pull-to-refresh indicator turns.
    engine::Duration refresh{std::chrono::seconds(1)};
};

/// The pull-to-refresh action of the finance settings menu: it waits and reloads nothing.
QCoro::Task<> refreshFinanceSettingsMenu(FinanceSettingsMenuTimings timings = {});

} // namespace tolvane::app
