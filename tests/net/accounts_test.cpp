// The local farm server's account endpoints, driven by the real client stack over TLS.
#include "devserver/accountsservice.h"
#include "devserver/accountstokens.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "net/jwt.h"
#include "support/core/nettestkit.h"
#include "support/server/serverstack.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using devserver::accounts::FarmMembership;
using net::ApiErrorCode;
using nlohmann::json;

namespace {

// Runs sign-up, sign-in, farm choice and password recovery through the client's own transport,
// session and AuthController, so that both sides of an exchange are checked against each other.
// Calls that should succeed go through stack.post or stack.signIn, which may hand back the HTTP
// status; calls that should be turned down go through refusal, which makes the thrown ApiError a
// value to compare. What the server put into a token is read back with claimsOf. Tests of the
// controller build it on stack.session, the session that stack.signIn fills, and then read its
// state. Steps within a test depend on their order, because codes, failure counts and stored
// tokens change as they are used.
class AccountsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(stack.started); }

    /// The error a refused request fails with.
    net::ApiError refusal(const QString &path, const json &body)
    {
        // Catches ApiError alone: a failure of another type leaves the helper and fails the test
        // as an unexpected exception.
        try {
            stack.post(path, body);
        } catch (const net::ApiError &e) {
            return e;
        }
        // ADD_FAILURE is used because the fatal macros need a function returning void. The made-up
        // error with status 0 lets the caller go on, and its own comparison with the expected
        // status or code then fails as well.
        ADD_FAILURE() << "accepted: " << path.toStdString() << " " << body.dump();
        return net::ApiError(0, ApiErrorCode::UNKNOWN_ERROR, {});
    }
    json claimsOf(const json &reply, const char *token = "token")
    {
        // Uses at(), so a reply without the named token throws and fails the test instead of
        // yielding a null value to decode.
        return net::decodeJwtPayload(QString::fromStdString(reply.at(token).get<std::string>()));
    }
    QString state(const net::AuthController &auth) { return net::authStateName(auth.state()); }

    // GoogleTest builds a new fixture object for each test, so each test starts with its own
    // stack.
    test::ServerStack stack;
};

TEST_F(AccountsTest, SignUpWithAConfirmedAddress)
{
    // The address goes in with spaces around it and with capitals. The reply must hold the trimmed
    // lower-case form, and the later steps use that form to find the mailed code and to register.
    const json created = stack.post(u"/user/unverified/create"_s, {{"email", " New.Farmer@Example.test "}});
    EXPECT_EQ(created["email"], "new.farmer@example.test");
    // Codes have six digits, so 100000 is the smallest one. The assertion after this stops the
    // test when there is no usable code, since the steps below all build on it.
    const int code = stack.lastMailedCode(u"new.farmer@example.test"_s);
    ASSERT_GE(code, 100000);

    const json registration{{"deviceId", "device-1"}, {"email", "new.farmer@example.test"}, {"password", "longenough1"},
                            {"phoneNumber", "+15551234"}, {"isoCode", "US"}, {"role", "FarmOwner"},
                            {"clientVersion", "1.0.0"}, {"clientPlatform", "macos"}};
    // Registering comes before verifying on purpose: the same body is refused here and accepted
    // further down, and the confirmation in between makes the difference.
    EXPECT_EQ(refusal(u"/user/register"_s, registration).errorCode(), ApiErrorCode::NOT_AUTHORIZED)
        << "an address that was not confirmed cannot register";
    // The wrong code is the next number, for example 123457 for 123456. For 999999 it turns to
    // 100000, so it keeps six digits and still differs from the right one. This single miss must
    // leave the code usable for the next step.
    EXPECT_EQ(refusal(u"/user/unverified/verify"_s, {{"email", "new.farmer@example.test"}, {"verificationCode", code == 999999 ? 100000 : code + 1}})
                  .errorCode(),
              ApiErrorCode::INVALID_INPUT_FORMAT);
    int status = 0;
    stack.post(u"/user/unverified/verify"_s, {{"email", "new.farmer@example.test"}, {"verificationCode", code}}, &status);
    EXPECT_EQ(status, 200);

    // The faulty variants run before the good registration, while the address is confirmed and
    // still free, so the 400 comes from the changed field. They must also leave the confirmation
    // in place, because the unchanged body has to succeed afterwards.
    json shortPassword = registration;
    shortPassword["password"] = "short";
    EXPECT_EQ(refusal(u"/user/register"_s, shortPassword).statusCode(), 400);
    json unknownRole = registration;
    unknownRole["role"] = "Vet";
    EXPECT_EQ(refusal(u"/user/register"_s, unknownRole).statusCode(), 400);

    // No event is ever added to this controller. It has to reach Authenticated just by following
    // the session that is saved below.
    net::AuthController auth(stack.transport, stack.session);
    const json registered = stack.post(u"/user/register"_s, registration, &status);
    EXPECT_EQ(status, 201);
    const json claims = claimsOf(registered);
    EXPECT_EQ(claims["role"], "FarmOwner");
    EXPECT_EQ(claims["hasNoFarms"], true);
    // The user name comes from the part before the @ with the dot left out: new.farmer becomes
    // newfarmer.
    EXPECT_EQ(claims["username"], "newfarmer");
    test::runTask(stack.session.saveSession(QString::fromStdString(registered["token"]),
                                            QString::fromStdString(registered["refreshToken"])));
    ASSERT_EQ(state(auth), u"Authenticated"_s);
    EXPECT_TRUE(std::get<net::Authenticated>(auth.state()).hasNoFarms);

    // The capitals differ from the registered spelling, so this shows that the duplicate check
    // compares addresses without case.
    EXPECT_EQ(refusal(u"/user/unverified/create"_s, {{"email", "NEW.farmer@example.test"}}).errorCode(),
              ApiErrorCode::DUPLICATE_ENTRY);
    EXPECT_EQ(refusal(u"/user/unverified/create"_s, {{"email", "not an address"}}).statusCode(), 400);
    // The code was used up by the registration.
    EXPECT_EQ(refusal(u"/user/register"_s, registration).errorCode(), ApiErrorCode::DUPLICATE_ENTRY);
}

