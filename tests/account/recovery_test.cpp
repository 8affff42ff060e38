// Password recovery: the identifier, the mailed code with its resend countdown, and the new password.
#include "accountfixture.h"
#include "account/screens/accountroutes.h"
#include "account/screens/accountstyle.h"
#include "account/screens/emailconfirmationscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/resetpasswordscreen.h"
#include "account/screens/signinscreen.h"
#include "account/screens/verifyresetcodescreen.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using nlohmann::json;

namespace {

// Address behind the user name "demo" on the local server; the tests look up mails by it.
const QString RecoveryEmail = u"demo@tolvane.local"_s;

// Uses the local server because the whole path needs a real mailed code and a password that is
// really changed.
class RecoveryTest : public test::ServerScreenTest {};

} // namespace

// Walks the whole recovery as a user named "demo", with one wrong code on the way, and ends by
// signing in with the new password.
TEST_F(RecoveryTest, FromTheIdentifierToANewPasswordAndBackToSignIn)
{
    open(new account::SignInScreen(services()));
    type(u"identifier"_s, u"  demo "_s);
    press(tr(u"auth.forgot_password"_s));
    ASSERT_TRUE(waitForScreen<account::RecoverPasswordScreen>());
    // The blanks typed around the name are gone by the time it reaches this screen.
    EXPECT_EQ(field(u"identifier"_s)->text(), u"demo"_s) << "what was typed for the sign-in comes along";
    press(tr(u"auth.send_recovery_email"_s));
    auto *verify = waitForScreen<account::VerifyResetCodeScreen>();
    ASSERT_TRUE(verify);
    EXPECT_EQ(navigator().depth(), 1) << "no earlier step stays below";
    // The expected text goes through the same wrappable() helper as the name on the screen, or the
    // two strings would not compare equal.
    EXPECT_TRUE(showsText(u"Please enter the verification code sent to "_s + account::style::wrappable(u"demo"_s) +
                          u". It will expire in 5 minutes."_s));
    EXPECT_NE(stack.lastMail(RecoveryEmail).indexOf(u"It expires in 5 minutes."_s), -1) << "the mail says the same";
    const int code = stack.lastMailedCode(RecoveryEmail);
    ASSERT_GE(code, 100000);

    // Any other number of six digits will do as the wrong code: 123456 gives 123457. 999999 turns
    // into 100000, since adding one would make seven digits.
    type(u"code"_s, QString::number(code == 999999 ? 100000 : code + 1));
    press(u"Verify Reset Code"_s);
    // The answer comes from the server after press() has returned, so the test waits for a status
    // text before comparing it.
    ASSERT_TRUE(test::waitUntil([&] { return !verify->statusMessage().isEmpty(); }));
    EXPECT_EQ(verify->statusMessage(), u" Invalid or expired reset code"_s);
    EXPECT_EQ(verify->statusColour(), account::style::Failure);

    // The same screen takes the right code after the failure, so one wrong try must neither use up
    // the code nor lock the form.
    type(u"code"_s, QString::number(code));
    press(u"Verify Reset Code"_s);
    auto *reset = waitForScreen<account::ResetPasswordScreen>();
    ASSERT_TRUE(reset);
    // Only the user name was typed; the address shows that the screen carries what the server
    // returned for the code.
    EXPECT_EQ(reset->email(), RecoveryEmail);
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_TRUE(showsText(tr(u"auth.reset_password_title"_s)));

    // A password with symbols, as sign-up takes them.
    type(u"newPassword"_s, u"New Harvest#2026"_s);
    type(u"confirmPassword"_s, u"New Harvest#2026"_s);
    press(u"Reset Password"_s);
    // The success text is only a passing state, so `reset` is read here, before the sign-in screen
    // takes its place.
    ASSERT_TRUE(test::waitUntil([&] { return reset->statusMessage() == u"Password reset successful"_s; }));
    EXPECT_EQ(reset->statusColour(), account::style::Success);
    EXPECT_TRUE(reset->isBusy()) << "no second reset while the success stands";
    ASSERT_TRUE(waitForScreen<account::SignInScreen>());
    EXPECT_EQ(navigator().depth(), 1);

    int status = 0;
    // Signs in through the server stack and not through the form, which shows that the server
    // stored the password.
    stack.signIn(u"demo"_s, u"New Harvest#2026"_s, &status);
    EXPECT_EQ(status, 200) << "the new password signs in";
}

