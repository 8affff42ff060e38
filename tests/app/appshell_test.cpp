/*
 * Drives the whole application from start to sign-out and checks which application the gate shows
 * at each point. A test creates its users, calls startApp, signs in, and waits for the gate to
 * reach the expected kind; a role application then holds a HomeShell, whose home route shows the
 * tabs once the farm data is loaded. Tests that need control over that data put a ScriptedFarmData
 * in through the shell hooks and change its phase by hand. Much of this happens over later event
 * loop turns, so such results are polled with waitUntil rather than read at once.
 */
#include "shellfixture.h"
#include "settings/settingscontroller.h"
#include "engine/widgets/look.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include "app/widgets/applicationframe.h"
#include "app/widgets/authapp.h"
#include "app/widgets/farmselectionapp.h"
#include "app/widgets/homeshell.h"
#include "app/widgets/hometabs.h"
#include "app/widgets/loadingview.h"
#include "engine/widgets/navigator.h"
#include "account/screens/signinscreen.h"

#include <QtTest/QSignalSpy>

#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::app;
using namespace tolvane::settings;
using test::runTask;
using test::spin;
using test::waitUntil;

namespace {

/// Farm data whose phase the test sets; counts the requests of the home route.
class ScriptedFarmData final : public FarmDataSource {
public:
    FarmDataPhase phase() const override { return m_phase; }
    QString errorMessage() const override { return m_error; }
    std::vector<FinanceStaffRow> staff() const override { return m_staff; }
    void initialize() override { ++initializations; }
    void retry() override { ++retries; }
    // Stores the phase and the error before it emits, so a slot that reads them back sees the new
    // values. A call without an error wipes the last one. It emits even if the phase is the same,
    // and the finance tests use that to announce new staff rows; `m_staff` must therefore be
    // assigned before the call.
    void set(FarmDataPhase phase, QString error = {})
    {
        m_phase = phase;
        m_error = std::move(error);
        Q_EMIT changed();
    }
    // Calls are only counted and change no phase, so the source stays where it is until the test
    // moves it.
    int initializations = 0;
    int retries = 0;
    // Public so that a hook can start a source in another phase without emitting a change, as the
    // language test does with Loaded.
    FarmDataPhase m_phase = FarmDataPhase::Initial;
    QString m_error;
    std::vector<FinanceStaffRow> m_staff;
};

class AppShellTest : public test::ShellFixture {
protected:
    /// Hooks whose farm data is a ScriptedFarmData, left in `*data` when a session makes it.
    static ShellHooks scriptedFarmData(ScriptedFarmData **data)
    {
        ShellHooks hooks;
        // Captures the address of the caller's pointer, so that variable must live until the
        // session is made. The shell then owns the source and `*data` only looks at it: it must
        // not be used once the session has ended.
        hooks.farmData = [data](AppServices &) {
            // The raw pointer has to be taken before the return, which moves ownership out of
            // `source`.
            auto source = std::make_unique<ScriptedFarmData>();
            *data = source.get();
            return source;
        };
        return hooks;
    }
    /// Starts the application over scripted farm data (left in `*data`) and signs the manager of farm 9 in.
    void startAsManager(ScriptedFarmData **data)
    {
        // The user must already have been created for farm 9 by the test. A failed ASSERT here
        // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        startApp(scriptedFarmData(data));
        signIn(u"manager@farm.test"_s, u"manager-password-1"_s);
        ASSERT_TRUE(waitForKind(AppKind::Manager));
        ASSERT_NE(*data, nullptr);
    }
    // Null while no role application is on show, for example before sign-in. `tabs()` passes that
    // null on, so both can be polled from a waitUntil before the shell exists.
    HomeShell *shell() { return roleApp() ? &roleApp()->shell() : nullptr; }
    HomeTabs *tabs() { return shell() ? shell()->homeRoute().tabs() : nullptr; }
    // Reads the tabs without a null check, so call it only after a wait has shown that the tab
    // view is there.
    QStringList tabLabels()
    {
        QStringList labels;
        for (const HomeTab tab : tabs()->tabs())
            labels.append(services().translations()->translate(tabLabelKey(tab)));
        return labels;
    }
    bool sessionConnected()
    {
        // There is no connection manager while no session runs, so a missing one counts as not
        // connected.
        realtime::ConnectionManager *current = services().sessionWatch().current();
        return current && current->isConnected();
    }
};

TEST_F(AppShellTest, SignedOutStartShowsSignInAndClearsTheFirstRunFlags)
{
    // The flags must be in the store before the application starts, as it is the start that
    // deletes them.
    for (const QString &flag : AppServices::firstRunFlags())
        stack.services.secureStore.insert(flag, u"true"_s);
    startApp();
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    auto *authApp = qobject_cast<AuthApp *>(gate().currentApp());
    ASSERT_NE(authApp, nullptr);
    auto *home = authApp->findChild<AuthHome *>();
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->showsLoading());
    EXPECT_NE(home->findChild<account::SignInScreen *>(), nullptr);
    // Deleted at the start; the sign-in screen then greets again and sets its own flag anew.
    EXPECT_TRUE(waitUntil([&] {
        return !stack.services.secureStore.contains(u"brask_intro_shown"_s) &&
               !stack.services.secureStore.contains(u"brask_completion_shown"_s);
    }));
    EXPECT_EQ(authApp->title(), u"Tolvanic - Authentication"_s);
    // The identity is made of the language and the theme mode; a later test sees it become
    // auth_en_light.
    EXPECT_EQ(authApp->identity(), u"auth_en_dark"_s);
}

