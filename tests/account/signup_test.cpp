// Sign-up: get started, the e-mail confirmation, the role sheet and the registration with its referral check.
#include "accountfixture.h"
#include "net/authcontroller.h"
#include "account/screens/accountstyle.h"
#include "ui/countrydialcodepicker.h"
#include "account/screens/emailconfirmationscreen.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/registrationscreen.h"
#include "account/screens/roleselectionsheet.h"
#include "account/screens/signinscreen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include "engine/widgets/tapframe.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using nlohmann::json;

namespace {

// Walks through sign-up as a user would, against a running local server, from get started through
// the mailed code to the registration form. The screens hand over through the navigator: the
// confirmation lies above get started, then the registration replaces the whole stack. Results are
// read from the screens and, for a new account, straight from the server's database. The later
// fixtures take single screens and the role and country lists, with scripted replies where a case
// needs an exact answer.
class SignUpTest : public test::ServerScreenTest {
protected:
    // Goes through the form's own role row, so it also covers taking the chosen role back into the
    // form. An ASSERT in a helper ends only the helper: the calling test runs on after a failure
    // here.
    void chooseRole(const QString &roleKey)
    {
        QTest::mouseClick(current<account::RegistrationScreen>()->findChild<engine::TapFrame *>(u"RoleRow"_s), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return navigator().sheetCount() == 1; }));
        auto *sheet = qobject_cast<account::RoleSelectionSheet *>(navigator().topSheetContent());
        ASSERT_TRUE(sheet);
        // A card is found by the role's key, such as "RoleCard_Worker", and so doesn't depend on
        // the language. Clicking it only selects; the button after it confirms and closes the
        // sheet.
        QTest::mouseClick(sheet->findChild<engine::TapFrame *>(u"RoleCard_"_s + roleKey), Qt::LeftButton);
        QTest::mouseClick(findButton(sheet, tr(u"roles.select_role_button"_s)), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return navigator().sheetCount() == 0; }));
    }
    // Looks only inside the given widget and compares the whole text. Returns null when no button
    // matches.
    static QPushButton *findButton(QWidget *in, const QString &text)
    {
        for (QPushButton *b : in->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // Reads the account as the server stored it, with two columns under shorter names. Without a
    // row the result is a JSON null, which equals no expected object.
    json userRow(const QString &email)
    {
        const auto row = stack.database().queryOne(
            "SELECT role, phone, iso_code, referral_code FROM account_users WHERE email = ?", {email});
        if (!row)
            return nullptr;
        return {{"role", (*row)[u"role"_s].toText().toStdString()},
                {"phone", (*row)[u"phone"_s].toText().toStdString()},
                {"iso", (*row)[u"iso_code"_s].toText().toStdString()},
                {"referral", (*row)[u"referral_code"_s].toText().toStdString()}};
    }
};

} // namespace

