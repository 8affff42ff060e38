/*
 * Drives the two version screens through their buttons and the navigator: the dialog that warns of
 * a coming deactivation, and the full screen that demands an update. The dialog tests check which
 * texts and exits each warning level offers. The screen tests follow a version check, which clears
 * the stored tokens and ends in the signed-out state, and the website button, which runs a
 * supplied coroutine. Shortened timings and hand-played application states take the place of real
 * waiting and window focus.
 */
#include "access/screens/updaterequiredscreen.h"
#include "access/screens/versionwarningdialog.h"

#include "support/core/accesstestkit.h"
#include "net/authcontroller.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;

namespace {

// Builds a status that qualifies for a warning; without days there is no known deadline, and
// without a message the dialog must supply its own text.
VersionStatus scheduled(std::optional<qint64> days, std::optional<QString> message = std::nullopt)
{
    return VersionStatus{QString::fromUtf16(VersionStatus::ScheduledDeactivation), true, days, std::move(message)};
}

class VersionWarningDialogTest : public test::ScreenFixture {
protected:
    int opened = 0;
    std::function<void()> open = [this] { ++opened; };
};

} // namespace

TEST_F(VersionWarningDialogTest, UrgentCannotBePutOff)
{
    showVersionWarningDialog(home, scheduled(3, u"Server wording"_s), VersionWarningLevel::urgent, *t, open);
    auto *dialog = topDialog<VersionWarningDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(shows(dialog, t->translate(u"version.urgentUpdateRequired"_s)));
    EXPECT_TRUE(shows(dialog, t->translate(u"version.daysUntilDeactivation"_s, {{u"days"_s, 3}})));
    // With days still left, the urgent dialog shows the day count and passes over the server's
    // message.
    EXPECT_FALSE(shows(dialog, u"Server wording"_s));
    EXPECT_TRUE(shows(dialog, t->translate(u"version.criticalUpdateMessage"_s)));
    EXPECT_FALSE(button(t->translate(u"version.remindLater"_s)));
    // The dismiss request yields whether the sheet went. value_or(true) turns a failed task into a
    // test failure too, instead of letting it pass for a refusal.
    EXPECT_FALSE(test::runTask(navigator->requestDismissTopSheet()).value_or(true));
    click(t->translate(u"version.updateNow"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(VersionWarningDialogTest, SoonAndNormalCanWait)
{
    // The angle brackets must come out literally, so the server's message has to be shown as plain
    // text and not read as markup.
    showVersionWarningDialog(home, scheduled(5, u"Please <update>"_s), VersionWarningLevel::soon, *t, open);
    auto *dialog = topDialog<VersionWarningDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(shows(dialog, u"Please <update>"_s));
    EXPECT_FALSE(shows(dialog, t->translate(u"version.criticalUpdateMessage"_s)));
    click(t->translate(u"version.remindLater"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);
    // Putting the dialog off closes it without opening the download page.
    EXPECT_EQ(opened, 0);

    showVersionWarningDialog(home, scheduled(std::nullopt), VersionWarningLevel::normal, *t, open);
    EXPECT_TRUE(shows(topDialog<VersionWarningDialog>(), t->translate(u"version.newVersionAvailable"_s)));
    // Here the default is false, so a task that fails cannot count as a successful dismissal.
    EXPECT_TRUE(test::runTask(navigator->requestDismissTopSheet()).value_or(false));
}

TEST_F(VersionWarningDialogTest, TheWarningsShowOverTheShell)
{
    test::NetStack stack;
    VersionWarnings warnings(stack.session.secureStorage(), stack.clock);
    // This goes through VersionWarnings and not straight to the dialog. Its check finishes later,
    // hence the wait, and it derives the level itself: 6 days gives soon.
    warnings.showVersionWarning(versionWarningTarget(home, t, open), scheduled(6));
    ASSERT_TRUE(test::waitUntil([&] { return topDialog<VersionWarningDialog>() != nullptr; }));
    EXPECT_EQ(topDialog<VersionWarningDialog>()->level(), VersionWarningLevel::soon);
}

namespace {

// The screen works on a signed-in session with stored tokens, so a test can see both the tokens
// and the state go. Signing out is counted by its passage through AuthLoading, which reveals a
// repeated sign-out that the final state alone would hide.
class UpdateRequiredTest : public test::ScreenFixture {
protected:
    UpdateRequiredScreen *showScreen(const QString &version, UpdateRequiredTimings timings)
    {
        screen = new UpdateRequiredScreen(version, auth, stack.session, [this]() -> QCoro::Task<> {
            // The count rises before the throw, so it covers failed attempts as well. The
            // exception travels in the returned task and surfaces where the screen awaits it.
            ++opened;
            if (openFails)
                throw std::runtime_error("no browser");
            co_return;
        }, t, timings);
        // The tests play the application's lifecycle themselves.
        QObject::disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, screen, nullptr);
        navigator->setRoot(screen);
        QApplication::processEvents();
        return screen;
    }
    static UpdateRequiredTimings manualTimings()
    {
        UpdateRequiredTimings timings;
        // An hour is beyond any test's run, so no automatic check interferes unless a test
        // shortens this delay.
        timings.autoCheckDelay = 1h;
        timings.signOutDelay = 30ms;
        timings.downloadingHold = 60ms;
        return timings;
    }
    bool signedOut() const { return std::holds_alternative<Unauthenticated>(auth.state()); }
    QPushButton *checkButton() const { return screen->findChild<QPushButton *>(u"CheckAgain"_s); }

    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    UpdateRequiredScreen *screen = nullptr;
    int opened = 0;
    bool openFails = false;
    int signOuts = 0;

    void SetUp() override
    {
        test::ScreenFixture::SetUp();
        stack.storeSession();
        test::publishSignedIn(stack.session, u"Worker"_s);
        // Connected after the session is set up, so that only state changes caused by the test are
        // counted.
        QObject::connect(&auth, &engine::StateHolderBase::stateChanged, &auth, [this] {
            if (std::holds_alternative<AuthLoading>(auth.state()))
                ++signOuts;
        });
    }
};

} // namespace

TEST_F(UpdateRequiredTest, CheckingAgainSignsOutOnce)
{
    showScreen(QString(), manualTimings()); // the server named no version
    EXPECT_TRUE(showsText(t->translate(u"version.currentVersion"_s) + u": "_s + t->translate(u"common.unknown"_s)));
    click(t->translate(u"version.checkAgain"_s));
    EXPECT_TRUE(screen->isChecking());
    ASSERT_TRUE(button(t->translate(u"version.checking"_s)));
    EXPECT_FALSE(button(t->translate(u"version.checking"_s))->isEnabled());
    // The press and the two activations all arrive during the first check and must be ignored;
    // signOuts below would otherwise exceed 1.
    screen->checkVersionAgain(true); // a second press while the first runs
    screen->onApplicationStateChanged(Qt::ApplicationActive);
    screen->onApplicationStateChanged(Qt::ApplicationInactive);
    screen->onApplicationStateChanged(Qt::ApplicationActive); // back to the foreground meanwhile
    // The tokens are gone and the message is up before the wait below begins; only the change to
    // the signed-out state is waited for.
    EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
    EXPECT_EQ(navigator->snackBarText(), t->translate(u"version.versionCheckComplete"_s));
    EXPECT_EQ(navigator->snackBarColor(), QColor(0x38, 0x8e, 0x3c));
    ASSERT_TRUE(test::waitUntil([&] { return signedOut() && !screen->isChecking(); }));
    // Twice the 30 ms sign-out delay, which gives a wrongly started second sign-out time to be
    // counted.
    test::spin(60ms);
    EXPECT_EQ(signOuts, 1);
    EXPECT_TRUE(checkButton()->isEnabled());
}

TEST_F(UpdateRequiredTest, ChecksByItselfShortlyAfterAppearingAndOnReturn)
{
    UpdateRequiredTimings timings = manualTimings();
    timings.autoCheckDelay = 40ms;
    showScreen(u"0.9.1"_s, timings);
    EXPECT_TRUE(showsText(t->translate(u"version.currentVersion"_s) + u": 0.9.1"_s));
    // The automatic check counts as started while its 40 ms delay is still running, although
    // isChecking() is not yet true.
    EXPECT_TRUE(screen->autoCheckStarted());
    EXPECT_FALSE(screen->isChecking());
    ASSERT_TRUE(test::waitUntil([&] { return signedOut(); }));
    EXPECT_TRUE(navigator->snackBarText().isEmpty()) << "the automatic check reports nothing";
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isChecking(); }));

    screen->onApplicationStateChanged(Qt::ApplicationActive); // the program's own activation is no return
    EXPECT_FALSE(screen->isChecking());
    // Only an activation that follows leaving the foreground is a return, and it starts a new
    // check.
    screen->onApplicationStateChanged(Qt::ApplicationHidden);
    screen->onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(screen->isChecking());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isChecking(); }));
    // One sign-out comes from the automatic check and one from the return.
    EXPECT_EQ(signOuts, 2);
}