TEST_F(AccountsTest, MadeUserNamesAreOnesTheAppSignsInWith)
{
    // The app takes user names of 1 to 10 letters and digits at sign-in.
    const QRegularExpression signInRule(u"^[a-zA-Z0-9]{1,10}$"_s);
    // Goes through the whole sign-up, since registration needs a confirmed address, and takes the
    // user name from the claims of the token that registration returns. The code can be read only
    // after the create call has mailed it.
    const auto registerAs = [&](const std::string &email) {
        stack.post(u"/user/unverified/create"_s, {{"email", email}});
        const int code = stack.lastMailedCode(QString::fromStdString(email));
        stack.post(u"/user/unverified/verify"_s, {{"email", email}, {"verificationCode", code}});
        const json registered = stack.post(u"/user/register"_s, {{"deviceId", "device-1"}, {"email", email},
                                                                {"password", "longenough1"}, {"role", "FarmOwner"}});
        return QString::fromStdString(claimsOf(registered)["username"].get<std::string>());
    };
    QStringList names;
    // The first three addresses share a 13-letter local part, which forces both shortening and
    // numbering. The fourth has a character that must be dropped, and the last has no letter or
    // digit at all.
    for (const std::string email : {"newfarmertest@example.test", "newfarmertest@other.test", "newfarmertest@third.test",
                                    "a.b@example.test", "___@example.test"}) {
        const QString name = registerAs(email);
        SCOPED_TRACE(email);
        EXPECT_TRUE(signInRule.match(name).hasMatch()) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << "unique";
        names << name;
        // Signing in with the made name shows that the server stored the same name it put into the
        // token.
        int status = 0;
        stack.signIn(name, u"longenough1"_s, &status);
        EXPECT_EQ(status, 200);
    }
    // newfarmertest is cut to ten characters, newfarmert. The next two keep nine letters and add a
    // digit, newfarmer1 and newfarmer2, so the number does not push them past ten. What ___ turns
    // into is left open here; the loop has only checked that it fits the rule and is unique.
    EXPECT_EQ(names.mid(0, 4), (QStringList{u"newfarmert"_s, u"newfarmer1"_s, u"newfarmer2"_s, u"ab"_s}));
}