TEST_F(SignUpTest, FromGetStartedToSignedIn)
{
    net::AuthController auth(stack.transport, stack.session);
    open(new account::SignInScreen(services()));
    press(tr(u"auth.please_sign_up"_s));
    auto *start = current<account::InitialSignUpScreen>();
    ASSERT_TRUE(start);
    EXPECT_TRUE(field(u"email"_s)->text().isEmpty());
    // Capitals and outer spaces go in so that the address the server sends back differs from the
    // one typed.
    type(u"email"_s, u"  New.Farmer@Example.test "_s);
    press(tr(u"auth.confirm_email"_s));

    // The server's spelling of the address is the one confirmed; get started waits busy below.
    auto *confirm = waitForScreen<account::EmailConfirmationScreen>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->email(), u"new.farmer@example.test"_s);
    // The pointer is still good because get started lies below the confirmation. It isn't used
    // again once the registration has replaced the stack.
    EXPECT_TRUE(start->isBusy());
    EXPECT_EQ(start->message(), tr(u"auth.verification_code_sent"_s));
    // The subtitle shows the address with invisible break points in it, so the expected text needs
    // the same treatment to match.
    EXPECT_TRUE(showsText(
        tr(u"auth.verify_email_subtitle"_s, {{u"email"_s, account::style::wrappable(u"new.farmer@example.test"_s)}})));

    const int code = stack.lastMailedCode(u"new.farmer@example.test"_s);
    // Any other six-digit number will do as a wrong code: 123456 becomes 123457, and 999999
    // becomes 100000 because adding one would give seven digits.
    type(u"code"_s, QString::number(code == 999999 ? 100000 : code + 1));
    press(tr(u"auth.confirm_email"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !confirm->statusMessage().isEmpty(); }));
    EXPECT_EQ(confirm->statusMessage(), tr(u"auth.email_verification_failed"_s));
    EXPECT_EQ(confirm->statusColour(), account::style::Failure);

    // The right code still works after a wrong try, and on the same screen.
    type(u"code"_s, QString::number(code));
    press(tr(u"auth.confirm_email"_s));
    auto *registration = waitForScreen<account::RegistrationScreen>();
    ASSERT_TRUE(registration);
    EXPECT_EQ(navigator().depth(), 1) << "the confirmation replaced the whole stack";
    // Shows the role the form starts with, before chooseRole changes it.
    EXPECT_TRUE(showsText(tr(u"auth.role_selection"_s, {{u"role"_s, tr(u"roles.farm_owner.title"_s)}})));

    type(u"phone"_s, u"5551234567"_s);
    type(u"password"_s, u"Harvest2026"_s);
    type(u"confirmPassword"_s, u"Harvest2026"_s);
    chooseRole(u"Worker"_s);
    // Only the role's title is translated here; the words before it are fixed.
    EXPECT_TRUE(test::waitUntil(
        [&] { return navigator().snackBarText() == u"Role updated to "_s + tr(u"roles.worker.title"_s); }));
    // Ticked before the code is typed, since unticking the box empties the field.
    registration->findChild<QCheckBox *>(u"hasReferral"_s)->setChecked(true);
    type(u"referralCode"_s, u" demo "_s);
    // The check runs only after a pause in typing, so its result is waited for. The code typed as
    // " demo " is stored with the account as "DEMO".
    ASSERT_TRUE(test::waitUntil([&] { return registration->referralValid() == true; }));
    EXPECT_TRUE(showsText(tr(u"auth.referred_by"_s, {{u"name"_s, u"Demo Farmer"_s}})));

    press(tr(u"auth.sign_up"_s));
    ASSERT_TRUE(test::waitUntil([&] { return net::authStateName(auth.state()) == u"Authenticated"_s; }, 10s));
    ASSERT_TRUE(test::waitUntil([&] { return sessionStarts == 1; }));
    // The stored phone is the dial code +1 joined to the ten digits typed. The role is the one
    // chosen in the sheet and not the default.
    EXPECT_EQ(userRow(u"new.farmer@example.test"_s),
              (json{{"role", "Worker"}, {"phone", "+15551234567"}, {"iso", "US"}, {"referral", "DEMO"}}));
}

TEST_F(SignUpTest, ModifyEmailReturnsToGetStartedWithTheAddress)
{
    // Opened with no get-started screen below it, so the button can't just go back: it has to put
    // a new one, holding the address, in its place.
    open(new account::EmailConfirmationScreen(services(), u"jo@farm.example"_s));
    press(tr(u"auth.modify_email"_s));
    ASSERT_TRUE(current<account::InitialSignUpScreen>());
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(field(u"email"_s)->text(), u"jo@farm.example"_s);
}

TEST_F(SignUpTest, AnAddressThatHasAnAccountShowsTheRegistrationError)
{
    auto *start = open(new account::InitialSignUpScreen(services(), u"demo@tolvane.local"_s));
    press(tr(u"auth.confirm_email"_s));
    // Both conditions are needed: a form that isn't busy may not have been answered yet, and a
    // message alone doesn't show that the form is free again.
    ASSERT_TRUE(test::waitUntil([&] { return !start->isBusy() && !start->message().isEmpty(); }));
    EXPECT_EQ(start->message(), tr(u"auth.registration_error"_s)) << "the server's own wording is not shown";
    EXPECT_EQ(start->messageColour(), account::style::Failure);
    EXPECT_EQ(field(u"email"_s)->text(), u"demo@tolvane.local"_s);
    EXPECT_TRUE(button(tr(u"auth.confirm_email"_s))->isEnabled());

    // Registering an address that has an account (a 409) shows the same, and keeps the form.
    auto *registration = open(new account::RegistrationScreen(services(), u"demo@tolvane.local"_s));
    type(u"phone"_s, u"5551234567"_s);
    type(u"password"_s, u"Harvest2026"_s);
    type(u"confirmPassword"_s, u"Harvest2026"_s);
    press(tr(u"auth.sign_up"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !registration->isBusy() && !registration->errorText().isEmpty(); }));
    EXPECT_EQ(registration->errorText(), tr(u"auth.registration_error"_s));
    // What was typed survives the refusal, so the user can correct the form without starting over.
    EXPECT_EQ(field(u"phone"_s)->text(), u"5551234567"_s);
}

