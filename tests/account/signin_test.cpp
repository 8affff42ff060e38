// The sign-in screen and its request, against the local farm server and against scripted replies.
#include "accountfixture.h"
#include "net/authcontroller.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/signinscreen.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using nlohmann::json;

namespace {

const QString DemoEmail = u"demo@tolvane.local"_s;

// Drives the sign-in screen as a user would, against a running local server, and checks the
// screen, the key store, the session starts and the navigator. The tests share one set of services
// between the screens they open, so what an earlier screen left behind is seen by the next. A
// refused sign-in ends the loading state, while a successful one keeps it, so tests of success
// wait for the auth state instead of settled().
class SignInTest : public test::ServerScreenTest {
protected:
    account::SignInScreen *openSignIn() { return open(new account::SignInScreen(services())); }
    // Fills the form of the current sign-in screen and presses the button, but doesn't wait for
    // the outcome. The checkbox is set either way, so leaving out the last argument also unticks a
    // box that the screen ticked itself.
    void signIn(const QString &identifier, const QString &password, bool remember = false)
    {
        type(u"identifier"_s, identifier);
        type(u"password"_s, password);
        current<account::SignInScreen>()->findChild<QCheckBox *>(u"rememberMe"_s)->setChecked(remember);
        press(tr(u"auth.sign_in"_s));
    }
    bool settled(account::SignInScreen *screen)
    {
        // The request really goes to the local server, hence the long limit. After a successful
        // sign-in this returns false once the ten seconds are over, because the screen goes on
        // loading.
        return test::waitUntil([screen] { return !screen->isLoading(); }, 10s);
    }
    // A reference to the store itself, so tests can plant entries as well as read them.
    QMap<QString, QString> &keyStore() { return stack.services.secureStore; }
};

} // namespace

TEST_F(SignInTest, SignsInStoresTheSessionAndStartsTheSocketOnce)
{
    // Shares the transport and session with the screen's requests, which is how its state follows
    // a sign-in it did not start.
    net::AuthController auth(stack.transport, stack.session);
    auto *screen = openSignIn();
    signIn(u"  demo  "_s, QString::fromLatin1(test::ServerStack::DemoPassword), true);
    ASSERT_TRUE(test::waitUntil([&] { return net::authStateName(auth.state()) == u"Authenticated"_s; }, 10s));
    ASSERT_TRUE(test::waitUntil([&] { return sessionStarts == 1; }));
    // Gives the screen time to leave its loading state, which it must not do after a success.
    test::spin(50ms);
    EXPECT_TRUE(screen->isLoading()) << "the screen waits to be replaced by the signed-in app";
    EXPECT_TRUE(screen->errorMessage().isEmpty());
    // A missing id and an empty id both become the empty string, so one check rules out both.
    EXPECT_EQ(auth.userId().value_or(QString()).isEmpty(), false);
    // Remember me keeps the trimmed identifier, never the password.
    EXPECT_EQ(keyStore().value(u"usernameOrEmail"_s), u"demo"_s);
    EXPECT_FALSE(keyStore().contains(u"password"_s));
}

