// The options menu on screen: the tiles of each role, the sub-menus, the finance gate, the flock entries, the
// farm settings hub and deleting a farm.
#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "net/authcontroller.h"
#include "overview/screens/farmdeletionflow.h"
#include "overview/screens/farmsettingsscreen.h"
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewdialogs.h"
#include "overview/screens/overviewoptionsmenu.h"
#include "ui/appdialogs.h"

#include "fakeauth.h"
#include "overviewfarm.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::MenuItem;
using overview::NoticeKind;
using overview::SubMenu;

namespace {

// Shows the options menu, its sub-menus, the farm settings page and the deletion flow on a
// navigator and reads back the tiles, cards, sheets and notices. A role is kept in two places: a
// real auth controller feeds the access maps and a fake one feeds the menu, so `signIn` updates
// both. Farm data is published by hand, and deletions and farm selections wait until the test
// answers them. Sheets stack, so the tests look at the topmost one to tell what a tap opened. The
// deletion fixture adds a named farm and a confirmed start.
class MenuTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        stack.storeSession(u"user-1"_s);
        // The gates under test are 110 for farm settings, 502 for finance and 1301 for deleting a
        // farm. Managers lack 1301 and staff have none of them. The maps are stored before the
        // access controller is built, which reads them from there.
        test::storeAccessMap(stack.services, nlohmann::json{{"farmowner", {110, 502, 1301}}, {"manager", {110, 502}},
                                                            {"staff", nlohmann::json::array()}});
        signIn(u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(realAuth, stack.session.secureStorage(), stack.clock);
        // The maps load asynchronously. A menu opened earlier could be judged before any rights
        // are known.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        farmData.set(test::overviewFarm());
    }
    void TearDown() override
    {
        UiFixture::TearDown();
        // Turns the event loop once more after the interface is gone, so work still queued can run
        // while the fixture's members exist.
        test::spin(std::chrono::milliseconds(5));
    }
    /// Signs in with `role` both where the access maps and where the menu look.
    void signIn(const QString &role)
    {
        test::publishSignedIn(stack.session, role);
        // Takes `farms` as it is now. A test that changes the list later has to publish a new
        // state itself.
        net::Authenticated a = test::FakeAuth::signedInOn(9002, farms);
        a.farmRole = role;
        a.role = role;
        // Replaces the fake's default id with that of the stored session. The manager test gives
        // its staff row the same id to make it the user's own.
        a.userId = u"user-1"_s;
        auth.become(a);
    }
    overview::MenuServicesPtr services()
    {
        // The tests fill `links` and `timings` before they open a menu, because they are handed
        // over here.
        overview::OverviewMenuServices s{auth,
                                         *access,
                                         farmData,
                                         t,
                                         [this](qint64 farmId) { return fakeDelete(farmId); },
                                         [this](const QString &text, NoticeKind kind) { notices.push_back({text, kind}); },
                                         links,
                                         timings};
        // Entries without a link of their own end up here, recorded by translation key and not by
        // the text shown.
        s.links.comingSoon = [this](QWidget *, const QString &feature) { comingSoon << feature; };
        return std::make_shared<const overview::OverviewMenuServices>(std::move(s));
    }
    QCoro::Task<farm::OperationOutcome> fakeDelete(qint64 farmId)
    {
        deleted.push_back(farmId);
        // This completion is not renewed after it finishes, unlike the one in `FakeAuth`, so a
        // second deletion in the same test would not wait.
        co_await engine::Completion::wait(deletion);
        co_return outcome;
    }
    void finishDeletion(farm::OperationOutcome result)
    {
        // Set before the completion finishes, because the resumed deletion returns whatever
        // `outcome` holds by then.
        outcome = std::move(result);
        deletion->finish();
        QApplication::processEvents();
    }
    overview::OverviewOptionsMenu *openMenu()
    {
        // The coroutine goes on after the handle is dropped, for as long as the menu needs it.
        QCoro::Task<> showing = overview::showOverviewMainMenu(navigator, services(), u"Farm"_s, 9002, u"Hillside Plot"_s);
        Q_UNUSED(showing);
        QApplication::processEvents();
        return navigator->findChild<overview::OverviewOptionsMenu *>();
    }
    template<typename T>
    T *top() const
    {
        // Searching the top sheet alone gives null when a different kind of sheet covers the
        // wanted one. A search of the whole navigator would find the covered one too.
        QWidget *content = navigator->topSheetContent();
        if (!content)
            return nullptr;
        // `findChild` does not look at the widget it is called on, so the content itself is tried
        // first.
        if (auto *direct = qobject_cast<T *>(content))
            return direct;
        return content->findChild<T *>();
    }
    overview::MenuSubSheet *openSub(SubMenu kind)
    {
        overview::openSubMenu(navigator, services(), kind);
        QApplication::processEvents();
        return top<overview::MenuSubSheet>();
    }
    void trigger(overview::MenuSubSheet *sheet, MenuItem item)
    {
        // A failed ASSERT leaves only this helper, so the caller still runs its next checks.
        ASSERT_NE(sheet, nullptr);
        overview::MenuOptionCard *card = sheet->card(item);
        ASSERT_NE(card, nullptr);
        tap(card, card->rect().center());
    }
    /// Whether a visible label shows `text`, wrapped onto lines or not.
    static bool showsWrapped(const QWidget *root, const QString &text)
    {
        // `isVisibleTo` asks whether the label would show once `root` does. Line breaks are turned
        // into spaces in a copy, so the same text matches at any width.
        for (const QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && QString(label->text()).replace(u'\n', u' ') == text)
                return true;
        return false;
    }
    std::vector<MenuItem> tileItems(overview::OverviewOptionsMenu *menu) const
    {
        std::vector<MenuItem> out;
        // Keeps the order of the tiles, so a comparison with this list checks their places as
        // well.
        for (overview::MenuOptionTile *tile : menu->tiles())
            out.push_back(tile->item());
        return out;
    }