TEST_F(SignUpTest, TheIntroductionBubbleShowsOncePerRunAndClosesForGood)
{
    // Without an address the screen opens with an empty field.
    open(new account::InitialSignUpScreen(services(), std::nullopt));
    ASSERT_TRUE(test::waitUntil([&] { return showsText(tr(u"brask.intro.message"_s)); }));
    QTest::mouseClick(current<QWidget>()->findChild<QWidget *>(u"AssistantClose"_s), Qt::LeftButton);
    test::spin(30ms);
    EXPECT_FALSE(showsText(tr(u"brask.intro.message"_s)));
    // A second screen on the same services: that the bubble was shown is remembered outside the
    // screen.
    open(new account::InitialSignUpScreen(services(), std::nullopt));
    // Time enough for the bubble to come up if it were going to, as its absence can't be waited
    // for.
    test::spin(60ms);
    EXPECT_FALSE(showsText(tr(u"brask.intro.message"_s)));
}

// The registration form against scripted replies.
namespace {

// Opens one registration form per test with the referral box ticked, then works on the requests
// that the scripted transport recorded. Tests that need no code leave the field empty.
class RegistrationTest : public test::ScriptedScreenTest {
protected:
    void SetUp() override
    {
        // The base class comes first: services() and open() are used right after it.
        test::ScriptedScreenTest::SetUp();
        screen = open(new account::RegistrationScreen(services(), u"new@farm.example"_s));
        screen->findChild<QCheckBox *>(u"hasReferral"_s)->setChecked(true);
    }
    // Counts the requests that went out, whether or not a reply was scripted for them or has come
    // back.
    int checks() const
    {
        return static_cast<int>(std::count_if(net.http.requests.cbegin(), net.http.requests.cend(), [](const auto &r) {
            return r.url.path().startsWith(u"/api/affiliate/validate-code/"_s);
        }));
    }
    // Searches from the newest request backwards and returns an empty text if there was none. The
    // encoded form matters, since path() by default decodes "%2F" into a plain slash and would
    // hide how the code was sent.
    QString lastCheckPath() const
    {
        for (auto it = net.http.requests.crbegin(); it != net.http.requests.crend(); ++it) {
            if (it->url.path().startsWith(u"/api/affiliate/"_s))
                return it->url.path(QUrl::FullyEncoded);
        }
        return {};
    }
    // The least that lets the form be sent: a ten-digit number and twice the same password, here
    // with a space and signs but no digit. Country, role and referral code stay as they are.
    void fillValidForm()
    {
        type(u"phone"_s, u"6135550100"_s);
        type(u"password"_s, u"abc de!?"_s);
        type(u"confirmPassword"_s, u"abc de!?"_s);
    }
    account::RegistrationScreen *screen = nullptr;
};

} // namespace

