// The options menu's role facts and entries, and what follows a farm's deletion.
#include "locale/translations.h"
#include "overview/farmdeletion.h"
#include "overview/menufacts.h"

#include "overviewfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::MenuItem;

namespace {

// farmRole has no default, so each case has to say whether the session carries one; passing
// std::nullopt leaves only the general role. The default userId "u1" is the same id as the `own`
// row in withStaff, which is how a case ties the signed-in user to a staff assignment.
net::AuthState signedIn(std::optional<QString> farmRole, std::optional<QString> role = std::nullopt,
                        QString userId = u"u1"_s)
{
    net::Authenticated a;
    a.userId = std::move(userId);
    a.farmRole = std::move(farmRole);
    a.role = std::move(role);
    return a;
}

// Replaces the farm's staff with two rows whose whole-farm flags are opposites. withStaff(true)
// gives "u1" the whole farm and "u2" a part, and withStaff(false) swaps them, so reading the wrong
// person's row turns the expected finance result around.
farm::FarmDataState withStaff(bool wholeFarm)
{
    farm::FarmDataLoadedState data = test::overviewFarm();
    farm::StaffSummary own;
    own.staffId = 3;
    own.userId = u"u1"_s;
    own.isWholeFarmAssigned = wholeFarm;
    farm::StaffSummary other;
    other.staffId = 4;
    other.userId = u"u2"_s;
    other.isWholeFarmAssigned = !wholeFarm;
    // The other person's row stands first on purpose: taking the front row instead of matching the
    // user id would fail the manager cases.
    data.staff = farm::Immutable(std::vector<farm::StaffSummary>{other, own});
    return data;
}

// Keeps the order and any duplicates, so comparing the result with a list also checks the sequence
// of the tiles and that none appears twice.
std::vector<MenuItem> itemsOf(const std::vector<overview::MenuEntry> &entries)
{
    std::vector<MenuItem> out;
    for (const overview::MenuEntry &e : entries)
        out.push_back(e.item);
    return out;
}

struct RoleCase {
    const char *what;
    net::AuthState auth;
    farm::FarmDataState data;
    // Compared as a whole vector, so the order written in a case is the order the menu must show.
    std::vector<MenuItem> tiles;
    bool farmSetup;
    bool finance; // with feature 502
};

// Each case runs the same path: the session and the farm data become MenuFacts, and the tiles, the
// settings and the finance rule are then asked of those facts alone. Pairs of cases differ in one
// input, which shows what that input decides.
TEST(MenuFacts, TheRoleDecidesTilesSettingsAndFinance)
{
    using M = MenuItem;
    // The owner's list is the manager's list with CreateFarm in front.
    const std::vector<M> all{M::CreateFarm,         M::StructureManagement, M::FlockManagement, M::QrManagement,
                             M::ActivityScheduling, M::StaffManagement,     M::MyEmployment,    M::FinanceSettings};
    const std::vector<M> manager{M::StructureManagement, M::FlockManagement, M::QrManagement, M::ActivityScheduling,
                                 M::StaffManagement,     M::MyEmployment,    M::FinanceSettings};
    // What remains for roles that are neither owner nor manager, and also for a session with
    // nobody signed in. It lacks CreateFarm and the structure, flock and staff management tiles.
    const std::vector<M> everyone{M::QrManagement, M::ActivityScheduling, M::MyEmployment, M::FinanceSettings};
    // The two managers with loaded data differ in the assignment, and only finance changes with
    // it. The worker with the whole farm shows that the assignment alone does not open finance,
    // and the owner with a partial one shows that an owner does not need it. While the data is
    // loading no staff row can be read, so the manager keeps the tiles but gets no finance.
    const RoleCase cases[] = {
        {"an owner", signedIn(u"FarmOwner"_s), withStaff(false), all, true, true},
        {"a manager of the whole farm", signedIn(u"FarmManager"_s), withStaff(true), manager, true, true},
        {"a manager of a part", signedIn(u"Manager"_s), withStaff(false), manager, true, false},
        {"a manager before the data loads", signedIn(u"Manager"_s), farm::FarmDataLoadingState{}, manager, true, false},
        {"a worker of the whole farm", signedIn(u"Worker"_s), withStaff(true), everyone, false, false},
        // One role rule: case, blanks and underscores aside, "farm_owner" is the owner's role.
        {"the owner's role spelled otherwise", signedIn(u"farm_owner"_s), withStaff(true), all, true, true},
        {"a visitor's role", signedIn(u"Vet"_s), withStaff(true), everyone, false, false},
        {"the user role without a farm role", signedIn(std::nullopt, u"FarmOwner"_s), withStaff(false), all, true, true},
        {"nobody signed in", net::Unauthenticated{}, withStaff(true), everyone, false, false},
    };
    for (const RoleCase &c : cases) {
        const overview::MenuFacts facts = overview::menuFactsFor(c.auth, c.data);
        EXPECT_EQ(itemsOf(overview::farmManagementEntries(facts)), c.tiles) << c.what;
        const std::vector<M> settings = itemsOf(overview::settingsEntries(facts, false));
        // Counting instead of searching also catches a doubled entry: two FarmSetup rows give 2,
        // which matches neither expected value.
        EXPECT_EQ(std::count(settings.begin(), settings.end(), M::FarmSetup), c.farmSetup ? 1 : 0) << c.what;
        EXPECT_EQ(overview::financeMenuAllowed(facts, true), c.finance) << c.what;
        EXPECT_FALSE(overview::financeMenuAllowed(facts, false)) << c.what << ": feature 502 is needed too";
    }
    // Without a session the role is the word "guest" and not an empty string, even though the farm
    // data has staff rows.
    EXPECT_EQ(overview::menuFactsFor(net::Unauthenticated{}, withStaff(true)).farmRole, u"guest"_s);
}

// Asks for the same owner's settings with and without the deletion feature. The sizes 5 and 4 show
// that the feature adds exactly one entry.
TEST(MenuFacts, DeleteFarmComesLastAndOnlyWithItsFeature)
{
    const overview::MenuFacts owner = overview::menuFactsFor(signedIn(u"FarmOwner"_s), withStaff(false));
    const std::vector<overview::MenuEntry> with = overview::settingsEntries(owner, true);
    // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop here when
    // the entries are missing.
    ASSERT_EQ(with.size(), 5u);
    EXPECT_EQ(with.back().item, MenuItem::DeleteFarm);
    EXPECT_EQ(with.back().label, u"overviewOptions.farmSettings.deleteFarm"_s);
    EXPECT_FALSE(with.back().english) << "it reads in the language";
    EXPECT_EQ(overview::settingsEntries(owner, false).size(), 4u);
}

TEST(MenuFacts, RowsOfFourKeepTheirColumns)
{
    // The values are positions in the entry list, and -1 fills the empty places of the last row.
    // Seven entries fill one row and three places of the next, so one -1 is added.
    EXPECT_EQ(overview::menuRows(7), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, -1}}));
    EXPECT_EQ(overview::menuRows(3), (std::vector<std::vector<int>>{{0, 1, 2, -1}}));
    // Eight is an exact multiple of four: two full rows, with no third row of padding after them.
    EXPECT_EQ(overview::menuRows(8).size(), 2u);
    // No entries give no rows at all, not one row of four -1 values.
    EXPECT_TRUE(overview::menuRows(0).empty());
}

