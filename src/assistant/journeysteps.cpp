/*
 * Turns the state of the farm data store into done flags for the setup steps, and those flags into
 * a count and a percentage, with nothing kept between calls.
 */
#include "assistant/journeysteps.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::assistant {

namespace {

// Keeps one entry for each key: a known key is overwritten where it stands and a new one goes to
// the end, so the order is that of first writing.
void setStep(JourneyStepCompletion &steps, const QString &key, bool done)
{
    const auto found =
        std::find_if(steps.begin(), steps.end(), [&](const auto &step) { return step.first == key; });
    if (found != steps.end())
        found->second = done;
    else
        steps.emplace_back(key, done);
}

} // namespace

JourneyStepCompletion journeyStepCompletion(bool readOnly, const std::optional<QString> &justCompletedStep,
                                            const farm::FarmDataState &farmData)
{
    if (readOnly) {
        return {{u"farm"_s, true},      {u"population"_s, false}, {u"team"_s, false},
                {u"finance"_s, false}, {u"operations"_s, false}, {u"structure"_s, false}};
    }
    JourneyStepCompletion steps;
    if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(farmData)) {
        const bool hasFarm = data->farm.has_value();
        setStep(steps, u"farm"_s, hasFarm);
        setStep(steps, u"population"_s, !data->flocks->empty());
        setStep(steps, u"team"_s, !data->staff->empty());
        setStep(steps, u"finance"_s, !data->accounts->empty());
        setStep(steps, u"operations"_s, true);
        setStep(steps, u"structure"_s, hasFarm);
    }
    // Has to follow the flags taken from the data, because setStep overwrites and they would
    // otherwise undo it.
    if (justCompletedStep)
        setStep(steps, *justCompletedStep, true);
    return steps;
}

bool isStepDone(const JourneyStepCompletion &steps, const QString &key)
{
    return std::any_of(steps.begin(), steps.end(), [&](const auto &step) { return step.first == key && step.second; });
}

JourneyProgress journeyProgress(const JourneyStepCompletion &steps)
{
    JourneyProgress progress;
    for (const QString &key : journeyStepKeys())
        progress.done += isStepDone(steps, key) ? 1 : 0;
    // Multiplying first keeps the integer division exact: 3 done gives 300 / 5 = 60. The 5 must
    // match journeyStepKeys and allComplete.
    progress.percent = progress.done * 100 / 5;
    return progress;
}

} // namespace tolvane::assistant