TEST_F(UpdateRequiredTest, TheWebsiteButtonIsBusyForAWhile)
{
    showScreen(u"1.0"_s, manualTimings());
    click(t->translate(u"version.visitWebsite"_s));
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(button(t->translate(u"version.downloading"_s)));
    EXPECT_FALSE(button(t->translate(u"version.downloading"_s))->isEnabled());
    EXPECT_TRUE(checkButton()->isEnabled()) << "the two actions are independent";
    // The button stays busy for the 60 ms hold although the opener has returned at once.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isDownloading(); }));
    EXPECT_TRUE(button(t->translate(u"version.visitWebsite"_s))->isEnabled());

    // A failing opener is reported in the snack bar, and the busy state must still end. The
    // session is untouched by either outcome.
    openFails = true;
    click(t->translate(u"version.visitWebsite"_s));
    EXPECT_EQ(navigator->snackBarText(), t->translate(u"version.downloadError"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isDownloading(); }));
    EXPECT_FALSE(signedOut());
}

TEST_F(UpdateRequiredTest, GoingBackDoesNothing)
{
    showScreen(u"1.0"_s, manualTimings());
    auto *page = new QLabel(u"above"_s);
    navigator->pushPage(page);
    navigator->pop();
    QTest::keyClick(screen, Qt::Key_Escape);
    QTest::keyClick(screen, Qt::Key_Back);
    QApplication::processEvents();
    // Popping the page above uncovers the screen, but neither key may remove the screen itself,
    // nor may they sign the user out.
    EXPECT_EQ(navigator->currentPage(), screen);
    EXPECT_FALSE(signedOut());
}