TEST_F(RegistrationTest, TheBodyInOrderWithTheDefaultsAndAnUncheckedCodeAsTyped)
{
    answer(u"/api/affiliate/validate-code/ABC12"_s, test::jsonReply(200, {{"success", true}, {"valid", false}}));
    // The refusal brings the form back to rest, which gives the test something to wait for after
    // the press.
    answer(u"/user/register"_s, test::jsonReply(400, {{"errorCode", "INVALID_INPUT_FORMAT"}, {"message", "Nope"}}));
    fillValidForm();
    type(u"referralCode"_s, u"  abc12 "_s);
    // The result is an optional, and an empty one doesn't equal false. The wait therefore ends
    // only when a check has really found the code not valid, not before it has run.
    ASSERT_TRUE(test::waitUntil([&] { return screen->referralValid() == false; }));
    // The code typed as "  abc12 " is checked trimmed and in capitals, and goes into the
    // registration in the same form.
    EXPECT_EQ(lastCheckPath(), u"/api/affiliate/validate-code/ABC12"_s);
    EXPECT_TRUE(showsText(tr(u"auth.invalid_referral_code"_s)));

    press(tr(u"auth.sign_up"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy() && !screen->errorText().isEmpty(); }));
    const nlohmann::ordered_json body = lastBody(u"/user/register"_s);
    std::vector<std::string> keys;
    for (const auto &item : body.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"deviceId", "email", "password", "phoneNumber", "isoCode", "role",
                                              "referralCode", "clientVersion", "clientPlatform"}));
    EXPECT_EQ(body["email"], "new@farm.example");
    EXPECT_EQ(body["password"], "abc de!?");
    EXPECT_EQ(body["phoneNumber"], "+16135550100");
    EXPECT_EQ(body["isoCode"], "US");
    EXPECT_EQ(body["role"], "FarmOwner");
    EXPECT_EQ(body["referralCode"], "ABC12") << "a code found not valid is sent all the same";
    // The server's word "Nope" doesn't reach the user; the form shows its own text for any of
    // these refusals.
    EXPECT_EQ(screen->errorText(), tr(u"auth.registration_error"_s));
}

TEST_F(RegistrationTest, CanadaSharesPlusOneButNotTheIsoCode)
{
    // A status below 400 but no tokens, so there is nothing to sign in with.
    answer(u"/user/register"_s, test::jsonReply(202, {{"message", "Pending review"}}));
    auto *picker = screen->findChild<ui::CountryDialCodePicker *>();
    const auto &catalogue = locale::countryCatalogue();
    const auto canada =
        std::find_if(catalogue.begin(), catalogue.end(), [](const auto &c) { return c.isoCode == u"CA"_s; });
    // The position in the catalogue serves as the index in the picker, which works because the
    // picker lists the countries in the same order.
    picker->setCurrentIndex(static_cast<int>(canada - catalogue.begin()));
    // Qt sends activated only when a user picks an entry and not when the index is set from code,
    // so the test sends it itself.
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(picker->closedText(), u"🇨🇦 +1"_s);
    fillValidForm();
    press(tr(u"auth.sign_up"_s));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy() && !screen->errorText().isEmpty(); }));
    const nlohmann::ordered_json body = lastBody(u"/user/register"_s);
    EXPECT_EQ(body["phoneNumber"], "+16135550100");
    EXPECT_EQ(body["isoCode"], "CA");
    // The box is ticked but the field is empty: the key is then left out and not sent as an empty
    // text.
    EXPECT_FALSE(body.contains("referralCode"));
    // A reply below 400 without tokens is a failure of the request itself.
    EXPECT_EQ(screen->errorText(), tr(u"auth.registration_error"_s));
}

TEST_F(RegistrationTest, ThePhoneNumberGoesWithoutSpacesAndWithoutTheTrunkZero)
{
    answer(u"/user/register"_s, test::jsonReply(400, {{"errorCode", "INVALID_INPUT_FORMAT"}, {"message", "Nope"}}));
    auto *picker = screen->findChild<ui::CountryDialCodePicker *>();
    const auto &catalogue = locale::countryCatalogue();
    // For GB, "07700 900123" loses the space, then the leading 0, and becomes +44 and 7700900123.
    // The second row, typed without the 0, gives the same number, so no other digit may be
    // dropped. For IT the 0 stays and follows +39.
    const struct {
        const char *iso;
        QString typed;
        const char *sent;
    } cases[] = {
        {"GB", u"07700 900123"_s, "+447700900123"},
        {"GB", u"7700 900 123"_s, "+447700900123"},
        {"US", u" 613 555 0100 "_s, "+16135550100"},
        {"IT", u"06 1234 5678"_s, "+390612345678"}, // the Italian 0 belongs to the number
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        const auto country = std::find_if(catalogue.begin(), catalogue.end(),
                                          [&](const auto &entry) { return entry.isoCode == QLatin1StringView(c.iso); });
        // Without this stop, a country not found would give an index one past the last entry.
        ASSERT_NE(country, catalogue.end());
        picker->setCurrentIndex(static_cast<int>(country - catalogue.begin()));
        Q_EMIT picker->activated(picker->currentIndex());
        fillValidForm();
        // Must come after fillValidForm(), which writes its own number into the phone field.
        type(u"phone"_s, c.typed);
        // All rows use one form, and the error of the row before may still be showing. A count
        // that goes up by one proves that this row's request was sent.
        const int before = net.http.count(u"/user/register"_s);
        press(tr(u"auth.sign_up"_s));
        ASSERT_TRUE(test::waitUntil([&] { return net.http.count(u"/user/register"_s) == before + 1 && !screen->isBusy(); }));
        EXPECT_EQ(lastBody(u"/user/register"_s)["phoneNumber"], c.sent);
    }
}