TEST_F(AppShellTest, SignInOpensTheOwnerShellWithItsTabsAndSignOutReturnsToSignIn)
{
    stack.createUser(u"owner@farm.test"_s, u"owner-password-1"_s, {{7, u"North"_s, u"Poultry"_s, u"FarmOwner"_s}});
    startApp();
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    // Taken while signed out, to be compared after the sign-out at the end.
    const int authBuilds = gate().builds();

    signIn(u"owner@farm.test"_s, u"owner-password-1"_s);
    ASSERT_TRUE(waitForKind(AppKind::Owner));
    ASSERT_NE(roleApp(), nullptr);
    EXPECT_EQ(roleApp()->title(), u"Tolvanic - Farm Owner"_s);

    // The stand-in farm data says loaded at once: the tab view opens on Farm and publishes it.
    ASSERT_TRUE(waitUntil([&] { return tabs() != nullptr && services().screenTracker().currentScreenId() == 2; }));
    EXPECT_EQ(tabLabels(), (QStringList{u"Finance"_s, u"Analytics"_s, u"Farm"_s, u"Activity"_s, u"Discover"_s}));
    // Farm is third of the owner's five tabs. The manager tests compare the HomeTab value instead,
    // as their index shifts with Finance.
    EXPECT_EQ(tabs()->currentIndex(), 2);
    EXPECT_TRUE(tabs()->tabScreen(2)->isVisible());
    // The other tabs' screens are made after the bar's first paint, one a turn.
    EXPECT_TRUE(waitUntil([&] { return tabs()->waitingScreens() == 0; }));

    // Discover publishes 5; tapping the current tab publishes nothing.
    QSignalSpy published(&services().screenTracker(), &ScreenTracker::screenChanged);
    // The spy was attached after Farm had been published, so the one signal counted is Discover's.
    // Its index is 4 but its screen id is 5: ids are not positions.
    tabs()->selectTab(4);
    tabs()->selectTab(4);
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).toInt(), 5);
    EXPECT_TRUE(tabs()->tabScreen(4)->isVisible());

    // The shell opened the realtime session for the signed-in farm.
    ASSERT_TRUE(waitUntil([&] { return sessionConnected(); }));
    EXPECT_EQ(services().sessionWatch().current()->selectedFarmId(), 7);
    // A QPointer turns null when its object is destroyed, so it can show after the sign-out that
    // the session's access controller is gone.
    QPointer<access::AccessController> access(&roleApp()->session().access());

    ASSERT_TRUE(runTask(services().auth().add(net::SignOutRequested{})));
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    // One build for the owner's application and one more for the return to sign-in make at least
    // two beyond the count taken earlier.
    EXPECT_GT(gate().builds(), authBuilds + 1);
    EXPECT_TRUE(waitUntil([&] { return access.isNull(); })); // the session's holders went with it
    EXPECT_EQ(services().sessionWatch().current(), nullptr);
    EXPECT_FALSE(services().sessionWatch().realtimeWanted());
    EXPECT_FALSE(services().activeSession().has_value());
}

