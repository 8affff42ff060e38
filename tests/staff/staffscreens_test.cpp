// The current staff list and the staff member screen: totals and search over the farm data, who may manage
// whom, the scope chips (animals included), and the actions' change maps, refusals and outcomes.
#include "staff/screens/managestaffscreen.h"
#include "staff/screens/staffmemberscreen.h"
#include "staff/screens/staffwidgets.h"
#include "staff/staffchanges.h"
#include "staff/staffmember.h"

#include "access/screens/noaccesspanel.h"
#include "access/roles.h"
#include "ui/switchtoggle.h"

#include "staffscreenfixture.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::staff;
using nlohmann::json;

namespace {

// The user id defaults to u and the staff id, so member 3 is u3, which the search test looks for.
// Any role but the exact text Worker is assigned to the whole farm.
farm::StaffSummary member(qint64 id, const QString &name, const QString &role, bool active = true,
                          const QString &userId = {})
{
    farm::StaffSummary s;
    s.staffId = id;
    s.name = name;
    s.role = role;
    s.isActive = active;
    s.userId = userId.isEmpty() ? u"u"_s + QString::number(id) : userId;
    s.isWholeFarmAssigned = role != u"Worker"_s;
    return s;
}

// Three active members and one suspended, with Peter as the one active manager. The order matters:
// tests reach Peter as index 1 and drop John, the one member with a scope of his own, by
// pop_back().
std::vector<farm::StaffSummary> demoStaff()
{
    farm::StaffSummary john = member(4, u"John Kamau"_s, u"Worker"_s);
    john.assigned.buildingIds = {1};
    john.assigned.animalIds = {1001};
    return {member(1, u"Grace Wanjiru"_s, u"FarmOwner"_s, true, u"user-1"_s), member(2, u"Peter Otieno"_s, u"FarmManager"_s),
            member(3, u"Mary Achieng"_s, u"Worker"_s, false), john};
}

// The table calls canManageMember() without naming the farm's owner, so the role text alone marks
// an owner's row; the viewer's own user id is "me" throughout it. The later calls pass the owner's
// user id as a fourth argument, and that id then decides which row is the owner's.
TEST(StaffMember, WhoMayManageWhom)
{
    const struct {
        QString viewer;
        QString memberRole;
        QString memberUser;
        bool may;
    } cases[] = {
        {u"FarmOwner"_s, u"Worker"_s, u"u9"_s, true},
        {u"owner"_s, u"FarmManager"_s, u"u9"_s, true},
        {u"FarmManager"_s, u"Worker"_s, u"u9"_s, true},
        {u"FarmManager"_s, u""_s, u"u9"_s, true}, // an empty role is a worker
        {u"FarmManager"_s, u"Manager"_s, u"u9"_s, false},
        {u"FarmManager"_s, u"FarmAdmin"_s, u"u9"_s, false},
        {u"Worker"_s, u"Worker"_s, u"u9"_s, false},
        // Nobody manages the owner's row, nor their own.
        {u"FarmOwner"_s, u"FarmOwner"_s, u"u9"_s, false},
        {u"FarmOwner"_s, u"Worker"_s, u"me"_s, false},
    };
    for (const auto &c : cases) {
        StaffRecord record;
        record.role = c.memberRole;
        record.userId = c.memberUser;
        EXPECT_EQ(canManageMember(c.viewer, u"me"_s, record), c.may)
            << c.viewer.toStdString() << " / " << c.memberRole.toStdString();
    }
    // With the farm's owner known, a row of another user that says "Owner" is a member the owner manages (a
    // manager does not), and the owner's own row stays untouched whatever it says.
    StaffRecord planted;
    planted.role = u"Owner"_s;
    planted.userId = u"u9"_s;
    EXPECT_TRUE(canManageMember(u"FarmOwner"_s, u"me"_s, planted, u"me"_s));
    EXPECT_FALSE(canManageMember(u"FarmManager"_s, u"u5"_s, planted, u"me"_s));
    // A manager may manage a Worker, as in the table, so only the match between the row's user id
    // and the owner's, both u1, can refuse this one.
    StaffRecord ownersRow;
    ownersRow.role = u"Worker"_s;
    ownersRow.userId = u"u1"_s;
    EXPECT_FALSE(canManageMember(u"FarmManager"_s, u"u5"_s, ownersRow, u"u1"_s));
    // One role rule with the server's: every manager spelling counts for the one-manager rule.
    StaffRecord farmManagerSpelling;
    farmManagerSpelling.role = u"farm_manager"_s;
    EXPECT_TRUE(farmManagerSpelling.memberIsManager());
    farmManagerSpelling.role = u"Farm Manager"_s;
    EXPECT_TRUE(farmManagerSpelling.memberIsManager());
    EXPECT_EQ(roleColour(u"farm_manager"_s), 0x2196f3u);
    EXPECT_EQ(roleColour(u"Worker"_s), 0xff9800u);
    EXPECT_EQ(roleColour(u"FarmOwner"_s), 0x4caf50u);
    EXPECT_EQ(roleColour(u"Vet"_s), 0x9c27b0u);
}

TEST(StaffMember, IdListsPlaceholdersAndChangeMaps)
{
    // Blanks are trimmed and entries that are not positive numbers dropped, here x and 0; order
    // and duplicates stay, so 5 comes back twice.
    EXPECT_EQ(positiveIds(u"3, 5,x,0,5"_s), (QList<qint64>{3, 5, 5}));
    EXPECT_TRUE(positiveIds(std::nullopt).isEmpty());
    const std::vector<farm::StaffSummary> staff = demoStaff();
    const auto en = locale::Translations::load(u"en"_s);
    const auto de = locale::Translations::load(u"de"_s);
    EXPECT_EQ(summaryForStaffId(staff, 2, *de).name, u"Peter Otieno"_s);
    // A placeholder is named in the chosen language.
    EXPECT_EQ(summaryForStaffId(staff, 77, *en).name, u"Staff 77"_s);
    EXPECT_EQ(summaryForStaffId(staff, 77, *de).name, u"Mitarbeiter 77"_s);
    // A missing user gets staff id 0 from summaryForUserId() but -1 from ownSummary(), while a
    // missing staff id goes into the placeholder's name, as 77 above.
    EXPECT_EQ(summaryForUserId(staff, u"nobody"_s, *en).staffId, 0);
    EXPECT_EQ(summaryForUserId(staff, u"nobody"_s, *en).name, u"Unknown"_s);
    EXPECT_EQ(summaryForUserId(staff, u"nobody"_s, *de).name, u"Unbekannt"_s);
    EXPECT_EQ(ownSummary(staff, u"nobody"_s).staffId, -1);
    EXPECT_FALSE(ownSummary(staff, u"nobody"_s).hasFinanceAccess);
    // Another active manager than the member itself; a suspended one does not count.
    EXPECT_TRUE(farmHasOtherActiveManager(staff, 4));
    // Member 2 is Peter, the one active manager, and the member asked about is left out of the
    // search, so nothing remains.
    EXPECT_FALSE(farmHasOtherActiveManager(staff, 2));
    std::vector<farm::StaffSummary> suspended = staff;
    suspended[1].isActive = false;
    EXPECT_FALSE(farmHasOtherActiveManager(suspended, 4));

    // The whole-farm flag wins over the ids handed in: building 1 and animal 1001 are dropped and
    // each list is sent empty. With the flag off, below, animal 1001 is kept.
    EXPECT_EQ(scopeChange(4, 7, true, ScopeIds{{1}, {}, {}, {}, {1001}}),
              (json{{"staffId", 4}, {"farmId", 7}, {"isWholeFarmAssigned", true}, {"assignedBuildingIds", json::array()},
                    {"assignedSectionIds", json::array()}, {"assignedCoopIds", json::array()},
                    {"assignedFlockIds", json::array()}, {"assignedAnimalIds", json::array()}}));
    EXPECT_EQ(scopeChange(4, 7, false, ScopeIds{{1}, {}, {101}, {}, {1001}})["assignedAnimalIds"], json::array({1001}));
}

class StaffScreensTest : public test::StaffScreenFixture {
protected:
    void SetUp() override
    {
        signInAs(u"FarmOwner"_s, {113, 1322, 1323});
        setStaff(demoStaff());
    }
    // Starts again from the whole selector farm on each call and replaces its staff alone, so the
    // farm's buildings and coops can still be looked up. Screens already open follow the set(),
    // which is how tests change the staff under them.
    void setStaff(std::vector<farm::StaffSummary> staff)
    {
        farm::FarmDataDetailedState state;
        static_cast<farm::FarmDataLoadedState &>(state) = test::SelectorFarm::loaded();
        state.staff = farm::Immutable<std::vector<farm::StaffSummary>>(std::move(staff));
        farmData.set(state);
    }
    // Takes the summary from the farm data as it stands now, so setStaff() must have run first. An
    // id the staff list lacks opens a placeholder rather than failing.
    StaffMemberScreen *openMember(qint64 staffId)
    {
        const auto *loaded = farm::loadedFarmData(farmData.state());
        return push(new StaffMemberScreen(services(), summaryForStaffId(*loaded->staff, staffId, *t)));
    }
};

// The totals are all members, active and suspended, counted over the cards the search leaves, not
// over the whole farm.
TEST_F(StaffScreensTest, TotalsAndTheSearchFollowTheFarmData)
{
    ManageStaffScreen *screen = push(new ManageStaffScreen(services()));
    EXPECT_EQ(screen->totals(), (QList<int>{4, 3, 1}));
    EXPECT_EQ(screen->cards().size(), 4);
    // The server's role names read as words.
    QStringList roles;
    for (const StaffCard *card : screen->cards())
        roles << card->findChild<QLabel *>(u"StaffRole"_s)->text();
    EXPECT_EQ(roles, (QStringList{u"Owner"_s, u"Manager"_s, u"Worker"_s, u"Worker"_s}));
    // Case does not count; a user id matches as a name does.
    screen->searchField()->setText(u"KAM"_s);
    EXPECT_EQ(screen->totals(), (QList<int>{1, 1, 0}));
    ASSERT_EQ(screen->cards().size(), 1);
    EXPECT_EQ(screen->cards()[0]->staffId(), 4);
    // Only Mary's user id holds u3, and she is suspended, hence one member, none active, one
    // suspended.
    screen->searchField()->setText(u"u3"_s);
    EXPECT_EQ(screen->totals(), (QList<int>{1, 0, 1}));
    screen->searchField()->setText(u"nobody here"_s);
    EXPECT_EQ(screen->totals(), (QList<int>{0, 0, 0}));
    EXPECT_TRUE(screen->showsEmptyState());
    EXPECT_TRUE(showsText(tr(u"staff.currentStaff.adjustSearch"_s)));
    screen->searchField()->clear();
    EXPECT_EQ(screen->cards().size(), 4);
    // A member removed elsewhere leaves the list with the next farm data.
    std::vector<farm::StaffSummary> fewer = demoStaff();
    // Drops John, who is active, so 4, 3, 1 becomes 3, 2, 1 on the screen already open. The empty
    // staff list after it has its own message, apart from that of a search without a match.
    fewer.pop_back();
    setStaff(fewer);
    EXPECT_EQ(screen->totals(), (QList<int>{3, 2, 1}));
    setStaff({});
    EXPECT_TRUE(showsText(tr(u"staff.currentStaff.noStaffMessage"_s)));
}

// Separate from StaffScreensTest because that one signs in as the owner; here the role is a
// worker's and its access codes are empty.
class WorkerStaffTest : public test::StaffScreenFixture {
protected:
    void SetUp() override { signInAs(u"Worker"_s, {}); }
};

TEST_F(WorkerStaffTest, AWorkerSeesTheNoAccessPanel)
{
    ManageStaffScreen *screen = push(new ManageStaffScreen(services()));
    EXPECT_NE(screen->findChild<access::NoAccessPanel *>(), nullptr);
    EXPECT_TRUE(screen->cards().isEmpty());
}

TEST_F(StaffScreensTest, AMembersChipsIncludeTheAnimalsAndTheRowReplacesTheSummary)
{
    // The row differs from the summary: the one from demoStaff() has no coop, so the Coop:101 chip
    // shows that the row was read.
    db::Staff row;
    row.staffId = 4;
    row.name = u"John Kamau"_s;
    row.role = u"Worker"_s;
    row.isActive = true;
    row.isWholeFarmAssigned = false;
    row.assignedBuildingIds = u"1"_s;
    row.assignedCoopIds = u"101, 999"_s; // 999 names nothing of this farm
    row.assignedAnimalIds = u"1001"_s;
    staffRows[4] = row;
    StaffMemberScreen *screen = openMember(4);
    QStringList chips;
    for (const ui::SelectableEntity &entry : screen->scopeEntries())
        chips << entry.type + u':' + QString::number(entry.id);
    EXPECT_EQ(chips, (QStringList{u"Building:1"_s, u"Coop:101"_s, u"Animal:1001"_s}));
    // A scope of his own brings the unassign action, and a worker gets neither the finance action
    // nor the finance card; compare the manager's list in the test of the owner's row.
    EXPECT_EQ(screen->actionTitles(),
              (QStringList{u"staff.details.changeRole"_s, u"staff.details.assignScope"_s, u"staff.details.unassignScope"_s,
                           u"staff.details.suspendStaff"_s, u"staff.details.terminateStaff"_s}));
    EXPECT_EQ(screen->findChild<QLabel *>(u"StaffIdLine"_s)->text(), u"Staff ID: 4"_s);
    EXPECT_EQ(screen->findChild<QWidget *>(u"FinanceCard"_s), nullptr);
}

TEST_F(StaffScreensTest, TheMembersCardsKeepTheirBackgroundWhenTheMemberChanges)
{
    // The screen names its cards and rebuilds them with every change of the member (a new name from another
    // device): each card still draws its own background, not the page's.
    StaffMemberScreen *screen = openMember(4);
    db::Staff row;
    row.staffId = 4;
    row.name = u"John K. Kamau"_s;
    row.role = u"Worker"_s;
    row.isActive = true;
    row.isWholeFarmAssigned = true;
    staffRows[4] = row;
    // The row must be in place before this call: the new farm data makes the open screen read it
    // again. The list still says John Kamau, so the new name can come from the row alone.
    setStaff(demoStaff());
    QApplication::processEvents();
    // Proves the screen was rebuilt; without it the colours could be read from the old cards.
    ASSERT_EQ(screen->findChild<QLabel *>(u"MemberName"_s)->text(), u"John K. Kamau"_s);
    const QImage window = navigator->grab().toImage();
    for (const QString &name : {u"HeaderCard"_s, u"ScopeCard"_s}) {
        auto *card = screen->findChild<QWidget *>(name);
        ASSERT_NE(card, nullptr) << name.toStdString();
        // The grab covers the navigator, so the card's point is mapped into it and then scaled to
        // device pixels: at a ratio of 2, point (100, 40) is read at (200, 80).
        const QPoint inside = card->mapTo(navigator, QPoint(card->width() - 6, card->height() / 2));
        const QColor seen = window.pixelColor(inside * window.devicePixelRatio());
        EXPECT_EQ(seen.rgb(), engine::look::Card.rgb()) << name.toStdString() << " shows " << seen.name().toStdString();
    }
}

TEST_F(StaffScreensTest, TheOwnersRowAndAManagerViewerOfAManagerOfferNoActions)
{
    EXPECT_TRUE(openMember(1)->actionTitles().isEmpty());
    StaffMemberScreen *manager = openMember(2);
    EXPECT_EQ(manager->actionTitles(),
              (QStringList{u"staff.details.changeRole"_s, u"staff.details.grantFinanceAccess"_s, u"staff.details.assignScope"_s,
                           u"staff.details.suspendStaff"_s, u"staff.details.terminateStaff"_s}));
    EXPECT_NE(manager->findChild<QWidget *>(u"FinanceCard"_s), nullptr);
    // Mary is a suspended worker without a scope, so neither the finance nor the unassign action
    // is listed and reactivate, in place of suspend, comes third, at index 2.
    EXPECT_EQ(openMember(3)->actionTitles().at(2), u"staff.details.reactivateStaff"_s);
}

TEST_F(StaffScreensTest, SuspendAsksFirstAndShowsTheOperationsOwnOutcome)
{
    StaffMemberScreen *screen = openMember(4);
    screen->runAction(u"staff.details.suspendStaff"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->cancelButton(), Qt::LeftButton);
    // Nothing should happen here, so there is no condition to wait for; the spin gives a wrongly
    // sent operation time to show up.
    test::spin(20ms);
    EXPECT_TRUE(operationsSent.empty());

    // Holds the change between its recording and its outcome, the stretch in which isLoading() and
    // the second tap can be checked.
    holdOperation = true;
    screen->runAction(u"staff.details.suspendStaff"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    EXPECT_TRUE(showsText(tr(u"staff.details.suspendMessage"_s, {{u"name"_s, u"John Kamau"_s}})));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return operationsSent.size() == 1; }));
    EXPECT_EQ(operationsSent[0], (json{{"staffId", 4}, {"farmId", 7}, {"isActive", false}}));
    // A second tap while the change waits sends nothing more.
    EXPECT_TRUE(screen->isLoading());
    // Reactivating John needs no confirmation, so a second change that got through would be in
    // operationsSent by the end of the spin.
    screen->runAction(u"staff.details.reactivateStaff"_s);
    test::spin(20ms);
    EXPECT_EQ(operationsSent.size(), 1u);
    holdOperation = false;
    EXPECT_EQ(snack(), u"Staff updated successfully"_s);
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Green);
    EXPECT_FALSE(screen->isLoading());

    // The next operation reads these values when it ends. The success message may still be on
    // show, so the test waits for the full new text, in which the screen has put its own words
    // before the outcome's.
    outcome.kind = farm::OutcomeKind::AccessDenied;
    outcome.message = u"Staff Update"_s;
    screen->runAction(u"staff.details.reactivateStaff"_s);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->snackBarText() == u"Access denied: Staff Update"_s; }));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
}