TEST_F(RegistrationTest, TheReferralCheckWaitsForTypingToPause)
{
    answer(u"/api/affiliate/validate-code/ABCD"_s,
           test::jsonReply(200, {{"success", true}, {"valid", true}, {"referrerAlias", "Ama"}}));
    // Checks start at three characters. The wait after it is longer than the pause the form makes
    // with these timings, so a check would have gone out by then.
    type(u"referralCode"_s, u"ab"_s);
    test::spin(80ms);
    EXPECT_EQ(checks(), 0) << "two characters start no check";
    // Keys pressed one by one add to the text, while type() replaces it.
    QTest::keyClicks(field(u"referralCode"_s), u"c"_s);
    // Shorter than the form's pause, so the "d" restarts the wait and "ABC" is never checked on
    // its own.
    test::spin(10ms);
    QTest::keyClicks(field(u"referralCode"_s), u"d"_s); // within the pause of "abc"
    ASSERT_TRUE(test::waitUntil([&] { return screen->referralValid() == true; }));
    // Leaves time for a second check to go out before they are counted.
    test::spin(80ms);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(lastCheckPath(), u"/api/affiliate/validate-code/ABCD"_s);
    EXPECT_TRUE(showsText(tr(u"auth.referred_by"_s, {{u"name"_s, u"Ama"_s}})));

    // Deleting the code clears the result; unticking the box clears the code too.
    type(u"referralCode"_s, QString());
    // Cleared at once and without a request: an empty optional means "not checked", which is not
    // the same as false.
    EXPECT_FALSE(screen->referralValid().has_value());
    EXPECT_FALSE(showsText(tr(u"auth.referred_by"_s, {{u"name"_s, u"Ama"_s}})));
    // Typed again so that there is a result for the unticking to clear.
    type(u"referralCode"_s, u"abcd"_s);
    ASSERT_TRUE(test::waitUntil([&] { return screen->referralValid() == true; }));
    screen->findChild<QCheckBox *>(u"hasReferral"_s)->setChecked(false);
    EXPECT_FALSE(screen->referralValid().has_value());
    screen->findChild<QCheckBox *>(u"hasReferral"_s)->setChecked(true);
    EXPECT_TRUE(field(u"referralCode"_s)->text().isEmpty());
}

TEST_F(RegistrationTest, ACodeGoesIntoThePathAsOneEncodedSegment)
{
    // No reply is scripted for this code, and the check ends as not valid. Only the path that was
    // asked for matters.
    type(u"referralCode"_s, u"a/b c?d"_s);
    ASSERT_TRUE(test::waitUntil([&] { return screen->referralValid() == false; }));
    // In capitals the code is "A/B C?D". The slash becomes %2F, the space %20 and the question
    // mark %3F. Left as they are, the slash would start another path segment and the question mark
    // would start the query.
    EXPECT_EQ(lastCheckPath(), u"/api/affiliate/validate-code/A%2FB%20C%3FD"_s);
}