TEST_F(AccountsTest, AMinimumVersionHoldsOnlyForTheStartThatWasGivenIt)
{
    // Writes the setting straight into the server's database, without a start in between, and the
    // next sign-in already obeys it. signIn reports the 403 through status, so there is nothing to
    // catch here.
    devserver::accounts::AccountsStore(stack.database()).setSetting(u"min_client_version"_s, u"99.0"_s);
    int status = 0;
    stack.signIn(u"demo"_s, QString::fromLatin1(test::ServerStack::DemoPassword), &status);
    EXPECT_EQ(status, 403);

    // A restart without TOLVANE_MIN_CLIENT_VERSION: the minimum kept in the server's state is gone.
    ASSERT_FALSE(qEnvironmentVariableIsSet("TOLVANE_MIN_CLIENT_VERSION"));
    // Running setUp on a second service over the same database stands in for a restart. The
    // running server reads that database too, so its answer changes at once.
    devserver::accounts::AccountsService(stack.database()).setUp();
    stack.signIn(u"demo"_s, QString::fromLatin1(test::ServerStack::DemoPassword), &status);
    EXPECT_EQ(status, 200);

    // The variable is set just for the duration of setUp and removed before the checks, so it
    // cannot leak into other tests of this process. The 403 below therefore comes from the value
    // that setUp stored.
    qputenv("TOLVANE_MIN_CLIENT_VERSION", "99.0");
    devserver::accounts::AccountsService(stack.database()).setUp();
    qunsetenv("TOLVANE_MIN_CLIENT_VERSION");
    stack.signIn(u"demo"_s, QString::fromLatin1(test::ServerStack::DemoPassword), &status);
    EXPECT_EQ(status, 403) << "a start with the variable sets it";
}

TEST_F(AccountsTest, CodesAllowFewAttempts)
{
    stack.post(u"/user/unverified/create"_s, {{"email", "guess@example.test"}});
    const int code = stack.lastMailedCode(u"guess@example.test"_s);
    const int wrong = code == 999999 ? 100000 : code + 1;
    // Guesses one to four get a plain 400 and the fifth gets TOO_MANY_REQUESTS. After that the
    // right code fails too, with 400, so the order of these three steps is the point of the test.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(refusal(u"/user/unverified/verify"_s, {{"email", "guess@example.test"}, {"verificationCode", wrong}}).statusCode(), 400);
    EXPECT_EQ(refusal(u"/user/unverified/verify"_s, {{"email", "guess@example.test"}, {"verificationCode", wrong}}).errorCode(),
              ApiErrorCode::TOO_MANY_REQUESTS);
    EXPECT_EQ(refusal(u"/user/unverified/verify"_s, {{"email", "guess@example.test"}, {"verificationCode", code}}).statusCode(), 400)
        << "the code is gone after too many guesses";
}

TEST_F(AccountsTest, SignInRefusals)
{
    // Created without farms and without a user name. The checks below rely on the name ann, taken
    // from the part before the @.
    stack.createUser(u"ann@farm.test"_s, u"password-1"_s);
    const QString device = *test::runTask(stack.session.deviceId());
    const auto login = [&](const char *who, const char *password) {
        return json{{"deviceId", device.toStdString()}, {"login", who}, {"password", password}, {"clientVersion", "1.0.0"}};
    };
    // The first two cases must agree in status and code, so that the answer does not tell whether
    // an address has an account. A missing field is a fault of the request and gets 400 instead of
    // 401.
    const std::tuple<const char *, json, int, ApiErrorCode> cases[] = {
        {"wrong password", login("ann@farm.test", "nope"), 401, ApiErrorCode::INVALID_CREDENTIALS},
        {"unknown user, same answer", login("bob@farm.test", "password-1"), 401, ApiErrorCode::INVALID_CREDENTIALS},
        {"no password", json{{"login", "ann@farm.test"}}, 400, ApiErrorCode::MISSING_REQUIRED_FIELDS},
    };
    for (const auto &[name, body, status, code] : cases) {
        SCOPED_TRACE(name);
        const net::ApiError error = refusal(u"/user/login"_s, body);
        EXPECT_EQ(error.statusCode(), status);
        EXPECT_EQ(error.errorCode(), code);
    }
    int status = 0;
    stack.signIn(u"ANN@farm.test"_s, u"password-1"_s, &status);
    EXPECT_EQ(status, 200) << "e-mail addresses match without case";
    stack.signIn(u"ann"_s, u"password-1"_s, &status);
    EXPECT_EQ(status, 200) << "the user name works too";

    // The sign-ins just above succeeded, so these are five failures in a row. refusal only demands
    // that each is turned down; the check that matters is the sixth attempt, where the correct
    // password is refused as well.
    for (int i = 0; i < 5; ++i)
        refusal(u"/user/login"_s, login("ann@farm.test", "nope"));
    EXPECT_EQ(refusal(u"/user/login"_s, login("ann@farm.test", "password-1")).errorCode(), ApiErrorCode::TOO_MANY_REQUESTS)
        << "after five failures even the right password waits";
}

