// Every field rule of the account forms, through the screens: what a user types and what stands under the field.
#include "accountfixture.h"
#include "account/screens/emailconfirmationscreen.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/registrationscreen.h"
#include "account/screens/resetpasswordscreen.h"
#include "account/screens/signinscreen.h"
#include "account/screens/verifyresetcodescreen.h"

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

// Each value stands for one screen and its submit button; openForm() maps it to both.
enum class Form { SignIn, Recovery, ResetCode, NewPassword, GetStarted, Confirmation, Registration };

// One row of the table: what to type into which form, and the message one field must show after
// the submit. The input may include a bad value in another field just to keep the form from being
// sent, as the blank-password case does with the identifier "bad id!".
struct RuleCase {
    const char *name;
    Form form;
    // Typed in this order. An empty list submits the form just as it opened.
    std::vector<std::pair<QString, QString>> input; ///< field -> text typed
    // Need not be among the typed fields: the empty-password case types only an identifier and
    // then checks the password.
    QString field;                                  ///< the field whose message is checked
    QString expected;                               ///< translation key or fixed text; empty: passes
};

// Each case leaves at least one field failing, so nothing is sent.
const RuleCase Cases[] = {
    {"sign-in: empty identifier",
     Form::SignIn,
     {{u"identifier"_s, u""_s}},
     u"identifier"_s,
     u"auth.enter_valid_email_username"_s},
    {"sign-in: ten letters and digits", Form::SignIn, {{u"identifier"_s, u"farmer1234"_s}}, u"identifier"_s, {}},
    {"sign-in: eleven letters",
     Form::SignIn,
     {{u"identifier"_s, u"farmerjones"_s}},
     u"identifier"_s,
     u"auth.enter_valid_email_username"_s},
    {"sign-in: inner space",
     Form::SignIn,
     {{u"identifier"_s, u"farm er"_s}},
     u"identifier"_s,
     u"auth.enter_valid_email_username"_s},
    {"sign-in: underscore",
     Form::SignIn,
     {{u"identifier"_s, u"farm_er"_s}},
     u"identifier"_s,
     u"auth.enter_valid_email_username"_s},
    {"sign-in: e-mail with blanks around",
     Form::SignIn,
     {{u"identifier"_s, u"  jo.ann@farm.example  "_s}},
     u"identifier"_s,
     {}},
    {"sign-in: e-mail without domain dot",
     Form::SignIn,
     {{u"identifier"_s, u"jo@farm"_s}},
     u"identifier"_s,
     u"auth.enter_valid_email_username"_s},
    {"sign-in: empty password",
     Form::SignIn,
     {{u"identifier"_s, u"farmer"_s}},
     u"password"_s,
     u"auth.enter_password"_s},
    {"sign-in: blank password passes",
     Form::SignIn,
     {{u"identifier"_s, u"bad id!"_s}, {u"password"_s, u"   "_s}},
     u"password"_s,
     {}},
    {"recovery: empty identifier", Form::Recovery, {}, u"identifier"_s, u"auth.enter_valid_email_username"_s},
    {"reset code: empty", Form::ResetCode, {}, u"code"_s, u"auth.enter_reset_code"_s},
    {"reset code: beyond 64 bits",
     Form::ResetCode,
     {{u"code"_s, u"99999999999999999999"_s}},
     u"code"_s,
     u"auth.reset_code_not_number"_s},
    // A reset takes every password that sign-up takes, so a user's own password can always be set again.
    {"new password: empty", Form::NewPassword, {}, u"newPassword"_s, u"auth.enter_password"_s},
    {"new password: seven characters",
     Form::NewPassword,
     {{u"newPassword"_s, u"abc1234"_s}},
     u"newPassword"_s,
     u"auth.password_min_8"_s},
    {"new password: a blank and punctuation",
     Form::NewPassword,
     {{u"newPassword"_s, u"abc d!?"_s}},
     u"newPassword"_s,
     u"auth.password_min_8"_s},
    {"new password: eight characters of any kind",
     Form::NewPassword,
     {{u"newPassword"_s, u"abcd 12!"_s}},
     u"newPassword"_s,
     {}},
    {"new password: empty confirmation",
     Form::NewPassword,
     {{u"newPassword"_s, u"abcd1234"_s}},
     u"confirmPassword"_s,
     u"auth.enter_password_again"_s},
    {"new password: other confirmation",
     Form::NewPassword,
     {{u"newPassword"_s, u"abcd 1234"_s}, {u"confirmPassword"_s, u"abcd1234"_s}},
     u"confirmPassword"_s,
     u"auth.passwords_not_match"_s},
    {"get started: empty", Form::GetStarted, {}, u"email"_s, u"auth.enter_valid_email"_s},
    {"get started: blanks only", Form::GetStarted, {{u"email"_s, u"   "_s}}, u"email"_s, u"auth.enter_valid_email"_s},
    {"get started: no address", Form::GetStarted, {{u"email"_s, u"farmer"_s}}, u"email"_s, u"auth.enter_valid_email"_s},
    {"confirmation: empty", Form::Confirmation, {}, u"code"_s, u"auth.enter_confirmation_code"_s},
    {"confirmation: twenty digits",
     Form::Confirmation,
     {{u"code"_s, u"12345678901234567890"_s}},
     u"code"_s,
     u"auth.enter_valid_number"_s},
    {"registration: empty phone", Form::Registration, {}, u"phone"_s, u"auth.enter_phone_number"_s},
    {"registration: four digits",
     Form::Registration,
     {{u"phone"_s, u"1234"_s}},
     u"phone"_s,
     u"auth.enter_valid_phone"_s},
    {"registration: five digits", Form::Registration, {{u"phone"_s, u"12345"_s}}, u"phone"_s, {}},
    {"registration: fifteen digits", Form::Registration, {{u"phone"_s, u"123456789012345"_s}}, u"phone"_s, {}},
    {"registration: sixteen digits",
     Form::Registration,
     {{u"phone"_s, u"1234567890123456"_s}},
     u"phone"_s,
     u"auth.enter_valid_phone"_s},
    {"registration: led by +",
     Form::Registration,
     {{u"phone"_s, u"+15551234"_s}},
     u"phone"_s,
     u"auth.enter_valid_phone"_s},
    {"registration: spaces are left out", Form::Registration, {{u"phone"_s, u"555 1234"_s}}, u"phone"_s, {}},
    {"registration: four digits among spaces",
     Form::Registration,
     {{u"phone"_s, u" 12 34 "_s}},
     u"phone"_s,
     u"auth.enter_valid_phone"_s},
    {"registration: a dash",
     Form::Registration,
     {{u"phone"_s, u"555-1234"_s}},
     u"phone"_s,
     u"auth.enter_valid_phone"_s},
    {"registration: empty password", Form::Registration, {}, u"password"_s, u"auth.enter_password"_s},
    {"registration: seven characters",
     Form::Registration,
     {{u"password"_s, u"abc de!"_s}},
     u"password"_s,
     u"auth.password_min_8"_s},
    {"registration: eight characters of any kind",
     Form::Registration,
     {{u"password"_s, u"abc de!?"_s}},
     u"password"_s,
     {}},
    {"registration: empty confirmation",
     Form::Registration,
     {{u"password"_s, u"abcdefgh"_s}},
     u"confirmPassword"_s,
     u"auth.enter_password_again"_s},
    {"registration: other confirmation",
     Form::Registration,
     {{u"password"_s, u"abcdefgh"_s}, {u"confirmPassword"_s, u"abcdefgX"_s}},
     u"confirmPassword"_s,
     u"auth.passwords_not_match"_s},
};