// Peter is the active manager, so John cannot be given that role, while Peter's own dialog must
// not count Peter against himself.
TEST_F(StaffScreensTest, TheRoleDialogKeepsOneActiveManager)
{
    StaffMemberScreen *screen = openMember(4);
    screen->runAction(u"staff.details.changeRole"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    auto *dialog = topSheet<widgets::ConfirmDialog>();
    QRadioButton *managerChoice = dialog->findChild<QRadioButton *>(u"RoleChoice_FarmManager"_s);
    ASSERT_TRUE(managerChoice);
    EXPECT_FALSE(managerChoice->isEnabled());
    EXPECT_NE(dialog->findChild<QWidget *>(u"OtherManagerWarning"_s), nullptr);
    EXPECT_TRUE(dialog->findChild<QRadioButton *>(u"RoleChoice_Worker"_s)->isChecked());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    test::spin(20ms);
    EXPECT_TRUE(operationsSent.empty()); // the unchanged role is not sent

    // The farm's only manager may become a worker. Its badge names the role in words, not the server's name.
    StaffMemberScreen *manager = openMember(2);
    EXPECT_EQ(manager->findChild<QLabel *>(u"RoleBadge"_s)->text(), access::roleDisplayName(u"FarmManager"_s, *t));
    manager->runAction(u"staff.details.changeRole"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    dialog = topSheet<widgets::ConfirmDialog>();
    EXPECT_TRUE(dialog->findChild<QRadioButton *>(u"RoleChoice_FarmManager"_s)->isEnabled());
    dialog->findChild<QRadioButton *>(u"RoleChoice_Worker"_s)->setChecked(true);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return operationsSent.size() == 1; }));
    EXPECT_EQ(operationsSent[0]["role"], "Worker");
}