TEST_F(AccountsTest, DemoUserSignsInWithTheConfiguredPassword)
{
    int status = 0;
    // Signs in with the address, while the claim below shows the user name demo, so both belong to
    // the same user.
    const json reply = stack.signIn(u"demo@tolvane.local"_s, QString::fromLatin1(test::ServerStack::DemoPassword), &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(claimsOf(reply)["username"], "demo");
}

TEST_F(AccountsTest, PasswordRecovery)
{
    stack.createUser(u"ann@farm.test"_s, u"password-1"_s);
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    // Kept now because the sign-in with the new password further down replaces the stored token.
    const QString oldRefresh = stack.services.secureStore.value(u"refreshToken"_s);
    // One body for both requests below: an unknown address and a real account must get the same
    // answer, or the endpoint would reveal who has an account.
    const json ack{{"success", true}, {"message", "If your account exists, you will receive a password reset code."}};

    EXPECT_EQ(stack.post(u"/user/requestPasswordReset"_s, {{"email", "nobody@farm.test"}}), ack);
    // Asks by user name, yet the code is looked up under the address: the server has to find the
    // account and mail the address it has on file.
    EXPECT_EQ(stack.post(u"/user/requestPasswordReset"_s, {{"username", "ann"}}), ack);
    const int code = stack.lastMailedCode(u"ann@farm.test"_s);
    ASSERT_GE(code, 100000);

    // The same body is sent three times: before the code is verified, after it, and once more.
    // Only the middle one may succeed.
    const json reset{{"email", "ann@farm.test"}, {"newPassword", "password-2"}};
    EXPECT_EQ(refusal(u"/user/resetPassword"_s, reset).errorCode(), ApiErrorCode::NOT_AUTHORIZED)
        << "no new password without a verified code";
    // A wrong code is refused but must not spend the real one, which is verified in the next step.
    EXPECT_EQ(refusal(u"/user/verifyPasswordReset"_s, {{"email", "ann@farm.test"}, {"resetCode", code == 999999 ? 100000 : code + 1}})
                  .statusCode(),
              400);
    EXPECT_EQ(stack.post(u"/user/verifyPasswordReset"_s, {{"email", "ann@farm.test"}, {"resetCode", code}})["email"],
              "ann@farm.test");
    EXPECT_EQ(stack.post(u"/user/resetPassword"_s, reset)["success"], true);
    EXPECT_EQ(refusal(u"/user/resetPassword"_s, reset).errorCode(), ApiErrorCode::NOT_AUTHORIZED) << "one reset per code";

    EXPECT_EQ(refusal(u"/user/login"_s, {{"login", "ann"}, {"password", "password-1"}}).errorCode(),
              ApiErrorCode::INVALID_CREDENTIALS);
    int status = 0;
    stack.signIn(u"ann"_s, u"password-2"_s, &status);
    EXPECT_EQ(status, 200);
    // Sessions of the old password are over.
    stack.services.secureStore.insert(u"refreshToken"_s, oldRefresh);
    // The old refresh token has just been put back into the key store, where the transport picks
    // it up. It must be refused although it has not run out by time; reaching ADD_FAILURE would
    // mean that a session survived the password change.
    try {
        test::runTask(stack.transport.refreshToken());
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.errorCode(), ApiErrorCode::SESSION_EXPIRED);
    }
}