TEST_F(SignInTest, RefusalsShowTheErrorAndEnableTheFormAgain)
{
    // With this account the first row is a known address with a wrong password. The second has no
    // account at all, yet both must show the same text.
    stack.createUser(u"jo@farm.example"_s, u"right-password"_s);
    const struct {
        const char *name;
        QString identifier;
        QString password;
    } cases[] = {
        {"wrong password", u"jo@farm.example"_s, u"wrong-password"_s},
        {"unknown user", u"nobody"_s, u"whatever1"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each row, so the error of the row before can't satisfy the check.
        auto *screen = openSignIn();
        signIn(c.identifier, c.password);
        ASSERT_TRUE(settled(screen));
        EXPECT_EQ(screen->errorMessage(), u"Error: Invalid login or password"_s);
        EXPECT_TRUE(button(tr(u"auth.sign_in"_s))->isEnabled());
        EXPECT_TRUE(button(tr(u"auth.please_sign_up"_s))->isEnabled());
    }
    // Counted after both rows: neither refusal may have started a session or left a token.
    EXPECT_EQ(sessionStarts, 0);
    EXPECT_FALSE(keyStore().contains(u"jwt"_s));
}

TEST_F(SignInTest, RememberMeStoresTheIdentifierEvenWhenRefusedAndUntickingForgetsIt)
{
    auto *screen = openSignIn();
    // A password planted in the store must be gone after the next sign-in, even though that one is
    // refused.
    keyStore().insert(u"password"_s, u"from-an-old-version"_s);
    signIn(u"demo"_s, u"not-it"_s, true);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(keyStore().value(u"usernameOrEmail"_s), u"demo"_s);
    EXPECT_FALSE(keyStore().contains(u"password"_s));

    // A new screen fills the identifier, ticks remember me and leaves the password empty.
    screen = openSignIn();
    // The screen fills the field from the key store some time after it opens, so the text is
    // waited for and the other two are read after it.
    ASSERT_TRUE(test::waitUntil([&] { return field(u"identifier"_s)->text() == u"demo"_s; }));
    EXPECT_TRUE(screen->findChild<QCheckBox *>(u"rememberMe"_s)->isChecked());
    EXPECT_TRUE(field(u"password"_s)->text().isEmpty());

    // Refused as well: forgetting the identifier depends on the unticked box and not on a
    // successful login.
    signIn(u"demo"_s, u"not-it-either"_s, false);
    ASSERT_TRUE(settled(screen));
    EXPECT_FALSE(keyStore().contains(u"usernameOrEmail"_s));
}

TEST_F(SignInTest, AFailingKeyStoreDoesNotStopTheSignIn)
{
    // The login body carries the device id. Fetching it while the store still works keeps that
    // read out of what this test is about.
    test::runTask(stack.session.deviceId()); // known from before the key store failed
    auto *screen = openSignIn();
    type(u"identifier"_s, u"demo"_s);
    type(u"password"_s, u"not-it"_s);
    screen->findChild<QCheckBox *>(u"rememberMe"_s)->setChecked(true);
    // Set only once the form is filled, so that the sign-in that follows meets the locked store.
    stack.services.secureStoreFailure = u"locked"_s;
    press(tr(u"auth.sign_in"_s));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->errorMessage(), u"Error: Invalid login or password"_s) << "the request was sent all the same";
}

TEST_F(SignInTest, AnExpiredClientVersionKeepsTheTokensAndShowsTheServerMessage)
{
    // Puts the minimum far above the client's own version. The credentials below are right, so the
    // version is the only ground for a refusal.
    devserver::accounts::AccountsStore(stack.database()).setSetting(u"min_client_version"_s, u"99.0"_s);
    net::AuthController auth(stack.transport, stack.session);
    auto *screen = openSignIn();
    signIn(u"demo"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->errorMessage(), u"This version of Tolvane is no longer supported. Please update the app."_s);
    // Unlike after a wrong password, the tokens are kept, and the auth state becomes
    // VersionExpired. The session still must not start.
    EXPECT_TRUE(keyStore().contains(u"jwt"_s));
    EXPECT_TRUE(test::waitUntil([&] { return net::authStateName(auth.state()) == u"VersionExpired"_s; }));
    EXPECT_EQ(sessionStarts, 0);

    // The update-required screen takes over and signs out: the sign-in screen after it says why, once.
    auto *next = openSignIn();
    EXPECT_EQ(next->errorMessage(), u"This version of Tolvane is no longer supported. Please update the app."_s);
    EXPECT_EQ(field(u"identifier"_s)->text(), u"demo"_s);
    EXPECT_TRUE(field(u"password"_s)->text().isEmpty());
    EXPECT_TRUE(openSignIn()->errorMessage().isEmpty()) << "told once";
}

TEST_F(SignInTest, ANetworkFailureIsShownAsTheErrorText)
{
    // A transport with the usual pauses between attempts, to a port nobody listens on.
    net::HttpTransport offline(stack.http, stack.session, QUrl(u"https://127.0.0.1:9"_s), {.attemptTimeout = 2s});
    // The screen gets these services instead of the fixture's, which sends its login to the closed
    // port. signIn() still works, since it acts on the current screen.
    account::AccountServices unreachable(offline, english, test::fastAccountTimings());
    auto *screen = open(new account::SignInScreen(unreachable));
    QElapsedTimer waited;
    waited.start();
    signIn(u"demo"_s, u"whatever1"_s);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->errorMessage(), u"Error: Cannot connect to server. Please check your internet connection."_s);
    // The limit lies below the two seconds of a single attempt, so the failure must come from the
    // refused connection and not from a timeout.
    EXPECT_LT(waited.elapsed(), 1500) << "a refused connection is not tried again and again";
}

