// Saves of tokens that arrive late: a refresh reply after a sign-out or a farm switch, and a clear that comes
// while a save is between its two writes. A save belongs to the session it started from.
#include "engine/servicechannels.h"
#include "net/authcontroller.h"
#include "net/requestfailure.h"

#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <QtCore/QCborMap>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::HttpRequest;
using net::Reply;
using nlohmann::json;

namespace {

// Runs a real session service and auth controller over a scripted HTTP handler and a readable
// secure store, and checks what a late token save leaves behind. The network tests sign in, hold a
// reply on a timer, end or replace the session meanwhile and then let the reply land. The keyring
// test opens the same gap inside one save, between its two writes. Results are read from the
// stored keys, the controller's state and the session's expiry timer, which have to agree. The
// table at the end calls the conditional save directly.
Reply tokenReply(const QString &access, const QString &refresh)
{
    return test::jsonReply(200, {{"token", access.toStdString()}, {"refreshToken", refresh.toStdString()}});
}

class TokenSaveTest : public ::testing::Test {
protected:
    /// The refresh is answered with `refreshed` after `hold`; a farm selection at once with `selected`.
    void answer(Reply refreshed, std::chrono::milliseconds hold, std::optional<Reply> selected = std::nullopt)
    {
        // A lambda coroutine reads its captures through the closure, so the handler has to stay
        // installed while a reply is held. `r` is a reference and is read only before the sleep.
        stack.http.handler = [refreshed, hold, selected](const HttpRequest &r) -> QCoro::Task<Reply> {
            if (r.url.path() == u"/user/refreshToken"_s) {
                co_await QCoro::sleepFor(hold);
                co_return refreshed;
            }
            // Without `selected` a farm selection falls through to the 404 below, like any other
            // path.
            if (r.url.path() == u"/user/selectFarm"_s && selected)
                co_return *selected;
            co_return test::jsonReply(404, json::object());
        };
    }
    void signIn(const json &claims = json::object())
    {
        stack.storeSession(u"user-1"_s, claims);
        // An ASSERT in a helper returns from the helper only; the test that called it goes on.
        ASSERT_TRUE(test::runTask(auth.add(net::CheckAuthStatus{})));
        ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()))
            << net::authStateName(auth.state()).toStdString();
    }
    QString token(const json &claims, std::chrono::seconds validFor = 1h)
    {
        return test::makeToken(stack.clock, validFor, u"user-1"_s, claims);
    }
    bool waitForRequest(const QString &path)
    {
        // Once the request is counted the reply is on hold, so what the test does next falls
        // inside the wait and not before the refresh began.
        return test::waitUntil([&] { return stack.http.count(path) > 0; });
    }

    test::NetStack stack;
    // Built from the stack's transport and session, so it is declared after `stack` and destroyed
    // before it.
    net::AuthController auth{stack.transport, stack.session};
};

TEST_F(TokenSaveTest, ARefreshReplyAfterTheSignOutStoresNothing)
{
    signIn();
    answer(tokenReply(token({{"n", 2}}), token({{"n", 2}}, 24h)), 150ms);
    // A QCoro task starts running when it is created. Keeping it without awaiting it lets the
    // sign-out happen while the refresh is under way.
    auto refreshing = stack.transport.refreshToken();
    ASSERT_TRUE(waitForRequest(u"/user/refreshToken"_s));

    ASSERT_TRUE(test::runTask(auth.add(net::SignOutRequested{})));
    EXPECT_THROW(test::runTask(std::move(refreshing)), net::RequestFailure)
        << "the refresh belonged to the ended session";

    EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
    EXPECT_TRUE(std::holds_alternative<net::Unauthenticated>(auth.state()))
        << net::authStateName(auth.state()).toStdString();
    // A late save that had armed the timer would show here even if the store were empty.
    EXPECT_FALSE(stack.session.expiryTimerDelay());
    // `runTask` gives an optional, and an empty one is not equal to false, so a restore that never
    // finished would fail here too.
    EXPECT_EQ(test::runTask(stack.session.restore()), false) << "the next start signs nobody in";
}

TEST_F(TokenSaveTest, ARefreshReplyAfterAFarmSwitchKeepsTheNewFarm)
{
    signIn({{"selectedFarmId", 11}});
    const QString farm22Access = token({{"selectedFarmId", 22}});
    const QString farm22Refresh = token({{"farm", 22}}, 24h);
    // The refresh reply for farm 11 is held for 150 ms and the selection is answered at once, so
    // farm 22's tokens are stored first and farm 11's arrive second.
    answer(tokenReply(token({{"selectedFarmId", 11}}), token({{"farm", 11}}, 24h)), 150ms,
           tokenReply(farm22Access, farm22Refresh));
    auto refreshing = stack.transport.refreshToken();
    ASSERT_TRUE(waitForRequest(u"/user/refreshToken"_s));

    ASSERT_TRUE(test::runTask(auth.add(net::SelectFarm{22})));
    ASSERT_EQ(auth.selectedFarmId(), u"22"_s);
    // The refresh reports success although its own tokens were dropped: its caller needs usable
    // tokens, and farm 22's are already stored.
    EXPECT_EQ(test::runTask(std::move(refreshing)), true) << "newer tokens are there to use";

    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), farm22Access);
    EXPECT_EQ(stack.services.secureStore.value(u"refreshToken"_s), farm22Refresh)
        << "the farm's refresh token stays, so the next refresh is not a reused one";
    // Read again after the late reply, since the controller could have followed farm 11's claims
    // back.
    EXPECT_EQ(auth.selectedFarmId(), u"22"_s);
}

