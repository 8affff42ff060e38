// The whole path a newcomer takes: the demo user signs in, the demo farm arrives in the local database through
// the websocket session's sync, and the owner's home shell opens on the loaded farm.
#include "shellfixture.h"

#include "access/accesscontroller.h"
#include "app/widgets/authapp.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/comingsoonscreen.h"
#include "assistant/screens/journeymappanel.h"
#include "dashboard/screens/settings/dashboardsettingsscreen.h"
#include "farmdesign/screens/createfarmscreen.h"
#include "farmdesign/screens/structuremanagementscreen.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "finance/screens/transactionsscreen.h"
#include "guides/screens/guidescreen.h"
#include "qr/widgets/qrmanagementscreen.h"
#include "staff/screens/addstaffscreen.h"
#include "staff/screens/managestaffscreen.h"
#include "staff/screens/myemploymentscreen.h"
#include "app/widgets/featurehooks.h"
#include "app/widgets/homeshell.h"
#include "app/widgets/hometabs.h"
#include "app/widgets/farmmenu.h"
#include "app/widgets/shownfarmselection.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "flocks/screens/addanimalsscreen.h"
#include "flocks/screens/addflockscreen.h"
#include "flocks/screens/flockpickersheet.h"
#include "flocks/screens/flockdeletionscreen.h"
#include "flocks/screens/removeanimalsscreen.h"
#include "flocks/screens/trackedproducescreen.h"
#include "flocks/screens/typepricesscreen.h"
#include "flocks/screens/unitpreferencesscreen.h"
#include "overview/screens/farmsettingsscreen.h"
#include "overview/screens/farmdeletionflow.h"
#include "overview/screens/farmswitchtile.h"
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewdialogs.h"
#include "overview/screens/overviewoptionsmenu.h"
#include "profile/screens/profilescreen.h"
#include "profile/screens/profilewidgets.h"
#include "maps/screens/diseaseoutbreakmap.h"
#include "referral/screens/referralscreen.h"
#include "reports/screens/offlinereportsscreen.h"
#include "reports/screens/reportinghub.h"
#include "activities/screens/activityschedulingscreen.h"
#include "ui/appdialogs.h"
#include "settings/screens/generalsettingsscreen.h"
#include "settings/settingscontroller.h"
#include "engine/widgets/tapframe.h"
#include "database/farmdatabase.h"
#include "devserver/accountscrypto.h"
#include "engine/widgets/navigator.h"
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "profile/profileidentity.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/guideentry.h"
#include "app/sessionassistant.h"
#include "assistant/assistantcontroller.h"
#include "assistant/assistantreplies.h"
#include "guides/screens/guidescreen.h"
#include "guides/screens/guidesubtopicreader.h"
#include "guides/screens/guidetopicscreen.h"
#include "staff/screens/managestaffscreen.h"
#include "ui/askassistantbutton.h"
#include "flocks/screens/addflockscreen.h"
#include "qr/widgets/qrimage.h"
#include "sync/sessionsync.h"

#include <QtGui/QImage>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <QtCore/QDir>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;

namespace {

// Runs the application against the fixture's local server, from sign-in to the screens the demo
// farm's data leads to. A test starts it through startWithFeatures or startAsDemoOwner, except the
// one on the user id card, which needs just the server and the stored token. Sign-in, sync and
// navigation finish in the event loop, so a test acts and then polls with waitUntil before it
// reads the outcome. The sync engines and the tests share one process-wide FarmDatabase, which
// lets a test query directly what the sync has stored. Farm data is asked for again through
// loadedFarm at each step, because a reload may replace it.
class DemoFarmTest : public test::ShellFixture {
protected:
    void startWithFeatures()
    {
        app::AppServicesOptions options;
        // Both bases and the TLS configuration come from the fixture's own server, so requests and
        // the websocket reach the same data that the tests read or change through the stack.
        options.server.apiBase = stack.server.apiBase();
        options.server.socketBase = stack.server.socketBase();
        options.tls = stack.server.sslConfiguration();
        options.timings = test::fastAppTimings();
        // The locale is fixed so that the run does not depend on the machine: several tests
        // compare English texts letter by letter, such as "Switched to Hillside Plot" and "View
        // Staff List".
        options.deviceLocale = [] { return u"en_GB"_s; };
        // The engines write into the same shared database that the tests query, so a row count
        // taken in a test is a count of what the sync has stored or cleared.
        options.syncEngines = sync::sessionSyncFactory(db::FarmDatabase::shared());
        auto services = std::make_unique<app::AppServices>(stack.channels, std::move(options));
        services->start();
        // The hooks are built from the services before these are moved into the root. The move
        // hands over just the pointer, and the services object stays at its address, so references
        // the hooks took to it remain valid.
        app::ShellHooks hooks = app::featureHooks(*services);
        root = new app::AppRoot(std::move(services), std::move(hooks));
        show(root);
    }
    /// Starts the application and signs the demo owner in, up to the owner's application.
    void startAsDemoOwner()
    {
        startWithFeatures();
        // A failed ASSERT leaves this helper but not the test that called it. That is why callers
        // wrap startAsDemoOwner in ASSERT_NO_FATAL_FAILURE; without it a test would go on with no
        // owner's application.
        ASSERT_TRUE(waitForKind(app::AppKind::Auth));
        // The first-run language chooser would open over whatever a test opens, at a moment that depends on how
        // long the dashboards take to build: these tests are about the farm, so it is answered beforehand.
        ASSERT_TRUE(test::runTask(services().settings().add(settings::LanguageDialogDismissed{})));
        signIn(QString::fromUtf16(devserver::accounts::AccountsService::DemoEmail),
               QString::fromLatin1(test::ServerStack::DemoPassword));
        ASSERT_TRUE(waitForKind(app::AppKind::Owner));
    }
    // Gives the farm data of the running role application, or null when there is no such
    // application, its source is not the store-backed one, or the store's state is not a loaded
    // one. Callers therefore poll it and test for null in each round. The pointer looks into the
    // store's current state, so ask again after a wait, and copy out a value that must outlast a
    // reload.
    const farm::FarmDataFields *loadedFarm()
    {
        app::RoleApp *app = roleApp();
        if (!app)
            return nullptr;
        // The session hands out its farm data through a general type; the store whose state is
        // inspected here belongs to the store-backed implementation, hence the cast.
        auto *source = dynamic_cast<app::FarmDataStoreSource *>(&app->session().farmData());
        return source ? farm::loadedFarmData(source->store().state()) : nullptr;
    }
};

/// Whether `widget` is, or holds, a `T`.
template<typename T>
bool holds(const QWidget *widget)
{
    // findChild looks at descendants and not at the widget itself, so the widget is tried first: a
    // page that is itself a T counts as well as one that wraps it. The widget must not be null.
    // Because the signature is the same for each T, the instances fit as plain function pointers
    // in the tests' tables.
    return qobject_cast<const T *>(widget) || widget->findChild<T *>();
}

/// The `T` the top sheet holds: closed sheets may still wait for their deletion under the navigator.
template<typename T>
T *onTopOf(const engine::Navigator &navigator)
{
    // Null while no sheet is open, which the callers' polls treat as one more round to wait.
    QWidget *sheet = navigator.topSheetContent();
    if (!sheet)
        return nullptr;
    if (auto *found = qobject_cast<T *>(sheet))
        return found;
    return sheet->findChild<T *>();
}

} // namespace

