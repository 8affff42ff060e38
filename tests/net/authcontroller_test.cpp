/*
 * Drives AuthController through restoring a session, choosing a farm, signing in without one,
 * signing out and resuming the app, and checks the states it passes through. Tests store tokens in
 * a fake key store, send events with add() and let the controller work through the stack's
 * transport and session. CheckAuthStatus comes first, because it turns the claims of the stored
 * token into a state that later events build on. Each stateChanged signal appends a state name to
 * a list, so the order of states is checked as well as the final one. Two tests need no controller
 * object and check the mapping from snapshot to state and the equality of states.
 */
#include "net/authcontroller.h"

#include "engine/servicechannels.h"
#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <QtCore/QCborMap>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using nlohmann::json;

namespace {

// Builds a snapshot of a signed-in user with farm 1 selected. The change runs last, so a test can
// override or reset any field and spell out only what differs from this baseline.
SessionSnapshot validSnapshot(std::function<void(SessionSnapshot &)> change = {})
{
    SessionSnapshot s = SessionSnapshot::withStatus(TokenStatus::valid);
    s.userId = u"user-1"_s;
    s.deviceId = u"device"_s;
    s.userRole = u"Worker"_s;
    s.userFarms = std::vector<json>{{{"farmId", 1}}, {{"farmId", 2}}};
    s.selectedFarmId = u"1"_s;
    s.selectedFarmDetails = json{{"name", "Hill"}};
    s.farmRole = u"FarmOwner"_s;
    if (change)
        change(s);
    return s;
}

TEST(MapSnapshotTest, EachState)
{
    struct Case {
        const char *name;
        SessionSnapshot snapshot;
        // An empty optional means that the snapshot must map to no state at all, which is
        // different from mapping to Unauthenticated.
        std::optional<AuthState> expected;
    };
    const std::vector<json> farms{{{"farmId", 1}}, {{"farmId", 2}}};
    // The initialisers are positional, so reordering the fields of Authenticated silently changes
    // what is expected here. The role is the farm's "FarmOwner", not the user's "Worker".
    Authenticated withFarm{u"user-1"_s, u"device"_s, u"FarmOwner"_s, json{{"name", "Hill"}}, farms, u"1"_s,
                           u"FarmOwner"_s, false, false};
    // The snapshot for this state still names farm 1, its details and its farm role. The mapping
    // has to drop all three and keep the list of farms, with the role taken from the user.
    Authenticated farmless{u"user-1"_s, u"device"_s, u"Worker"_s, std::nullopt, farms, std::nullopt, std::nullopt,
                           false, true};
    // Several rows set a flag on top of a selected farm, so they also fix the precedence:
    // needsFarmSelection, authenticatedWithoutFarm, hasNoFarms and versionExpired each win over
    // the selection. Version details of the wrong type (a number as client version, a string as
    // links, 1.5 as days) give no state instead of an exception.
    const Case cases[] = {
        {"selected farm", validSnapshot(), withFarm},
        {"role falls back to the user's", validSnapshot([](auto &s) { s.farmRole.reset(); }),
         Authenticated{u"user-1"_s, u"device"_s, u"Worker"_s, json{{"name", "Hill"}}, farms, u"1"_s, std::nullopt, false,
                       false}},
        {"needs a farm", validSnapshot([](auto &s) { s.needsFarmSelection = true; }),
         FarmSelectionRequired{u"user-1"_s, u"device"_s, farms}},
        {"without a farm", validSnapshot([](auto &s) { s.authenticatedWithoutFarm = true; }), farmless},
        {"no farms at all", validSnapshot([](auto &s) { s.hasNoFarms = true; s.userFarms.reset(); }),
         Authenticated{u"user-1"_s, u"device"_s, u"Worker"_s, std::nullopt, {}, std::nullopt, std::nullopt, true, false}},
        {"version expired wins over a selected farm",
         validSnapshot([](auto &s) {
             // The status object is passed on whole and also taken apart: "0.9" becomes the client
             // version, the links object is copied out and the days become 3.
             s.versionExpired = true;
             s.versionStatus = json{{"clientVersion", "0.9"}, {"downloadLinks", {{"mac", "x"}}}, {"daysUntilDeactivation", 3}};
         }),
         VersionExpired{json{{"clientVersion", "0.9"}, {"downloadLinks", {{"mac", "x"}}}, {"daysUntilDeactivation", 3}},
                        u"0.9"_s, json{{"mac", "x"}}, 3}},
        {"version expired on an expired token", [] {
             // The version flag is looked at before the token status, so an expired token still
             // ends in VersionExpired. Without a status object the details are an empty object and
             // the client version is empty.
             SessionSnapshot s = SessionSnapshot::withStatus(TokenStatus::expired);
             s.versionExpired = true;
             return s;
         }(),
         VersionExpired{json::object(), QString(), std::nullopt, std::nullopt}},
        {"client version of the wrong kind",
         validSnapshot([](auto &s) { s.versionExpired = true; s.versionStatus = json{{"clientVersion", 9}}; }), std::nullopt},
        {"download links of the wrong kind",
         validSnapshot([](auto &s) { s.versionExpired = true; s.versionStatus = json{{"downloadLinks", "x"}}; }), std::nullopt},
        {"days of the wrong kind",
         validSnapshot([](auto &s) { s.versionExpired = true; s.versionStatus = json{{"daysUntilDeactivation", 1.5}}; }),
         std::nullopt},
        {"valid without a user changes nothing", validSnapshot([](auto &s) { s.userId.reset(); }), std::nullopt},
        {"expired", SessionSnapshot::withStatus(TokenStatus::expired), Unauthenticated{}},
        {"invalid", SessionSnapshot::withStatus(TokenStatus::invalid), Unauthenticated{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto mapped = AuthController::mapSnapshot(c.snapshot);
        // Both sides must agree on whether there is a state before either optional is dereferenced
        // below. As an ASSERT it ends the whole test, so later rows are not run after a mismatch.
        ASSERT_EQ(mapped.has_value(), c.expected.has_value());
        if (!mapped)
            continue;
        // The names are compared first because they print readably, while the comparison of whole
        // states below only reports true or false.
        EXPECT_EQ(authStateName(*mapped), authStateName(*c.expected));
        EXPECT_TRUE(*mapped == *c.expected);
        if (const auto *a = std::get_if<Authenticated>(&*mapped)) {
            // Equality of states leaves out the device id, so a lost id would pass the comparison
            // above; it is checked by hand, as are the links and days of VersionExpired below.
            EXPECT_EQ(a->deviceId, u"device"_s);
        }
        if (const auto *v = std::get_if<VersionExpired>(&*mapped)) {
            const auto &e = std::get<VersionExpired>(*c.expected);
            EXPECT_EQ(v->downloadLinks, e.downloadLinks);
            EXPECT_EQ(v->daysUntilDeactivation, e.daysUntilDeactivation);
        }
    }
}

TEST(AuthStatesTest, EqualityIgnoresWhatScreensDoNotShow)
{
    // The two states start as equal copies. Changing the device id, the role from absent to empty
    // and the farm details from absent to an empty object must leave them equal.
    Authenticated a{u"u"_s, u"d1"_s, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, false, false};
    Authenticated b = a;
    b.deviceId = u"d2"_s;
    b.role = QString();
    b.selectedFarmDetails = json::object();
    EXPECT_TRUE(a == b);
    // The selected farm does count: absent against "3" makes the states differ.
    b.selectedFarmId = u"3"_s;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE((FarmSelectionRequired{u"u"_s, u"d1"_s, {}} == FarmSelectionRequired{u"u"_s, std::nullopt, {}}));
    // Here the links and the remaining days differ, while the details object and the client
    // version are the same, so the states are equal.
    EXPECT_TRUE((VersionExpired{json::object(), u"1"_s, json{{"a", 1}}, 3} == VersionExpired{json::object(), u"1"_s, std::nullopt, std::nullopt}));
}

class AuthControllerTest : public ::testing::Test {
protected:
    // The slot reads the state back from the controller, so the new state must already be in place
    // when the signal is emitted. The controller is also the context object, which ends the
    // connection together with it.
    AuthControllerTest()
    {
        QObject::connect(&controller, &engine::StateHolderBase::stateChanged, &controller,
                         [this] { states.append(authStateName(controller.state())); });
    }

    void storeSession(const json &claims)
    {
        stack.storeSession(u"user-1"_s, claims);
    }
    // Runs the event's coroutine to its end before returning, so the state can be checked right
    // after. A failed ASSERT leaves only this helper; the calling test goes on.
    void add(auto event) { ASSERT_TRUE(test::runTask(controller.add(std::move(event)))); }
    template<typename State>
    const State &current()
    {
        // ASSERT macros cannot be used in a function that returns a value, so a wrong state
        // throws, and the test fails with the actual state's name. The returned reference points
        // into the controller's state, so take it again after the next event.
        const auto *state = std::get_if<State>(&controller.state());
        if (!state)
            throw std::runtime_error("state is " + authStateName(controller.state()).toStdString());
        return *state;
    }
    void answerSelectFarm(std::function<test::FakeHttpClient::Handler::result_type(const net::HttpRequest &)> handler)
    {
        // Despite the helper's name, the handler answers every request sent through this stack,
        // not only the farm selection.
        stack.http.handler = std::move(handler);
    }

    // Must be declared before the controller, which is built from its transport and session and
    // has to be destroyed before them.
    test::NetStack stack;
    AuthController controller{stack.transport, stack.session};
    QStringList states;
};

TEST_F(AuthControllerTest, CheckAuthStatusRestoresTheStoredSession)
{
    struct Case {
        const char *name;
        // Absent means that no session is stored at all, so not even a token without extra claims.
        std::optional<json> claims;
        QString finalState;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, u"Unauthenticated"_s},
        {"farm owner", json{{"selectedFarmId", 4}, {"farmRole", "FarmOwner"}}, u"Authenticated"_s},
        {"must choose a farm", json{{"needsFarmSelection", true}, {"userFarms", json::array({{{"farmId", 4}}})}},
         u"FarmSelectionRequired"_s},
        {"version expired", json{{"versionExpired", true}, {"selectedFarmId", 4}}, u"VersionExpired"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own stack, so tokens stored by one row cannot sign in the next.
        test::NetStack local;
        if (c.claims)
            local.storeSession(u"user-1"_s, *c.claims);
        AuthController auth(local.transport, local.session);
        // The connection is made before the event is sent; otherwise AuthChecking, the first
        // state, would be missed.
        QStringList seen;
        QObject::connect(&auth, &engine::StateHolderBase::stateChanged, &auth,
                         [&] { seen.append(authStateName(auth.state())); });
        ASSERT_TRUE(test::runTask(auth.add(CheckAuthStatus{})));
        // The whole list is compared, so an extra state between AuthChecking and the final one
        // would fail too.
        EXPECT_EQ(seen, (QStringList{u"AuthChecking"_s, c.finalState}));
    }
}

TEST_F(AuthControllerTest, RestoredSessionCarriesTheTokensFacts)
{
    storeSession({{"needsFarmSelection", true}, {"userFarms", json::array({{{"farmId", 4}}, {{"farmId", 5}}})}});
    add(CheckAuthStatus{});
    EXPECT_EQ(current<FarmSelectionRequired>().userFarms.size(), 2u);
    EXPECT_EQ(current<FarmSelectionRequired>().deviceId, u"0123456789abcdef"_s);
    EXPECT_FALSE(controller.userId()) << "only Authenticated names a user";
    EXPECT_FALSE(controller.selectedFarmId());

    test::NetStack other;
    // The claim holds the number 12, while the controller hands the farm out as the string "12".
    other.storeSession(u"user-9"_s, {{"selectedFarmId", 12}, {"role", "Staff"}});
    AuthController auth(other.transport, other.session);
    ASSERT_TRUE(test::runTask(auth.add(CheckAuthStatus{})));
    EXPECT_EQ(auth.userId(), u"user-9"_s);
    EXPECT_EQ(auth.selectedFarmId(), u"12"_s);
}

TEST_F(AuthControllerTest, SelectFarmIsIgnoredWhenNotSignedIn)
{
    add(CheckAuthStatus{});
    // Drops the states of the check itself, so the empty list below speaks only about SelectFarm.
    states.clear();
    add(SelectFarm{3});
    EXPECT_TRUE(states.isEmpty());
    // The event must be dropped before anything is sent, not merely fail afterwards.
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(AuthControllerTest, SelectFarmSuccessBringsTheNewFarm)
{
    storeSession({{"needsFarmSelection", true}});
    add(CheckAuthStatus{});
    // The reply holds nothing but tokens, so farm "3" and the role "Manager" can only reach the
    // new state through the claims of this token.
    const QString farmToken = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"selectedFarmId", 3}, {"farmRole", "Manager"}});
    answerSelectFarm([farmToken](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_return test::jsonReply(200, {{"token", farmToken.toStdString()}, {"refreshToken", farmToken.toStdString()}});
    });
    states.clear();
    add(SelectFarm{3});
    EXPECT_EQ(states, (QStringList{u"SwitchingFarm"_s, u"Authenticated"_s}));
    EXPECT_EQ(current<Authenticated>().selectedFarmId, u"3"_s);
    EXPECT_EQ(current<Authenticated>().role, u"Manager"_s);
}

TEST_F(AuthControllerTest, FailedSelectionReturnsToThePreviousState)
{
    // A selection can start from a signed-in state with farm 1 or from the farm choice, and a
    // failure has to lead back to whichever it was.
    for (const bool fromAuthenticated : {true, false}) {
        SCOPED_TRACE(fromAuthenticated);
        test::NetStack local;
        local.storeSession(u"user-1"_s, fromAuthenticated ? json{{"selectedFarmId", 1}} : json{{"needsFarmSelection", true}});
        AuthController auth(local.transport, local.session);
        ASSERT_TRUE(test::runTask(auth.add(CheckAuthStatus{})));
        // A copy is needed, because the controller's own state is replaced while the selection
        // runs.
        const AuthState before = auth.state();
        local.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            // A 403 with this code is passed through by the transport's send, but it brings no
            // tokens, so the selection still fails. The controller then goes back to the earlier
            // state and does not move to VersionExpired.
            co_return test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}});
        };
        QStringList seen;
        QObject::connect(&auth, &engine::StateHolderBase::stateChanged, &auth,
                         [&] { seen.append(authStateName(auth.state())); });
        ASSERT_TRUE(test::runTask(auth.add(SelectFarm{2})));
        EXPECT_EQ(seen, (QStringList{u"SwitchingFarm"_s, authStateName(before)}));
        EXPECT_TRUE(auth.state() == before);
    }
}