TEST(FarmDeletion, ReadsTheSessionFarmsUnderEitherSpelling)
{
    // The second farm has its id as text and two names: "9002" is read as a number, and "name"
    // wins over "farmName". The third has an id that is no number and the fourth has none, so both
    // are left out while the others keep their order.
    const std::vector<nlohmann::json> farms{
        {{"farmId", 9001}, {"farmName", "Green Valley Farm"}},
        {{"farm_id", "9002"}, {"name", "Hillside Plot"}, {"farmName", "ignored"}},
        {{"farmId", "not a number"}, {"farmName", "Broken"}},
        {{"farm_name", "No id"}},
    };
    EXPECT_EQ(overview::userFarmsOf(farms), (std::vector<overview::UserFarm>{{9001, u"Green Valley Farm"_s},
                                                                            {9002, u"Hillside Plot"_s}}));
}

TEST(FarmDeletion, TheFollowUpSelectsTheFirstRemainingFarmOrSignsOut)
{
    // The farm to be deleted, 9002, stands first. Taking the front of the list would pick the
    // deleted farm again; the follow-up has to skip it and reach 9001.
    const std::vector<overview::UserFarm> farms{{9002, u"Hillside Plot"_s}, {9001, u"Green Valley Farm"_s},
                                                {9003, u"Ridge"_s}};
    using Kind = overview::DeletionFollowUp::Kind;
    const auto en = locale::Translations::load(u"en"_s);

    const overview::DeletionFollowUp next = overview::followUpAfterDeletion(9002, u"Hillside Plot"_s, u"9002"_s, farms, *en);
    EXPECT_EQ(next.kind, Kind::SwitchTo);
    EXPECT_EQ(next.next, (overview::UserFarm{9001, u"Green Valley Farm"_s})) << "the first in the list's order";
    EXPECT_EQ(next.doneText, u"Farm \"Hillside Plot\" deleted. Switched to \"Green Valley Farm\""_s);

    // The list still contains the deleted farm itself. It does not count as remaining, so nothing
    // is left to switch to.
    const overview::DeletionFollowUp last =
        overview::followUpAfterDeletion(9002, u"Hillside Plot"_s, u"9002"_s, {{9002, u"Hillside Plot"_s}}, *en);
    EXPECT_EQ(last.kind, Kind::SignOut);
    EXPECT_TRUE(last.doneText.isEmpty()) << "a sign-out says nothing";

    // The selected farm is now 9001 while 9002 is deleted. The user is not standing on the deleted
    // farm, so no switch is needed although other farms remain.
    const overview::DeletionFollowUp moved = overview::followUpAfterDeletion(9002, u"Hillside Plot"_s, u"9001"_s, farms, *en);
    EXPECT_EQ(moved.kind, Kind::Stay);
    EXPECT_EQ(moved.doneText, u"Farm \"Hillside Plot\" deleted successfully"_s);

    // In German the names stand in the language's quotes, the sentence its own.
    const auto de = locale::Translations::load(u"de"_s);
    // The text for a failed switch comes in the same result as the decision, so it is ready before
    // a switch is tried.
    EXPECT_EQ(overview::followUpAfterDeletion(9002, u"Hillside Plot"_s, u"9002"_s, farms, *de).switchFailedText,
              u"Betrieb „Hillside Plot“ gelöscht, aber der Wechsel zu „Green Valley Farm“ ist fehlgeschlagen"_s);
}

