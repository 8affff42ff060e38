// Temporary: renders every account screen to PNG files for a look.
#include "accountfixture.h"
#include "net/screens/emailconfirmationscreen.h"
#include "net/screens/initialsignupscreen.h"
#include "net/screens/recoverpasswordscreen.h"
#include "net/screens/registrationscreen.h"
#include "net/screens/resetpasswordscreen.h"
#include "net/screens/roleselectionsheet.h"
#include "net/screens/signinscreen.h"
#include "net/screens/verifyresetcodescreen.h"
#include "net/screens/tapframe.h"

#include <QtWidgets/QCheckBox>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;

namespace {
// Adds one helper to the scripted screen fixture, so a test can drive a screen with canned replies
// and save a picture of it at a chosen moment.
class Shots : public test::ScriptedScreenTest {
protected:
    // Runs the event loop for 80 ms and then drains what is queued, so pending layout and painting
    // are done before the grab. SHOTS names the target directory. ASSERT_TRUE returns only from
    // this helper, so a failed save fails the test but All goes on to the next picture.
    void shot(const char *name)
    {
        test::spin(80ms);
        QApplication::processEvents();
        ASSERT_TRUE(grab(qEnvironmentVariable("SHOTS") + u"/"_s + QString::fromLatin1(name) + u".png"_s));
    }
};
} // namespace

TEST_F(Shots, All)
{
    // Without a target directory the test is skipped before it opens a screen, so an ordinary run
    // writes no pictures.
    if (qEnvironmentVariableIsEmpty("SHOTS"))
        GTEST_SKIP();
    answer(u"/user/login"_s, test::jsonReply(401, {{"errorCode", "INVALID_CREDENTIALS"}, {"message", "Invalid login or password"}}));
    open(new net::SignInScreen(services()));
    type(u"identifier"_s, u"demo"_s);
    type(u"password"_s, u"secret"_s);
    press(tr(u"auth.sign_in"_s));
    // Login runs asynchronously; the picture has to wait until the 401 has ended the loading
    // state.
    test::waitUntil([&] { return !current<net::SignInScreen>()->isLoading(); });
    shot("01_signin");
    press(tr(u"auth.sign_in"_s));
    // A new screen starts with untouched fields, so pressing at once shows the response to empty
    // input instead of the refused login.
    open(new net::SignInScreen(services()));
    press(tr(u"auth.sign_in"_s));
    shot("01b_signin_rules");

    open(new net::RecoverPasswordScreen(services(), u"demo"_s));
    shot("02_recover");
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(400, {{"errorCode", "INVALID_INPUT_FORMAT"}, {"message", "Invalid or expired reset code"}}));
    auto *verify = open(new net::VerifyResetCodeScreen(services(), u"demo@tolvane.local"_s));
    type(u"code"_s, u"123456"_s);
    press(u"Verify Reset Code"_s);
    // The status message stays empty until the refusal has been handled, which makes it the signal
    // that the picture can be taken.
    test::waitUntil([&] { return !verify->statusMessage().isEmpty(); });
    shot("03_verify");
    // The path that has just refused now accepts, because the reset screen is built from the
    // result of a successful verification. That result is fetched through the requests object
    // directly, without the verify screen.
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", "demo@tolvane.local"}}));
    auto verified = test::runTask(services().requests().verifyPasswordReset(u"demo"_s, 1));
    open(new net::ResetPasswordScreen(services(), *verified));
    type(u"newPassword"_s, u"short"_s);
    press(u"Reset Password"_s);
    shot("04_reset");

    open(new net::InitialSignUpScreen(services(), std::nullopt));
    test::spin(50ms);
    shot("05_getstarted");
    answer(u"/user/unverified/create"_s, test::jsonReply(200, {{"email", "new@farm.example"}}));
    auto *confirm = open(new net::EmailConfirmationScreen(services(), u"new@farm.example"_s));
    press(tr(u"auth.resend"_s));
    // Waiting for the resend to take effect first puts the three seconds on the clock after it,
    // not before.
    test::waitUntil([&] { return !confirm->canResend(); });
    clock.advance(3s);
    shot("06_confirm");

    answer(u"/api/affiliate/validate-code/DEMO"_s, test::jsonReply(200, {{"success", true}, {"valid", true}, {"referrerAlias", "Demo Farmer"}}));
    auto *reg = open(new net::RegistrationScreen(services(), u"new@farm.example"_s));
    reg->findChild<QCheckBox *>(u"hasReferral"_s)->setChecked(true);
    type(u"referralCode"_s, u"demo"_s);
    test::waitUntil([&] { return reg->referralValid() == true; });
    type(u"phone"_s, u"1234"_s);
    press(tr(u"auth.sign_up"_s));
    shot("07_registration");
    QTest::mouseClick(reg->findChild<net::TapFrame *>(u"RoleRow"_s), Qt::LeftButton);
    // The sheet must be on the navigator before its content is read, since the pointer is used
    // straight away.
    test::waitUntil([&] { return navigator().sheetCount() == 1; });
    auto *sheet = qobject_cast<net::RoleSelectionSheet *>(navigator().topSheetContent());
    QTest::mouseClick(sheet->findChild<net::TapFrame *>(u"RoleCard_FarmManager"_s), Qt::LeftButton);
    shot("08_roles");
    // Closes the sheet so that the registration form is in front again for the typing below.
    navigator().finish(sheet);
    auto hold = std::make_shared<engine::Completion>();
    // Requests now suspend until hold is finished, which keeps the screens in their busy state for
    // as long as the pictures need. The handler's shared pointer keeps the completion alive.
    net.http.handler = [hold](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_await engine::Completion::wait(hold);
        co_return test::jsonReply(500, {});
    };
    type(u"phone"_s, u"5551234"_s);
    type(u"password"_s, u"abcdefgh"_s);
    type(u"confirmPassword"_s, u"abcdefgh"_s);
    press(tr(u"auth.sign_up"_s));
    // A fixed pause, because the held request gives no end state to wait for.
    test::spin(300ms);
    shot("09_registration_busy");
    open(new net::SignInScreen(services()));
    type(u"identifier"_s, u"demo"_s);
    type(u"password"_s, u"secret"_s);
    press(tr(u"auth.sign_in"_s));
    test::spin(200ms);
    shot("10_signin_busy");
    // Lets the suspended requests run on to their 500 reply before the test ends.
    hold->finish();
}
