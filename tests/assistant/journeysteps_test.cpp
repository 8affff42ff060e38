/*
 * Checks how the completion of the journey's steps is derived from the farm data, and how that
 * completion becomes a count and a percentage. The first test hands a read-only flag, an optional
 * step that was just completed and a farm data state to journeyStepCompletion, and compares the
 * whole list, order included. The second gives ready-made lists straight to journeyProgress. Both
 * build their lists with sixSteps, so a change in the order of the steps has to be made there.
 */
#include "assistant/journeysteps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

using Steps = assistant::JourneyStepCompletion;

/// The six steps in their order, with these flags.
Steps sixSteps(bool farm, bool population, bool team, bool finance, bool operations, bool structure)
{
    return {{u"farm"_s, farm},       {u"population"_s, population}, {u"team"_s, team},
            {u"finance"_s, finance}, {u"operations"_s, operations}, {u"structure"_s, structure}};
}

// Each flag adds a single item, which is enough for its list to count as filled; a false flag
// leaves the default of the state untouched.
farm::FarmDataLoadedState loadedFarm(bool farmRow, bool flocks, bool staff, bool accounts)
{
    farm::FarmDataLoadedState state;
    if (farmRow) {
        db::Farm row;
        row.farmId = 7;
        state.farm = row;
    }
    if (flocks)
        state.flocks = farm::Immutable(std::vector<farm::FlockSummary>{{.id = 1}});
    if (staff)
        state.staff = farm::Immutable(std::vector<farm::StaffSummary>{{.staffId = 3}});
    if (accounts) {
        db::Account account;
        account.accountId = 4;
        state.accounts = farm::Immutable(std::vector<db::Account>{account});
    }
    return state;
}

} // namespace

TEST(JourneySteps, CompletionFromTheFarmData)
{
    // A read-only user gets the farm step as done and the other five as open, whatever has been
    // loaded.
    const Steps readOnly = sixSteps(true, false, false, false, false, false);
    struct Case {
        const char *name;
        bool readOnly;
        std::optional<QString> justCompleted;
        farm::FarmDataState state;
        Steps expected;
    };
    // In the loaded cases operations is done every time and structure follows the farm row, while
    // population, team and finance follow their lists. Before loading there is no full list, only
    // the completed step, if one is given.
    const Case cases[] = {
        {"read-only, nothing loaded", true, std::nullopt, farm::FarmDataInitialState{}, readOnly},
        {"read-only ignores the data and the completed step", true, u"team"_s, loadedFarm(true, true, true, true),
         readOnly},
        {"loading store: the completed step alone", false, u"population"_s, farm::FarmDataLoadingState{},
         {{u"population"_s, true}}},
        {"loading store without a completed step", false, std::nullopt, farm::FarmDataErrorState{}, {}},
        {"loaded with a farm row and flocks only", false, std::nullopt, loadedFarm(true, true, false, false),
         sixSteps(true, true, false, false, true, true)},
        {"loaded without a farm row", false, std::nullopt, loadedFarm(false, false, true, true),
         sixSteps(false, false, true, true, true, false)},
        {"a completed step beats an empty flock list", false, u"population"_s,
         farm::FarmDataDetailedState{loadedFarm(true, false, false, false)},
         sixSteps(true, true, false, false, true, true)},
        {"an unknown completed step is added at the end", false, u"harvest"_s, loadedFarm(false, false, false, false),
         [] {
             // With nothing in the loaded data only operations is done; the unknown step then
             // becomes the seventh entry.
             Steps steps = sixSteps(false, false, false, false, true, false);
             steps.emplace_back(u"harvest"_s, true);
             return steps;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(assistant::journeyStepCompletion(c.readOnly, c.justCompleted, c.state), c.expected) << c.name;
}


TEST(JourneySteps, ProgressCountsTheFiveStepsOnly)
{
    struct Case {
        const char *name;
        Steps steps;
        assistant::JourneyProgress expected;
    };
    // The percentage is the done steps out of five. In the case of three, four flags are true, but
    // farm is not counted, so 3 of 5 gives 60.
    const Case cases[] = {
        {"nothing known", {}, {0, 0}},
        {"a new farm: structure and operations", sixSteps(true, false, false, false, true, true), {2, 40}},
        {"the farm flag and unknown keys do not count", {{u"farm"_s, true}, {u"harvest"_s, true}, {u"team"_s, true}},
         {1, 20}},
        {"three of five", sixSteps(true, true, false, true, true, false), {3, 60}},
        {"all five", sixSteps(false, true, true, true, true, true), {5, 100}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(assistant::journeyProgress(c.steps), c.expected) << c.name;
        // An empty list gives 0 of 0 and must not pass for a finished journey.
        EXPECT_EQ(assistant::journeyProgress(c.steps).allComplete(), c.expected.done == 5) << c.name;
    }
}
