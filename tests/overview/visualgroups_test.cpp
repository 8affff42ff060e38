// What the Visual page groups hold per scope: the membership rules, the assignment filter and the order.
#include "overview/visualgroups.h"

#include "overviewfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::VisualGroup;

namespace {

/// The selector farm plus the places of the independence rules:
/// section 31 on path 310 (no building), section 32 on path 999 (no such path);
/// coop 301 on path 3101 (section 31, no building), coop 302 without a path;
/// animal 2001 on path 1 (the farm), animal 2002 on path 20 (building 2 itself).
farm::FarmDataLoadedState farmWithLooseEnds(std::optional<farm::StaffScope> scope = std::nullopt)
{
    // The loaded lists are wrapped as immutable, so each one is copied, extended and wrapped
    // again.
    farm::FarmDataLoadedState data = test::SelectorFarm::loaded(std::move(scope));
    auto sections = *data.sections;
    sections.push_back({{31, u"Quarantine"_s, 310}});
    sections.push_back({{32, u"Lost"_s, 999}});
    data.sections = farm::Immutable(std::move(sections));
    auto coops = *data.coops;
    coops.push_back({{301, u"Isolation pen"_s, 3101}});
    coops.push_back({{302, u"Loose"_s, std::nullopt}});
    data.coops = farm::Immutable(std::move(coops));
    auto paths = *data.paths;
    db::Path p310;
    p310.pathId = 310;
    p310.sectionId = 31;
    // Copied from p310 to inherit section 31 and the missing building; only the path's own id and
    // the coop differ.
    db::Path p3101 = p310;
    p3101.pathId = 3101;
    p3101.coopId = 301;
    paths.push_back(p310);
    paths.push_back(p3101);
    data.paths = farm::Immutable(std::move(paths));
    auto animals = *data.animals;
    animals.push_back({2001, 1, std::nullopt, 32});
    animals.push_back({2002, 20, std::nullopt, 32});
    data.animals = farm::Immutable(std::move(animals));
    // Indexes come last, since they have to describe the extended lists and not the ones first
    // loaded.
    return test::withIndexes(std::move(data));
}

// The part of a group that the tests compare: its two keys and the ids of its items. Item names
// have tests of their own further down.
struct Shown {
    QString headingKey;
    QString pagingKey;
    std::vector<qint64> ids;
    bool operator==(const Shown &) const = default;
};

// Groups and items keep their order, so comparing the result also checks the order in which they
// are shown.
std::vector<Shown> shown(const std::vector<VisualGroup> &groups)
{
    std::vector<Shown> out;
    for (const VisualGroup &g : groups) {
        Shown s{g.headingKey, g.pagingKey, {}};
        for (const auto &item : g.items)
            s.ids.push_back(item.id);
        out.push_back(s);
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the same namespace as Shown.
void PrintTo(const Shown &s, std::ostream *os)
{
    *os << s.pagingKey.toStdString() << " [";
    for (qint64 id : s.ids)
        *os << id << ' ';
    *os << ']';
}

// One scope and the groups it must show; `what` is printed when the case fails.
struct ScopeCase {
    const char *what;
    QString type;
    qint64 id;
    std::vector<Shown> expected;
};

class GroupsPerScope : public testing::TestWithParam<ScopeCase> {};

TEST_P(GroupsPerScope, ListTheScopesItemsInTheirOrder)
{
    const ScopeCase &c = GetParam();
    // No assignment is passed, so these cases show membership alone, before a filter takes
    // anything away.
    EXPECT_EQ(shown(overview::visualGroups(farmWithLooseEnds(), c.type, c.id, std::nullopt)), c.expected) << c.what;
}

// A place is independent when nothing closer than the farm holds it. Section 32 counts as such
// because its path cannot be found, and coop 302 because it has none. Coop 301 is missing at the
// farm since its path names section 31, and animal 2002 since path 20 belongs to building 2. A
// group without items is left out altogether: section 31 shows its coops and no empty animals
// group. Items do not simply go by id, as flock 1 lists 312 after 1002.
INSTANTIATE_TEST_SUITE_P(
    Scopes, GroupsPerScope,
    testing::Values(
        ScopeCase{"farm: buildings, independent sections, coops and animals, flocks",
                  u"Farm"_s,
                  7,
                  {{u"overview.visual.buildings"_s, u"buildings"_s, {1, 2}},
                   {u"overview.visual.independentSections"_s, u"sections_farm"_s, {31, 32}},
                   {u"overview.visual.independentCoops"_s, u"coops_farm"_s, {302}},
                   {u"overview.visual.independentAnimals"_s, u"animals_farm"_s, {312, 2001}},
                   {u"entityTypes.flocks"_s, u"flocks"_s, {1, 2}}}},
        ScopeCase{"building: its sections and coops, and animals of every path in it",
                  u"Building"_s,
                  2,
                  {{u"overview.visual.sections"_s, u"sections_building"_s, {21}},
                   {u"overview.visual.coops"_s, u"coops_building"_s, {201}},
                   {u"overview.visual.animals"_s, u"animals_building"_s, {1003, 2002}}}},
        ScopeCase{"a coop whose path has a section but no building is listed at that section",
                  u"Section"_s,
                  31,
                  {{u"overview.visual.coops"_s, u"coops_section"_s, {301}}}},
        ScopeCase{"coop: its animals only",
                  u"Coop"_s,
                  101,
                  {{u"overview.visual.animals"_s, u"animals_coop"_s, {1001}}}},
        ScopeCase{"flock: its animals, placed or not",
                  u"Flock"_s,
                  1,
                  {{u"overview.visual.animals"_s, u"animals_flock"_s, {1001, 1002, 312}}}},
        ScopeCase{"all assigned shows no group", u"AllAssigned"_s, -1, {}},
        ScopeCase{"an animal shows its card, not groups", u"Animal"_s, 1001, {}}));

TEST(AssignmentFilter, KeepsOnlyAssignedItemsAndTheFlocksHeading)
{
    farm::StaffScope scope = test::SelectorFarm::partialScope();
    // With no flock assigned directly, flock 1 can get into the result only through building 1.
    scope.flockIds.clear();
    // The scope goes in twice: into the loaded farm data and as the filter to apply to it.
    const auto groups = overview::visualGroups(farmWithLooseEnds(scope), u"Farm"_s, 7, scope);
    EXPECT_EQ(shown(groups), (std::vector<Shown>{{u"overview.visual.buildings"_s, u"buildings"_s, {1}},
                                                 {u"overview.visual.independentAnimals"_s, u"animals_farm"_s, {312}},
                                                 {u"entityTypes.flocks"_s, u"flocks"_s, {1}}}))
        << "no independent place is assigned; flock 1 stands in building 1 (animals 1001 and 1002 do), so it and "
           "its unplaced animal 312 come with the building";

    // Building 1 is assigned: all its sections, coops and the animals in them come with it.
    const auto inBuilding = overview::visualGroups(farmWithLooseEnds(scope), u"Building"_s, 1, scope);
    // The same sections, coops and animals as without a filter, although the scope need not name
    // each of them.
    EXPECT_EQ(shown(inBuilding), (std::vector<Shown>{{u"overview.visual.sections"_s, u"sections_building"_s, {11, 12}},
                                                     {u"overview.visual.coops"_s, u"coops_building"_s, {101, 102}},
                                                     {u"overview.visual.animals"_s, u"animals_building"_s, {1001, 1002}}}));
}

TEST(AssignmentFilter, AWorkerOfABuildingSeesItsCoopsAndTheirAnimals)
{
    farm::StaffScope scope;
    scope.staffId = 5;
    // Only the building is assigned. That coop 201 and animal 1003 are shown has to follow from
    // the paths that place them in it.
    scope.buildingIds = {2};
    const farm::FarmDataLoadedState data = farmWithLooseEnds(scope);
    EXPECT_EQ(shown(overview::visualGroups(data, u"Coop"_s, 201, scope)),
              (std::vector<Shown>{{u"overview.visual.animals"_s, u"animals_coop"_s, {1003}}}));
    EXPECT_EQ(shown(overview::visualGroups(data, u"Building"_s, 2, scope)),
              (std::vector<Shown>{{u"overview.visual.sections"_s, u"sections_building"_s, {21}},
                                  {u"overview.visual.coops"_s, u"coops_building"_s, {201}},
                                  {u"overview.visual.animals"_s, u"animals_building"_s, {1003, 2002}}}));

    // Flock 2 stands in building 2 (its animal 1003 does, in coop 201); flock 1 stands in building 1 only.
    const struct {
        // The places to ask about, with the answer expected for a worker of building 2.
        const char *type;
        qint64 id;
        bool covered;
    } cases[] = {
        {"Building", 2, true},  {"Building", 1, false}, {"Section", 21, true}, {"Section", 11, false},
        {"Coop", 201, true},    {"Coop", 101, false},   {"Animal", 1003, true}, {"Animal", 2002, true},
        {"Animal", 1001, false}, {"Flock", 2, true},    {"Flock", 1, false},   {"Farm", 7, true},
    };
    // Animal 2002 is covered although it stands in no coop, because its path is the building's
    // own. The farm is covered too: a worker of one building can still open it, and finds it
    // filtered.
    for (const auto &c : cases) {
        // The check in the loop fails on the same line for every case, so the trace names the
        // case.
        SCOPED_TRACE(std::string(c.type) + ' ' + std::to_string(c.id));
        EXPECT_EQ(overview::assignmentCovers(&data, scope, QString::fromUtf8(c.type), c.id), c.covered);
    }
    // Without the farm's paths only what is assigned itself is known to be covered.
    EXPECT_FALSE(overview::assignmentCovers(nullptr, scope, u"Coop"_s, 201));
    // An assignment to the whole farm needs no path to be looked up, so null data does not change
    // the answer.
    EXPECT_TRUE(overview::assignmentCovers(nullptr, test::SelectorFarm::wholeFarmScope(), u"Coop"_s, 201));
}

TEST(AssignmentFilter, AWholeFarmScopeOrNoneFiltersNothing)
{
    // The unfiltered result is the yardstick for the whole-farm scope below.
    const auto all = shown(overview::visualGroups(farmWithLooseEnds(), u"Building"_s, 1, std::nullopt));
    EXPECT_EQ(shown(overview::visualGroups(farmWithLooseEnds(), u"Building"_s, 1, test::SelectorFarm::wholeFarmScope())),
              all);
    // Must hold before all[2] is read. Together with the ids it also rules out that the two
    // results were equal only because both were empty.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].ids, (std::vector<qint64>{1001, 1002}));
}

TEST(GroupItems, FlocksWithoutANameAndAFarmWithoutEntities)
{
    // Flocks are the last group at the farm, which is why back() reaches them.
    const auto groups = overview::visualGroups(farmWithLooseEnds(), u"Farm"_s, 7, std::nullopt);
    // Named the way the flock lists and pickers name it.
    ASSERT_EQ(groups.back().items[1].id, 2);
    // Flock 2 has no name, so its title is built from its id.
    EXPECT_EQ(groups.back().items[1].name, u"Flock 2"_s);

    // Only the farm id is set; everything else keeps its default. Such a farm must give no groups
    // rather than empty headings.
    farm::FarmDataLoadedState empty;
    empty.selectedFarmId = 7;
    EXPECT_TRUE(overview::farmHasNoEntity(empty));
    EXPECT_TRUE(overview::visualGroups(empty, u"Farm"_s, 7, std::nullopt).empty());
    // The counterpart: a farm with entities must not be reported as empty.
    EXPECT_FALSE(overview::farmHasNoEntity(farmWithLooseEnds()));
}

} // namespace

namespace {

TEST(GroupItems, NamesakeTilesShowWhatHoldsThem)
{
    // A second "North Room", in Barn B: the building's tiles name their sections' holder, so two tiles of
    // "North Room" never read alike; a name of its own stays bare.
    farm::FarmDataLoadedState data = test::SelectorFarm::loaded();
    auto sections = *data.sections;
    // The third section is the one in Barn B. Its lower-case spelling checks that namesakes are
    // found regardless of case.
    sections[2].name = u"north room"_s;
    data.sections = farm::Immutable(std::move(sections));
    // The list was replaced after loading, so the indexes are built again before the groups are
    // asked for.
    data = test::withIndexes(std::move(data));
    // Collects the section tiles of one building as the user would read them, leaving out its
    // coops and animals.
    const auto titles = [&](qint64 building) {
        QStringList out;
        for (const VisualGroup &g : overview::visualGroups(data, u"Building"_s, building, std::nullopt))
            if (g.kind == overview::VisualKind::Section)
                for (const auto &item : g.items)
                    out << item.name;
        return out;
    };
    // Barn A holds just one "North Room", so its namesake must have been found in another
    // building. South Room has none and gets no addition.
    EXPECT_EQ(titles(1), (QStringList{u"North Room \u00b7 Barn A"_s, u"South Room"_s}));
    // The title keeps the section's own spelling; case is ignored for the comparison only.
    EXPECT_EQ(titles(2), QStringList{u"north room \u00b7 Barn B"_s});
}

} // namespace