// Points the screen at an address where no connection is expected and checks that the user can try
// again from the same place.
TEST_F(RecoveryTest, AFailedRecoveryRequestStaysOnTheFirstScreen)
{
    // The backoff of one to two milliseconds keeps the pauses between attempts short; an attempt
    // itself may take up to two seconds.
    net::HttpTransport offline(stack.http, stack.session, QUrl(u"https://127.0.0.1:9"_s),
                               {.attemptTimeout = 2s, .backoffBase = 1ms, .backoffCap = 2ms, .backoffJitter = 1ms});
    // A second set of services over the offline transport. It is given no session start, clock or
    // random source, so the defaults apply.
    account::AccountServices unreachable(offline, english, test::fastAccountTimings());
    auto *screen = open(new account::RecoverPasswordScreen(unreachable, std::nullopt));
    type(u"identifier"_s, u"demo"_s);
    press(tr(u"auth.send_recovery_email"_s));
    // The limit of ten seconds leaves room for more than one attempt of two seconds.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->errorMessage().isEmpty(); }, 10s));
    EXPECT_EQ(screen->errorMessage(), u" Cannot connect to server. Please check your internet connection."_s);
    // Compares pointers, so a new screen of the same type would not pass.
    EXPECT_EQ(current<account::RecoverPasswordScreen>(), screen);
    EXPECT_TRUE(button(tr(u"auth.send_recovery_email"_s))->isEnabled());
}

TEST_F(RecoveryTest, ModifyEmailGoesBackWithTheIdentifierFilledIn)
{
    // The code screen is opened alone, with nothing below it. Going back therefore cannot uncover
    // an earlier page; a recovery screen has to be made and given the identifier.
    open(new account::VerifyResetCodeScreen(services(), u"jo@farm.example"_s));
    press(u"Modify email"_s);
    ASSERT_TRUE(current<account::RecoverPasswordScreen>());
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(field(u"identifier"_s)->text(), u"jo@farm.example"_s);
}

TEST_F(RecoveryTest, TheResetRouteDoesNotOpenTheNewPasswordForm)
{
    // resetTo() finds screens by route name, so the routes must be registered first.
    account::registerAccountRoutes(navigator(), services());
    // The route is known and accepted, but it opens the first recovery step and uses the argument
    // as the identifier.
    ASSERT_TRUE(navigator().resetTo(u"/resetpassword"_s, RecoveryEmail));
    ASSERT_TRUE(current<account::RecoverPasswordScreen>());
    EXPECT_EQ(field(u"identifier"_s)->text(), RecoveryEmail);
    // Nor can a reset be asked for without a verified code.
    test::runTask(stack.session.deviceId());
    // post() reports a refusal by throwing ApiError. The line after it is reached only when the
    // server accepted the reset, which fails the test.
    try {
        stack.post(u"/user/resetPassword"_s, {{"email", RecoveryEmail.toStdString()}, {"newPassword", "Takeover123"}});
        ADD_FAILURE() << "the server took a reset without a verified code";
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
}

// Requests as the recovery screens send them.
namespace {
// Scripted replies let these tests compare the exact request bodies and serve answers of their own
// choosing.
class RecoveryRequestTest : public test::ScriptedScreenTest {};
} // namespace

TEST_F(RecoveryRequestTest, IdentifiersWithAnAtGoAsEmailOthersAsUserName)
{
    answer(u"/user/requestPasswordReset"_s,
           test::jsonReply(200, {{"message", "If your account exists, you will receive a password reset code."}}));
    // The @ alone decides the key: "farmer@" has no domain and still goes as "email". Three blanks
    // are not an empty identifier; they pass the form and are sent untrimmed as "username".
    const struct {
        QString typed;
        const char *key;
    } cases[] = {
        {u"jo@farm.example"_s, "email"}, {u"farmer@"_s, "email"}, {u"   "_s, "username"}, {u"jo"_s, "username"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        open(new account::RecoverPasswordScreen(services(), std::nullopt));
        type(u"identifier"_s, c.typed);
        press(tr(u"auth.send_recovery_email"_s));
        ASSERT_TRUE(waitForScreen<account::VerifyResetCodeScreen>());
        // Compares the whole object, so an additional key would fail as well. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(lastBody(u"/user/requestPasswordReset"_s), (nlohmann::ordered_json{{c.key, c.typed.toStdString()}}));
    }
}

TEST_F(RecoveryRequestTest, TheCodeTravelsAsANumberWithoutLeadingZeros)
{
    // An error reply keeps the code screen open, so its status can be read after the request has
    // been checked.
    answer(u"/user/verifyPasswordReset"_s,
           test::jsonReply(400, {{"errorCode", "INVALID_INPUT_FORMAT"}, {"message", "No"}}));
    auto *screen = open(new account::VerifyResetCodeScreen(services(), u"jo"_s));
    type(u"code"_s, u"00123"_s);
    press(u"Verify Reset Code"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->statusMessage().isEmpty(); }));
    // Comparing the dumped text also fixes the order of the keys and shows that 00123 went out as
    // the number 123, not as a string.
    EXPECT_EQ(lastBody(u"/user/verifyPasswordReset"_s).dump(), R"({"username":"jo","resetCode":123})");
    EXPECT_EQ(screen->statusMessage(), u" No"_s);
}