TEST_F(SignInTest, TheGreetingAppearsOncePerRun)
{
    auto *screen = openSignIn();
    // The greeting comes up after a pause, so it is waited for. Its closing further down takes
    // effect at once.
    ASSERT_TRUE(test::waitUntil([&] { return showsText(tr(u"brask.signin.welcome3"_s)); }))
        << "the random source picks the third greeting";
    EXPECT_EQ(keyStore().value(u"brask_signin_shown"_s), u"true"_s);
    QTest::mouseClick(screen->findChild<QToolButton *>(u"AssistantClose"_s), Qt::LeftButton);
    EXPECT_FALSE(showsText(tr(u"brask.signin.welcome3"_s)));

    openSignIn();
    // Absence can't be waited for, so the test lets the time pass in which a greeting would
    // appear, then looks.
    test::spin(60ms);
    EXPECT_FALSE(showsText(tr(u"brask.signin.welcome3"_s)));
}

TEST_F(SignInTest, LinksOpenRecoveryAndSignUpAboveTheSignInScreen)
{
    openSignIn();
    press(tr(u"auth.forgot_password"_s));
    EXPECT_EQ(navigator().currentRouteName(), u"RecoverPasswordScreen"_s);
    EXPECT_TRUE(field(u"identifier"_s)->text().isEmpty());
    EXPECT_EQ(navigator().depth(), 2);
    // Back to the same sign-in screen, whose second link is then pressed. Both links push one
    // screen, giving a depth of two each time.
    navigator().pop();
    press(tr(u"auth.please_sign_up"_s));
    EXPECT_EQ(navigator().currentRouteName(), u"InitialSignUpScreen"_s);
    EXPECT_EQ(navigator().depth(), 2);
}

TEST_F(SignInTest, ATapOnTheBackgroundTakesTheFocusFromAField)
{
    auto *screen = openSignIn();
    window()->activateWindow();
    // A widget has the focus only in an active window, so the test stops here if the window can't
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    field(u"password"_s)->setFocus();
    ASSERT_TRUE(field(u"password"_s)->hasFocus());
    // In Qt a click on a widget that takes no click focus leaves the focus where it was, so the
    // screen itself has to clear it. The point near the corner meets the card and not its middle,
    // where a click goes by default.
    QTest::mouseClick(screen->findChild<QWidget *>(u"AccountCard"_s), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(field(u"password"_s)->hasFocus());
    QTest::mouseClick(field(u"identifier"_s), Qt::LeftButton);
    EXPECT_TRUE(field(u"identifier"_s)->hasFocus());
}

// Replies the local server never gives.
namespace {

// The same screen with each reply written out, for answers such as a token without a user or a 403
// without tokens.
class SignInReplyTest : public test::ScriptedScreenTest {
protected:
    QString tokenFor(const json &claims) { return test::makeToken(claims); }
};

} // namespace

TEST_F(SignInReplyTest, LoginOutcomesByReply)
{
    // The three tokens differ in how they name the user: text under "_id", the number 7 under
    // "user_id", or not at all. Their expiry lies far ahead, so it plays no part.
    const std::string withId = tokenFor({{"_id", "user-7"}, {"exp", 4102444800}}).toStdString();
    const std::string withUserId = tokenFor({{"user_id", 7}, {"exp", 4102444800}}).toStdString();
    const std::string withoutId = tokenFor({{"role", "FarmOwner"}, {"exp", 4102444800}}).toStdString();
    // An error that begins with "auth." is a key still to be translated; other texts are compared
    // as they stand. The token without a user is an error and yet stored, because the tokens are
    // written before the missing user is reported. Of the two 403 rows, the one with a message
    // shows it as it is, and the other falls back to the key.
    const struct {
        const char *name;
        net::Reply reply;
        QString error; ///< empty: signed in
        bool stored;
    } cases[] = {
        {"201 that signs in", test::jsonReply(201, {{"token", withId}, {"refreshToken", withId}}), {}, true},
        {"the user_id claim", test::jsonReply(200, {{"token", withUserId}, {"refreshToken", withId}}), {}, true},
        {"no refresh token", test::jsonReply(200, {{"token", withId}}),
         u"Error: The server's answer held no sign-in for this device"_s, false},
        {"a token without a user", test::jsonReply(200, {{"token", withoutId}, {"refreshToken", withId}}),
         u"Error: The sign-in names no user"_s, true},
        {"not JSON", test::rawReply(200, "<html>"), u"Error: Login failed"_s, false},
        {"version expired without tokens", test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}}),
         u"auth.login_failed"_s, false},
        {"version expired without tokens, with a message",
         test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}, {"message", "Update the app"}}), u"Update the app"_s,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A token left by an earlier row would otherwise count as stored in a row that expects
        // none.
        net.services.secureStore.clear();
        answer(u"/user/login"_s, c.reply);
        auto *screen = open(new account::SignInScreen(services()));
        type(u"identifier"_s, u"demo"_s);
        type(u"password"_s, u"any password"_s);
        press(tr(u"auth.sign_in"_s));
        if (c.error.isEmpty()) {
            ASSERT_TRUE(test::waitUntil([&] { return net.services.secureStore.contains(u"jwt"_s); }));
            // A success has no end of loading to wait for, so a late error gets this long to show
            // itself.
            test::spin(60ms);
            EXPECT_TRUE(screen->isLoading());
            EXPECT_TRUE(screen->errorMessage().isEmpty());
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
            EXPECT_EQ(screen->errorMessage(), c.error.startsWith(u"auth."_s) ? tr(c.error) : c.error);
            // The screen said it itself: nothing is kept for a later sign-in screen.
            EXPECT_FALSE(services().takeSignInRefusal().has_value());
        }
        EXPECT_EQ(net.services.secureStore.contains(u"jwt"_s), c.stored);
    }
}