    test::NetStack stack;
    net::AuthController realAuth{stack.transport, stack.session};
    // Built in SetUp and not here, since it needs the stored maps and the signed-in session.
    std::unique_ptr<access::AccessController> access;
    // Declared before `auth`, whose initializer copies it. Farm 9002 is the open one, which leaves
    // 9001 as the farm to move to after a deletion.
    std::vector<nlohmann::json> farms{{{"farmId", 9002}, {"farmName", "Hillside Plot"}},
                                      {{"farmId", 9001}, {"farmName", "Green Valley Farm"}}};
    test::FakeAuth auth{9002, farms};
    test::FixedFarmData farmData;
    overview::OverviewMenuLinks links;
    // Far longer than a test takes. The slow deletion test shortens the limit it wants to reach.
    overview::OverviewMenuTimings timings{std::chrono::seconds(10), std::chrono::seconds(5)};
    std::vector<std::pair<QString, NoticeKind>> notices;
    QStringList comingSoon;
    std::vector<qint64> deleted;
    std::shared_ptr<engine::Completion> deletion = std::make_shared<engine::Completion>();
    farm::OperationOutcome outcome;
};

TEST_F(MenuTest, TheOwnerSeesEveryFarmTileAndTheDeleteEntry)
{
    overview::OverviewOptionsMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tiles().size(), 11u) << "eight farm management tiles and three resources tiles";
    EXPECT_NE(menu->tile(MenuItem::CreateFarm), nullptr);
    EXPECT_TRUE(shows(navigator, u"Farm Management"_s));

    menu->tile(MenuItem::Settings)->trigger();
    QApplication::processEvents();
    overview::MenuSubSheet *settings = top<overview::MenuSubSheet>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->cards().size(), 5u);
    ASSERT_NE(settings->card(MenuItem::DeleteFarm), nullptr);
    EXPECT_TRUE(shows(settings, u"Delete Farm"_s));
    EXPECT_TRUE(showsWrapped(settings, u"Permanently delete this farm and all its data"_s));
    EXPECT_EQ(navigator->sheetCount(), 2) << "the sub-menu opens over the main sheet";
}