TEST_F(AccountsTest, FarmChoicesReachTheAuthController)
{
    // Ann has a different role on each farm, so the checks below can tell whether the role follows
    // the chosen farm. With two farms the sign-in must ask for a choice.
    const auto ann = stack.createUser(u"ann@farm.test"_s, u"password-1"_s,
                                      {{1, u"Hill Farm"_s, u"Poultry"_s, u"FarmOwner"_s},
                                       {2, u"Vale Farm"_s, u"Crops"_s, u"Worker"_s}});
    stack.createUser(u"solo@farm.test"_s, u"password-1"_s, {{3, u"Solo Farm"_s, u"Poultry"_s, u"FarmManager"_s}});
    net::AuthController auth(stack.transport, stack.session);

    stack.signIn(u"ann"_s, u"password-1"_s);
    ASSERT_EQ(state(auth), u"FarmSelectionRequired"_s);
    // Refers into the controller's current state, so it must not be read after the next event has
    // changed that state.
    const auto &choice = std::get<net::FarmSelectionRequired>(auth.state());
    ASSERT_EQ(choice.userFarms.size(), 2u);
    EXPECT_EQ(choice.userFarms[1]["farmName"], "Vale Farm");
    EXPECT_EQ(choice.userId, ann.publicId);

    // The event itself completes with true although the farm is refused, so the refusal has to be
    // read from the state, which still asks for a choice.
    ASSERT_TRUE(test::runTask(auth.add(net::SelectFarm{99}), 10s));
    EXPECT_EQ(state(auth), u"FarmSelectionRequired"_s) << "a farm the user does not belong to";

    ASSERT_TRUE(test::runTask(auth.add(net::SelectFarm{2}), 10s));
    ASSERT_EQ(state(auth), u"Authenticated"_s);
    EXPECT_EQ(auth.selectedFarmId(), u"2"_s);
    // Ann is FarmOwner on farm 1 and Worker on farm 2, so Worker shows that the role belongs to
    // the chosen farm.
    EXPECT_EQ(std::get<net::Authenticated>(auth.state()).farmRole, u"Worker"_s);
    EXPECT_EQ(std::get<net::Authenticated>(auth.state()).selectedFarmDetails->at("farmName"), "Vale Farm");

    // The next sign-in goes back to the farm chosen last.
    stack.signIn(u"ann"_s, u"password-1"_s);
    // Ann still has two farms, but this time no SelectFarm is added: the server remembers the
    // choice, and the controller is not sent back to the selection.
    EXPECT_EQ(auth.selectedFarmId(), u"2"_s);

    // The same controller now follows another user. Farm 3 shows that Ann's choice is not carried
    // over to the new session.
    stack.signIn(u"solo"_s, u"password-1"_s);
    EXPECT_EQ(auth.selectedFarmId(), u"3"_s) << "a single farm is chosen at once";
    EXPECT_EQ(std::get<net::Authenticated>(auth.state()).role, u"FarmManager"_s);
}

TEST_F(AccountsTest, SignInWithoutAFarm)
{
    stack.createUser(u"ann@farm.test"_s, u"password-1"_s,
                     {{1, u"Hill"_s, u"Poultry"_s, u"FarmOwner"_s}, {2, u"Vale"_s, u"Crops"_s, u"Worker"_s}});
    net::AuthController auth(stack.transport, stack.session);
    stack.signIn(u"ann"_s, u"password-1"_s);
    ASSERT_EQ(state(auth), u"FarmSelectionRequired"_s);
    // Answers the farm question without naming a farm. The user ends up signed in, and the list of
    // two farms stays available for a later choice.
    ASSERT_TRUE(test::runTask(auth.add(net::AuthenticateWithoutFarm{}), 10s));
    ASSERT_EQ(state(auth), u"Authenticated"_s);
    EXPECT_TRUE(std::get<net::Authenticated>(auth.state()).authenticatedWithoutFarm);
    EXPECT_EQ(std::get<net::Authenticated>(auth.state()).userFarms.size(), 2u);

    // The refreshed pair keeps the choice.
    test::runTask(stack.transport.refreshToken());
    // The refresh replaced both tokens, so the flag must have been carried over into the new pair.
    EXPECT_TRUE(std::get<net::Authenticated>(auth.state()).authenticatedWithoutFarm);
}