TEST(FarmDeletion, TheOutcomeDecidesWhetherTheFlowMovesOn)
{
    using Tone = overview::DeletionReport::Tone;
    struct Case {
        const char *what;
        farm::OperationOutcome outcome;
        Tone tone;
        QString text;
        bool moveOn;
    };
    // The kind alone does not decide moveOn: three cases are Failed, and only the one whose first
    // flag is true moves on, because the farm is gone on the server. The refusals with and without
    // the prefix end in the same sentence, so the prefix is neither lost nor doubled. For a
    // network failure the raw "timeout" is replaced by a general explanation.
    const Case cases[] = {
        {"success", {1, farm::OutcomeKind::Succeeded, u"Farm deleted successfully"_s, {}, {}, true, false}, Tone::None,
         {}, true},
        {"a refusal of the server", {1, farm::OutcomeKind::Failed, u"Failed to delete farm: Not your farm"_s, {}, {}, false, false},
         Tone::Failure, u"Failed to delete farm: Not your farm"_s, false},
        {"no answer", {1, farm::OutcomeKind::NetworkFailure, u"timeout"_s, {}, {}, false, false}, Tone::Failure,
         u"Failed to delete farm: We couldn't reach the server. Check your internet connection and try again."_s, false},
        {"a refusal without the prefix", {1, farm::OutcomeKind::Failed, u"Not your farm"_s, {}, {}, false, false},
         Tone::Failure, u"Failed to delete farm: Not your farm"_s, false},
        {"the access check", {1, farm::OutcomeKind::AccessDenied, u"Farm Deletion"_s, {}, {}, false, false},
         Tone::Warning, u"Access denied: Farm Deletion"_s, false},
        {"deleted on the server, not here",
         {1, farm::OutcomeKind::Failed, u"Failed to delete farm locally: disk full"_s, {}, {}, true, false},
         Tone::Warning, u"Farm \"Hillside Plot\" was deleted, but removing its data from this device failed: "
                        u"Failed to delete farm locally: disk full"_s,
         true},
    };
    const auto en = locale::Translations::load(u"en"_s);
    for (const Case &c : cases) {
        const overview::DeletionReport report = overview::reportOfDeletion(c.outcome, u"Hillside Plot"_s, *en);
        EXPECT_EQ(report.tone, c.tone) << c.what;
        EXPECT_EQ(report.text, c.text) << c.what;
        EXPECT_EQ(report.moveOn, c.moveOn) << c.what;
    }
    // The server's reason stays as it came; the sentence around it is the language's, said once.
    const farm::OperationOutcome refused{1, farm::OutcomeKind::Failed, u"Failed to delete farm: Not your farm"_s};
    EXPECT_EQ(overview::reportOfDeletion(refused, u"Hillside Plot"_s, *locale::Translations::load(u"de"_s)).text,
              u"Betrieb konnte nicht gelöscht werden: Not your farm"_s);
}

} // namespace
