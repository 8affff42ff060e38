// Renders every account screen to PNG files, for looking at them. Runs only when TOLVANE_SCREENSHOT_DIR names a
// folder.
#include "accountfixture.h"
#include "account/screens/emailconfirmationscreen.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/registrationscreen.h"
#include "account/screens/resetpasswordscreen.h"
#include "account/screens/roleselectionsheet.h"
#include "account/screens/signinscreen.h"
#include "account/screens/verifyresetcodescreen.h"

#include <QtCore/QDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;

namespace {

// Checks little beyond the files being written; the pictures are meant to be judged by eye.
class AccountLookTest : public test::ScriptedScreenTest {
protected:
    void SetUp() override
    {
        m_folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // The skip returns before any screen is set up. GoogleTest then leaves out the test body
        // but still calls TearDown(), which therefore must not rely on a navigator.
        if (m_folder.isEmpty())
            GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the screens";
        QDir().mkpath(m_folder);
        test::ScriptedScreenTest::SetUp();
    }
    void save(const QString &name)
    {
        // Far longer than the millisecond waits of the fast timings, so the picture shows the
        // screen after they have run out.
        test::spin(400ms);
        EXPECT_TRUE(grab(m_folder + u"/account_"_s + name + u".png"_s));
    }

private:
    QString m_folder;
};

} // namespace

TEST_F(AccountLookTest, EveryScreen)
{
    open(new account::SignInScreen(services()));
    save(u"signin"_s);
    // The password stays empty, so the submit fails and the next picture shows the form with an
    // error.
    type(u"identifier"_s, u"x"_s);
    press(tr(u"auth.sign_in"_s));
    save(u"signin_errors"_s);

    open(new account::RecoverPasswordScreen(services(), std::nullopt));
    save(u"recover"_s);
    open(new account::VerifyResetCodeScreen(services(), u"demo"_s));
    save(u"verify_code"_s);
    // The new-password screen needs a verified result, and the reply must be in place before it is
    // asked for.
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", "demo@tolvane.local"}}));
    auto verified = test::runTask(services().requests().verifyPasswordReset(u"demo"_s, 1));
    ASSERT_TRUE(verified);
    open(new account::ResetPasswordScreen(services(), *verified));
    save(u"reset"_s);
    open(new account::InitialSignUpScreen(services(), std::nullopt));
    save(u"get_started"_s);
    open(new account::EmailConfirmationScreen(services(), u"new@farm.example"_s));
    save(u"confirm_email"_s);
    auto *registration = open(new account::RegistrationScreen(services(), u"new@farm.example"_s));
    save(u"registration"_s);
    // The sheet takes the registration screen and its current role, so that screen must still be
    // the open page here.
    auto choice = account::showRoleSelection(registration, services(), registration->role());
    save(u"role_sheet"_s);
}
