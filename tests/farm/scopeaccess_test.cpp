// The one rule of what a member sees of the farm, and who sees its money.
#include "farm/scopeaccess.h"
#include "farm/staffscope.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::farm;

namespace {

/// Building 1 holds section 11 and its coop 101; building 2 coop 201. Flock 5 has animals in coop 101 and on
/// no path, flock 6 in coop 201 only; animal 9 of no flock stands in coop 201.
FarmDataLoadedState placesFarm(std::optional<StaffScope> scope)
{
    FarmDataLoadedState data;
    data.selectedFarmId = 7;
    std::vector<db::Path> paths;
    // Each row is path id, building, section and coop, and the path id repeats the id of the
    // innermost place: path 101 is coop 101 in section 11 of building 1. Building 2 has no row of
    // its own and is known through coop 201 alone.
    for (const auto &[id, building, section, coop] :
         std::vector<std::tuple<qint64, qint64, std::optional<qint64>, std::optional<qint64>>>{
             {1, 1, {}, {}}, {11, 1, 11, {}}, {101, 1, 11, 101}, {201, 2, {}, 201}}) {
        db::Path p;
        p.pathId = id;
        p.buildingId = building;
        p.sectionId = section;
        p.coopId = coop;
        p.farmId = 7;
        paths.push_back(p);
    }
    data.paths = Immutable(std::move(paths));
    data.flocks = Immutable(std::vector<FlockSummary>{{5, u"Layers"_s}, {6, u"Broilers"_s}});
    // Here the place comes before the flock, while `coversAnimal` takes the flock before the
    // place.
    data.animals = Immutable(std::vector<AnimalSummary>{{1, 101, 5}, {2, std::nullopt, 5}, {3, 201, 6}, {9, 201, {}}});
    data.staffScope = std::move(scope);
    return data;
}

// Setting a staff id makes this a member with a staff row, unlike the bare `StaffScope{}` in the
// cases below, which covers neither coop 101 nor flock 5.
StaffScope assigned(std::initializer_list<qint64> buildings, std::initializer_list<qint64> flocks = {})
{
    StaffScope s;
    s.staffId = 4;
    s.buildingIds = QSet<qint64>(buildings);
    s.flockIds = QSet<qint64>(flocks);
    return s;
}

} // namespace

TEST(ScopeAccess, AFlockCountsWhereItsAnimalsStandAndItsAnimalsWithIt)
{
    struct Case {
        const char *what;
        std::optional<StaffScope> scope;
        const char *type;
        qint64 id;
        bool covered;
    };
    // No scope at all means the whole farm. With building 1 assigned, flock 5 is covered because
    // animal 1 stands in coop 101, whose path names building 1; flock 6 stands in coop 201 of
    // building 2 and is not. Assigning flock 6 directly covers it without a building.
    const Case cases[] = {
        {"the whole farm", std::nullopt, "Farm", 7, true},
        {"a coop of the assigned building", assigned({1}), "Coop", 101, true},
        {"a section of the assigned building", assigned({1}), "Section", 11, true},
        {"another building's coop", assigned({1}), "Coop", 201, false},
        {"a flock standing in the assigned building", assigned({1}), "Flock", 5, true},
        {"a flock standing elsewhere", assigned({1}), "Flock", 6, false},
        {"an assigned flock", assigned({}, {6}), "Flock", 6, true},
        {"the farm as a whole is no member's place", assigned({1}), "Farm", 7, false},
        {"a member without a staff row", StaffScope{}, "Coop", 101, false},
        {"a member without a staff row, flocks", StaffScope{}, "Flock", 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FarmDataLoadedState data = placesFarm(c.scope);
        EXPECT_EQ(scopeAccessOf(data).coversScope(QString::fromLatin1(c.type), c.id), c.covered);
    }
    // The farm is a temporary that is gone after this statement, so the access object must not
    // depend on its lifetime.
    const ScopeAccess building1 = scopeAccessOf(placesFarm(assigned({1})));
    EXPECT_TRUE(building1.coversAnimal(2, 5, std::nullopt)) << "an unplaced animal of a flock standing there";
    // Animal 9 has no flock, so its place alone decides: coop 201 is outside building 1 and inside
    // building 2.
    EXPECT_FALSE(building1.coversAnimal(9, std::nullopt, 201));
    EXPECT_TRUE(scopeAccessOf(placesFarm(assigned({2}))).coversAnimal(9, std::nullopt, 201));
    EXPECT_FALSE(ScopeAccess::nothing().coversAnimal(1, 5, 101));
    EXPECT_TRUE(ScopeAccess::nothing().isRestricted());
}

TEST(ScopeAccess, MoneyFollowsTheFinanceRightWhateverThePlaces)
{
    // The staff id is ten plus the length of the user id: "manager-with" gives 22,
    // "worker-limited" 24, "manager-without" 25. A new member needs a name of another length to
    // keep the ids distinct.
    const auto member = [](const char *user, const char *role, bool whole, bool finance) {
        StaffSummary s;
        s.role = QString::fromLatin1(role);
        s.staffId = 10 + qint64(qstrlen(user));
        s.userId = QString::fromLatin1(user);
        s.isWholeFarmAssigned = whole;
        s.hasFinanceAccess = finance;
        return s;
    };
    // The staff rows say "FarmManager" where the signed-in state below says "Manager", so the role
    // texts of the two sides cannot be compared directly.
    const std::vector<StaffSummary> staff{member("manager-with", "FarmManager", true, true),
                                          member("manager-without", "FarmManager", true, false),
                                          member("worker-limited", "Worker", false, true)};
    const auto signedIn = [](const char *user, const char *role) {
        net::Authenticated a;
        a.userId = QString::fromLatin1(user);
        a.farmRole = QString::fromLatin1(role);
        return net::AuthState(a);
    };
    struct Case {
        const char *user, *role;
        bool finance;
    };
    // The owner has the right without a staff row. The two managers differ in their finance flag,
    // and the stranger claims the manager role but has no row to back it.
    for (const Case &c : {Case{"owner", "FarmOwner", true}, Case{"manager-with", "Manager", true},
                          Case{"manager-without", "Manager", false}, Case{"worker-limited", "Worker", false}, // a flag left on a worker's row grants nothing
                          Case{"stranger", "Manager", false}}) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(hasFinanceRight(signedIn(c.user, c.role), staff), c.finance);
    }
    EXPECT_FALSE(hasFinanceRight(net::Unauthenticated{}, staff));
}