TEST_F(AuthControllerTest, AuthenticateWithoutFarm)
{
    storeSession({{"needsFarmSelection", true}});
    add(CheckAuthStatus{});

    // Without a stored access token the user is back at the farm choice.
    const QString access = stack.services.secureStore.take(u"jwt"_s);
    states.clear();
    add(AuthenticateWithoutFarm{});
    // The missing token is noticed only after the event has been accepted, so AuthLoading is
    // published first and the farm choice comes back after it.
    EXPECT_EQ(states, (QStringList{u"AuthLoading"_s, u"FarmSelectionRequired"_s}));

    // Puts back the token that was taken out above, so the second attempt starts from a complete
    // session.
    stack.services.secureStore.insert(u"jwt"_s, access);
    // The claim in this token is what marks the new state as farmless; the reply around it holds
    // only the two tokens.
    const QString farmless = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"authenticatedWithoutFarm", true}});
    stack.http.handler = [farmless](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_return test::jsonReply(200, {{"token", farmless.toStdString()}, {"refreshToken", farmless.toStdString()}});
    };
    states.clear();
    add(AuthenticateWithoutFarm{});
    EXPECT_EQ(states, (QStringList{u"AuthLoading"_s, u"Authenticated"_s}));
    EXPECT_TRUE(current<Authenticated>().authenticatedWithoutFarm);

    states.clear();
    add(AuthenticateWithoutFarm{}); // only from the farm choice
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(AuthControllerTest, SignOutKeepsTheDeviceId)
{
    storeSession({{"selectedFarmId", 1}});
    add(CheckAuthStatus{});
    const QString device = stack.services.secureStore.value(u"native_device_id"_s);
    // An entry that does not belong to the session. Sign-out may remove the tokens only, so a
    // sign-out that wiped the whole store would fail here.
    stack.services.secureStore.insert(u"privy_role_access_map"_s, u"{}"_s);
    states.clear();
    add(SignOutRequested{});
    EXPECT_EQ(states, (QStringList{u"AuthLoading"_s, u"Unauthenticated"_s}));
    EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
    EXPECT_EQ(stack.services.secureStore.value(u"native_device_id"_s), device);
    EXPECT_TRUE(stack.services.secureStore.contains(u"privy_role_access_map"_s));
}