TEST_F(TokenSaveTest, AFarmSelectionReplyAfterTheSessionWasClearedStoresNothing)
{
    signIn({{"selectedFarmId", 11}});
    stack.http.handler = [reply = tokenReply(token({{"selectedFarmId", 22}}), token({}, 24h))](
                             const HttpRequest &) -> QCoro::Task<Reply> {
        co_await QCoro::sleepFor(100ms);
        co_return reply;
    };
    auto selecting = auth.add(net::SelectFarm{22});
    ASSERT_TRUE(waitForRequest(u"/user/selectFarm"_s));
    // The realtime session's refusal clears the session without the controller.
    ASSERT_TRUE(test::runTask(stack.session.clearSession()));
    // The selection ends normally with nothing stored, unlike the refresh above, which throws.
    ASSERT_TRUE(test::runTask(std::move(selecting)));

    EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_TRUE(std::holds_alternative<net::Unauthenticated>(auth.state()))
        << net::authStateName(auth.state()).toStdString();
}

TEST_F(TokenSaveTest, AClearBetweenTheTwoWritesOfASaveLeavesNoTokenAndNoSession)
{
    // The second write of the save (the refresh token) takes a while, as the desktop keyring may.
    namespace ks = engine::services::secureStorage;
    auto &store = stack.services.secureStore;
    // Replaces the handler behind the storage channel, so it has to serve reads, writes and
    // deletes itself, with null for a missing key.
    stack.channels.registerChannel(
        ks::Channel, [&store](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
            const QString key = args.toMap().value(u"key"_s).toString();
            if (method == ks::Read)
                co_return store.contains(key) ? QCborValue(store.value(key)) : QCborValue(nullptr);
            if (method == ks::Write) {
                // Only the refresh token is slow. The access token lands at once, which leaves a
                // gap of 60 ms between the two writes.
                if (key == u"refreshToken"_s)
                    co_await QCoro::sleepFor(60ms);
                store.insert(key, args.toMap().value(u"value"_s).toString());
            } else if (method == ks::Delete) {
                store.remove(key);
            }
            co_return QCborValue(nullptr);
        });
    std::vector<net::TokenStatus> statuses;
    QObject::connect(&stack.session, &net::SessionService::tokenStatusChanged, &stack.session,
                     [&](net::TokenStatus s) { statuses.push_back(s); });

    const QString access = token({{"n", 1}});
    auto saving = stack.session.saveSession(access, token({}, 24h));
    // The new access token in the store means the first write is done while the second still
    // sleeps, so the clear below starts in the gap.
    ASSERT_TRUE(test::waitUntil([&] { return store.value(u"jwt"_s) == access; }));
    auto clearing = stack.session.clearSession();
    EXPECT_EQ(test::runTask(std::move(saving)), false) << "a save overtaken by a clear saves no session";
    EXPECT_EQ(test::runTask(std::move(clearing)), true);

    EXPECT_FALSE(store.contains(u"jwt"_s));
    EXPECT_FALSE(store.contains(u"refreshToken"_s)) << "no refresh token without its access token";
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), net::TokenStatus::invalid);
    // The last status alone would miss a brief `valid` sent before it, so the whole list is
    // counted.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), net::TokenStatus::valid), 0)
        << "no snapshot says signed in once the clear was asked for";
    EXPECT_FALSE(stack.session.expiryTimerDelay());
}

TEST_F(TokenSaveTest, ConditionalSaves)
{
    struct Case {
        const char *name;
        // Takes the condition and may change the session after that, so the save that follows
        // finds a session older or newer than the condition knew.
        std::function<net::SaveCondition(net::SessionService &)> condition;
        net::SaveOutcome outcome;
    };
    const Case cases[] = {
        {"same session", [](net::SessionService &s) { return *test::runTask(s.currentSession()); },
         net::SaveOutcome::Saved},
        {"cleared since",
         [](net::SessionService &s) {
             net::SaveCondition c = *test::runTask(s.currentSession());
             test::runTask(s.clearSession());
             return c;
         },
         net::SaveOutcome::SignedOut},
        {"newer tokens stored since",
         [this](net::SessionService &s) {
             net::SaveCondition c = *test::runTask(s.currentSession());
             test::runTask(s.saveSession(token({{"n", 3}}), token({{"n", 3}}, 24h)));
             return c;
         },
         net::SaveOutcome::Superseded},
        {"generation only, newer tokens stored since",
         [this](net::SessionService &s) {
             // With no second part, only the generation is compared. The expected Saved shows that
             // storing newer tokens does not move the generation.
             net::SaveCondition c{s.generation(), std::nullopt};
             test::runTask(s.saveSession(token({{"n", 3}}), token({{"n", 3}}, 24h)));
             return c;
         },
         net::SaveOutcome::Saved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a stored session again, because the one before may have cleared or
        // replaced it.
        stack.storeSession();
        const net::SaveCondition condition = c.condition(stack.session);
        const QString access = token({{"n", 4}});
        // Read after the condition has made its change. In the superseded case this is the token
        // with n = 3, which has to stay; in the saved cases the one with n = 4 replaces it.
        const QString before = stack.services.secureStore.value(u"jwt"_s);
        EXPECT_EQ(test::runTask(stack.session.saveSessionIf(condition, access, token({{"n", 4}}, 24h))), c.outcome);
        EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), c.outcome == net::SaveOutcome::Saved ? access : before);
    }
}

} // namespace