// Follows the demo farm through its life on one device: sign-in, the session that names the farm,
// the arrival of its data and access map, sign-out, and the sign-in of another user, after which
// its rows must be gone. The stages build on each other, so most steps are fatal when they fail.
TEST_F(DemoFarmTest, TheDemoUserSignsInAndTheDemoFarmArrivesThroughTheSync)
{
    const QString email = QString::fromUtf16(devserver::accounts::AccountsService::DemoEmail);
    // This store works on the server's own database, so the password set here is the one the
    // server checks when the application signs in further down. It has to be set before that
    // sign-in.
    devserver::accounts::AccountsStore accounts(stack.database());
    const auto demo = accounts.userByEmail(email);
    ASSERT_TRUE(demo) << "the local farm server makes the demo user";
    accounts.setPasswordHash(demo->id, devserver::accounts::hashPassword(u"demo-password-1"_s));

    startWithFeatures();
    ASSERT_TRUE(waitForKind(app::AppKind::Auth));
    signIn(email, u"demo-password-1"_s);
    ASSERT_TRUE(waitForKind(app::AppKind::Owner));
    auto *endpoint = devserver::SessionEndpoint::of(stack.server.server());
    // The websocket session is opened after the owner's application appears, so its acceptance is
    // awaited. The next line also needs it: back() on an empty list is not allowed.
    ASSERT_TRUE(test::waitUntil([&] { return !endpoint->accepted().isEmpty(); }, 10s));
    EXPECT_EQ(endpoint->accepted().back().selectedFarmId, std::optional<qint64>(9001))
        << "the session names the demo farm";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The data is fetched anew in each round, since each part that merges in may bring a
            // new state. The null test comes first and guards the reads behind it.
            const farm::FarmDataFields *farm = loadedFarm();
            // Structure and livestock merge in as their own loads finish.
            return farm && !farm->flocks->empty() && !farm->animals->empty() && !farm->staff->empty()
                   && !farm->buildings->empty() && !farm->accounts->empty();
        },
        20s))
        << "the demo farm's flocks, animals and staff reach the farm data store";
    // The session announcement carried the access map: the owner's farm operations pass their checks.
    access::AccessController &access = roleApp()->session().access();
    // The feature checks that follow are single reads and not polls, so the maps must have arrived
    // before them.
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access.state()); }, 10s));
    EXPECT_TRUE(access.hasFeatureAccess(1300));
    EXPECT_TRUE(access.hasFeatureAccess(1301));
    const farm::FarmDataFields *farm = loadedFarm();
    EXPECT_TRUE(farm->farm.has_value());
    EXPECT_FALSE(farm->buildings->empty());
    EXPECT_FALSE(farm->accounts->empty());
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->shell().homeRoute().tabs() != nullptr; }));

    // Pictures are taken just when TOLVANE_SCREENSHOT_DIR names a folder; otherwise the block is
    // skipped and the test's result does not depend on it. The short spin lets the event loop
    // finish pending layout and painting before the grab.
    if (const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        test::spin(300ms);
        EXPECT_TRUE(grab(folder + u"/shell_demo_farm.png"_s));
    }

    // The next user of the device does not find the demo farm in the local database.
    db::FarmDatabase &local = db::FarmDatabase::shared();
    // Runs the query again at each call, so the same lambda serves to wait for the rows of farm
    // 9001, to see them outlast the sign-out and to see them gone.
    const auto demoTransactions = [&local] {
        return local.select(local.transactions()).where(local.transactions().farmId().eq(qint64(9001))).get().size();
    };
    // The books arrive in their own sync load, after the accounts.
    ASSERT_TRUE(test::waitUntil([&] { return demoTransactions() > 0u; }, 10s));
    // The count was above zero before this step and is checked again after it. Without that, the
    // zero expected at the end would also hold for a database that had never received the books.
    ASSERT_TRUE(test::runTask(services().auth().add(net::SignOutRequested{})));
    ASSERT_TRUE(waitForKind(app::AppKind::Auth));
    EXPECT_GT(demoTransactions(), 0u) << "signing out alone removes nothing";
    // The new user has to be a different one from the demo owner: it is the change of user, and
    // not the sign-out, that the rows must not survive.
    stack.createUser(u"next@farm.test"_s, u"password-1"_s);
    signIn(u"next@farm.test"_s, u"password-1"_s);
    ASSERT_TRUE(waitForKind(app::AppKind::Owner));
    // The count below is read once, so the test first waits until this user's farm data has been
    // loaded. By that phase the clearing, which belongs before the read, must have happened.
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->session().farmData().phase() == app::FarmDataPhase::Loaded; }, 10s));
    EXPECT_EQ(demoTransactions(), 0u) << "gone before the next user's farm data was read";
}

// Makes the round trip of the card's code without starting the application: signing in stores a
// token, the identity takes the user name and the image from it, and the decoded picture must give
// back the same name, "demo".
TEST_F(DemoFarmTest, TheUserIdCardShowsACodeThatScansBackToTheUserName)
{
    int status = 0;
    stack.signIn(QString::fromUtf16(devserver::accounts::AccountsService::DemoEmail),
                 QString::fromLatin1(test::ServerStack::DemoPassword), &status);
    // A refused sign-in would leave no usable token, and the later checks would then fail for a
    // reason that has nothing to do with the image.
    ASSERT_EQ(status, 200);
    profile::ProfileIdentity identity;
    identity.applyToken(stack.services.secureStore.value(u"jwt"_s));
    EXPECT_EQ(identity.username, u"demo"_s);
    const std::optional<QByteArray> png = profile::ProfileIdentity::qrImageBytes(identity.qrImage);
    ASSERT_TRUE(png) << "the token carries the image";
    // QImage::fromData reports bytes it cannot read as PNG by a null image, so that is ruled out
    // before the decoder gets it.
    const QImage image = QImage::fromData(*png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qr::decodeQrImage(image), std::optional<QString>(u"demo"_s));
}