TEST_F(RecoveryRequestTest, TheNewPasswordPageLeadsBackToSignIn)
{
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", "jo@farm.example"}}));
    auto verified = test::runTask(services().requests().verifyPasswordReset(u"jo"_s, 5));
    open(new account::ResetPasswordScreen(services(), *verified));
    EXPECT_TRUE(showsText(tr(u"auth.reset_password_title"_s)));
    press(tr(u"auth.back_to_signin"_s));
    ASSERT_TRUE(current<account::SignInScreen>());
    EXPECT_EQ(navigator().depth(), 1);
    // Leaving the page must not send a reset.
    EXPECT_EQ(net.http.count(u"/user/resetPassword"_s), 0);
}

TEST_F(RecoveryRequestTest, AResetReplyOfNullIsAFailure)
{
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", "jo@farm.example"}}));
    // The status is 200, but the body is a bare JSON null, so success has to depend on the content
    // and not on the status alone.
    answer(u"/user/resetPassword"_s, test::rawReply(200, "null", u"application/json"_s));
    auto verified = test::runTask(services().requests().verifyPasswordReset(u"jo"_s, 5));
    auto *screen = open(new account::ResetPasswordScreen(services(), *verified));
    type(u"newPassword"_s, u"abcd1234"_s);
    type(u"confirmPassword"_s, u"abcd1234"_s);
    press(u"Reset Password"_s);
    // Both conditions are needed: a successful reset shows its message while the screen is still
    // busy, so a reply wrongly taken as success would not end this wait at once.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy() && !screen->statusMessage().isEmpty(); }));
    EXPECT_EQ(screen->statusMessage(), u"Failed to reset password"_s);
    // The address comes from the verified result, and the confirmation is not part of the request.
    EXPECT_EQ(lastBody(u"/user/resetPassword"_s).dump(), R"({"email":"jo@farm.example","newPassword":"abcd1234"})");
    EXPECT_TRUE(current<account::ResetPasswordScreen>());
}

// The resend countdowns of the two code screens, counted on the fake clock.
namespace {

// Lets one test body drive two screen classes through the same steps. The functions in one entry
// belong together: `label` and `enabled` cast the widget to the class that `make` creates.
struct CountdownCase {
    const char *name;
    std::function<QWidget *(account::AccountServices &)> make;
    // Where the resend goes; the tests script replies for it and count its requests.
    QString path;
    net::Reply accepted;
    QString resendText;                       ///< key or fixed text of the idle label
    std::function<QString(int)> countingText; ///< the label while counting
    std::function<QString(QWidget *)> label;
    std::function<bool(QWidget *)> enabled;
};

// The parameter is an index into countdownCases(), because the cases need the loaded texts that
// the fixture holds.
class CountdownTest : public test::ScriptedScreenTest, public ::testing::WithParamInterface<int> {};

// The order is fixed by the indices and test names in the instantiation below. The second case
// keeps a reference to `english`, so the translations must outlive the returned cases.
std::vector<CountdownCase> countdownCases(const locale::Translations &english)
{
    return {
        {"reset code", [](account::AccountServices &s) -> QWidget * { return new account::VerifyResetCodeScreen(s, u"jo"_s); },
         u"/user/requestPasswordReset"_s,
         test::jsonReply(200, {{"message", "If your account exists, you will receive a password reset code."}}),
         u"Resend"_s, [](int n) { return u"Resend (%1)"_s.arg(n); },
         [](QWidget *w) { return static_cast<account::VerifyResetCodeScreen *>(w)->resendLabel(); },
         [](QWidget *w) { return static_cast<account::VerifyResetCodeScreen *>(w)->canResend(); }},
        {"e-mail confirmation",
         [](account::AccountServices &s) -> QWidget * { return new account::EmailConfirmationScreen(s, u"a@farm.example"_s); },
         u"/user/unverified/create"_s, test::jsonReply(201, {{"email", "a@farm.example"}}),
         english.translate(u"auth.resend"_s),
         [&english](int n) {
             return english.translate(u"auth.resend_countdown"_s, {{u"count"_s, n}});
         },
         [](QWidget *w) { return static_cast<account::EmailConfirmationScreen *>(w)->resendLabel(); },
         [](QWidget *w) { return static_cast<account::EmailConfirmationScreen *>(w)->canResend(); }},
    };
}

} // namespace