TEST_F(MenuTest, AWorkerGetsTheNoAccessSheetForFinance)
{
    signIn(u"Worker"_s);
    // SetUp signed in an owner, so the change of role has to reach the controllers before the menu
    // opens.
    QApplication::processEvents();
    overview::OverviewOptionsMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The finance tile is listed although a worker may not use it: the refusal comes on the tap.
    EXPECT_EQ(tileItems(menu), (std::vector<MenuItem>{MenuItem::QrManagement, MenuItem::ActivityScheduling,
                                                      MenuItem::MyEmployment, MenuItem::FinanceSettings,
                                                      MenuItem::Settings, MenuItem::Guide, MenuItem::JourneyMap}));
    menu->tile(MenuItem::FinanceSettings)->trigger();
    QApplication::processEvents();
    auto *panel = top<access::NoAccessPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->featureCode(), 502);
    // The finance sub-menu must not have opened in place of the refusal.
    EXPECT_EQ(top<overview::MenuSubSheet>(), nullptr);

    overview::MenuSubSheet *settings = openSub(SubMenu::Settings);
    ASSERT_NE(settings, nullptr);
    // Entries inside the settings sub-menu are left out when the role lacks them, unlike the
    // finance tile, which stays and refuses.
    EXPECT_EQ(settings->card(MenuItem::FarmSetup), nullptr);
    EXPECT_EQ(settings->card(MenuItem::DeleteFarm), nullptr) << "feature 1301 is the owner's";
}

TEST_F(MenuTest, AManagerOpensFinanceOnlyWithTheWholeFarm)
{
    signIn(u"FarmManager"_s);
    farm::FarmDataLoadedState data = test::overviewFarm();
    farm::StaffSummary own;
    own.staffId = 3;
    own.userId = u"user-1"_s;
    // The manager's map does contain 502, so a refusal here comes from the staff row and not from
    // the access map.
    own.isWholeFarmAssigned = false;
    data.staff = farm::Immutable(std::vector<farm::StaffSummary>{own});
    farmData.set(data);
    QApplication::processEvents();
    overview::OverviewOptionsMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // One tile fewer than the owner's eleven.
    EXPECT_EQ(menu->tiles().size(), 10u);
    EXPECT_EQ(menu->findChildren<QWidget *>(u"MenuTileFiller"_s).size(), 2) << "one empty place in each last row";
    menu->tile(MenuItem::FinanceSettings)->trigger();
    QApplication::processEvents();
    EXPECT_NE(top<access::NoAccessPanel>(), nullptr);
    // Closes the refusal, so that the next look at the top sheet finds what the second tap opened.
    ui::AppDialogs::close(navigator->topSheetContent());
    QApplication::processEvents();

    own.isWholeFarmAssigned = true;
    data.staff = farm::Immutable(std::vector<farm::StaffSummary>{own});
    data.generation = 2;
    farmData.set(data);
    // The same open menu is tapped again. The gate therefore has to read the staff row at the tap
    // and not keep what it found when the menu opened.
    menu->tile(MenuItem::FinanceSettings)->trigger();
    QApplication::processEvents();
    overview::MenuSubSheet *finance = top<overview::MenuSubSheet>();
    ASSERT_NE(finance, nullptr);
    EXPECT_EQ(finance->kind(), SubMenu::Finance);
}

TEST_F(MenuTest, EntriesOpenTheirLinksOrTheComingSoonScreen)
{
    QStringList opened;
    links.qrManagement = [&](QWidget *) { opened << u"qr"_s; };
    links.myEmployment = [&](QWidget *) { opened << u"employment"_s; };
    overview::OverviewOptionsMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->tile(MenuItem::QrManagement)->trigger();
    // No link is set for this entry, so it goes to the coming-soon callback while the QR entry
    // uses its own.
    menu->tile(MenuItem::StructureManagement)->trigger();
    EXPECT_EQ(opened, QStringList{u"qr"_s});
    EXPECT_EQ(comingSoon, QStringList{u"overviewOptions.structureManagement.shortTitle"_s});

    menu->tile(MenuItem::MyEmployment)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(opened.last(), u"employment"_s);
    EXPECT_EQ(navigator->sheetCount(), 0) << "the menu closes first";

    overview::MenuSubSheet *guide = openSub(SubMenu::Guide);
    trigger(guide, MenuItem::VideoTutorials);
    // This entry answers with a snack bar and not through the coming-soon callback.
    EXPECT_EQ(navigator->snackBarText(), u"Coming soon"_s);
}