// Clicks each service tile in turn and sorts what follows by the navigator's two counters: depth
// grows when a page opens, sheetCount when a sheet does. Each round puts both back to where they
// were, so that the next tile starts from the bare shell. The account entry for the settings is
// followed at the end.
TEST_F(DemoFarmTest, TheDiscoverTabsEntriesLeadToTheirScreenOrTheComingSoonSheet)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->shell().homeRoute().tabs() != nullptr; }, 20s));
    app::HomeTabs *tabs = roleApp()->shell().homeRoute().tabs();
    // The position is looked up by the tab's kind, because which tabs exist depends on the user's
    // role and a fixed number would point elsewhere when one is missing.
    const int discover = static_cast<int>(tabs->tabs().indexOf(app::HomeTab::Discover));
    tabs->selectTab(discover);
    auto *profile = qobject_cast<profile::ProfileScreen *>(tabs->tabScreen(discover));
    ASSERT_NE(profile, nullptr);
    engine::Navigator &navigator = roleApp()->navigator();
    // Tiles are told apart by their visible label, so the expected labels go through the same
    // translations the application uses.
    const QString t = services().translations()->translate(u"profile.services.marketplace"_s);
    const QString offline = services().translations()->translate(u"profile.services.offline_reports"_s);
    const QString affiliate = services().translations()->translate(u"profile.services.affiliate"_s);
    const QString diseaseMonitor = services().translations()->translate(u"profile.services.sarnik"_s);

    // The built services open their own page; the others the coming-soon sheet.
    const std::map<QString, std::function<bool(QWidget *)>> pages{
        {offline, [](QWidget *page) { return qobject_cast<reports::OfflineReportsScreen *>(page) != nullptr; }},
        {affiliate, [](QWidget *page) { return qobject_cast<referral::ReferralScreen *>(page) != nullptr; }},
        {diseaseMonitor, [](QWidget *page) { return qobject_cast<maps::DiseaseOutbreakMap *>(page) != nullptr; }},
    };
    for (auto *tile : profile->findChildren<profile::ProfileServiceTile *>()) {
        SCOPED_TRACE(tile->label().toStdString());
        // Taken before the click, as the measure for this tile. With a depth of 1, an opened page
        // makes it 2 and pop() brings it back to 1.
        const int depth = navigator.depth();
        QTest::mouseClick(tile, Qt::LeftButton);
        if (const auto page = pages.find(tile->label()); page != pages.end()) {
            ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth + 1; }));
            EXPECT_TRUE(page->second(navigator.currentPage()));
            navigator.pop();
            ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth; }));
            continue;
        }
        // For a tile outside the table it is not known beforehand whether a page or a sheet will
        // open, so either one ends the wait, and the branches below sort out which it was.
        ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() > depth || navigator.sheetCount() > 0; }))
            << "every tile opens something";
        if (navigator.depth() > depth) {
            // The guides, live support and my employment: pages of their own, tested beside them.
            navigator.pop();
            ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth; }));
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == 1; }));
        // The lookup gives null when the sheet is not the coming-soon one. That is no failure
        // here, just another kind of sheet.
        auto *sheet = navigator.topSheetContent()->findChild<app::ComingSoonScreen *>();
        if (!sheet) {
            // The animal guide: a sheet of its own, tested beside it.
            navigator.finish(navigator.topSheetContent());
            ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == 0; }));
            continue;
        }
        // The marketplace sheet is closed with the header's button and any other coming-soon sheet
        // with its "gotIt" button, so both ways out are covered in one pass.
        if (tile->label() == t) {
            EXPECT_EQ(sheet->topic(), u"marketplace"_s);
            // The header's close button closes the sheet too.
            auto *close = navigator.topSheetContent()->findChild<QToolButton *>(u"ComingSoonClose"_s);
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::mouseClick(sheet->findChild<QPushButton *>(u"gotIt"_s), Qt::LeftButton);
        }
        // The next round needs this wait: a sheet still counted would satisfy "every tile opens
        // something" at once, before the next tile had opened anything.
        ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == 0; }));
    }

    // The settings entry opens the farm's menu, whose settings lead to the user's general settings, with their
    // stored values.
    ASSERT_TRUE(test::runTask(
        services().settingsStore().setUserSetting(services().auth().userId().value(), u"dateFormat"_s, "yyyy-MM-dd")));
    // Two entries share this object name, and the first is the settings one. value(0) yields null
    // on an empty list, so a missing entry fails the assertion below and does not end in an
    // invalid access.
    auto *settingsEntry = profile->findChildren<engine::TapFrame *>(u"AccountEntry"_s).value(0);
    ASSERT_NE(settingsEntry, nullptr);
    QTest::mouseClick(settingsEntry, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<overview::OverviewOptionsMenu *>() != nullptr; }));
    auto *menu = navigator.findChild<overview::OverviewOptionsMenu *>();
    ASSERT_NE(menu->tile(overview::MenuItem::Settings), nullptr);
    menu->tile(overview::MenuItem::Settings)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<overview::MenuSubSheet *>() != nullptr; }));
    overview::MenuOptionCard *generalCard =
        navigator.findChild<overview::MenuSubSheet *>()->card(overview::MenuItem::GeneralSettings);
    ASSERT_NE(generalCard, nullptr);
    generalCard->trigger();
    // The page is read straight after the trigger, so the card's action must have pushed it by the
    // time it returns. What may still be pending is the loading of the values, which is waited for
    // next.
    auto *general = qobject_cast<settings::GeneralSettingsScreen *>(navigator.currentPage());
    ASSERT_NE(general, nullptr);
    // The date format was written to the settings store before the screen was opened. It can be
    // compared only after the screen has finished reading.
    ASSERT_TRUE(test::waitUntil([&] { return !general->isLoading(); }));
    EXPECT_EQ(general->values().dateFormat, u"yyyy-MM-dd"_s);
}

// Sends the assistant's navigate action to two kinds of target, a tab of the shell and a page
// above it, and then checks the journey map against the farm data that has arrived.
TEST_F(DemoFarmTest, TheAssistantsButtonsAndTheJourneyOpenTheShellsScreens)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->shell().homeRoute().tabs() != nullptr && loadedFarm(); }, 20s));
    app::HomeTabs *tabs = roleApp()->shell().homeRoute().tabs();
    engine::Navigator &navigator = roleApp()->navigator();
    app::AppSession &session = roleApp()->session();
    // Looks the panel up at each call and keeps no pointer, because the panel goes away with its
    // sheet. Null thus means that the assistant is closed.
    const auto panel = [&] { return navigator.findChild<assistant::AssistantPanel *>(); };
    // Opens the assistant on the current page, runs one navigate action for the route and waits
    // until the panel is gone. The assertions end just this lambda, so its callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. What the route should have opened is left to the caller to check.
    const auto navigate = [&](const char *route) {
        app::openAssistant(services(), session, navigator.currentPage());
        ASSERT_TRUE(test::waitUntil([&] { return panel() != nullptr; }));
        panel()->runAction(assistant::AssistantAction{u"Go"_s, u"navigate"_s, QString::fromUtf8(route), std::nullopt});
        ASSERT_TRUE(test::waitUntil([&] { return panel() == nullptr; })) << "the sheet closes first";
    };

    // "/farm" brings the Farm tab forward from another tab.
    tabs->selectTab(static_cast<int>(tabs->tabs().indexOf(app::HomeTab::Discover)));
    ASSERT_NO_FATAL_FAILURE(navigate("/farm"));
    // The tab is polled for, since the panel's disappearance does not say that the tab has changed
    // yet. The test left the Farm tab beforehand, so finding it in front is the action's work.
    EXPECT_TRUE(test::waitUntil([&] { return tabs->currentIndex() == tabs->tabs().indexOf(app::HomeTab::Farm); }));

    // "/add-flock" pushes the flock wizard.
    const int depth = navigator.depth();
    ASSERT_NO_FATAL_FAILURE(navigate("/add-flock"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<flocks::AddFlockScreen *>(navigator.currentPage()) != nullptr; }));
    navigator.pop();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth; }));

    // The journey of the demo farm, once its flocks, staff and accounts have arrived (the map shows the farm as
    // it is when it opens): those steps are done.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const farm::FarmDataFields *farm = loadedFarm();
            return farm && !farm->flocks->empty() && !farm->staff->empty() && !farm->accounts->empty();
        },
        20s));
    app::openJourneyMap(services(), session, navigator.currentPage());
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<assistant::JourneyMapPanel *>() != nullptr; }));
    const assistant::JourneyMapPanel *journey = navigator.findChild<assistant::JourneyMapPanel *>();
    EXPECT_TRUE(assistant::isStepDone(journey->completedSteps(), u"population"_s));
    // Flocks, staff and accounts account for three finished steps. The comparison is "at least",
    // so further steps that the demo farm happens to fulfil do not break it.
    EXPECT_GE(journey->progress().done, 3);
}