TEST_F(AppShellTest, ANewLanguageBuildsTheSignedInApplicationAgainInItsDirection)
{
    // The screens read their texts once, when they were built: after a language change the open ones kept the
    // old language until the next sign-in.
    stack.createUser(u"owner@farm.test"_s, u"owner-password-1"_s, {{7, u"North"_s, u"Poultry"_s, u"FarmOwner"_s}});
    std::vector<Qt::LayoutDirection> sessionsBuiltIn;
    ShellHooks hooks;
    hooks.farmData = [&sessionsBuiltIn](AppServices &) {
        // Runs each time a session is made, so the list holds one layout direction per session, as
        // it stood at that moment.
        sessionsBuiltIn.push_back(QGuiApplication::layoutDirection());
        auto source = std::make_unique<ScriptedFarmData>();
        // Loaded from the start, so the tabs appear without the test having to move the phase
        // after each rebuild.
        source->m_phase = FarmDataPhase::Loaded;
        return source;
    };
    startApp(std::move(hooks));
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    signIn(u"owner@farm.test"_s, u"owner-password-1"_s);
    ASSERT_TRUE(waitForKind(AppKind::Owner));
    ASSERT_TRUE(waitUntil([&] { return tabs() != nullptr; }));
    // Watches the old application without keeping it alive. It is compared with the new one first
    // and must turn null afterwards.
    QPointer<QWidget> before(gate().currentApp());
    const int builds = gate().builds();

    test::runTask(services().settings().add(settings::LanguageChangeRequested{u"ar"_s}));
    // Exactly one build more: a language change that built the application twice could step past
    // this count and fail the wait.
    ASSERT_TRUE(waitUntil([&] { return gate().builds() == builds + 1; }));
    // Built after the turn, so the arrows its screens chose point the new way.
    ASSERT_EQ(sessionsBuiltIn.size(), 2u);
    // The first entry belongs to the sign-in in English, the second to the rebuild. Had the
    // session been made before the direction turned, this entry would still be left to right.
    EXPECT_EQ(sessionsBuiltIn.back(), Qt::RightToLeft);
    EXPECT_EQ(gate().currentKind(), AppKind::Owner);
    EXPECT_NE(gate().currentApp(), before.data());
    EXPECT_TRUE(waitUntil([&] { return before.isNull(); })); // the old screens went with their application
    EXPECT_TRUE(waitUntil([&] { return tabs() != nullptr; }));

    // The layout direction belongs to the whole process, so going back to English also leaves it
    // left to right for the tests that follow.
    test::runTask(services().settings().add(settings::LanguageChangeRequested{u"en"_s}));
    ASSERT_TRUE(waitUntil([&] { return gate().builds() == builds + 2; }));
    EXPECT_EQ(sessionsBuiltIn.back(), Qt::LeftToRight);
}

TEST_F(AppShellTest, ASignOutTheKeyringRefusesIsReportedOnTheSignInScreen)
{
    stack.createUser(u"owner@farm.test"_s, u"owner-password-1"_s, {{7, u"North"_s, u"Poultry"_s, u"FarmOwner"_s}});
    startApp();
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    signIn(u"owner@farm.test"_s, u"owner-password-1"_s);
    ASSERT_TRUE(waitForKind(AppKind::Owner));

    // Locked only now, so that the refusal meets the sign-out and not the sign-in before it. The
    // sign-out must still reach the sign-in screen.
    stack.services.secureStoreLockedKeys = QStringList{u"jwt"_s, u"refreshToken"_s};
    ASSERT_TRUE(runTask(services().auth().add(net::SignOutRequested{})));
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    auto *authApp = qobject_cast<AuthApp *>(gate().currentApp());
    ASSERT_NE(authApp, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return authApp->navigator().snackBarText()
               == services().translations()->translate(u"auth.signed_out_keyring_not_cleared"_s);
    }));
    // A text equal to its own key would mean that no translation was found, and the comparison
    // above could then pass while the user saw a bare key.
    EXPECT_NE(services().translations()->translate(u"auth.signed_out_keyring_not_cleared"_s),
              u"auth.signed_out_keyring_not_cleared"_s);
    EXPECT_TRUE(stack.services.secureStore.contains(u"refreshToken"_s)) << "the keyring kept it";
    // Whatever it kept signs nobody in at the next start.
    EXPECT_EQ(runTask(services().session().restore()), false);
}