TEST_F(MenuTest, TheFlockEntriesFollowTheFarmData)
{
    QList<qint64> addTo;
    int addFlock = 0;
    links.addAnimals = [&](QWidget *, qint64 flockId) { addTo << flockId; };
    links.addFlock = [&](QWidget *) { ++addFlock; };
    // Set before the sheet opens, so the sheet starts in its loading form and has to fill in place
    // when the data comes.
    farmData.set(farm::FarmDataLoadingState{});
    overview::MenuSubSheet *flocks = openSub(SubMenu::Flocks);
    ASSERT_NE(flocks, nullptr);
    EXPECT_TRUE(flocks->loading());
    EXPECT_TRUE(flocks->cards().empty()) << "nothing can be used before the data loads";

    farmData.set(test::overviewFarm());
    QApplication::processEvents();
    EXPECT_FALSE(flocks->loading());
    EXPECT_TRUE(shows(flocks, u"4 animals"_s));
    EXPECT_TRUE(showsWrapped(flocks, u"Add Animals to an Existing Flock"_s));
    trigger(flocks, MenuItem::AddAnimals);
    QWidget *row = nullptr;
    // Rows share one object name, so the wanted one is found by its `flockId` property.
    for (QWidget *w : navigator->findChildren<QWidget *>(u"FlockPickerRow"_s))
        if (w->property("flockId").toLongLong() == 2)
            row = w;
    ASSERT_NE(row, nullptr);
    tap(row, {5, 5});
    // The id of the tapped row has to reach the link, not just the fact that a row was tapped.
    EXPECT_EQ(addTo, QList<qint64>{2});

    farm::FarmDataLoadedState empty = test::overviewFarm();
    empty.flocks = farm::Immutable(std::vector<farm::FlockSummary>{});
    empty.generation = 3;
    farmData.set(empty);
    QApplication::processEvents();
    // With no flocks there is nothing to pick from, so the entry offers to create one instead of
    // showing the picker.
    trigger(flocks, MenuItem::RemoveAnimals);
    QPushButton *create = navigator->findChild<QPushButton *>(u"NoFlocksCreate"_s);
    ASSERT_NE(create, nullptr);
    create->click();
    QApplication::processEvents();
    EXPECT_EQ(addFlock, 1);
}

TEST_F(MenuTest, TheStaffSheetCountsTheStaffRows)
{
    overview::MenuSubSheet *staff = openSub(SubMenu::Staff);
    ASSERT_NE(staff, nullptr);
    const QLabel *count = staff->findChild<QLabel *>(u"StaffCount"_s);
    ASSERT_NE(count, nullptr);
    // The expected number is taken from the same test farm, so adding staff there does not break
    // this test.
    EXPECT_EQ(count->text(), QString::number(test::overviewFarm().staff->size()) + u" staff members"_s);
}

TEST_F(MenuTest, AMenuCardsDescriptionTakesTheWidthOfAWideRow)
{
    // Wide enough for the description to fit on one line; the card is checked to be over 1000 wide
    // before its text is judged.
    window()->resize(1280, 900);
    overview::MenuSubSheet *staff = openSub(SubMenu::Staff);
    ASSERT_NE(staff, nullptr);
    overview::MenuOptionCard *card = staff->card(MenuItem::ManageStaff);
    ASSERT_NE(card, nullptr);
    QCoreApplication::processEvents();
    const QLabel *description = card->findChild<QLabel *>(u"MenuOptionDescription"_s);
    ASSERT_NE(description, nullptr);
    EXPECT_GT(card->width(), 1000);
    EXPECT_FALSE(description->text().contains(u'\n')) << description->text().toStdString();
    // A label can wrap without a newline in its text, so the height is checked too. With a line
    // spacing of 16, for example, it has to stay under 32.
    EXPECT_LT(description->height(), description->fontMetrics().lineSpacing() * 2) << "one line where the row has room";
}

// Farm settings -----------------------------------------------------------------------------------------------