// Opens the farm settings hub as a page and, from it, three settings one after another. Each must
// appear as one more sheet holding the flock feature's own screen.
TEST_F(DemoFarmTest, TheFarmSettingsHubOpensTheFlockCatalogueScreens)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && f->farm; }, 20s));
    // The hub gets its services from this session, so the farm and the access it asks about are
    // awaited before it is built.
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->session().access().hasFeatureAccess(110); }, 10s));
    engine::Navigator &navigator = roleApp()->navigator();
    auto *hub = new overview::FarmSettingsScreen(app::farmMenuServices(services(), roleApp()->session()));
    navigator.pushPage(hub);
    // Settings can be opened once the hub shows its groups, so the loop waits for that view and
    // not merely for the page.
    ASSERT_TRUE(test::waitUntil([&] { return hub->view() == overview::FarmSettingsScreen::View::Groups; }, 10s));

    using Setting = overview::FarmSettingsScreen::Setting;
    // Each row pairs a setting with the test for its screen. A new setting is covered by adding a
    // row, as the loop knows nothing about the single screens.
    const std::pair<Setting, bool (*)(const QWidget *)> cases[] = {
        {Setting::TrackedProduce, &holds<flocks::TrackedProduceScreen>},
        {Setting::Units, &holds<flocks::UnitSettingsScreen>},
        {Setting::ItemPrices, &holds<flocks::ItemPricesSettingsScreen>},
    };
    for (const auto &[setting, isItsScreen] : cases) {
        SCOPED_TRACE(static_cast<int>(setting));
        const int sheets = navigator.sheetCount();
        hub->openSetting(setting);
        ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == sheets + 1; }));
        QWidget *sheet = navigator.topSheetContent();
        EXPECT_TRUE(isItsScreen(sheet)) << "the flock feature's own screen";
        // The sheet count alone would not tell the two apart, since a coming-soon sheet also
        // raises it by one.
        EXPECT_EQ(sheet->findChild<app::ComingSoonScreen *>(), nullptr);
        // This only starts the closing. The poll on the sheet count tells when it is done, and the
        // next case needs that to take its own count from a settled state.
        QCoro::Task<bool> closing = navigator.requestDismissTopSheet();
        Q_UNUSED(closing);
        ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == sheets; }));
    }
}

// Calls the menu's links directly, with the navigator as their context, and expects each to push
// exactly one page holding its screen.
TEST_F(DemoFarmTest, TheOptionsMenusFlockEntriesOpenTheFlockScreensFromTheNavigatorTheyAreGiven)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    // The flock is read while the data is loaded: a sync may start reloading it right after.
    qint64 flockId = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto *f = loadedFarm();
        if (!f || f->flocks->empty())
            return false;
        // The id is copied out because the farm data it comes from may be replaced by a reload
        // before the links use it.
        flockId = f->flocks->front().id;
        return true;
    }, 20s));
    engine::Navigator &navigator = roleApp()->navigator();
    const auto menu = app::farmMenuServices(services(), roleApp()->session());
    // The menu calls its links with the navigator itself as the context, once its sheets have closed.
    const std::pair<std::function<void()>, bool (*)(const QWidget *)> cases[] = {
        {[&] { menu->links.addFlock(&navigator); }, &holds<flocks::AddFlockScreen>},
        {[&] { menu->links.addAnimals(&navigator, flockId); }, &holds<flocks::AddAnimalsScreen>},
        {[&] { menu->links.removeAnimals(&navigator, flockId); }, &holds<flocks::RemoveAnimalsScreen>},
    };
    // The first member of a pair is a function and not a result: nothing opens until open() is
    // called, after the depth for this case has been noted.
    for (const auto &[open, isItsScreen] : cases) {
        const int depth = navigator.depth();
        open();
        ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth + 1; }));
        EXPECT_TRUE(isItsScreen(navigator.currentPage()));
        navigator.pop();
        ASSERT_TRUE(test::waitUntil([&] { return navigator.depth() == depth; }));
    }
}

TEST_F(DemoFarmTest, TheMenusScheduleDeleteFlockAndReportMortalityReachTheirScreens)
{
    // Schedule opened the coming-soon sheet although the scheduling hub exists, Delete flock offered nothing, and
    // the deletion's "Report mortality" led nowhere.
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && !f->flocks->empty(); }, 20s));
    engine::Navigator &navigator = roleApp()->navigator();
    const auto menu = app::farmMenuServices(services(), roleApp()->session());
    // Takes the number of sheets that must remain and returns whether it was reached, so the
    // caller can assert on it. An assertion could not stand inside, since a failed ASSERT returns
    // without a value.
    const auto closeTopSheet = [&](int sheets) {
        QCoro::Task<bool> closing = navigator.requestDismissTopSheet();
        Q_UNUSED(closing);
        return test::waitUntil([&] { return navigator.sheetCount() == sheets; });
    };

    // The links are function objects that may be unset, and calling an empty one would throw, so
    // each is checked before its use.
    ASSERT_TRUE(menu->links.activityScheduling);
    // This count serves twice: the first sheet is closed back to it, so the deletion's sheet must
    // again bring the count to one more.
    const int sheets = navigator.sheetCount();
    menu->links.activityScheduling(&navigator);
    ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == sheets + 1; }));
    EXPECT_TRUE(holds<activities::ActivitySchedulingScreen>(navigator.topSheetContent()));
    EXPECT_EQ(navigator.topSheetContent()->findChild<app::ComingSoonScreen *>(), nullptr);
    ASSERT_TRUE(closeTopSheet(sheets));

    ASSERT_TRUE(menu->links.flockDeletion);
    const farm::FarmDataFields *farm = loadedFarm();
    // Unlike the scheduling link, this one opens nothing. It returns the content widget for the
    // flocks and animals it is given, and the caller has to show it, as happens further down.
    QWidget *content = menu->links.flockDeletion(*farm->flocks, *farm->animals);
    auto *deletion = qobject_cast<flocks::FlockDeletionScreen *>(content);
    ASSERT_NE(deletion, nullptr);
    EXPECT_EQ(deletion->listedIds().size(), farm->flocks->size());
    // The dialog's answer is not waited for, because the test leaves the deletion through its
    // "Report mortality" way and not by answering it.
    auto shown = ui::AppDialogs::show<bool>(deletion, &navigator, 100);
    Q_UNUSED(shown);
    ASSERT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == sheets + 1; }));
    deletion->reportMortalityInstead();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<reports::DataReportHub *>() != nullptr; }))
        << "the reporting hub opens in place of the deletion";
    EXPECT_EQ(navigator.findChild<app::ComingSoonScreen *>(), nullptr);
}