TEST_F(StaffScreensTest, ReactivatingAManagerWhileAnotherIsActiveSendsNothing)
{
    std::vector<farm::StaffSummary> staff = demoStaff();
    // The two managers are spelled differently, Manager here and FarmManager for Peter, so the
    // refusal needs both spellings to count as one role. It comes without a confirmation and
    // before an operation is sent.
    staff.push_back(member(5, u"Old Manager"_s, u"Manager"_s, false));
    setStaff(staff);
    StaffMemberScreen *screen = openMember(5);
    screen->runAction(u"staff.details.reactivateStaff"_s);
    EXPECT_EQ(snack(), tr(u"staff.details.farmAlreadyHasManager"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
    EXPECT_TRUE(operationsSent.empty());
}

TEST_F(StaffScreensTest, ScopeDialogsSendTheWholeNewAssignmentWithTheAnimals)
{
    db::Staff row;
    row.staffId = 4;
    row.name = u"John Kamau"_s;
    row.role = u"Worker"_s;
    row.isActive = true;
    row.assignedBuildingIds = u"1"_s;
    row.assignedCoopIds = u"101"_s;
    row.assignedAnimalIds = u"1001"_s;
    staffRows[4] = row;
    StaffMemberScreen *screen = openMember(4);
    // Removing the coop keeps the building and the animal.
    screen->runAction(u"staff.details.unassignScope"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    auto *dialog = topSheet<widgets::ConfirmDialog>();
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->findChild<QCheckBox *>(u"RemoveScope_Coop101"_s)->setChecked(true);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return operationsSent.size() == 1; }));
    EXPECT_EQ(operationsSent[0]["isWholeFarmAssigned"], false);
    // A change carries the complete new lists, so what stays is sent again: 1 and 1001 go out
    // unchanged, and the coop list goes out empty instead of being left out.
    EXPECT_EQ(operationsSent[0]["assignedBuildingIds"], json::array({1}));
    EXPECT_EQ(operationsSent[0]["assignedCoopIds"], json::array());
    EXPECT_EQ(operationsSent[0]["assignedAnimalIds"], json::array({1001}));

    // The whole farm: every list empty.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    // Waiting out the loading above is needed, since an action run while a change is pending is
    // dropped.
    screen->runAction(u"staff.details.assignScope"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    dialog = topSheet<widgets::ConfirmDialog>();
    EXPECT_NE(dialog->findChild<QPushButton *>(u"AddScopesButton"_s), nullptr);
    EXPECT_NE(qobject_cast<ui::SwitchToggle *>(dialog->findChild<QCheckBox *>(u"WholeFarmSwitch"_s)), nullptr)
        << "drawn as a switch";
    dialog->findChild<QCheckBox *>(u"WholeFarmSwitch"_s)->setChecked(true);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return operationsSent.size() == 2; }));
    // The row still holds building 1 and animal 1001, because the scripted operation changes no
    // data, yet the switch sends five empty lists.
    EXPECT_EQ(operationsSent[1], scopeChange(4, 7, true, {}));
}

