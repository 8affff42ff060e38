// Stepping through siblings and up to the parent: the candidates share a parent place, keep to the assignment
// and go in name (or id) order; the parent comes from the entity's path.
#include "overview/scopenavigation.h"

#include "overviewfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::ScopeStep;

namespace {

// Checks the steps from one scope to its neighbours and up to its parent on one hand-built farm.
// Each entity refers to a path by id, and that path names the building, section and coop around
// it; siblings are grouped and parents found from there. The functions take the loaded data and
// return a type and id or none, without changing anything, so each test can build its data anew.
// This id stands for both the selected farm and the farm on each path.
constexpr qint64 kFarm = 40;

// Levels that are left out stay empty, and that is what puts an entity directly under a building
// or under the farm.
db::Path path(qint64 id, std::optional<qint64> building, std::optional<qint64> section = std::nullopt,
              std::optional<qint64> coop = std::nullopt)
{
    db::Path p;
    p.pathId = id;
    p.buildingId = building;
    p.sectionId = section;
    p.coopId = coop;
    p.farmId = kFarm;
    return p;
}

/// Buildings 1 "Barn B", 2 "Annex", 3 "Barn A" (in that list order);
/// sections 11 "North" and 12 "Middle" in building 1, 21 "East" in building 2, 31 "Loose" without a path and
///   32 "Yard" on the farm-level path;
/// coops 5 "Pen A", 7 "Pen B", 9 "Pen C" in section 11; 41 "Field pen" and 42 "Corner pen" at the farm level;
///   43 "Side pen" in building 1 outside sections;
/// animals 100, 103 (flock 1) and 101, 102 (flock 2) in coop 5; 104 (flock 1) in coop 7; 200 (flock 3) with a
///   path naming only building 2; 300 without a path (flock 4);
/// flocks 1 "Layers", 2 without a name, 3 "Broilers", 4 "Ducks".
farm::FarmDataLoadedState farmData()
{
    farm::FarmDataLoadedState s;
    s.selectedFarmId = kFarm;
    // The third value is the path id, not a place: building 1 points to path 10, which in turn
    // names building 1.
    s.buildings = farm::Immutable(std::vector<farm::BuildingSummary>{
        {{1, u"Barn B"_s, 10}}, {{2, u"Annex"_s, 20}}, {{3, u"Barn A"_s, 30}}});
    s.sections = farm::Immutable(std::vector<farm::SectionSummary>{{{11, u"North"_s, 110}},
                                                                    {{12, u"Middle"_s, 120}},
                                                                    {{21, u"East"_s, 210}},
                                                                    {{31, u"Loose"_s, std::nullopt}},
                                                                    {{32, u"Yard"_s, 1}}});
    // Listed as 9, 5, 7 while the names run A, B, C for 5, 7, 9, so a result in list order would
    // fail the coop cases.
    s.coops = farm::Immutable(std::vector<farm::CoopSummary>{{{9, u"Pen C"_s, 1109}},
                                                             {{5, u"Pen A"_s, 1105}},
                                                             {{7, u"Pen B"_s, 1107}},
                                                             {{41, u"Field pen"_s, 41}},
                                                             {{42, u"Corner pen"_s, 42}},
                                                             {{43, u"Side pen"_s, 43}}});
    // Every path id used by the other lists needs an entry here. Path 1 names no building, which
    // makes section 32 a farm-level one.
    s.paths = farm::Immutable(std::vector<db::Path>{
        path(1, std::nullopt), path(10, 1), path(20, 2), path(30, 3), path(110, 1, 11), path(120, 1, 12),
        path(210, 2, 21), path(1105, 1, 11, 5), path(1107, 1, 11, 7), path(1109, 1, 11, 9),
        path(41, std::nullopt, std::nullopt, 41), path(42, std::nullopt, std::nullopt, 42),
        path(43, 1, std::nullopt, 43)});
    // The values are animal id, path id and flock id. Animal 200 uses path 20, building 2's own
    // path, so it has a building but no section or coop.
    s.animals = farm::Immutable(std::vector<farm::AnimalSummary>{{103, 1105, 1, std::nullopt},
                                                                 {101, 1105, 2, std::nullopt},
                                                                 {100, 1105, 1, std::nullopt},
                                                                 {102, 1105, 2, std::nullopt},
                                                                 {104, 1107, 1, std::nullopt},
                                                                 {200, 20, 3, std::nullopt},
                                                                 {300, std::nullopt, 4, std::nullopt}});
    // The last number agrees with the animals above: flock 1 has 100, 103 and 104, so 3. Keep both
    // in step when adding animals.
    s.flocks = farm::Immutable(std::vector<farm::FlockSummary>{
        {1, u"Layers"_s, std::nullopt, 3}, {2, std::nullopt, std::nullopt, 2}, {3, u"Broilers"_s, std::nullopt, 1},
        {4, u"Ducks"_s, std::nullopt, 1}});
    // Comes last, so that it is given the finished lists.
    return test::withIndexes(std::move(s));
}

// An empty previous or next means there is no step that way; both are empty when the scope has no
// siblings at all.
struct SiblingCase {
    const char *what;
    QString type;
    std::optional<qint64> id;
    std::optional<qint64> previous;
    std::optional<qint64> next;
};

class SiblingTest : public ::testing::TestWithParam<SiblingCase> {};

TEST_P(SiblingTest, StepsAmongTheEntitiesOfTheSameParent)
{
    const SiblingCase &c = GetParam();
    const farm::FarmDataLoadedState data = farmData();
    // A step keeps the type it started from, so the table needs only ids.
    const auto wrap = [&](std::optional<qint64> id) -> std::optional<ScopeStep> {
        if (!id)
            return std::nullopt;
        return ScopeStep{c.type, *id};
    };
    EXPECT_EQ(overview::previousSiblingScope(data, c.type, c.id), wrap(c.previous)) << c.what;
    EXPECT_EQ(overview::nextSiblingScope(data, c.type, c.id), wrap(c.next)) << c.what;
}

// By name the buildings run Annex (2), Barn A (3), Barn B (1), so 3 has 2 before it and 1 after
// it. Section 31 has no path and 32 has one without a building, yet both fall into the same group.
// Animal 100 steps to 103 because 101 and 102 belong to flock 2, and 104 of its own flock is in
// coop 7. Flock 2 has no name and comes before Broilers (3), Ducks (4) and Layers (1).
INSTANTIATE_TEST_SUITE_P(
    Siblings, SiblingTest,
    ::testing::Values(
        SiblingCase{"buildings go by name, not list order", u"Building"_s, 3, 2, 1},
        SiblingCase{"the first building has no previous one", u"Building"_s, 2, std::nullopt, 3},
        SiblingCase{"the last building has no next one", u"Building"_s, 1, 3, std::nullopt},
        SiblingCase{"sections of one building step among each other", u"Section"_s, 12, std::nullopt, 11},
        SiblingCase{"the only section of a building has no sibling", u"Section"_s, 21, std::nullopt, std::nullopt},
        SiblingCase{"sections outside buildings are siblings", u"Section"_s, 31, std::nullopt, 32},
        SiblingCase{"coops of a section", u"Coop"_s, 7, 5, 9},
        SiblingCase{"farm-level coops never step into a section", u"Coop"_s, 41, 42, std::nullopt},
        SiblingCase{"a building's own coop stays among the building's", u"Coop"_s, 43, std::nullopt, std::nullopt},
        SiblingCase{"animals of the same flock at the same coop, by id", u"Animal"_s, 100, std::nullopt, 103},
        SiblingCase{"the other flock in the coop is skipped", u"Animal"_s, 101, std::nullopt, 102},
        SiblingCase{"an unnamed flock sorts first", u"Flock"_s, 3, 2, 4},
        SiblingCase{"the farm has no siblings", u"Farm"_s, kFarm, std::nullopt, std::nullopt},
        SiblingCase{"all-assigned has no siblings", u"AllAssigned"_s, -1, std::nullopt, std::nullopt},
        SiblingCase{"no id, no siblings", u"Building"_s, std::nullopt, std::nullopt, std::nullopt},
        SiblingCase{"an unknown id has no siblings", u"Coop"_s, 999, std::nullopt, std::nullopt}));

TEST(ScopeSiblings, KeepToAPartialAssignment)
{
    const farm::FarmDataLoadedState data = farmData();
    farm::StaffScope assigned;
    assigned.coopIds = {5, 9};
    // Coop 7 lies between 5 and 9 by name but is not assigned, so it is passed over instead of
    // ending the search.
    EXPECT_EQ(overview::nextSiblingScope(data, u"Coop"_s, 5, assigned), (ScopeStep{u"Coop"_s, 9}));
    EXPECT_EQ(overview::previousSiblingScope(data, u"Coop"_s, 9, assigned), (ScopeStep{u"Coop"_s, 5}));
    // The starting coop must be assigned itself. Coop 7 gets no step, even though its neighbours 5
    // and 9 are both assigned.
    EXPECT_EQ(overview::nextSiblingScope(data, u"Coop"_s, 7, assigned), std::nullopt) << "coop 7 is not assigned";
    EXPECT_EQ(overview::previousSiblingScope(data, u"Coop"_s, 7, assigned), std::nullopt);

    // The coop ids stay set, which shows that the flag overrides them: the step from 5 now stops
    // at 7 again.
    assigned.isWholeFarmAssigned = true;
    EXPECT_EQ(overview::nextSiblingScope(data, u"Coop"_s, 5, assigned), (ScopeStep{u"Coop"_s, 7}))
        << "a whole-farm assignment limits nothing";
}

// An empty parent is expected only where there is no answer; a scope that ends at the top still
// gets the farm.
struct ParentCase {
    const char *what;
    QString type;
    std::optional<qint64> id;
    std::optional<ScopeStep> parent;
};

class ParentTest : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ParentTest, ComesFromThePath)
{
    const ParentCase &c = GetParam();
    EXPECT_EQ(overview::parentScope(farmData(), c.type, c.id), c.parent) << c.what;
}