TEST_F(RegistrationTest, OnlyTheNewestReferralCheckIsShown)
{
    auto slow = std::make_shared<engine::Completion>();
    net.http.handler = [slow](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        // Only the path that ends in "/OLD" is held back. The one for "OLDER" doesn't end so and
        // is answered at once, which turns the order of the two replies around.
        const bool first = request.url.path().endsWith(u"/OLD"_s);
        if (first)
            co_await engine::Completion::wait(slow);
        net::Reply reply = test::jsonReply(200, {{"success", true}, {"valid", first}});
        if (first)
            reply = test::jsonReply(200, {{"success", true}, {"valid", true}, {"referrerAlias", "Old friend"}});
        co_return reply;
    };
    type(u"referralCode"_s, u"old"_s);
    // The first check must be under way before more is typed, or the pause would swallow it and
    // leave a single request.
    ASSERT_TRUE(test::waitUntil([&] { return screen->isCheckingReferral(); }));
    QTest::keyClicks(field(u"referralCode"_s), u"er"_s); // "older", checked while "OLD" is still out
    ASSERT_TRUE(test::waitUntil([&] { return screen->referralValid() == false; }));
    // Lets the reply for "OLD" arrive after the one for "OLDER" was shown. It says valid and names
    // a referrer, so if it were taken, both checks below would notice.
    slow->finish();
    test::spin(30ms);
    EXPECT_EQ(screen->referralValid(), false) << "the late reply describes a code no longer typed";
    EXPECT_FALSE(screen->referrerAlias().has_value());
}

TEST_F(RegistrationTest, EitherEyeShowsBothPasswords)
{
    // Reads the field anew at each call, so the same lambda serves before and after each click.
    auto echo = [this](const QString &name) { return field(name)->echoMode(); };
    ASSERT_EQ(echo(u"password"_s), QLineEdit::Password);
    screen->findChild<QAction *>(u"confirmPasswordEye"_s)->trigger();
    EXPECT_EQ(echo(u"password"_s), QLineEdit::Normal);
    EXPECT_EQ(echo(u"confirmPassword"_s), QLineEdit::Normal);
    // The other eye hides both fields again: the two buttons switch one shared state and not one
    // each.
    screen->findChild<QAction *>(u"passwordEye"_s)->trigger();
    EXPECT_EQ(echo(u"password"_s), QLineEdit::Password);
    EXPECT_EQ(echo(u"confirmPassword"_s), QLineEdit::Password);
}

TEST_F(RegistrationTest, PressingSignUpTwiceQuicklySendsOneRequest)
{
    auto release = std::make_shared<engine::Completion>();
    // Keeps the first registration unanswered until the second attempt has been made.
    net.http.handler = [release](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_await engine::Completion::wait(release);
        co_return test::jsonReply(409, {{"message", "Exists"}});
    };
    fillValidForm();
    press(tr(u"auth.sign_up"_s));
    // Asserted without waiting: the form must be busy by the time the press returns, since that is
    // what a quick second press runs into.
    ASSERT_TRUE(screen->isBusy());
    EXPECT_FALSE(field(u"phone"_s)->isEnabled());
    // Goes past the disabled form and must finish by itself, as the first request is still held.
    test::runTask(screen->submit());
    release->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(net.http.count(u"/user/register"_s), 1);
}

// The role catalogue and its sheet.
namespace {
// Adds nothing to the scripted fixture; the name groups the tests of the sheet.
class RoleSheetTest : public test::ScriptedScreenTest {};
} // namespace

TEST_F(RoleSheetTest, OnlyAvailableRolesCanBeChosenAndCancelKeepsTheRole)
{
    auto *screen = open(new account::RegistrationScreen(services(), u"new@farm.example"_s));
    // The sheet is already open when this returns, while the task stays unfinished until the sheet
    // closes. It is kept and only run to its end at the bottom of the test.
    auto choice = account::showRoleSelection(screen, services(), screen->role());
    auto *sheet = qobject_cast<account::RoleSelectionSheet *>(navigator().topSheetContent());
    ASSERT_TRUE(sheet);
    QPushButton *confirm = nullptr;
    for (QPushButton *b : sheet->findChildren<QPushButton *>()) {
        if (b->text() == tr(u"roles.select_role_button"_s))
            confirm = b;
    }
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->isEnabled()) << "nothing is selected when the sheet opens";
    // Each role that can't be chosen yet has a card, but clicking it neither selects it nor
    // enables the button.
    for (const account::RoleOption &role : account::comingSoonRoles())
        QTest::mouseClick(sheet->findChild<engine::TapFrame *>(u"RoleCard_"_s + role.key), Qt::LeftButton);
    EXPECT_FALSE(sheet->selected().has_value());
    EXPECT_FALSE(confirm->isEnabled());
    QTest::mouseClick(sheet->findChild<engine::TapFrame *>(u"RoleCard_FarmManager"_s), Qt::LeftButton);
    // The second click moves the selection, so at most one role is selected at a time.
    QTest::mouseClick(sheet->findChild<engine::TapFrame *>(u"RoleCard_Worker"_s), Qt::LeftButton);
    EXPECT_EQ(sheet->selected()->key, u"Worker"_s);
    EXPECT_TRUE(confirm->isEnabled());
    // Closed without a value while Worker is selected: a selection alone is not a choice until the
    // button confirms it.
    navigator().finish(sheet); // cancel and the dim layer close it the same way
    const auto result = test::runTask(std::move(choice));
    ASSERT_TRUE(result);
    // The outer optional is runTask's; the inner one is the choice, which is empty after a cancel.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(screen->role()->key, u"FarmOwner"_s);
}