// Works through a table of doors, each from the bare shell: open the menu, trigger the tile, then
// the card and the flock picker where the row asks for them, and check the screen. On the way it
// gathers what the menus offer and at the end compares that with what the table covers. The
// profile's two account entries follow in the same manner.
TEST_F(DemoFarmTest, EveryEntryOfTheFarmMenuAndTheProfileReachesAScreen)
{
    // Each door of the owner's farm menu, its sub-menus and the profile's account entries: what it opens holds
    // that feature's screen, never the coming-soon sheet. Only the guide's video tutorials and contact support
    // have no screen yet and say so in the snack bar.
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && f->farm && !f->flocks->empty(); }, 20s));
    access::AccessController &access = roleApp()->session().access();
    // What the menu offers depends on the user's access, so both features must be granted before
    // the first menu is opened.
    ASSERT_TRUE(test::waitUntil([&] { return access.hasFeatureAccess(1301) && access.hasFeatureAccess(502); }, 10s));
    engine::Navigator &navigator = roleApp()->navigator();
    const int baseDepth = navigator.depth();
    const QString comingSoon = services().translations()->translate(u"common.comingSoon"_s);
    // Makes a condition for waitUntil out of a screen test. The screen may stand on the current
    // page or in the top sheet, and the table need not say which. isIt is captured by value
    // because the returned lambda outlives this call's parameter.
    const auto shows = [&navigator](bool (*isIt)(const QWidget *)) {
        return [&navigator, isIt] {
            QWidget *sheet = navigator.topSheetContent();
            return isIt(navigator.currentPage()) || (sheet && isIt(sheet));
        };
    };
    // Closes the sheets one by one and then pops the pages down to the depth noted at the start.
    // It waits for the count to fall after each request, so that the next request meets the next
    // sheet. A sheet that stays open makes it return false and does not keep the loop running.
    const auto backToTheShell = [&] {
        while (navigator.sheetCount() > 0) {
            const int sheets = navigator.sheetCount();
            QCoro::Task<bool> closing = navigator.requestDismissTopSheet();
            Q_UNUSED(closing);
            if (!test::waitUntil([&] { return navigator.sheetCount() < sheets; }))
                return false;
        }
        while (navigator.depth() > baseDepth)
            navigator.pop();
        return test::waitUntil([&] { return navigator.depth() == baseDepth; });
    };

    using overview::MenuItem;
    struct Door {
        MenuItem tile;
        std::optional<MenuItem> card; ///< the entry of the sub-menu the tile opens
        bool (*isItsScreen)(const QWidget *); ///< none: the coming-soon snack bar
        bool picksAFlock = false;
    };
    // As an example, the AddAnimals row triggers the FlockManagement tile, waits for the sub-menu,
    // triggers its AddAnimals card, picks the first flock listed and expects AddAnimalsScreen. A
    // row with {} as its card stops at the tile.
    const Door doors[] = {
        {MenuItem::CreateFarm, {}, &holds<farmdesign::CreateFarmScreen>},
        {MenuItem::StructureManagement, {}, &holds<farmdesign::StructureManagementScreen>},
        {MenuItem::FlockManagement, MenuItem::AddFlock, &holds<flocks::AddFlockScreen>},
        {MenuItem::FlockManagement, MenuItem::AddAnimals, &holds<flocks::AddAnimalsScreen>, true},
        {MenuItem::FlockManagement, MenuItem::RemoveAnimals, &holds<flocks::RemoveAnimalsScreen>, true},
        {MenuItem::FlockManagement, MenuItem::DeleteFlock, &holds<flocks::FlockDeletionScreen>},
        {MenuItem::QrManagement, {}, &holds<qr::QrManagementScreen>},
        {MenuItem::ActivityScheduling, {}, &holds<activities::ActivitySchedulingScreen>},
        {MenuItem::StaffManagement, MenuItem::ManageStaff, &holds<staff::ManageStaffScreen>},
        {MenuItem::StaffManagement, MenuItem::AddStaff, &holds<staff::AddStaffScreen>},
        {MenuItem::MyEmployment, {}, &holds<staff::MyEmploymentScreen>},
        {MenuItem::FinanceSettings, MenuItem::Accounts, &holds<finance::AccountsScreen>},
        {MenuItem::FinanceSettings, MenuItem::Transactions, &holds<finance::TransactionsScreen>},
        {MenuItem::FinanceSettings, MenuItem::Categories, &holds<finance::TransactionCategoriesScreen>},
        {MenuItem::FinanceSettings, MenuItem::Labels, &holds<finance::LabelsScreen>},
        {MenuItem::FinanceSettings, MenuItem::FinanceDashboardSettings, &holds<dashboard::DashboardSettingsScreen>},
        {MenuItem::Settings, MenuItem::GeneralSettings, &holds<settings::GeneralSettingsScreen>},
        {MenuItem::Settings, MenuItem::FarmSetup, &holds<overview::FarmSettingsScreen>},
        {MenuItem::Settings, MenuItem::AnalyticsSettings, &holds<dashboard::DashboardSettingsScreen>},
        {MenuItem::Settings, MenuItem::ActivitySettings, &holds<dashboard::DashboardSettingsScreen>},
        {MenuItem::Settings, MenuItem::DeleteFarm, &holds<overview::ConfirmBox>},
        {MenuItem::Guide, MenuItem::Tutorial, &holds<guides::GuideScreen>},
        {MenuItem::Guide, MenuItem::HelpCenter, &holds<guides::GuideScreen>},
        {MenuItem::Guide, MenuItem::VideoTutorials, nullptr},
        {MenuItem::Guide, MenuItem::ContactSupport, nullptr},
        {MenuItem::JourneyMap, {}, &holds<assistant::JourneyMapPanel>},
    };
    // Together these two sets keep the table complete: an entry that a menu shows but no row
    // reaches is reported after the loop. A new menu entry therefore needs a new row above.
    std::set<MenuItem> offered;
    std::set<MenuItem> tried;
    for (const Door &door : doors) {
        // The entry that does the opening: the card if there is one, else the tile. For Guide and
        // Tutorial both are recorded as tried; for CreateFarm the same value is inserted twice and
        // the set keeps one.
        const MenuItem last = door.card.value_or(door.tile);
        SCOPED_TRACE(static_cast<int>(last));
        tried.insert(door.tile);
        tried.insert(last);
        // Tidying up comes first in the round and not last, so whatever the previous door left
        // open, page or sheet, is gone before this one is tried.
        ASSERT_TRUE(backToTheShell());
        app::openFarmMenu(services(), roleApp()->session(), navigator.currentPage());
        overview::OverviewOptionsMenu *menu = nullptr;
        // The menu is sought in the top sheet and not under the whole navigator, where the closed
        // menu of an earlier round could still be found. The assignment inside the condition keeps
        // the pointer for the lines after the wait.
        ASSERT_TRUE(test::waitUntil([&] { return (menu = onTopOf<overview::OverviewOptionsMenu>(navigator)) != nullptr; }));
        for (overview::MenuOptionTile *tile : menu->tiles())
            offered.insert(tile->item());
        ASSERT_NE(menu->tile(door.tile), nullptr) << "the owner's menu offers it";
        menu->tile(door.tile)->trigger();
        if (door.card) {
            overview::MenuSubSheet *sub = nullptr;
            // The sub-menu can be on screen before its content is ready. Its cards are read once
            // it no longer loads, or an offered entry could be missed.
            ASSERT_TRUE(test::waitUntil([&] {
                sub = onTopOf<overview::MenuSubSheet>(navigator);
                return sub && !sub->loading();
            }));
            for (overview::MenuOptionCard *card : sub->cards())
                offered.insert(card->item());
            ASSERT_NE(sub->card(*door.card), nullptr) << "the sub-menu offers it";
            sub->card(*door.card)->trigger();
        }
        if (door.picksAFlock) {
            engine::TapFrame *row = nullptr;
            // Waits for the picker to list at least one flock, since front() needs an entry, and
            // for that entry to be a frame that can be tapped. Any flock will do, so the first is
            // taken.
            ASSERT_TRUE(test::waitUntil([&] {
                QWidget *sheet = navigator.topSheetContent();
                auto *picker = sheet ? sheet->findChild<flocks::FlockPicker *>() : nullptr;
                if (!picker || picker->visibleIds().empty())
                    return false;
                row = qobject_cast<engine::TapFrame *>(picker->entry(picker->visibleIds().front()));
                return row != nullptr;
            })) << "the flock feature's own picker, with its search";
            QTest::mouseClick(row, Qt::LeftButton);
        }
        if (!door.isItsScreen) {
            EXPECT_TRUE(test::waitUntil([&] { return navigator.snackBarText() == comingSoon; }));
        } else {
            EXPECT_TRUE(test::waitUntil(shows(door.isItsScreen), 5s)) << "its own screen opens";
            // Applies just to screens that open as a page: there a leftover menu sheet would lie
            // over them. A screen that is itself a sheet rightly keeps the count above zero.
            if (door.isItsScreen(navigator.currentPage()))
                EXPECT_TRUE(test::waitUntil([&] { return navigator.sheetCount() == 0; })) << "no menu sheet hides the page";
        }
        EXPECT_EQ(navigator.findChild<app::ComingSoonScreen *>(), nullptr);
    }
    for (MenuItem item : offered)
        EXPECT_TRUE(tried.contains(item)) << "an entry without its door case: " << static_cast<int>(item);

    // The profile's account entries: the settings open the farm menu, switch farm its dialog with both farms.
    ASSERT_TRUE(backToTheShell());
    app::HomeTabs *tabs = roleApp()->shell().homeRoute().tabs();
    tabs->selectTab(static_cast<int>(tabs->tabs().indexOf(app::HomeTab::Discover)));
    auto *profile = qobject_cast<profile::ProfileScreen *>(tabs->tabScreen(tabs->currentIndex()));
    ASSERT_NE(profile, nullptr);
    const QList<engine::TapFrame *> entries = profile->findChildren<engine::TapFrame *>(u"AccountEntry"_s);
    // Both entries carry the same object name and are told apart by their order, the settings
    // first and the farm switch second. The count is fixed before they are indexed.
    ASSERT_EQ(entries.size(), 2);
    const std::pair<engine::TapFrame *, bool (*)(const QWidget *)> accountDoors[] = {
        {entries[0], &holds<overview::OverviewOptionsMenu>},
        {entries[1], &holds<overview::FarmSwitchTile>},
    };
    for (const auto &[entry, isItsScreen] : accountDoors) {
        ASSERT_TRUE(backToTheShell());
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil(shows(isItsScreen), 5s));
        EXPECT_EQ(navigator.findChild<app::ComingSoonScreen *>(), nullptr);
    }
    ASSERT_TRUE(backToTheShell());
}