TEST_F(AppShellTest, ManagerSeesFinanceOnlyWithTheirStaffRowsAccess)
{
    stack.createUser(u"manager@farm.test"_s, u"manager-password-1"_s, {{9, u"Vale"_s, u"Dairy"_s, u"Manager"_s}});
    // Each pass starts the application anew with the same user; only the access flag in the staff
    // row differs.
    for (const bool financeAccess : {false, true}) {
        SCOPED_TRACE(financeAccess);
        // Declared inside the loop because the source belongs to the session of one pass and does
        // not outlast it.
        ScriptedFarmData *data = nullptr;
        ASSERT_NO_FATAL_FAILURE(startAsManager(&data));
        ASSERT_TRUE(waitUntil([&] { return data->initializations == 1; }));
        const std::optional<QString> user = services().auth().userId();
        ASSERT_TRUE(user);
        // The row is tied to the signed-in user by id, which is known only after sign-in, so it
        // cannot be prepared earlier.
        data->m_staff = {{12, *user, financeAccess, u"Manager"_s}};
        data->set(FarmDataPhase::Loaded);
        ASSERT_TRUE(waitUntil([&] { return tabs() && services().screenTracker().currentScreenId() == 2; }));
        EXPECT_EQ(tabs()->financeShown(), financeAccess);
        EXPECT_EQ(tabs()->tabs().size(), financeAccess ? 5 : 4);
        // Farm is at index 1 without Finance and at index 2 with it, so the tab is checked by
        // value.
        EXPECT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Farm);
        EXPECT_EQ(data->initializations, 1); // later builds send nothing once the store left its first phase
        ASSERT_TRUE(runTask(services().auth().add(net::SignOutRequested{})));
        ASSERT_TRUE(waitForKind(AppKind::Auth));
        // The window goes before the next pass starts the application again.
        delete root;
    }
}

TEST_F(AppShellTest, AManagersStaffRowArrivingAfterTheFirstFrameStillBringsFinance)
{
    stack.createUser(u"manager@farm.test"_s, u"manager-password-1"_s, {{9, u"Vale"_s, u"Dairy"_s, u"Manager"_s}});
    ScriptedFarmData *data = nullptr;
    ASSERT_NO_FATAL_FAILURE(startAsManager(&data));
    // The farm is loaded before the sync brought the staff rows: the first frame cannot know yet.
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return tabs() && tabs()->tabs().size() == 4; }));
    // Kept to show later that the same widget survives the changes to the tab bar, and with it
    // whatever the user was doing there.
    QWidget *farmScreen = tabs()->tabScreen(tabs()->currentIndex());
    EXPECT_FALSE(tabs()->financeShown());
    const std::optional<QString> user = services().auth().userId();
    ASSERT_TRUE(user);
    data->m_staff = {{12, *user, true, u"Manager"_s}};
    // The phase was already Loaded; the call only announces the staff row set on the line before.
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return tabs()->financeShown(); }));
    EXPECT_EQ(tabs()->tabs(), (QList<HomeTab>{HomeTab::Finance, HomeTab::Analytics, HomeTab::Farm, HomeTab::Activity,
                                              HomeTab::Discover}));
    // Finance is put in front, so Farm moves from index 1 to 2. Keeping the old index would have
    // switched the user to Analytics.
    EXPECT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Farm) << "the current tab stays";
    EXPECT_EQ(tabs()->tabScreen(tabs()->currentIndex()), farmScreen) << "and keeps its screen";
    EXPECT_EQ(services().screenTracker().currentScreenId(), 2);
    // The owner revokes finance access while the app runs: the tab goes at once, the current one stays.
    data->m_staff = {{12, *user, false, u"Manager"_s}};
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return !tabs()->financeShown(); }));
    // The reverse shift: with Finance gone, Farm is back at index 1 and must still be the current
    // tab.
    EXPECT_EQ(tabs()->tabs(), (QList<HomeTab>{HomeTab::Analytics, HomeTab::Farm, HomeTab::Activity, HomeTab::Discover}));
    EXPECT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Farm);
    EXPECT_EQ(tabs()->tabScreen(tabs()->currentIndex()), farmScreen);
    EXPECT_EQ(services().screenTracker().currentScreenId(), 2);
    // Granted again, it comes back.
    data->m_staff = {{12, *user, true, u"Manager"_s}};
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return tabs()->financeShown(); }));
    EXPECT_EQ(tabs()->tabs().size(), 5);
    EXPECT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Farm);
}