// Runs one countdown on the fake clock: 59 down to 0 on the label, the button locked throughout, and
// active with its idle text once it ran out.
void expectCountdown(test::FakeClock &clock, const CountdownCase &c, QWidget *screen)
{
    // Goes one second at a time and waits for the label after each step, so that every value is
    // seen: second 1 shows 59 and second 60 shows 0, with the button still locked.
    for (int second = 1; second <= 60; ++second) {
        clock.advance(1s);
        ASSERT_TRUE(test::waitUntil([&] { return c.label(screen) == c.countingText(60 - second); }))
            << "second " << second << " shows " << c.label(screen).toStdString();
        EXPECT_FALSE(c.enabled(screen));
    }
    // Zero is a step of its own, so the button is freed only by the sixty-first second.
    clock.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return c.enabled(screen); }));
    EXPECT_EQ(c.label(screen), c.resendText);
}

TEST_P(CountdownTest, TheFirstCodeAndEachResendLockTheButtonFor61SecondsCountingDown)
{
    // A copy, because the vector it is taken from ends with this statement.
    const CountdownCase c = countdownCases(*english).at(static_cast<std::size_t>(GetParam()));
    answer(c.path, c.accepted);
    QWidget *screen = open(c.make(services()));
    // The screen opens right after a code was sent: the button waits as after a resend.
    EXPECT_FALSE(c.enabled(screen));
    EXPECT_EQ(c.label(screen), c.resendText) << "the label keeps its text until the first step";
    // A fatal failure inside the helper returns only from the helper; this wrapper stops the test
    // too.
    ASSERT_NO_FATAL_FAILURE(expectCountdown(clock, c, screen));
    // Neither opening the screen nor the countdown asks for a code.
    EXPECT_EQ(net.http.count(c.path), 0);

    // Finds the button by its idle label, which is back only because the countdown has run out.
    press(c.resendText);
    ASSERT_TRUE(test::waitUntil([&] { return !c.enabled(screen); }));
    EXPECT_EQ(net.http.count(c.path), 1);
    // Time for several looks at the clock, which come every 2 ms. As the fake clock stands still,
    // the label must not change.
    test::spin(10ms);
    EXPECT_EQ(c.label(screen), c.resendText);
    // The second countdown has to begin at 59 again and run its full length.
    ASSERT_NO_FATAL_FAILURE(expectCountdown(clock, c, screen));
}

TEST_P(CountdownTest, AFailedResendLeavesTheButtonActive)
{
    const CountdownCase c = countdownCases(*english).at(static_cast<std::size_t>(GetParam()));
    answer(c.path, test::jsonReply(409, {{"errorCode", "DUPLICATE_ENTRY"}, {"message", "Taken"}}));
    QWidget *screen = open(c.make(services()));
    // The countdown from opening must end first, or press() would find no button with the idle
    // text.
    ASSERT_NO_FATAL_FAILURE(expectCountdown(clock, c, screen));
    press(c.resendText);
    // Waits for the request to be recorded; the pause after it gives the screen time to handle the
    // 409.
    test::waitUntil([&] { return net.http.count(c.path) == 1; });
    test::spin(20ms);
    // Had the failed resend started a countdown, two seconds would be enough to change the label
    // and the button would be locked.
    clock.advance(2s);
    test::spin(20ms);
    EXPECT_TRUE(c.enabled(screen));
    EXPECT_EQ(c.label(screen), c.resendText);
}

// The values are the positions in countdownCases(), and the name function follows the same order.
// A new case needs both extended.
INSTANTIATE_TEST_SUITE_P(CodeScreens, CountdownTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("ResetCode") : std::string("EmailConfirmation");
                         });