TEST_F(StaffScreensTest, ATerminationClosesTheScreenAfterItsMessage)
{
    StaffMemberScreen *screen = openMember(4);
    // The screen may be deleted as it closes; the guard then turns null, and the comparison with
    // the current page below does not need the object.
    QPointer<StaffMemberScreen> guard(screen);
    outcome.message = u"Staff member deleted successfully"_s;
    screen->runAction(u"staff.details.terminateStaff"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), u"Staff member deleted successfully"_s);
    ASSERT_EQ(operationsSent.size(), 1u);
    EXPECT_EQ(operationsSent[0], (json{{"delete", 4}, {"farmId", 7}}));
    EXPECT_TRUE(test::waitUntil([&] { return navigator->currentPage() != guard.data(); }, 2000ms));

    // A failed termination keeps the screen.
    StaffMemberScreen *kept = openMember(3);
    // A failure is reported through the same snack bar but must not close the page. snack() could
    // still return the deletion's message, hence the wait for the exact text.
    outcome.kind = farm::OutcomeKind::Failed;
    outcome.message = u"Failed to delete staff member: no"_s;
    kept->runAction(u"staff.details.terminateStaff"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->snackBarText() == outcome.message; }));
    // Leaves time for a mistaken close, which would follow the message as it does after a success.
    test::spin(50ms);
    EXPECT_EQ(navigator->currentPage(), kept);
}

} // namespace