TEST_F(AuthControllerTest, ASignOutThatLeavesTokensInTheKeyStoreSaysSo)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked keyring" : "keyring deletes");
        storeSession({{"selectedFarmId", 1}});
        add(CheckAuthStatus{});
        ASSERT_TRUE(std::holds_alternative<Authenticated>(controller.state()));
        // In the second round the store refuses to delete the refresh token. The user still ends
        // up signed out, but the state carries tokensLeftInKeyStore, so the leftover is not passed
        // over in silence.
        stack.services.secureStoreLockedKeys = locked ? QStringList{u"refreshToken"_s} : QStringList{};
        add(SignOutRequested{});
        const auto *signedOut = std::get_if<Unauthenticated>(&controller.state());
        ASSERT_TRUE(signedOut) << authStateName(controller.state()).toStdString();
        EXPECT_EQ(signedOut->tokensLeftInKeyStore, locked);
        stack.services.secureStoreLockedKeys.clear();
    }
}

TEST_F(AuthControllerTest, ASignOutTheAppMakesByItselfCarriesItsReasonToTheSignedOutState)
{
    // The empty reason comes second on purpose for the check: if the controller held on to the key
    // of the first sign-out, the second round would show it.
    for (const QString &reason : {u"overviewOptions.farmSettings.signedOutLastFarmDeleted"_s, QString()}) {
        storeSession({{"selectedFarmId", 1}});
        add(CheckAuthStatus{});
        ASSERT_TRUE(std::holds_alternative<Authenticated>(controller.state()));
        add(SignOutRequested{reason});
        const auto *signedOut = std::get_if<Unauthenticated>(&controller.state());
        ASSERT_TRUE(signedOut) << authStateName(controller.state()).toStdString();
        EXPECT_EQ(signedOut->reasonKey, reason);
    }
}