TEST_F(MenuTest, TheFarmSettingsHubWaitsForTheDataAndOpensTheScreens)
{
    int unitChanges = 0;
    links.unitSettings = [&](QWidget *context, std::function<void()> changed) {
        auto *form = new QPushButton(u"Save units"_s);
        // `changed` is copied because the click comes after this function has returned. With the
        // form as context, the connection ends when the form is destroyed.
        QObject::connect(form, &QPushButton::clicked, form, [changed, &unitChanges] {
            ++unitChanges;
            changed();
        });
        ui::AppDialogs::open(form, context, 100);
    };
    farmData.set(farm::FarmDataLoadingState{});
    auto *hub = new overview::FarmSettingsScreen(services());
    navigator->pushPage(hub);
    QApplication::processEvents();
    EXPECT_EQ(hub->view(), overview::FarmSettingsScreen::View::Loading);
    farmData.set(test::overviewFarm());
    QApplication::processEvents();
    ASSERT_EQ(hub->view(), overview::FarmSettingsScreen::View::Groups);
    // The page opened while loading has to turn into the groups itself and not be replaced by
    // another.
    EXPECT_EQ(navigator->currentPage(), hub) << "the page stays";
    EXPECT_TRUE(shows(hub, u"Measurement Units"_s));
    // Counted after the data arrived, so only the rebuild caused by the saved unit is measured.
    const int builds = hub->builds();

    hub->openSetting(overview::FarmSettingsScreen::Setting::Units);
    QApplication::processEvents();
    click(u"Save units"_s);
    EXPECT_EQ(unitChanges, 1);
    EXPECT_EQ(hub->builds(), builds + 1) << "a saved unit rebuilds the hub";

    hub->openSetting(overview::FarmSettingsScreen::Setting::ItemPrices);
    EXPECT_EQ(comingSoon.last(), u"overviewOptions.farmSettings.itemPrices"_s) << "a form not linked yet";
}

TEST_F(MenuTest, TheFarmSettingsHubIsClosedWithoutItsFeature)
{
    signIn(u"Worker"_s);
    QApplication::processEvents();
    auto *hub = new overview::FarmSettingsScreen(services());
    navigator->pushPage(hub);
    QApplication::processEvents();
    EXPECT_EQ(hub->view(), overview::FarmSettingsScreen::View::Denied);
    EXPECT_EQ(hub->findChild<access::NoAccessPanel *>()->featureCode(), 110);
    // Called directly, as no row is there to tap. The hub has to refuse by itself, or the unit
    // form would open without the right.
    hub->openSetting(overview::FarmSettingsScreen::Setting::Units);
    EXPECT_EQ(navigator->sheetCount(), 0);
}

// Deleting a farm ---------------------------------------------------------------------------------------------

class FarmDeletionTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        farm::FarmDataLoadedState data = test::overviewFarm();
        // The confirmation and the notices quote this name, and it matches farm 9002 in `farms`.
        data.farm->farmName = u"Hillside Plot"_s;
        farmData.set(data);
    }
    /// Starts the flow and answers its confirmation.
    void start(bool confirm = true)
    {
        // The flow runs up to its confirmation. Dropping the handle does not stop it, and the
        // later steps are driven through the box and `finishDeletion`.
        QCoro::Task<> flow = overview::confirmFarmDeletion(navigator, services());
        Q_UNUSED(flow);
        QApplication::processEvents();
        overview::ConfirmBox *box = navigator->findChild<overview::ConfirmBox *>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(shows(box, u"Farm: Hillside Plot"_s));
        if (confirm) {
            // Two clicks with no events processed between them stand for a double tap; the first
            // test checks that one deletion is sent.
            box->confirmButton()->click();
            box->confirmButton()->click();
        } else {
            box->cancelButton()->click();
        }
        QApplication::processEvents();
    }
    static farm::OperationOutcome succeeded()
    {
        return {1, farm::OutcomeKind::Succeeded, u"Farm deleted successfully"_s, {}, {}, true, false};
    }
};

