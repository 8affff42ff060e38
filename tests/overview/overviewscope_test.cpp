// The scope moves of the overview panel: aliases, the farm and assignment rules, stale ids, and the card key.
#include "overview/overviewscope.h"

#include "net/authstates.h"
#include "overviewfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::OverviewPanelModel;
using overview::OverviewScope;

namespace {

// Drives an OverviewPanelModel against a small test farm and checks which moves it accepts and
// what scope, date range, assignment and card key it then holds. Each test builds its own model
// from this fixed time, so no state passes between tests. The usual order is initialiseFrom with
// loaded data, then pickUpAssignedScope where a worker's limits matter, then the moves. The
// returned bool says whether something changed, so a repeated valid call gives false just as a
// refused one does.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);

// One row of the move table. The whole scope is compared, name included, so a row also pins down
// whether a missing name stays missing.
struct MoveCase {
    const char *what;
    QString type;
    std::optional<qint64> id;
    std::optional<QString> name;
    /// The scope afterwards; none: the move is refused and the farm scope stays.
    std::optional<OverviewScope> expected;
};

class NavigateToScope : public testing::TestWithParam<MoveCase> {};

TEST_P(NavigateToScope, StoresTheScopeOrLeavesTheCardWhereItIs)
{
    const MoveCase &c = GetParam();
    const farm::FarmDataState state = test::overviewFarm();
    OverviewPanelModel model(kNow);
    ASSERT_TRUE(model.initialiseFrom(state));
    // Copied before the move, because a refused row has no scope of its own and is compared with
    // this one instead.
    const OverviewScope before = model.scope();
    // The assignment text goes into every row, but only the AllAssigned row may end up with it as
    // its name.
    const bool moved = model.navigateToScope(state, c.type, c.id, c.name, u"All Assigned"_s);
    EXPECT_EQ(moved, c.expected.has_value()) << c.what;
    EXPECT_EQ(model.scope(), c.expected.value_or(before)) << c.what;
}

// Farm is the type that swaps the id: 99 goes in and the selected 7 is stored, while the given
// name "Other" is kept. Building 2 is loaded and accepted without a name, and that name stays
// empty rather than being looked up. Building 77 and animal 4242 are not in the data, so the scope
// stays at the farm.
INSTANTIATE_TEST_SUITE_P(
    Moves, NavigateToScope,
    testing::Values(
        MoveCase{"a room is a section", u"Room"_s, 12, u"South"_s, OverviewScope{u"Section"_s, 12, u"South"_s}},
        MoveCase{"an enclosure is a coop", u"Enclosure"_s, 101, u"Pen"_s, OverviewScope{u"Coop"_s, 101, u"Pen"_s}},
        MoveCase{"the farm takes the selected id, not the given one", u"Farm"_s, 99, u"Other"_s,
                 OverviewScope{u"Farm"_s, 7, u"Other"_s}},
        MoveCase{"all assigned gets -1 and its text", u"AllAssigned"_s, 5, std::nullopt,
                 OverviewScope{u"AllAssigned"_s, -1, u"All Assigned"_s}},
        MoveCase{"a flock without an id changes nothing", u"Flock"_s, std::nullopt, u"Layers"_s, std::nullopt},
        MoveCase{"an empty type changes nothing", QString(), 1, u"x"_s, std::nullopt},
        MoveCase{"a building that is not loaded is ignored", u"Building"_s, 77, u"Gone"_s, std::nullopt},
        MoveCase{"an animal id from an old list is ignored", u"Animal"_s, 4242, std::nullopt, std::nullopt},
        MoveCase{"other names are stored unchanged", u"Building"_s, 2, std::nullopt,
                 OverviewScope{u"Building"_s, 2, std::nullopt}}));

TEST(NavigateToScopeFarm, UsesTheSelectedFarmIdAndFillsTheName)
{
    // Held as the loaded type rather than as FarmDataState, because the farm row is removed
    // further down.
    farm::FarmDataLoadedState data = test::overviewFarm();
    OverviewPanelModel model(kNow);
    model.initialiseFrom(data);
    // Leaves the farm first. The model already starts at farm 7 "Hillside", so going straight
    // there would change nothing and return false.
    model.navigateToScope(data, u"Building"_s, 1, u"Barn A"_s, {});
    ASSERT_TRUE(model.navigateToScope(data, u"Farm"_s, 99, std::nullopt, {}));
    EXPECT_EQ(model.scope(), (OverviewScope{u"Farm"_s, 7, u"Hillside"_s}));

    // Only the row that carries the name goes; selectedFarmId is still 7, which is why the move
    // below still finds its id. The empty name passed there counts as no name and is stored as
    // none, not as an empty string.
    data.farm.reset();
    model.navigateToScope(data, u"Building"_s, 1, u"Barn A"_s, {});
    ASSERT_TRUE(model.navigateToScope(data, u"Farm"_s, std::nullopt, u""_s, {}));
    EXPECT_EQ(model.scope(), (OverviewScope{u"Farm"_s, 7, std::nullopt})) << "no farm row and no name: the panel words it";
}

TEST(NavigateToScopeFarm, NeedsLoadedDataForTheFarmAndTheAssignment)
{
    const farm::FarmDataState loading = farm::FarmDataLoadingState{};
    OverviewPanelModel model(kNow);
    // The given id 7 does not stand in for a selected farm: without loaded data the move is
    // refused and the model keeps its default scope.
    EXPECT_FALSE(model.navigateToScope(loading, u"Farm"_s, 7, std::nullopt, {}));
    EXPECT_FALSE(model.navigateToScope(loading, u"AllAssigned"_s, -1, std::nullopt, {}));
    EXPECT_EQ(model.scope(), OverviewScope{});
}

TEST(NavigateToScopeFarm, TheSameMoveTwiceChangesOnce)
{
    const farm::FarmDataState state = test::overviewFarm();
    OverviewPanelModel model(kNow);
    // The model was not initialised here, so this move starts from the default scope. The second
    // call is just as valid but returns false, because type, id and name already match.
    EXPECT_TRUE(model.navigateToScope(state, u"Coop"_s, 101, u"Coop One"_s, {}));
    EXPECT_FALSE(model.navigateToScope(state, u"Coop"_s, 101, u"Coop One"_s, {}));
}

TEST(NavigateToScopeFarm, ALimitedWorkerIsNotMovedOutsideTheAssignment)
{
    const farm::FarmDataState state = test::overviewFarm(test::SelectorFarm::partialScope());
    OverviewPanelModel model(kNow);
    model.initialiseFrom(state);
    // Has to come before the moves, since it puts the worker's assignment into the model;
    // initialiseFrom alone is not relied on for that.
    model.pickUpAssignedScope(state);
    // Building 2 is accepted in the move table above, where the data carries no staff scope, so
    // the refusal here comes from the assignment and not from a missing building.
    EXPECT_FALSE(model.navigateToScope(state, u"Building"_s, 2, u"Barn B"_s, {}));
    EXPECT_FALSE(model.navigateToScope(state, u"Animal"_s, 1003, std::nullopt, {}));
    EXPECT_TRUE(model.navigateToScope(state, u"Coop"_s, 101, u"Coop One"_s, {}));
    // Coop 102 and its animal 1002 are not assigned themselves, but building 1 around them is.
    EXPECT_TRUE(model.navigateToScope(state, u"Coop"_s, 102, u"Coop Two"_s, {}));
    // The animal is reached through the places around it: 1002 is in coop 102, which is in the
    // assigned building 1.
    EXPECT_TRUE(model.navigateToScope(state, u"Animal"_s, 1002, std::nullopt, {}));
    // No id is needed for this type, as the move stores -1 whatever is given.
    EXPECT_TRUE(model.navigateToScope(state, u"AllAssigned"_s, std::nullopt, std::nullopt, u"All Assigned"_s));
}

TEST(ShowOverviewScope, TakesTheNameFromTheDataAndFollowsARename)
{
    farm::FarmDataLoadedState data = test::overviewFarm();
    OverviewPanelModel model(kNow);
    model.initialiseFrom(data);
    // No name is passed in, unlike with navigateToScope; "Barn A" is looked up in the data by type
    // and id.
    ASSERT_TRUE(model.showOverviewScope(data, u"Building"_s, 1));
    EXPECT_EQ(model.scope(), (OverviewScope{u"Building"_s, 1, u"Barn A"_s}));
    EXPECT_FALSE(model.showOverviewScope(data, u"Building"_s, 1)) << "same type, id and name";

    // The list is copied, changed and wrapped again, so the state gets a new list instead of an
    // edit to the shared one.
    std::vector<farm::BuildingSummary> buildings = *data.buildings;
    buildings[0].name = u"Old Barn"_s;
    data.buildings = farm::Immutable(std::move(buildings));
    // Type and id are the same as before, but the name is part of the comparison, so the rename
    // alone counts as a change.
    EXPECT_TRUE(model.showOverviewScope(data, u"Building"_s, 1));
    EXPECT_EQ(model.scope().name, u"Old Barn"_s);
}

TEST(RefreshName, TakesTheFarmRowThatArrivedLater)
{
    farm::FarmDataLoadedState early = test::overviewFarm();
    // Initialising needs only the selected id, so the model starts at farm 7 without a name until
    // a farm row turns up.
    early.farm.reset();
    OverviewPanelModel model(kNow);
    model.initialiseFrom(early);
    EXPECT_EQ(model.scope().name, std::nullopt);
    EXPECT_TRUE(model.refreshName(test::overviewFarm()));
    EXPECT_EQ(model.scope().name, u"Hillside"_s);
    EXPECT_FALSE(model.refreshName(test::overviewFarm()));
    // Moves off the farm, so that the farm row in the next call has no farm scope to name.
    model.navigateToScope(early, u"AllAssigned"_s, -1, std::nullopt, u"All Assigned"_s);
    EXPECT_FALSE(model.refreshName(test::overviewFarm())) << "the assignment keeps its own name";
}

TEST(PanelStart, StartsAtTheFarmForTheLastSevenDaysAndInitialisesOnce)
{
    OverviewPanelModel model(kNow);
    EXPECT_EQ(model.scope(), OverviewScope{});
    // Seven days before kNow at the same time of day: 10 March 09:30 becomes 3 March 09:30.
    EXPECT_EQ(model.rangeStart(), QDateTime(QDate(2026, 3, 3), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(model.rangeEnd(), kNow);
    EXPECT_FALSE(model.setDateRange(model.rangeStart(), model.rangeEnd())) << "the same range changes nothing";

    // Neither loading data nor loaded data without a selected farm may use up the single
    // initialisation; the complete state after them must still succeed.
    EXPECT_FALSE(model.initialiseFrom(farm::FarmDataLoadingState{}));
    farm::FarmDataLoadedState noFarm = test::overviewFarm();
    noFarm.selectedFarmId.reset();
    EXPECT_FALSE(model.initialiseFrom(noFarm));
    EXPECT_TRUE(model.initialiseFrom(test::overviewFarm()));
    EXPECT_EQ(model.scope(), (OverviewScope{u"Farm"_s, 7, u"Hillside"_s}));
    EXPECT_FALSE(model.initialiseFrom(test::overviewFarm()));
}

TEST(PanelAssignment, FollowsTheLoadedStaffScope)
{
    OverviewPanelModel model(kNow);
    EXPECT_FALSE(model.pickUpAssignedScope(test::overviewFarm())) << "an owner has none";
    EXPECT_TRUE(model.pickUpAssignedScope(test::overviewFarm(test::SelectorFarm::partialScope())));
    EXPECT_EQ(model.assignedScope(), test::SelectorFarm::partialScope());
    // The assignment is compared by value: a newly built but equal scope is no change.
    EXPECT_FALSE(model.pickUpAssignedScope(test::overviewFarm(test::SelectorFarm::partialScope())));
    // Losing the assignment is a change too. If the old one stayed, its limits would carry over to
    // a farm the user owns.
    EXPECT_TRUE(model.pickUpAssignedScope(test::overviewFarm())) << "a farm where the user owns: no filter left";
    EXPECT_FALSE(model.assignedScope().has_value());
}

TEST(CardKey, ChangesWithTheScopeAndTheFarm)
{
    const farm::FarmDataState state = test::overviewFarm();
    OverviewPanelModel model(kNow);
    model.initialiseFrom(state);
    // The first 7 is the scope's id and the second is the argument, so the same scope gets another
    // key under farm 8. The name "Hillside" is not part of the key.
    EXPECT_EQ(model.cardKey(7), u"overview_card_Farm_7_7"_s);
    EXPECT_NE(model.cardKey(7), model.cardKey(8));
    model.navigateToScope(state, u"Flock"_s, 2, std::nullopt, {});
    EXPECT_EQ(model.cardKey(7), u"overview_card_Flock_2_7"_s);
}

TEST(ViewerRole, FarmRoleThenUserRoleThenGuest)
{
    net::Authenticated auth;
    EXPECT_EQ(overview::viewerRole(nullptr), u"guest"_s);
    EXPECT_EQ(overview::viewerRole(&auth), u"guest"_s);
    auth.role = u"Worker"_s;
    EXPECT_EQ(overview::viewerRole(&auth), u"Worker"_s);
    // The user role "Worker" is still set, which shows that the farm role wins when both are
    // there.
    auth.farmRole = u"FarmOwner"_s;
    EXPECT_EQ(overview::viewerRole(&auth), u"FarmOwner"_s);
}

} // namespace