TEST_F(AuthControllerTest, ExpiringSessionSignsOut)
{
    storeSession({{"selectedFarmId", 1}});
    add(CheckAuthStatus{});
    // The token ran out five seconds ago by the stack's clock, so the timer has nothing left to
    // wait for.
    stack.session.startExpiryTimer(test::makeToken(stack.clock, -5s, u"user-1"_s));
    // Nothing here awaits the sign-out, because the session starts it by itself; the test has to
    // wait until the state changes.
    EXPECT_TRUE(test::waitUntil([&] { return std::holds_alternative<Unauthenticated>(controller.state()); }));
}

// A key store that answers a little later, like the desktop keyring does.
void useSlowKeyStore(test::NetStack &stack)
{
    namespace keys = engine::services::secureStorage;
    // The handler works on the same map that the tests read and write directly, so both views
    // agree. It keeps a plain pointer, which is valid only as long as the stack lives.
    QMap<QString, QString> *store = &stack.services.secureStore;
    stack.channels.registerChannel(keys::Channel, [store](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
        // The pause suspends each call, which lets a second event start while the first is still
        // reading. With answers given at once, the overlaps tested below could not happen.
        co_await QCoro::sleepFor(5ms);
        const QString key = args.toMap().value(u"key"_s).toString();
        if (method == keys::Read)
            co_return store->contains(key) ? QCborValue(store->value(key)) : QCborValue(nullptr);
        if (method == keys::Write)
            store->insert(key, args.toMap().value(u"value"_s).toString());
        if (method == keys::Delete)
            store->remove(key);
        // Writes and deletes answer null, which is also the answer to reading a key that is not
        // there.
        co_return QCborValue(nullptr);
    });
}