TEST_F(AccountsTest, StoredSessionIsRestoredAndExpires)
{
    stack.createUser(u"ann@farm.test"_s, u"password-1"_s, {{1, u"Hill"_s, u"Poultry"_s, u"FarmOwner"_s}});
    stack.signIn(u"ann"_s, u"password-1"_s);

    // A later start of the program finds the session in the key store.
    net::SessionService later(stack.channels);
    // The new session service shares the stack's channels but none of the first one's memory, so
    // what it restores must come from the key store.
    net::AuthController restored(stack.transport, later);
    ASSERT_TRUE(test::runTask(restored.add(net::CheckAuthStatus{}), 10s));
    ASSERT_EQ(state(restored), u"Authenticated"_s);
    EXPECT_EQ(restored.selectedFarmId(), u"1"_s);

    // A refresh token that lives less than two minutes ends the session after the short delay.
    stack.database().exec("INSERT INTO account_settings (key, value) VALUES ('refresh_token_seconds', '60')");
    // A new sign-in is needed because the lifetime set above takes effect when tokens are issued.
    stack.signIn(u"ann"_s, u"password-1"_s);
    // The refresh token lives 60 s, which is below the 2 min threshold, so the timer uses the
    // fixed delay of 100 ms. That keeps the test short.
    net::SessionService shortLived(stack.channels, engine::systemClock(),
                                   {.expiryMargin = 30s, .shortSessionThreshold = 2min, .shortSessionDelay = 100ms});
    net::AuthController expiring(stack.transport, shortLived);
    ASSERT_TRUE(test::runTask(expiring.add(net::CheckAuthStatus{}), 10s));
    ASSERT_EQ(state(expiring), u"Authenticated"_s);
    EXPECT_EQ(shortLived.expiryTimerDelay(), std::optional<engine::Duration>(100ms));
    // Waiting lets the expiry timer fire. The 3 s are an upper bound well above the 100 ms delay,
    // so a slow machine does not fail the test.
    EXPECT_TRUE(test::waitUntil([&] { return state(expiring) == u"Unauthenticated"_s; }, 3s));
    // Ending the session must clear the key store as well, or the next start would try to restore
    // it.
    EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
}

TEST_F(AccountsTest, TokensAreBoundToTheServerAndTheDevice)
{
    stack.createUser(u"ann@farm.test"_s, u"password-1"_s);
    const json reply = stack.signIn(u"ann"_s, u"password-1"_s);
    const QString refresh = QString::fromStdString(reply["refreshToken"]);

    // Another device cannot use this device's refresh token.
    const net::ApiError other = refusal(u"/user/refreshToken"_s, {{"refreshToken", refresh.toStdString()}, {"deviceId", "another"}});
    // The token is genuine and fresh and only the device id differs, so the refusal can come from
    // nothing but the binding to the device.
    EXPECT_EQ(other.errorCode(), ApiErrorCode::INVALID_DEVICE);

    // Tokens the server did not sign, or of the wrong kind, open nothing.
    json claims = claimsOf(reply);
    // Signs the genuine claims with another key. The content is what the server itself issued, so
    // only the signature can give the token away.
    const devserver::accounts::TokenSigner stranger("not the server's key");
    // The three tokens are the right claims under a foreign key, the server's own refresh token
    // where an access token belongs, and one made by the test kit. They must get the same answer.
    for (const QString &token : {stranger.sign(claims), refresh, test::makeToken(claims)}) {
        // Called on the spot so that the result can be const on either path. If the server accepts
        // the token, the status 0 returned at the end fails both checks below.
        const net::ApiError refused = [&] {
            try {
                // Goes through the transport with a hand-written auth-token header, so the token
                // under test is sent instead of the one the session stores.
                test::runTask(stack.transport.send(
                    "{}", u"/user/authenticateWithoutFarm"_s,
                    {{u"Content-Type"_s, net::HttpTransport::jsonContentType()}, {u"auth-token"_s, token}}));
            } catch (const net::ApiError &e) {
                return e;
            }
            return net::ApiError(0, ApiErrorCode::UNKNOWN_ERROR, {});
        }();
        EXPECT_EQ(refused.statusCode(), 401);
        EXPECT_EQ(refused.errorCode(), ApiErrorCode::INVALID_TOKEN);
    }
}

} // namespace
