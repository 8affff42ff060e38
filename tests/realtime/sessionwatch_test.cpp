/*
 * Drives the watch that decides when a realtime session should exist, using sign-in state, farm
 * changes, network changes and app lifecycle as inputs. Most cases begin with start(), which signs
 * in and waits for a live connection, then feed in one kind of event. The outcome is read from two
 * sides: the manager the watch holds, and the number of sessions the server accepted. Several
 * checks depend on real time passing, so the waits in the tests are tied to the short timings set
 * in SetUp. A final table covers the comparison of two auth states by itself.
 */
#include "realtime/sessionwatch.h"

#include "sessiontestkit.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::realtime;
using test::runTask;
using test::spin;
using test::waitUntil;

namespace {

class SessionWatchTest : public test::SessionTest {
protected:
    void SetUp() override
    {
        test::SessionTest::SetUp();
        // The waits below are measured against these two values: 40 ms is well inside the pause
        // time, while 60 ms or more outlasts a reconnect check. Changing either value means going
        // through the spins again.
        watch = std::make_unique<SessionWatch>(setup(), monitor, SessionWatchTimings{.pauseDrop = 80ms,
                                                                                     .reconnectCheck = 40ms});
    }
    // Ends the watch while the server, the client stack and the monitor it was built on still
    // exist.
    void TearDown() override { watch.reset(); }

    /// Signed in, watching, and connected.
    void start()
    {
        signIn();
        ASSERT_TRUE(runTask(watch->connectIfSignedIn(context())));
        ASSERT_NE(watch->current(), nullptr);
        // The current manager can be null while waiting, so it is tested on every poll before it
        // is asked for its connection.
        ASSERT_TRUE(waitUntil([&] { return watch->current() && watch->current()->isConnected(); }));
    }
    /// Stores new tokens; the snapshot they publish moves the auth controller.
    void saveSession(const nlohmann::json &claims)
    {
        ASSERT_TRUE(runTask(stack.session.saveSession(test::makeToken(stack.clock, 1h, u"user-1"_s, claims),
                                                      serverAcceptedToken(u"user-1"_s))));
    }
    // Counts accepted sessions, closed ones included: after a sign-out it still reads 1 although
    // the server has no open session left. A growing number therefore means that a new session was
    // opened.
    qsizetype sessionsOpened() { return endpoint().accepted().size(); }