TEST_F(RoleSheetTest, AMissingTranslationShowsTheKey)
{
    // With the identity translations each key stands for its own text, as if no translation
    // existed. Declared before the sheet, which uses it, so that it is destroyed after it.
    account::AccountServices untranslated(net.transport, locale::Translations::identity(), test::fastAccountTimings());
    account::RoleSelectionSheet sheet(untranslated, std::nullopt);
    const auto *vet = sheet.findChild<QWidget *>(u"RoleCard_Vet"_s);
    ASSERT_TRUE(vet);
    EXPECT_EQ(vet->findChild<QLabel *>(u"RoleName"_s)->text(), u"roles.vet.title"_s);
}

TEST(RoleCatalogue, TenRolesThreeAvailableFarmOwnerFirst)
{
    const auto &catalogue = account::roleCatalogue();
    ASSERT_EQ(catalogue.size(), 10u);
    std::vector<QString> available;
    for (const auto &role : account::availableRoles())
        available.push_back(role.key);
    // The order counts too: it is the one the catalogue gives, with the default role first.
    EXPECT_EQ(available, (std::vector<QString>{u"FarmOwner"_s, u"FarmManager"_s, u"Worker"_s}));
    // Three available and seven to come make up the ten, so no role is in both lists or in
    // neither.
    EXPECT_EQ(account::comingSoonRoles().size(), 7u);
    EXPECT_EQ(account::defaultRoleOption()->icon, u"👑"_s);
    // The last three slugs are not derived from the keys.
    EXPECT_EQ(catalogue.at(7).titleKey, u"roles.quality_control.title"_s);
    EXPECT_EQ(catalogue.at(8).descriptionKey, u"roles.maintenance.description"_s);
    EXPECT_EQ(catalogue.at(9).titleKey, u"roles.sales.title"_s);
}

TEST(CountryCatalogue, SeventySevenCountriesInNameOrderWithFlags)
{
    const auto &countries = locale::countryCatalogue();
    ASSERT_EQ(countries.size(), 77u);
    // Compares the names as plain strings, without the sorting rules of a language.
    EXPECT_TRUE(std::is_sorted(countries.begin(), countries.end(),
                               [](const auto &a, const auto &b) { return a.name < b.name; }));
    EXPECT_EQ(locale::defaultCountry()->dialCode, u"+1"_s);
    EXPECT_EQ(locale::defaultCountry()->name, u"United States"_s);
    // The second country by name. Its index is used again below to show that the picker's entries
    // stand in catalogue order.
    const auto albania = countries.at(1);
    EXPECT_EQ(albania.flag, u"🇦🇱"_s);
    ui::CountryDialCodePicker picker(albania);
    EXPECT_EQ(picker.closedText(), u"🇦🇱 +355"_s);
    // The open list adds the name and puts the dial code in brackets, while the closed picker
    // shows just the flag and the code.
    EXPECT_EQ(picker.itemText(1), u"🇦🇱 Albania (+355)"_s);
}

// The e-mail confirmation screen's outcomes by reply.
namespace {
// Opens the confirmation screen by itself with a given address, so no code has to be mailed first.
class ConfirmationTest : public test::ScriptedScreenTest {};
} // namespace