TEST_F(AppShellTest, AManagerOnTheFinanceTabWhenItIsRevokedIsTakenToTheFarmTab)
{
    stack.createUser(u"manager@farm.test"_s, u"manager-password-1"_s, {{9, u"Vale"_s, u"Dairy"_s, u"Manager"_s}});
    ScriptedFarmData *data = nullptr;
    ASSERT_NO_FATAL_FAILURE(startAsManager(&data));
    const std::optional<QString> user = services().auth().userId();
    ASSERT_TRUE(user);
    data->m_staff = {{12, *user, true, u"Manager"_s}};
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return tabs() && tabs()->financeShown(); }));
    // With Finance shown it comes first, so index 0 selects it.
    tabs()->selectTab(0);
    ASSERT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Finance);
    data->m_staff = {{12, *user, false, u"Manager"_s}};
    data->set(FarmDataPhase::Loaded);
    ASSERT_TRUE(waitUntil([&] { return !tabs()->financeShown(); }));
    // The current tab itself has gone, so there is nothing to stay on. Keeping index 0 would have
    // landed on Analytics.
    EXPECT_EQ(tabs()->tabs().at(tabs()->currentIndex()), HomeTab::Farm);
}

TEST_F(AppShellTest, AFarmDataFailureShowsTheErrorWithARetry)
{
    stack.createUser(u"worker@farm.test"_s, u"worker-password-1"_s, {{4, u"Hill"_s, u"Crops"_s, u"Staff"_s}});
    ScriptedFarmData *data = nullptr;
    startApp(scriptedFarmData(&data));
    signIn(u"worker@farm.test"_s, u"worker-password-1"_s);
    ASSERT_TRUE(waitForKind(AppKind::Worker));
    // `data` stays null until the hook has run, so the pointer is tested before the counter is
    // read.
    ASSERT_TRUE(waitUntil([&] { return data && data->initializations == 1; }));
    HomeRoute &route = shell()->homeRoute();
    EXPECT_EQ(route.view(), HomeView::Loading);

    data->set(FarmDataPhase::Error, u"Failed to load farm data: disk full"_s);
    // Read without a wait: the route must follow the signal within the call to set().
    EXPECT_EQ(route.view(), HomeView::Failed);
    EXPECT_TRUE(showsText(u"Failed to load farm data: disk full"_s));
    auto *retry = route.findChild<QPushButton *>(u"retryButton"_s);
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Retrying only asks the source again; the view changes when the source reports a new phase,
    // as it does next.
    EXPECT_EQ(data->retries, 1);

    data->set(FarmDataPhase::Loaded);
    ASSERT_NE(route.tabs(), nullptr);
    // If the old tab view is destroyed, this pointer turns null. The comparison at the end then
    // still holds even if the new view were placed at the same address.
    QPointer<HomeTabs> first(route.tabs());
    EXPECT_EQ(first->tabs().size(), 4); // workers have no Finance tab
    // Falling back to loading drops the tab view; the next one is made afresh.
    data->set(FarmDataPhase::Loading);
    EXPECT_EQ(route.view(), HomeView::Loading);
    data->set(FarmDataPhase::Loaded);
    EXPECT_NE(route.tabs(), first.data());
}

TEST_F(AppShellTest, TwoFarmsAskForAChoiceAndTheChosenFarmOpensItsRole)
{
    // The farms carry different roles on purpose: East would open the worker's application and
    // West the manager's, so the kind reached shows which farm was taken.
    stack.createUser(u"two@farm.test"_s, u"two-farms-password"_s,
                     {{21, u"East"_s, u"Poultry"_s, u"Worker"_s}, {22, u"West"_s, u"Dairy"_s, u"FarmManager"_s}});
    startApp();
    signIn(u"two@farm.test"_s, u"two-farms-password"_s);
    ASSERT_TRUE(waitForKind(AppKind::FarmSelection));
    auto *app = qobject_cast<FarmSelectionApp *>(gate().currentApp());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->title(), u"Tolvanic - Select Farm"_s);
    auto *picker = app->findChild<FarmPickerPage *>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(showsText(u"West"_s));

    auto *continueButton = picker->findChild<QPushButton *>(u"continueWithFarm"_s);
    // Nothing is chosen in advance, so the button stays disabled until a card is tapped.
    EXPECT_FALSE(continueButton->isEnabled());
    const QList<QWidget *> cards = picker->findChildren<QWidget *>(u"farmCard"_s);
    ASSERT_EQ(cards.size(), 2);
    // Cards follow the order of the user's farms, so index 1 is West, with id 22.
    QTest::mouseClick(cards.at(1), Qt::LeftButton);
    EXPECT_EQ(picker->selectedFarmId(), 22);
    // Looked up again because the choice may have rebuilt the page, and the pointer found before
    // it could be stale.
    continueButton = picker->findChild<QPushButton *>(u"continueWithFarm"_s);
    ASSERT_TRUE(continueButton->isEnabled());
    QTest::mouseClick(continueButton, Qt::LeftButton);

    ASSERT_TRUE(waitForKind(AppKind::Manager));
    // The picker gives the id as a number, while the auth state keeps it as text.
    EXPECT_EQ(services().auth().selectedFarmId(), u"22"_s);
}