TEST_F(FarmDeletionTest, DeletesThenSwitchesToTheFirstRemainingFarm)
{
    start();
    EXPECT_EQ(deleted, std::vector<qint64>{9002}) << "a double tap confirms once";
    EXPECT_TRUE(shows(navigator, u"Deleting farm..."_s));
    finishDeletion(succeeded());
    EXPECT_FALSE(shows(navigator, u"Deleting farm..."_s));
    // Without 9002 the list holds only 9001, so that is the farm selected.
    EXPECT_EQ(auth.selected, std::vector<qint64>{9001});
    EXPECT_TRUE(notices.empty()) << "\"Switched to\" waits for the selection's answer";
    auth.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices.front(),
              (std::pair{u"Farm \"Hillside Plot\" deleted. Switched to \"Green Valley Farm\""_s, NoticeKind::Success}));
}

TEST_F(FarmDeletionTest, TheLastFarmSignsOutWithoutANotice)
{
    farms = {{{"farmId", 9002}, {"farmName", "Hillside Plot"}}};
    // The fake controller holds its own copy of the two farms from SetUp, so changing `farms`
    // alone would leave 9001 to switch to.
    auth.become(test::FakeAuth::signedInOn(9002, farms));
    start();
    finishDeletion(succeeded());
    EXPECT_EQ(auth.signOuts, 1);
    EXPECT_TRUE(auth.selected.empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(FarmDeletionTest, AFailureStaysOnTheFarm)
{
    start();
    // The first flag is false here, and the flow neither selects a farm nor signs out.
    finishDeletion({1, farm::OutcomeKind::Failed, u"Failed to delete farm: Not allowed"_s, {}, {}, false, false});
    EXPECT_TRUE(auth.selected.empty());
    EXPECT_EQ(auth.signOuts, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front(), (std::pair{u"Failed to delete farm: Not allowed"_s, NoticeKind::Failure}));
}

TEST_F(FarmDeletionTest, ALocalFailureAfterTheServerDeletedStillMovesOn)
{
    start();
    // Also a failure, but with the first flag true: the farm is gone on the server, so staying on
    // it is not possible and the flow selects 9001.
    finishDeletion({1, farm::OutcomeKind::Failed, u"Failed to delete farm locally: locked"_s, {}, {}, true, false});
    ASSERT_EQ(notices.size(), 1u);
    // The warning is there before the selection is answered, unlike the success notice, which
    // waits for it.
    EXPECT_EQ(notices.front().second, NoticeKind::Warning);
    EXPECT_EQ(auth.selected, std::vector<qint64>{9001});
    auth.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return notices.size() == 1 && auth.selected.size() == 1; }));
}

TEST_F(FarmDeletionTest, CancellingSendsNothing)
{
    start(false);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(FarmDeletionTest, ASlowDeletionClosesTheProgressAndIsStillFollowed)
{
    // Shortened before `start`, which builds the services that carry it.
    timings.deletionProgress = std::chrono::milliseconds(40);
    start();
    // A tap outside the progress dialog does not close it.
    const std::optional<bool> dismissed = test::runTask(navigator->requestDismissTopSheet(), std::chrono::milliseconds(20));
    EXPECT_FALSE(dismissed.value_or(false));
    EXPECT_TRUE(shows(navigator, u"Deleting farm..."_s));
    ASSERT_TRUE(test::waitUntil([&] { return !notices.empty(); }));
    // The limit ends the progress dialog and not the deletion, whose outcome is still awaited.
    EXPECT_EQ(notices.front(), (std::pair{u"Still deleting farm \"Hillside Plot\"…"_s, NoticeKind::Warning}));
    EXPECT_FALSE(shows(navigator, u"Deleting farm..."_s));

    // A second tap on the entry meanwhile opens nothing.
    QCoro::Task<> again = overview::confirmFarmDeletion(navigator, services());
    Q_UNUSED(again);
    QApplication::processEvents();
    EXPECT_EQ(navigator->findChild<overview::ConfirmBox *>(), nullptr);

    finishDeletion(succeeded());
    EXPECT_EQ(auth.selected, std::vector<qint64>{9001});
    // The switch that follows is answered too: a flow left waiting for it would hold its services for good.
    auth.answer(true);
    // The warning came first; the second notice is the success, told once the selection has been
    // answered.
    ASSERT_TRUE(test::waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices.back().second, NoticeKind::Success);
}

} // namespace