// Signs the two staff accounts in one after the other within a single run of the application, and
// compares what each role may do, which tabs it has and which shortcuts it sees. Most expectations
// are written as "equal to whether this is the manager", so one line covers both: true for the
// manager, false for the worker.
TEST_F(DemoFarmTest, TheDemoManagerAndWorkerOpenTheirRoleApplications)
{
    devserver::accounts::AccountsStore accounts(stack.database());
    const std::pair<const char16_t *, app::AppKind> cases[] = {
        {devserver::accounts::AccountsService::DemoManagerEmail, app::AppKind::Manager},
        {devserver::accounts::AccountsService::DemoWorkerEmail, app::AppKind::Worker},
    };
    // Both passwords are set before the application starts, on the server's own database, so that
    // each sign-in in the loop below finds its own in place.
    for (const auto &[address, kind] : cases)
        if (const auto user = accounts.userByEmail(QString::fromUtf16(address)))
            accounts.setPasswordHash(user->id, devserver::accounts::hashPassword(u"demo-password-1"_s));
    startWithFeatures();
    for (const auto &[address, kind] : cases) {
        const QString email = QString::fromUtf16(address);
        SCOPED_TRACE(email.toStdString());
        // In the second round this waits for the sign-out at the end of the first to bring the
        // sign-in screen back.
        ASSERT_TRUE(waitForKind(app::AppKind::Auth));
        signIn(email, u"demo-password-1"_s);
        // The loop's own variable named kind hides the fixture's method of that name, so the
        // method has to be called through this.
        ASSERT_TRUE(test::waitUntil([&] { return this->kind() == kind; }, 20s));
        access::AccessController &access = roleApp()->session().access();
        ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access.state()); }, 10s));
        // A manager may change farm settings but not delete the farm; a worker may do neither.
        EXPECT_EQ(access.hasFeatureAccess(1302), kind == app::AppKind::Manager);
        EXPECT_FALSE(access.hasFeatureAccess(1301));
        // The demo manager's staff row has finance access, as a farm's manager usually has; the worker's has not.
        ASSERT_TRUE(test::waitUntil([&] { return roleApp()->shell().homeRoute().tabs() != nullptr; }, 20s));
        app::HomeTabs *tabs = roleApp()->shell().homeRoute().tabs();
        // The tabs object can exist while its list is still empty, and the look-ups below need the
        // list.
        ASSERT_TRUE(test::waitUntil([&] { return !tabs->tabs().isEmpty(); }));
        // The staff rows may come with the sync after the farm: the Finance tab follows them.
        EXPECT_TRUE(test::waitUntil(
            [&] { return tabs->tabs().contains(app::HomeTab::Finance) == (kind == app::AppKind::Manager); }, 10s));
        if (kind == app::AppKind::Worker) {
            // The server sent the worker only what their role and scope may see: no accounts or transactions, of
            // the places the first building they are assigned to, and the animals that stand in it.
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    // Waits for the parts the worker does receive. The checks for missing accounts
                    // and transactions mean something only after the rest has arrived, as before
                    // that everything is empty.
                    const farm::FarmDataFields *farm = loadedFarm();
                    return farm && !farm->buildings->empty() && !farm->animals->empty() && !farm->staff->empty();
                },
                20s));
            const farm::FarmDataFields *farm = loadedFarm();
            EXPECT_TRUE(farm->accounts->empty());
            EXPECT_EQ(farm->buildings->size(), 1u);
            // The store's data and the local tables are both examined: rows that reached the
            // device but were merely left out of the store's data would show up here.
            db::FarmDatabase &local = db::FarmDatabase::shared();
            EXPECT_TRUE(local.select(local.transactions()).where(local.transactions().farmId().eq(qint64(9001))).get().empty());
            EXPECT_TRUE(local.select(local.accounts()).where(local.accounts().farmId().eq(qint64(9001))).get().empty());
            if (const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
                QDir().mkpath(folder);
                tabs->selectTab(int(tabs->tabs().indexOf(app::HomeTab::Farm)));
                test::spin(500ms);
                EXPECT_TRUE(grab(folder + u"/shell_demo_worker.png"_s));
            }
        }
        // The farm tab offers the editing shortcuts (add flock, structures, produce, prices, units) only to a
        // role that may use them.
        const qsizetype farmTab = tabs->tabs().indexOf(app::HomeTab::Farm);
        // indexOf gives -1 for a missing tab, which must not go on to selectTab and tabScreen as a
        // position.
        ASSERT_GE(farmTab, 0);
        tabs->selectTab(int(farmTab));
        const QString shortcuts[] = {u"AddFlockEntry"_s,       u"StructureManagementEntry"_s, u"FlockManagementEntry"_s,
                                     u"TrackedProduceEntry"_s, u"ItemPricesEntry"_s,          u"UnitsEntry"_s};
        // The six buttons are expected to exist for both roles and to differ just in being shown.
        // Waiting for their existence first also makes the look-ups in the next loop valid.
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(std::begin(shortcuts), std::end(shortcuts), [&](const QString &name) {
                return tabs->tabScreen(int(farmTab))->findChild<QPushButton *>(name) != nullptr;
            });
        }, 10s));
        // isVisibleTo asks whether the button would show if the tabs did, so it reflects what was
        // hidden on purpose and not the state of the window.
        for (const QString &name : shortcuts)
            EXPECT_EQ(tabs->tabScreen(int(farmTab))->findChild<QPushButton *>(name)->isVisibleTo(tabs),
                      kind == app::AppKind::Manager)
                << name.toStdString();
        // A worker gets no empty strip where the shortcuts would be.
        EXPECT_EQ(tabs->tabScreen(int(farmTab))->findChild<QWidget *>(u"FarmShortcuts"_s)->isVisibleTo(tabs),
                  kind == app::AppKind::Manager);
        // Ends this user's session so that the next round can sign in. The shell, tabs and access
        // controller fetched above belong to it, and the next round fetches its own.
        test::runTask(root->services().auth().add(net::SignOutRequested{}), 10s);
    }
}