    std::unique_ptr<SessionWatch> watch;
};

TEST_F(SessionWatchTest, StartsTheSessionOfTheSignedInUserOnce)
{
    storeSession(u"user-1"_s, {{"selectedFarmId", 7}});
    start();
    EXPECT_TRUE(watch->realtimeWanted());
    EXPECT_FALSE(watch->isStarting());
    EXPECT_FALSE(watch->isConnecting());
    ASSERT_EQ(sessionsOpened(), 1);
    EXPECT_EQ(endpoint().accepted().constFirst().selectedFarmId, 7);

    ConnectionManager *first = watch->current();
    // Both ways of connecting are repeated. The unchanged pointer shows that the manager was not
    // replaced, and the count shows that no second session reached the server.
    ASSERT_TRUE(runTask(watch->connectOnce(context())));
    ASSERT_TRUE(runTask(watch->connectIfSignedIn(context())));
    EXPECT_EQ(watch->current(), first);
    EXPECT_EQ(sessionsOpened(), 1);
}

TEST_F(SessionWatchTest, NotSignedInOpensNothingButWatches)
{
    // The stored session has not been restored into the auth controller yet, so there is no user
    // to connect. The call still has to set up the watch, because the later sign-in is not
    // followed by another connect call.
    ASSERT_TRUE(runTask(watch->connectIfSignedIn(context())));
    EXPECT_EQ(watch->current(), nullptr);
    EXPECT_FALSE(watch->realtimeWanted());

    // Signing in later reaches the session through the auth watch.
    signIn();
    ASSERT_TRUE(waitUntil([&] { return watch->current() && watch->current()->isConnected(); }));
    EXPECT_TRUE(watch->realtimeWanted());
}

TEST_F(SessionWatchTest, SignOutDropsTheSessionAndAResumeDoesNotBringItBack)
{
    start();
    ASSERT_TRUE(runTask(auth.add(SignOutRequested{})));
    ASSERT_TRUE(waitUntil([&] { return watch->current() == nullptr; }));
    EXPECT_FALSE(watch->realtimeWanted());
    EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
    // The server learns of the closing over the socket, a little after the client has dropped its
    // manager, so this side is waited for.
    EXPECT_TRUE(waitUntil([&] { return endpoint().sessionsOf().isEmpty(); }));

    // Each trigger that could reopen a session is tried: the shared lifecycle object, the watch's
    // own handler and a usable network. The 120 ms that follow are three times the reconnect
    // check, enough for a wrongly scheduled one to show.
    lifecycle.notify(AppLifecycleState::paused);
    lifecycle.notify(AppLifecycleState::resumed);
    watch->onLifecycle(context(), AppLifecycleState::resumed);
    stack.services.setConnectivity({u"ethernet"_s});
    spin(120ms);
    EXPECT_EQ(watch->current(), nullptr);
    EXPECT_EQ(sessionsOpened(), 1);
}

TEST_F(SessionWatchTest, FarmChangesReplaceOnlyASessionThatIsNotConnected)
{
    storeSession(u"user-1"_s, {{"selectedFarmId", 7}});
    start();
    ConnectionManager *first = watch->current();

    saveSession({{"selectedFarmId", 7}, {"role", "Worker"}}); // same farm
    saveSession({{"selectedFarmId", 8}});                    // another farm, but connected
    spin(50ms);
    EXPECT_EQ(watch->current(), first);
    EXPECT_EQ(sessionsOpened(), 1);

    // Not connected any more: the next state for another farm replaces the manager.
    first->dispose();
    // The same kind of change was ignored a moment ago for farm 8; the lost connection is the only
    // difference, and now the new session has to carry farm 9.
    saveSession({{"selectedFarmId", 9}});
    ASSERT_TRUE(waitUntil([&] { return sessionsOpened() == 2; }));
    EXPECT_NE(watch->current(), first);
    EXPECT_EQ(endpoint().accepted().last().selectedFarmId, 9);
}

TEST_F(SessionWatchTest, UsableNetworkReopensAMissingSessionOnceAfterTheLastChange)
{
    start();
    // This drops the manager but leaves the session wanted, and that flag separates the case from
    // a sign-out, after which a usable network opens nothing.
    ASSERT_TRUE(runTask(watch->disposeGlobal(context()))); // as after a long pause
    EXPECT_TRUE(watch->realtimeWanted());
    EXPECT_EQ(watch->current(), nullptr);

    // Neither "none" nor an empty list counts as a network, so no check is scheduled. In the loop
    // below, one usable kind beside "none" is enough.
    stack.services.setConnectivity({u"none"_s});
    EXPECT_FALSE(watch->reconnectCheckPending());
    stack.services.setConnectivity({});
    EXPECT_FALSE(watch->reconnectCheckPending());

    for (const QString &kind : {u"wifi"_s, u"ethernet"_s, u"mobile"_s}) {
        stack.services.setConnectivity({kind, u"none"_s});
        spin(15ms);
    }
    // Three changes 15 ms apart put this line at about 45 ms, past the 40 ms that the first change
    // would have needed. A check still pending shows that each change restarted the wait.
    EXPECT_TRUE(watch->reconnectCheckPending());
    ASSERT_TRUE(waitUntil([&] { return watch->current() && watch->current()->isConnected(); }));
    // Longer than one more check, so a second reopening would raise the count above two: the first
    // session and the reopened one.
    spin(60ms);
    EXPECT_EQ(sessionsOpened(), 2);
}

TEST_F(SessionWatchTest, PauseDropsTheSessionAfterItsTimeAndResumeReopensIt)
{
    start();
    ConnectionManager *first = watch->current();

    // Back before the time: kept, and the check after the resume finds it there.
    watch->onLifecycle(context(), AppLifecycleState::paused);
    EXPECT_TRUE(watch->pauseTimerPending());
    spin(40ms);
    watch->onLifecycle(context(), AppLifecycleState::resumed);
    EXPECT_FALSE(watch->pauseTimerPending());
    // Covers the 40 ms left of the cancelled pause time as well as the check scheduled by the
    // resume. Neither may touch a session that is still there.
    spin(100ms);
    EXPECT_EQ(watch->current(), first);
    EXPECT_EQ(sessionsOpened(), 1);

    // Paused for longer: dropped, then reopened after the resume.
    watch->onLifecycle(context(), AppLifecycleState::paused);
    watch->onLifecycle(context(), AppLifecycleState::paused); // restarts the timer; still one drop
    ASSERT_TRUE(waitUntil([&] { return watch->current() == nullptr; }));
    EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
    watch->onLifecycle(context(), AppLifecycleState::resumed);
    EXPECT_TRUE(watch->reconnectCheckPending());
    ASSERT_TRUE(waitUntil([&] { return watch->current() && watch->current()->isConnected(); }));
    EXPECT_EQ(sessionsOpened(), 2);
}

TEST_F(SessionWatchTest, HiddenAndInactiveLeaveTheSessionToTheManager)
{
    start();
    // Only the pause starts the watch's timer; these two states must leave the timer, the manager
    // and the wanted flag alone.
    for (const AppLifecycleState state : {AppLifecycleState::hidden, AppLifecycleState::inactive}) {
        watch->onLifecycle(context(), state);
        EXPECT_FALSE(watch->pauseTimerPending());
        EXPECT_NE(watch->current(), nullptr);
        EXPECT_TRUE(watch->realtimeWanted());
    }
}

TEST_F(SessionWatchTest, DetachedTearsEverythingDown)
{
    start();
    // Pausing first leaves a timer running, so the check below proves that detaching cancels it.
    watch->onLifecycle(context(), AppLifecycleState::paused);
    watch->onLifecycle(context(), AppLifecycleState::detached);
    EXPECT_EQ(watch->current(), nullptr);
    EXPECT_FALSE(watch->realtimeWanted());
    EXPECT_FALSE(watch->pauseTimerPending());
    EXPECT_FALSE(watch->reconnectCheckPending());

    // The watches are gone with it.
    stack.services.setConnectivity({u"ethernet"_s});
    EXPECT_FALSE(watch->reconnectCheckPending());
    // A stored session for another farm would reach a watch that still listened to the auth state;
    // the manager staying null shows that it no longer does.
    saveSession({{"selectedFarmId", 3}});
    spin(60ms);
    EXPECT_EQ(watch->current(), nullptr);
}

TEST_F(SessionWatchTest, LifecycleWhileSignedOutDoesNothing)
{
    // Without start() nobody is signed in, although SetUp has stored a session. Neither timer may
    // be started for a session that is not wanted.
    for (const AppLifecycleState state : {AppLifecycleState::paused, AppLifecycleState::resumed}) {
        watch->onLifecycle(context(), state);
        EXPECT_FALSE(watch->pauseTimerPending());
        EXPECT_FALSE(watch->reconnectCheckPending());
    }
}

TEST(AuthIdentityTest, OnlyKindRoleUserOrDeviceCount)
{
    // The values are matched to the fields by position, so a change in the order of the struct's
    // fields has to be followed here.
    const Authenticated base{u"u1"_s, u"d1"_s, u"Worker"_s, std::nullopt, {}, u"7"_s, std::nullopt, false, false};
    // Copies the base state and lets the row alter it, so each changed row differs from the base
    // in a single field.
    const auto with = [&](auto change) {
        Authenticated a = base;
        change(a);
        return AuthState(a);
    };
    struct Case {
        const char *name;
        AuthState previous;
        AuthState next;
        bool changed;
    };
    // The farm is the one altered field that does not count as a change. Leaving the signed-in
    // kind does count, while two states of the same loading kind are equal.
    const Case cases[] = {
        {"same", base, base, false},
        {"another farm", base, with([](Authenticated &a) { a.selectedFarmId = u"8"_s; }), false},
        {"another role", base, with([](Authenticated &a) { a.role = u"Manager"_s; }), true},
        {"another user", base, with([](Authenticated &a) { a.userId = u"u2"_s; }), true},
        {"another device", base, with([](Authenticated &a) { a.deviceId = u"d2"_s; }), true},
        {"signed out", base, Unauthenticated{}, true},
        {"two loading states", AuthLoading{}, AuthLoading{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(authIdentityChanged(c.previous, c.next), c.changed) << c.name;
}

} // namespace