TEST_F(SignInReplyTest, TheBodyCarriesTheTrimmedIdentifierAndTheClientInOrder)
{
    // A refusal lets the screen come to rest, which gives the test an end to wait for. The request
    // body is what it is after.
    answer(u"/user/login"_s, test::jsonReply(401, {{"errorCode", "INVALID_CREDENTIALS"}, {"message", "No"}}));
    auto *screen = open(new account::SignInScreen(services()));
    type(u"identifier"_s, u"  jo@farm.example "_s);
    type(u"password"_s, u" spaced pass "_s);
    press(tr(u"auth.sign_in"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    // The ordered type keeps the keys as they were sent, while plain json would sort them by name.
    const nlohmann::ordered_json body = lastBody(u"/user/login"_s);
    std::vector<std::string> keys;
    for (const auto &item : body.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"deviceId", "login", "password", "clientVersion", "clientPlatform"}));
    EXPECT_EQ(body["login"], "jo@farm.example");
    // The spaces belong to the password and stay, while the identifier above lost its own.
    EXPECT_EQ(body["password"], " spaced pass ");
    EXPECT_EQ(screen->errorMessage(), u"Error: No"_s);
}

TEST_F(SignInReplyTest, PressingSignInAgainWhileALoginRunsSendsNothing)
{
    auto *screen = open(new account::SignInScreen(services()));
    // Holds the login open until finish() is called. The handler's captures live in the lambda and
    // not in the running coroutine, so the handler must stay assigned while a request waits in it.
    auto release = std::make_shared<engine::Completion>();
    net.http.handler = [release](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_await engine::Completion::wait(release);
        co_return test::jsonReply(401, {{"message", "No"}});
    };
    type(u"identifier"_s, u"demo"_s);
    type(u"password"_s, u"pass"_s);
    press(tr(u"auth.sign_in"_s));
    ASSERT_TRUE(test::waitUntil([&] { return net.http.count(u"/user/login"_s) == 1; }));
    // Calls submit() past the button. It has to return at once, because the first login is
    // released only further down.
    test::runTask(screen->submit());
    QTest::mouseClick(screen->findChild<QPushButton *>(u"Primary"_s), Qt::LeftButton);
    release->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(net.http.count(u"/user/login"_s), 1);
}