// Takes the demo owner from two farms to none. The switch to farm 9002 makes it the open one,
// deleting it leads back to 9001, and deleting that leads to the sign-in screen. The order is
// essential, since the deletion concerns the farm that is open.
TEST_F(DemoFarmTest, TheDemoOwnerSwitchesToTheSecondFarmAndDeletesIt)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && f->farm; }, 20s));

    // Switch farm, from the view the full sync opens it through: the dialog asks for the farm list, lists both
    // farms, then after a confirmation the application on the chosen farm says so.
    auto *selection = new app::ShownFarmSelection;
    selection->attach(root, &services());
    EXPECT_TRUE(selection->isMounted());
    EXPECT_EQ(selection->loadedFarmId(), std::optional<qint64>(9001));
    // The dialog's flow goes on while the test acts as the user, so its task is kept and not
    // waited for. Waiting here would block, as the choice and the confirmation come from the lines
    // below.
    QCoro::Task<> showing = selection->showSwitchFarmDialog();
    Q_UNUSED(showing);
    overview::FarmSwitchTile *tile = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (tile = roleApp()->findChild<overview::FarmSwitchTile *>()) != nullptr; }));
    // The tile appears before its farm list does. Both the list and a preselected farm are needed
    // before the card can be compared.
    ASSERT_TRUE(test::waitUntil([&] { return tile->body() == overview::FarmSwitchTile::Body::Farms && tile->chosenFarm(); }, 10s));
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && f->ownedFarms->size() == 2; }, 10s))
        << "both demo farms are the owner's";
    // The open farm's card counts its living animals, the demo seeding's flocks included.
    qint64 living = 0;
    // The expected number is counted from the server's own rows, independent of what the client
    // has computed. The lowest bit of the status is added up, so a status of 1 or 3 counts one
    // animal and a status of 0 or 2 counts none.
    for (const devserver::Animal &animal :
         devserver::ops::readRows<devserver::Animal>(*devserver::FarmStore::of(stack.server.server()), 9001, "animals"))
        living += animal.status() & 1;
    ASSERT_TRUE(tile->chosenFarm());
    EXPECT_EQ(tile->chosenFarm()->livestockCount, living);
    tile->choose(9002);
    // click() does nothing on a disabled button. Checking first makes a choice that was not
    // accepted fail here and not later as a confirmation that never appears.
    ASSERT_TRUE(tile->switchButton()->isEnabled());
    tile->switchButton()->click();
    overview::ConfirmBox *box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = roleApp()->findChild<overview::ConfirmBox *>()) != nullptr; }));
    box->confirmButton()->click();
    // The sign-in state holds the farm's id as text, so "9002" is compared here, while the farm
    // data below holds it as a number.
    ASSERT_TRUE(test::waitUntil([&] { return services().auth().selectedFarmId() == std::optional<QString>(u"9002"_s); }, 10s));
    // From here on the role application is asked for anew at each use, as the tile and the box
    // found above belong to a dialog that is finished.
    ASSERT_TRUE(waitForKind(app::AppKind::Owner));
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->navigator().snackBarText() == u"Switched to Hillside Plot"_s; }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { const auto *f = loadedFarm(); return f && f->farm && f->farm->farmId == 9002; }, 20s));

    // Delete it, once the access maps offer the entry: the first remaining farm is selected, and the farm is gone
    // here and on the server.
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->session().access().hasFeatureAccess(1301); }, 10s));
    // The menu services are built again from the current session and not kept from before the
    // switch, so the deletion works on farm 9002.
    QCoro::Task<> deleting = overview::confirmFarmDeletion(&roleApp()->navigator(),
                                                           app::farmMenuServices(services(), roleApp()->session()));
    Q_UNUSED(deleting);
    ASSERT_TRUE(test::waitUntil([&] { return (box = roleApp()->findChild<overview::ConfirmBox *>()) != nullptr; }));
    box->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return services().auth().selectedFarmId() == std::optional<QString>(u"9001"_s); }, 15s));
    ASSERT_TRUE(waitForKind(app::AppKind::Owner));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The message names both farms, the deleted one and the one now open, so this also
            // shows that the right one of the two was removed.
            return roleApp()->navigator().snackBarText()
                   == u"Farm \"Hillside Plot\" deleted. Switched to \"Green Valley Farm\""_s;
        },
        5s));
    db::FarmDatabase &local = db::FarmDatabase::shared();
    // The two ends are checked separately: the device's own table must hold no row for farm 9002,
    // and the server's store must count none either.
    EXPECT_TRUE(local.select(local.farms()).where(local.farms().farmId().eq(qint64(9002))).get().empty());
    EXPECT_EQ(devserver::FarmStore::of(stack.server.server())->rowCount(9002, "farms"), 0);

    // Deleting the last farm signs the owner out, and the sign-in screen says why.
    ASSERT_TRUE(test::waitUntil([&] { return roleApp() && roleApp()->session().access().hasFeatureAccess(1301); }, 10s));
    deleting = overview::confirmFarmDeletion(&roleApp()->navigator(), app::farmMenuServices(services(), roleApp()->session()));
    ASSERT_TRUE(test::waitUntil([&] { return (box = roleApp()->findChild<overview::ConfirmBox *>()) != nullptr; }));
    box->confirmButton()->click();
    ASSERT_TRUE(waitForKind(app::AppKind::Auth));
    // With the last farm gone there is no role application left to ask. The message is read from
    // the navigator of the sign-in application, which the gate now shows.
    auto *authApp = qobject_cast<app::AuthApp *>(gate().currentApp());
    ASSERT_NE(authApp, nullptr);
    const QString why = services().translations()->translate(u"overviewOptions.farmSettings.signedOutLastFarmDeleted"_s);
    // If the look-up handed back its key, the comparison after this would pass on a raw key shown
    // to the user, so the text must differ from the key.
    EXPECT_NE(why, u"overviewOptions.farmSettings.signedOutLastFarmDeleted"_s);
    EXPECT_TRUE(test::waitUntil([&] { return authApp->navigator().snackBarText() == why; }, 5s));
}