TEST_F(AppShellTest, FirstRunLanguagePromptOpensOnceAfterItsDelay)
{
    stack.createUser(u"first@farm.test"_s, u"first-run-password"_s, {{3, u"Home"_s, u"Mixed"_s, u"FarmOwner"_s}});
    QStringList prompts;
    ShellHooks hooks;
    // Takes the place of the real chooser and only notes the language code. As it does nothing to
    // dismiss the prompt, the first-run flag stays set for the check further down.
    hooks.showLanguageChooser = [&](QWidget *, const QString &code) { prompts.append(code); };
    startApp(std::move(hooks));
    signIn(u"first@farm.test"_s, u"first-run-password"_s);
    ASSERT_TRUE(waitForKind(AppKind::Owner));
    ASSERT_TRUE(waitUntil([&] { return shell() && shell()->firstFrameDone(); }));
    EXPECT_TRUE(prompts.isEmpty()); // not before its delay
    ASSERT_TRUE(waitUntil([&] { return !prompts.isEmpty(); }));
    EXPECT_EQ(prompts, QStringList{u"en"_s});

    // Another settings state with the flag still set schedules nothing more.
    ASSERT_TRUE(runTask(services().settings().add(ThemeChangeRequested{u"light"_s})));
    // Gives a second prompt time to show up; without this wait, the count below would be read too
    // early to mean anything.
    spin(80ms);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(roleApp()->isDark()); // the role application follows the theme without a rebuild
}