// The answer is the nearest place above the entity that its path names, and the farm when there is
// none. Animal 104 has path 1107, which names building 1, section 11 and coop 7, so coop 7 wins.
// Coop 43 has no section on its path and goes straight to building 1. Flock 99 is not in the data
// and still gets the farm, so a flock need not be found first.
INSTANTIATE_TEST_SUITE_P(
    Parents, ParentTest,
    ::testing::Values(
        ParentCase{"an animal in a coop", u"Animal"_s, 104, ScopeStep{u"Coop"_s, 7}},
        ParentCase{"an animal whose path names only a building", u"Animal"_s, 200, ScopeStep{u"Building"_s, 2}},
        ParentCase{"an animal without a path", u"Animal"_s, 300, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"a coop in a section", u"Coop"_s, 5, ScopeStep{u"Section"_s, 11}},
        ParentCase{"a coop in a building outside sections", u"Coop"_s, 43, ScopeStep{u"Building"_s, 1}},
        ParentCase{"a farm-level coop", u"Coop"_s, 41, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"a section", u"Section"_s, 21, ScopeStep{u"Building"_s, 2}},
        ParentCase{"a building", u"Building"_s, 3, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"a flock belongs to the farm", u"Flock"_s, 1, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"a flock without animals", u"Flock"_s, 99, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"the farm is its own parent", u"Farm"_s, kFarm, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"all-assigned goes to the farm", u"AllAssigned"_s, -1, ScopeStep{u"Farm"_s, kFarm}},
        ParentCase{"no id, no parent", u"Coop"_s, std::nullopt, std::nullopt}));

TEST(ScopeParent, IsNoneWhenTheFarmIsTheAnswerAndNoneIsSelected)
{
    farm::FarmDataLoadedState data = farmData();
    // Only the selection is cleared; the paths still carry the farm id. Animal 300 has no path and
    // would fall back to the selected farm, so it gets none, while coop 5 finds section 11 without
    // needing a selection.
    data.selectedFarmId = std::nullopt;
    EXPECT_EQ(overview::parentScope(data, u"Animal"_s, 300), std::nullopt);
    EXPECT_EQ(overview::parentScope(data, u"Coop"_s, 5), (ScopeStep{u"Section"_s, 11})) << "a path still answers";
}

} // namespace