TEST_F(AuthControllerTest, ResumeRestoresOnceAndNotDuringASave)
{
    useSlowKeyStore(stack);
    storeSession({{"selectedFarmId", 1}});
    add(CheckAuthStatus{});
    ASSERT_EQ(authStateName(controller.state()), u"Authenticated"_s);

    int restores = 0;
    // Counts published snapshots as a measure of restores, since a restore that leads to an equal
    // state might not be visible in the list of states.
    QObject::connect(&stack.session, &SessionService::snapshotPublished, &controller, [&] { ++restores; });
    // Both events are started before either is run to its end. The first is still waiting for the
    // slow store when the second arrives, so the second must be dropped and only one snapshot is
    // published.
    auto first = controller.add(AppLifecycleChanged{AppLifecycleState::resumed});
    auto second = controller.add(AppLifecycleChanged{AppLifecycleState::resumed});
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    EXPECT_EQ(restores, 1);

    // Other lifecycle states change nothing; nor does a resume while tokens are being saved.
    add(AppLifecycleChanged{AppLifecycleState::hidden});
    EXPECT_EQ(restores, 1);
    auto saving = stack.session.saveSession(stack.services.secureStore.value(u"jwt"_s),
                                            stack.services.secureStore.value(u"refreshToken"_s));
    // Makes sure that the save is still waiting for the store; if it had already finished, the
    // next check would prove nothing about overlapping.
    ASSERT_TRUE(stack.session.isSaving());
    add(AppLifecycleChanged{AppLifecycleState::resumed});
    test::runTask(std::move(saving));
    // One snapshot from the earlier resume plus one from the save makes 2; a restore by the resume
    // in between would make it 3.
    EXPECT_EQ(restores, 2) << "only the save's own snapshot";

    // A resume after the session ended elsewhere ends in Unauthenticated without a progress state.
    stack.services.secureStore.remove(u"refreshToken"_s);
    // The access token is still stored, so the missing refresh token alone is enough to end the
    // session.
    states.clear();
    add(AppLifecycleChanged{AppLifecycleState::resumed});
    EXPECT_EQ(states, QStringList{u"Unauthenticated"_s});
}

} // namespace