// Runs on scripted replies, so a form that did get sent would show up in the recorded requests.
// The class serves both the table-driven test and a plain one.
class FieldRulesTest : public test::ScriptedScreenTest, public ::testing::WithParamInterface<RuleCase> {
protected:
    /// Opens the form's screen; returns the text of its submit button.
    QString openForm(Form form)
    {
        // The returned text must equal the button's label exactly, since press() compares whole
        // strings. Some labels come from the translations and others are fixed English text.
        switch (form) {
        case Form::SignIn:
            open(new account::SignInScreen(services()));
            return tr(u"auth.sign_in"_s);
        case Form::Recovery:
            open(new account::RecoverPasswordScreen(services(), std::nullopt));
            return tr(u"auth.send_recovery_email"_s);
        case Form::ResetCode:
            open(new account::VerifyResetCodeScreen(services(), u"demo"_s));
            return u"Verify Reset Code"_s;
        case Form::NewPassword: {
            // The reply has to be set before the request below; without it the path would answer
            // 404 and there would be no verified result to build the screen from.
            answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", "demo@tolvane.local"}}));
            // The new-password screen is built from the result of a code check, so the request is
            // run to its end here and leaves one entry in the recorded requests.
            auto verified = test::runTask(services().requests().verifyPasswordReset(u"demo"_s, 1));
            open(new account::ResetPasswordScreen(services(), *verified));
            return u"Reset Password"_s;
        }
        case Form::GetStarted:
            open(new account::InitialSignUpScreen(services(), std::nullopt));
            return tr(u"auth.confirm_email"_s);
        case Form::Confirmation:
            open(new account::EmailConfirmationScreen(services(), u"new@farm.example"_s));
            return tr(u"auth.confirm_email"_s);
        case Form::Registration:
            open(new account::RegistrationScreen(services(), u"new@farm.example"_s));
            return tr(u"auth.sign_up"_s);
        }
        // Reached only by a value outside the enumerators, as every case above returns.
        return {};
    }
};

} // namespace