TEST_F(AppShellTest, SystemThemeFollowsTheDesktopSchemeNotTheThemeLastAppliedAndFadesBetweenThemes)
{
    // The application palette is the applied theme's: "system" must not read it back, or after Dark it
    // would stay dark on a light desktop (and the reverse).
    const struct {
        bool desktopDark;
        // The theme applied first is the opposite of the desktop's, so a "system" mode that read
        // the applied palette back would give the wrong answer in both cases.
        const char16_t *before;
    } cases[] = {{false, u"dark"}, {true, u"light"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktopDark ? "dark desktop" : "light desktop");
        // Set before the start, so that the application meets this desktop scheme from the
        // beginning.
        desktopDark = c.desktopDark;
        startApp();
        ASSERT_TRUE(waitForKind(AppKind::Auth));
        // Asks the gate each time instead of holding a pointer, so the checks follow whichever
        // application is current.
        auto frame = [this] { return qobject_cast<app::ApplicationFrame *>(gate().currentApp()); };
        ASSERT_TRUE(runTask(services().settings().add(ThemeChangeRequested{QString::fromUtf16(c.before)})));
        ASSERT_TRUE(waitUntil([&] { return frame()->isDark() == !c.desktopDark; }));
        ASSERT_TRUE(runTask(services().settings().add(ThemeChangeRequested{u"system"_s})));
        EXPECT_TRUE(waitUntil([&] { return frame()->isDark() == c.desktopDark; }));
        EXPECT_EQ(app::paletteIsDark(QApplication::palette()), c.desktopDark);
        // The change fades the old picture out, and the fade goes when it is done.
        ASSERT_NE(frame()->themeFade(), nullptr);
        // The fade lies over the application, so it must let clicks through to the widgets below
        // it.
        EXPECT_TRUE(frame()->themeFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(waitUntil([&] { return frame()->themeFade() == nullptr; }));
        // Ends this pass's application so that the next can start another. The framework tears the
        // fixture down once more after the test body, so this step must bear being run twice.
        WidgetFixture::TearDown();
        // Lets events still queued from the old application run before the next start.
        spin(20ms);
    }
}

TEST_F(AppShellTest, DetachedEndsTheSessionsTimersAndSubscriptions)
{
    stack.createUser(u"quit@farm.test"_s, u"quit-password-1"_s, {{5, u"Quit"_s, u"Mixed"_s, u"FarmOwner"_s}});
    startApp();
    signIn(u"quit@farm.test"_s, u"quit-password-1"_s);
    ASSERT_TRUE(waitForKind(AppKind::Owner));
    ASSERT_TRUE(waitUntil([&] { return sessionConnected(); }));

    // Pausing starts a timer, so the detach that follows has something pending to cancel.
    services().lifecycle().notify(net::AppLifecycleState::paused);
    EXPECT_TRUE(services().sessionWatch().pauseTimerPending());
    services().lifecycle().notify(net::AppLifecycleState::detached);
    EXPECT_EQ(services().sessionWatch().current(), nullptr);
    EXPECT_FALSE(services().sessionWatch().pauseTimerPending());
    EXPECT_FALSE(services().sessionWatch().reconnectCheckPending());
    // A change of connectivity would ask for a reconnect check if the session watch were still
    // listening; none may be pending after the detach.
    stack.services.setConnectivity({u"ethernet"_s});
    EXPECT_FALSE(services().sessionWatch().reconnectCheckPending());
    // Still signed in: detaching is not a sign-out.
    EXPECT_EQ(kind(), AppKind::Owner);
}

TEST_F(AppShellTest, TheAccountApplicationRebuildsOnlyForLanguageOrThemeMode)
{
    startApp();
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    auto *authApp = qobject_cast<AuthApp *>(gate().currentApp());
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SettingsLoaded>(services().settings().state()); }));
    // Lets builds caused by the settings load finish first, so the count taken next is a steady
    // base.
    spin(20ms);
    const int builds = authApp->buildCount();

    // Changes the settings but neither the language nor the theme mode, so the application must
    // not be built again.
    ASSERT_TRUE(runTask(services().settings().add(LanguageDialogDismissed{})));
    // The check below expects nothing to happen, so an unwanted rebuild is given time to show
    // itself.
    spin(20ms);
    EXPECT_EQ(authApp->buildCount(), builds);

    ASSERT_TRUE(runTask(services().settings().add(ThemeChangeRequested{u"light"_s})));
    ASSERT_TRUE(waitUntil([&] { return authApp->buildCount() == builds + 1; }));
    EXPECT_EQ(authApp->identity(), u"auth_en_light"_s);
    EXPECT_EQ(gate().currentApp(), authApp); // the application itself stays
}

} // namespace

TEST_F(AppShellTest, ARightToLeftLanguageMirrorsTheApplicationAndEnglishRestoresIt)
{
    startApp();
    ASSERT_TRUE(waitForKind(AppKind::Auth));
    // Waits until the services report the new code and returns whether they did, so both language
    // changes can be asserted in the same way.
    const auto chooseLanguage = [&](const QString &code) {
        test::runTask(services().settings().add(settings::LanguageChangeRequested{code}));
        return test::waitUntil([&] { return services().languageCode() == code; });
    };
    ASSERT_TRUE(chooseLanguage(u"ar"_s));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // The process-wide direction is not enough: the window that is already open must have turned
    // as well.
    EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
    // Arrows along the reading direction turn with it; the others stay.
    EXPECT_EQ(engine::look::iconGlyph(u"arrow_back"_s), QString(QChar(0xe5c8)));
    EXPECT_EQ(engine::look::iconGlyph(u"chevron_right"_s), QString(QChar(0xe5cb)));
    EXPECT_EQ(engine::look::iconGlyph(u"lock"_s), QString(QChar(0xe897)));
    // Lists the shown texts that the fonts cannot draw; an empty list means that the Arabic texts
    // have their glyphs.
    EXPECT_EQ(textsWithMissingGlyphs(), QStringList{});
    // A picture is written only when the environment variable names a folder, so an ordinary run
    // leaves no files behind.
    if (const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        grab(folder + u"/shell_arabic.png"_s);

    ASSERT_TRUE(chooseLanguage(u"en"_s));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(root->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(engine::look::iconGlyph(u"arrow_back"_s), QString(QChar(0xe5c4)));
}