// A card's assistant door puts that card's explanation into the chat and opens it; the guide's Try It Now opens
// the screen its label names, on top of the reader.
TEST_F(DemoFarmTest, TheCardsAssistantDoorsExplainTheirCardAndTheGuidesButtonsOpenTheirScreens)
{
    ASSERT_NO_FATAL_FAILURE(startAsDemoOwner());
    ASSERT_TRUE(test::waitUntil([&] { return roleApp()->shell().homeRoute().tabs() != nullptr && loadedFarm(); }, 20s));
    app::HomeTabs *tabs = roleApp()->shell().homeRoute().tabs();
    engine::Navigator &navigator = roleApp()->navigator();
    app::AppSession &session = roleApp()->session();
    // The data reports card of the Analytics tab, once the demo farm's reports are on it (its empty state has no
    // insight to explain and only opens the chat).
    tabs->selectTab(static_cast<int>(tabs->tabs().indexOf(app::HomeTab::Analytics)));
    ui::AskAssistantButton *door = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The tab may hold several such buttons, so the right one is found by its card key. It
            // counts only once its inner button exists, because that is what gets clicked.
            for (ui::AskAssistantButton *candidate : tabs->findChildren<ui::AskAssistantButton *>()) {
                if (candidate->button() && candidate->cardKey() == u"analytics_data_reports"_s) {
                    door = candidate;
                    return true;
                }
            }
            return false;
        },
        20s));
    // Derives the heading from the card's key: "analytics_data_reports" becomes "ANALYTICS DATA
    // REPORTS". The key is copied first, as replace() changes the string it is called on.
    const QString heading = QString(door->cardKey()).replace(u'_', u' ').toUpper();
    door->button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<assistant::AssistantPanel *>() != nullptr; }));
    // True once the assistant's state is the loaded one and some message of the widget-context
    // type contains the heading. In any other state get_if gives null and the poll goes on.
    const auto explained = [&] {
        const auto *loaded = std::get_if<assistant::AssistantLoadedState>(&app::sessionAssistant(session).state());
        return loaded && std::any_of(loaded->messages.begin(), loaded->messages.end(), [&](const auto &message) {
                   return message.type == assistant::messageTypes::WidgetContext && message.content.contains(heading);
               });
    };
    EXPECT_TRUE(test::waitUntil(explained, 10s)) << heading.toStdString() << " has no explanation in the chat";
    // The panel is closed and its disappearance awaited so that the guide opens over the plain
    // shell, with no chat sheet on top of it.
    navigator.finish(navigator.topSheetContent());
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<assistant::AssistantPanel *>() == nullptr; }));

    app::openGuide(services(), session, navigator.currentPage());
    guides::GuideScreen *guide = nullptr;
    // The guide counts as open when it is the current page and has reached its guide view, since a
    // category can be opened only from there.
    ASSERT_TRUE(test::waitUntil([&] {
        guide = qobject_cast<guides::GuideScreen *>(navigator.currentPage());
        return guide && guide->view() == guides::GuideScreen::View::Guide;
    }));
    // The staff category: its second article offers "View Staff List".
    const auto &categories = guides::guideCategories();
    // The category is found by an article it contains and not by its position, so a new order of
    // the categories does not matter. Its distance from the beginning then gives the index that
    // openCategory expects.
    const auto staff = std::find_if(categories.begin(), categories.end(), [](const guides::GuideCategory &c) {
        return c.subtopicIds.contains(u"managing_staff_permissions"_s);
    });
    ASSERT_NE(staff, categories.end());
    guide->openCategory(int(staff - categories.begin()));
    guides::GuideTopicScreen *topic = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (topic = qobject_cast<guides::GuideTopicScreen *>(navigator.currentPage())); }));
    // The article's position within its category is what the topic screen takes, so the id is
    // turned into an index of the same list.
    topic->openSubtopic(int(staff->subtopicIds.indexOf(u"managing_staff_permissions"_s)));
    guides::GuideSubtopicReader *reader = nullptr;
    // The guide and the topic are pages, but the reader opens as a sheet, so it is looked for in
    // the top sheet and not as the current page.
    ASSERT_TRUE(test::waitUntil([&] { return (reader = onTopOf<guides::GuideSubtopicReader>(navigator)); }));
    QPushButton *action = reader->findChild<QPushButton *>(u"guideAction_0"_s);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), u"View Staff List"_s);
    action->click();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<staff::ManageStaffScreen *>() != nullptr; }));
    // That the staff list exists is not enough, as it could lie hidden beneath the reader. This
    // asks the navigator whether it is the one in front.
    EXPECT_TRUE(test::waitUntil([&] { return navigator.isCurrent(navigator.findChild<staff::ManageStaffScreen *>()); }))
        << "the staff list opens above the reader";
}