// Opens the form, types the row's input, submits, and then compares one field's message and the
// number of requests.
TEST_P(FieldRulesTest, ShowsTheRuleMessageUnderTheFieldAndSendsNothing)
{
    const RuleCase &c = GetParam();
    const QString submit = openForm(c.form);
    for (const auto &[name, text] : c.input)
        type(name, text);
    // Counted after the form is open, because opening the new-password form already sends a
    // request of its own. Only what the submit adds matters.
    const int sentBefore = static_cast<int>(net.http.requests.size());
    press(submit);
    // An empty expectation means that the field passes, so it stays an empty string and is not
    // looked up as a key.
    const QString expected = c.expected.isEmpty() ? QString() : tr(c.expected);
    EXPECT_EQ(fieldError(c.field), expected);
    EXPECT_EQ(net.http.requests.size(), sentBefore) << "an invalid form was sent";
}

// A plain TEST_F on a parameterized fixture: it has no row of its own and must not call
// GetParam().
TEST_F(FieldRulesTest, AMessageGoesAsSoonAsTheFieldIsPutRight)
{
    // The registration form: a field of its own rule, and a confirmation that also reads the password.
    openForm(Form::Registration);
    // Two digits are below the five that the phone rule asks for, so the submit leaves a message
    // here.
    type(u"phone"_s, u"12"_s);
    // Eight characters satisfy the password's own rule. The password thus has no message after the
    // submit, which the last checks below depend on.
    type(u"password"_s, u"abcdefgh"_s);
    type(u"confirmPassword"_s, u"abcdefgX"_s);
    press(tr(u"auth.sign_up"_s));
    // These are assertions because the rest of the test is about messages going away, which proves
    // nothing unless they were there.
    ASSERT_EQ(fieldError(u"phone"_s), tr(u"auth.enter_valid_phone"_s));
    ASSERT_EQ(fieldError(u"confirmPassword"_s), tr(u"auth.passwords_not_match"_s));

    // Seven digits lie within the accepted five to fifteen.
    type(u"phone"_s, u"5551234"_s);
    EXPECT_EQ(fieldError(u"phone"_s), QString()) << "no submit needed";
    // Only the password is retyped, yet the message under the confirmation must go. On the way the
    // password is empty, then "a", "ab" and so on; it equals "abcdefgX" only after the last key.
    type(u"password"_s, u"abcdefgX"_s);
    EXPECT_EQ(fieldError(u"confirmPassword"_s), QString()) << "the password now matches the confirmation";
    // Now the password is too short and differs from the confirmation again. Neither field carries
    // a message at this point, so typing must not bring one up before the next submit.
    type(u"password"_s, u"abc"_s);
    EXPECT_EQ(fieldError(u"password"_s), QString()) << "a field without a message gets none while typing";
    EXPECT_EQ(fieldError(u"confirmPassword"_s), QString());
}

// Turns each case name into a test name, for which GoogleTest accepts only letters, digits and
// underscores: "sign-in: inner space" becomes "sign_in__inner_space". Names must also stay unique
// after this, so two cases may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(AccountForms, FieldRulesTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RuleCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

using CodeFieldTest = test::ScriptedScreenTest;

TEST_F(CodeFieldTest, TakesOnlyDigitsTypedOrPasted)
{
    // Both screens are created before the first pass of the loop. The casts give the list a single
    // element type.
    for (QWidget *screen :
         {static_cast<QWidget *>(new account::VerifyResetCodeScreen(services(), u"demo"_s)),
          static_cast<QWidget *>(new account::EmailConfirmationScreen(services(), u"a@farm.example"_s))}) {
        open(screen);
        // The letter, the blank, the minus and the plus are dropped one key at a time, which
        // leaves 1, 2 and 3.
        type(u"code"_s, u"12a b-3+"_s);
        EXPECT_EQ(field(u"code"_s)->text(), u"123"_s);
        // The cursor stands at the end after typing, so the new text is added there. The whole
        // piece arrives at once and must be filtered, not refused: " 4x5 " adds 45 to 123.
        field(u"code"_s)->insert(u" 4x5 "_s); // what a paste does
        EXPECT_EQ(field(u"code"_s)->text(), u"12345"_s);
    }
}
