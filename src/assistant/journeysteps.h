#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The setup journey of a farm: which of its steps are done and how far the farm has got.
namespace tolvane::assistant {

/// Done flags of the setup steps, in the order they were written.
using JourneyStepCompletion = std::vector<std::pair<QString, bool>>;

/// The five steps, in display order. "farm" is also a flag of the completion but not a step of its own.
inline const std::array<QString, 5> &journeyStepKeys()
{
    static const std::array<QString, 5> keys{QStringLiteral("population"), QStringLiteral("team"),
                                             QStringLiteral("structure"), QStringLiteral("finance"),
                                             QStringLiteral("operations")};
    return keys;
}

/// The done flags the journey map panel opens with. A read-only preview shows "farm" done and the other five
/// steps not done, whatever the data. Otherwise the loaded farm data decides "farm" (a farm row), "population"
/// (flocks), "team" (staff), "finance" (accounts), "operations" (always) and "structure" (as "farm"), and
/// `justCompletedStep` is done whatever the data says; a store that is not loaded adds only that step.
JourneyStepCompletion journeyStepCompletion(bool readOnly, const std::optional<QString> &justCompletedStep,
                                            const farm::FarmDataState &farmData);

/// Whether `key` is done in `steps`; a key that is not there is not done.
bool isStepDone(const JourneyStepCompletion &steps, const QString &key);

struct JourneyProgress {
    int done = 0;    ///< of the five steps; "farm" and unknown keys do not count
    int percent = 0; ///< 100 · done / 5, a whole number
    bool allComplete() const { return done == 5; }
    bool operator==(const JourneyProgress &) const = default;
};
JourneyProgress journeyProgress(const JourneyStepCompletion &steps);

} // namespace tolvane::assistant