TEST_F(ConfirmationTest, OnlyA200ConfirmsTheAddress)
{
    // The 201 has the same body as the confirmed 200, so the exact status decides. A 200 whose
    // body can't be read doesn't confirm either.
    const struct {
        net::Reply reply;
        bool confirmed;
    } cases[] = {
        {test::jsonReply(200, {{"success", true}}), true},
        {test::jsonReply(201, {{"success", true}}), false},
        {test::jsonReply(400, {{"errorCode", "INVALID_INPUT_FORMAT"}, {"message", "Wrong"}}), false},
        {test::rawReply(200, "not json"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.statusCode);
        answer(u"/user/unverified/verify"_s, c.reply);
        auto *screen = open(new account::EmailConfirmationScreen(services(), u"a@farm.example"_s));
        // The code is sent as a number, so "000042" goes out as 42 without its leading zeros.
        type(u"code"_s, u"000042"_s);
        press(tr(u"auth.confirm_email"_s));
        if (c.confirmed) {
            auto *registration = waitForScreen<account::RegistrationScreen>();
            ASSERT_TRUE(registration);
            EXPECT_EQ(registration->email(), u"a@farm.example"_s);
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return !screen->statusMessage().isEmpty(); }));
            EXPECT_EQ(screen->statusMessage(), tr(u"auth.email_verification_failed"_s));
        }
        // Compared as text, which fixes the order of the two keys and the code as a bare number
        // without quotes. Checked for confirmed and refused rows alike.
        EXPECT_EQ(lastBody(u"/user/unverified/verify"_s).dump(), R"({"email":"a@farm.example","verificationCode":42})");
    }
}

TEST_F(ConfirmationTest, AResendRefusalShowsWhatTheReplySays)
{
    // None of these replies is a 200, so none counts as a new code sent. The text of the refusal
    // comes with a space in front of it, the one of the 202 without.
    const struct {
        const char *name;
        net::Reply reply;
        QString shown; ///< empty: the status line stays as it was
    } cases[] = {
        {"202 with a message", test::jsonReply(202, {{"message", "Queued"}}), u"Queued"_s},
        {"202 without one", test::jsonReply(202, {{"success", true}}), {}},
        {"a refusal", test::jsonReply(429, {{"errorCode", "TOO_MANY_REQUESTS"}, {"message", "Slow down"}}),
         u" Slow down"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer(u"/user/unverified/create"_s, c.reply);
        auto *screen = open(new account::EmailConfirmationScreen(services(), u"a@farm.example"_s));
        // The clock belongs to the test, so the minute passes at once. Until then the screen
        // offers no resend.
        clock.advance(61s); // the countdown of the first code runs out
        ASSERT_TRUE(test::waitUntil([&] { return screen->canResend(); }));
        // The recorded requests add up over the rows, so each row compares with the count before
        // its own press.
        const int before = net.http.count(u"/user/unverified/create"_s);
        press(tr(u"auth.resend"_s));
        ASSERT_TRUE(test::waitUntil([&] { return net.http.count(u"/user/unverified/create"_s) == before + 1; }));
        // The request is counted before its reply is handled. In the row without a message the
        // status line never changes, so there is nothing to wait for but time.
        test::spin(20ms);
        EXPECT_EQ(screen->statusMessage(), c.shown);
        EXPECT_TRUE(screen->canResend()) << "only a success starts the countdown";
    }
}

TEST_F(ConfirmationTest, ALongAddressWrapsInsideTheCard)
{
    // Without a space in it, ordinary word wrap would find no place to break this address.
    const QString address = u"averyveryverylongfarmernamethatgoesonandon@a-long-farm-domain.example"_s;
    auto *screen = open(new account::EmailConfirmationScreen(services(), address));
    // Lets the layout run, since the sizes measured below are not settled before that.
    QCoreApplication::processEvents();
    auto *subtitle = screen->findChild<QLabel *>(u"Subtitle"_s);
    ASSERT_NE(subtitle, nullptr);
    // Takes out the zero-width spaces that allow the wrapping. What is left must be the full
    // address, not a shortened one.
    EXPECT_EQ(subtitle->text().remove(QChar(0x200B)), tr(u"auth.verify_email_subtitle"_s, {{u"email"_s, address}}))
        << "the whole address is shown";
    // The label's corner is translated into window coordinates, so that its rectangle can be
    // compared with the window's own.
    const QRect shown(subtitle->mapTo(window(), QPoint(0, 0)), subtitle->size());
    EXPECT_TRUE(window()->rect().contains(shown)) << "the page keeps the window's width";
    // Content no wider than the viewport means that the page never has to scroll sideways.
    EXPECT_LE(screen->scrollArea()->widget()->width(), screen->scrollArea()->viewport()->width());
}
