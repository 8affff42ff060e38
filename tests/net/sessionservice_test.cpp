/*
 * Drives a SessionService through restore, save, clear, expiry, device id and client info, against
 * fake platform services and a fake clock. Tests put tokens into the fake secure store or save
 * them through the service, run the returned task to its end, then compare the store with what the
 * Recorder collected. A restart is played by building a second SessionService on the same
 * channels: it shares the stores but none of the first one's memory. A Recorder must exist before
 * the call under test, because signals sent earlier are lost to it.
 */
#include "net/sessionservice.h"

#include "engine/servicechannels.h"
#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <QtCore/QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::SessionSnapshot;
using net::TokenStatus;
using nlohmann::json;

namespace {

/// Everything a session service publishes, in order.
struct Recorder {
    // The lambdas capture this, so a Recorder must stay where it was built; its QObject member
    // already rules out copying.
    explicit Recorder(net::SessionService &session)
    {
        QObject::connect(&session, &net::SessionService::tokenStatusChanged, &context,
                         [this](TokenStatus s) { statuses.push_back(s); });
        QObject::connect(&session, &net::SessionService::snapshotPublished, &context,
                         [this](const SessionSnapshot &s) { snapshots.push_back(s); });
        QObject::connect(&session, &net::SessionService::accessTokenExpired, &context, [this] { ++accessExpired; });
    }
    // Order is kept within each list but not between them, so a test can't tell from here whether
    // a status came before or after a snapshot.
    std::vector<TokenStatus> statuses;
    std::vector<SessionSnapshot> snapshots;
    int accessExpired = 0;
    // Declared last so that it is destroyed first: this cuts the connections before the vectors
    // the lambdas write to are gone.
    QObject context;
};

class SessionServiceTest : public ::testing::Test {
protected:
    // Member order matters: the fakes and the session are built on channels, and the recorder
    // connects to a finished session. Destruction runs the other way, so the recorder leaves
    // before the session.
    engine::Channels channels;
    test::FakeServices services{channels};
    test::FakeClock clock;
    net::SessionService session{channels, clock};
    Recorder recorder{session};

    // Expiry counts from the fake clock, so a negative validFor gives a token that has already
    // expired. Tokens made here all belong to user-1, which matters because restore compares the
    // user with the last one saved.
    QString token(std::chrono::seconds validFor, const json &extra = json::object())
    {
        return test::makeToken(clock, validFor, u"user-1"_s, extra);
    }
};

// The refresh token's expiry decides whether a session comes back. An expired access token beside
// a live refresh token still restores and only adds one accessTokenExpired; an expired refresh
// token is the one row that deletes the stored tokens.
TEST_F(SessionServiceTest, RestoreOutcomes)
{
    struct Case {
        const char *name;
        std::optional<QString> access;
        std::optional<QString> refresh;
        bool restored;
        // The complete expected sequence. An expired refresh token gives expired and then invalid,
        // as the tokens are cleared after the expiry is announced, while the single snapshot stays
        // at expired.
        std::vector<TokenStatus> statuses;
        TokenStatus snapshot;
        // Only meaningful together with access: the "no tokens" row says true, yet the check
        // expects no jwt because none was put in.
        bool tokensKept;
        int accessExpired;
    };
    const QString valid = token(1h);
    const Case cases[] = {
        {"no tokens", std::nullopt, std::nullopt, false, {TokenStatus::invalid}, TokenStatus::invalid, true, 0},
        {"no refresh token", valid, std::nullopt, false, {TokenStatus::invalid}, TokenStatus::invalid, true, 0},
        {"refresh token expired", valid, token(-10s), false, {TokenStatus::expired, TokenStatus::invalid},
         TokenStatus::expired, false, 0},
        {"access token expired", token(-10s), token(24h), true, {TokenStatus::valid}, TokenStatus::valid, true, 1},
        {"valid", valid, token(24h), true, {TokenStatus::valid}, TokenStatus::valid, true, 0},
        {"access token not a JWT", u"garbage"_s, token(24h), false, {TokenStatus::invalid}, TokenStatus::invalid, true, 0},
        {"access token without a user", test::makeToken(json{{"exp", clock.nowSecs() + 60}}), token(24h), false,
         {TokenStatus::invalid}, TokenStatus::invalid, true, 0},
        {"refresh token without exp", valid, test::makeToken(json{{"_id", "user-1"}}), false, {TokenStatus::invalid},
         TokenStatus::invalid, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services.secureStore.clear();
        services.preferences.remove(QString::fromUtf16(net::SessionService::SignedOutKey)); // the last case's clear
        // Written straight into the store rather than through saveSession, so that incomplete and
        // unreadable pairs can reach restore.
        if (c.access)
            services.secureStore.insert(u"jwt"_s, *c.access);
        if (c.refresh)
            services.secureStore.insert(u"refreshToken"_s, *c.refresh);
        // The clearSession that ends each round also emits a status, so the lists are emptied
        // before the next restore.
        recorder.statuses.clear();
        recorder.snapshots.clear();
        recorder.accessExpired = 0;

        // runTask returns an optional, and an empty one equals neither true nor false. A task that
        // yields no result therefore fails this check in either kind of row.
        EXPECT_EQ(test::runTask(session.restore()), c.restored);
        EXPECT_EQ(recorder.statuses, c.statuses);
        // Guards the front() calls below. A failure here leaves the whole test, so the remaining
        // rows don't run.
        ASSERT_EQ(recorder.snapshots.size(), 1u);
        EXPECT_EQ(recorder.snapshots.front().tokenStatus, c.snapshot);
        EXPECT_EQ(recorder.snapshots.front().userId.has_value(), c.restored);
        EXPECT_EQ(services.secureStore.contains(u"jwt"_s), c.tokensKept && c.access.has_value());
        EXPECT_EQ(recorder.accessExpired, c.accessExpired);
        EXPECT_EQ(session.expiryTimerDelay().has_value(), c.restored);
        // Stops the expiry timer of a restored row, so that the next row's timer check starts from
        // none.
        test::runTask(session.clearSession());
    }
}

TEST_F(SessionServiceTest, RestorePublishesTheClaims)
{
    // The farm id goes in as the number 12 and is expected back as the text "12". Nothing has been
    // saved before this restore, so a missing record of the last user doesn't block it.
    services.secureStore.insert(u"jwt"_s, token(1h, {{"role", "FarmOwner"}, {"selectedFarmId", 12}, {"farmRole", "Manager"}}));
    services.secureStore.insert(u"refreshToken"_s, token(24h));
    ASSERT_EQ(test::runTask(session.restore()), true);
    // A reference into the recorder's vector, valid only while no further snapshot is published.
    const SessionSnapshot &s = recorder.snapshots.back();
    EXPECT_EQ(s.userId, u"user-1"_s);
    EXPECT_EQ(s.userRole, u"FarmOwner"_s);
    EXPECT_EQ(s.farmRole, u"Manager"_s);
    EXPECT_EQ(s.selectedFarmId, u"12"_s);
    EXPECT_EQ(s.deviceId, u"0123456789abcdef"_s);
}

// A store that can't be read ends like a store without tokens: restore finishes with false, one
// invalid status and an invalid snapshot.
TEST_F(SessionServiceTest, KeyStoreFailureDuringRestoreYieldsFalse)
{
    services.secureStoreFailure = u"locked"_s;
    EXPECT_EQ(test::runTask(session.restore()), false);
    EXPECT_EQ(recorder.statuses, std::vector<TokenStatus>{TokenStatus::invalid});
    EXPECT_EQ(recorder.snapshots.back().tokenStatus, TokenStatus::invalid);
}

TEST_F(SessionServiceTest, SaveOverwritesWithoutClearingAndPublishes)
{
    services.secureStore.insert(u"jwt"_s, u"old"_s);
    services.secureStore.insert(u"refreshToken"_s, u"old-refresh"_s);
    const QString access = token(1h, {{"needsFarmSelection", true}});
    // Shorter than the access token, so the delay checked below shows which token sets the timer:
    // 10min less the 30s margin is 9min 30s, while the access token would have given 59min 30s.
    const QString refresh = token(10min);

    EXPECT_EQ(test::runTask(session.saveSession(access, refresh)), true);
    // No "invalid" in between: a request reading the tokens meanwhile always finds a pair.
    EXPECT_EQ(recorder.statuses, std::vector<TokenStatus>{TokenStatus::valid});
    ASSERT_EQ(recorder.snapshots.size(), 1u);
    EXPECT_TRUE(recorder.snapshots.front().needsFarmSelection);
    EXPECT_EQ(services.secureStore.value(u"jwt"_s), access);
    EXPECT_EQ(services.secureStore.value(u"refreshToken"_s), refresh);
    EXPECT_EQ(session.expiryTimerDelay(), std::optional<engine::Duration>(9min + 30s));
    EXPECT_FALSE(session.isSaving());
}

TEST_F(SessionServiceTest, FailedSavePublishesAnInvalidSnapshot)
{
    services.secureStoreFailure = u"locked"_s;
    EXPECT_EQ(test::runTask(session.saveSession(token(1h), token(24h))), false);
    ASSERT_EQ(recorder.snapshots.size(), 1u);
    EXPECT_EQ(recorder.snapshots.front().tokenStatus, TokenStatus::invalid);

    // With the store working again, the second save can fail only because its access token names
    // no user.
    services.secureStoreFailure.clear();
    EXPECT_EQ(test::runTask(session.saveSession(test::makeToken(json{{"role", "x"}}), token(24h))), false)
        << "a token without a user is no session";
    EXPECT_EQ(recorder.snapshots.back().tokenStatus, TokenStatus::invalid);
    // The saving flag must drop on the failing paths too, not just after a successful save.
    EXPECT_FALSE(session.isSaving());
}

TEST_F(SessionServiceTest, OverlappingSavesLeaveAMatchingPair)
{
    // The two farm ids show which save published the last snapshot.
    const QString accessA = token(1h, {{"selectedFarmId", 1}});
    const QString accessB = token(1h, {{"selectedFarmId", 2}});
    // Both tasks are created before either is run to its end, so the saves overlap. The later call
    // must win in the store and in the last snapshot; the results of the two calls are not
    // checked.
    auto first = session.saveSession(accessA, u"refresh-a"_s);
    auto second = session.saveSession(accessB, token(24h));
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    EXPECT_EQ(services.secureStore.value(u"jwt"_s), accessB);
    EXPECT_EQ(recorder.snapshots.back().selectedFarmId, u"2"_s);
}

TEST_F(SessionServiceTest, ClearDeletesOnlyTheTokens)
{
    test::runTask(session.saveSession(token(1h), token(24h)));
    const QString device = *test::runTask(session.deviceId());
    // Drops the snapshot published by the save, so that the check below sees only what the clear
    // does. The clear is expected to announce itself by status alone.
    recorder.snapshots.clear();
    test::runTask(session.clearSession());
    EXPECT_FALSE(services.secureStore.contains(u"jwt"_s));
    EXPECT_FALSE(services.secureStore.contains(u"refreshToken"_s));
    EXPECT_EQ(services.secureStore.value(u"native_device_id"_s), device);
    EXPECT_EQ(recorder.statuses.back(), TokenStatus::invalid);
    EXPECT_TRUE(recorder.snapshots.empty());
    EXPECT_FALSE(session.expiryTimerDelay());
}

TEST_F(SessionServiceTest, AClearTheKeyStoreRefusesIsReportedAndItsTokensNeverSignInAgain)
{
    const QString refresh = token(24h);
    ASSERT_EQ(test::runTask(session.saveSession(token(1h), refresh)), true);
    // Only the two token keys are locked. The signed-out marker lives in the preferences, so it
    // can still be written when the tokens can't be deleted.
    services.secureStoreLockedKeys = QStringList{u"jwt"_s, u"refreshToken"_s}; // a locked desktop keyring

    EXPECT_EQ(test::runTask(session.clearSession()), false) << "the tokens may still be in the key store";
    EXPECT_EQ(services.secureStore.value(u"refreshToken"_s), refresh);
    EXPECT_EQ(recorder.statuses.back(), TokenStatus::invalid);

    // The next start finds the tokens, but they were signed out: nobody is signed in with them.
    net::SessionService nextStart(channels, clock);
    Recorder next(nextStart);
    // Both tokens are unexpired, so it is the marker alone that makes this restore refuse them.
    EXPECT_EQ(test::runTask(nextStart.restore()), false);
    ASSERT_FALSE(next.snapshots.empty());
    EXPECT_EQ(next.snapshots.back().tokenStatus, TokenStatus::invalid);
    EXPECT_FALSE(next.snapshots.back().userId);

    // Once the keyring lets go, the start that honours the marker deletes what was left.
    services.secureStoreLockedKeys.clear();
    net::SessionService unlocked(channels, clock);
    // Still false, although the store works again: the marker leads to deleting the leftovers, not
    // to signing in with them.
    EXPECT_EQ(test::runTask(unlocked.restore()), false);
    EXPECT_FALSE(services.secureStore.contains(u"jwt"_s));
    EXPECT_FALSE(services.secureStore.contains(u"refreshToken"_s));

    // A new sign-in lifts the marker.
    ASSERT_EQ(test::runTask(unlocked.saveSession(token(1h), token(24h))), true);
    net::SessionService afterSignIn(channels, clock);
    EXPECT_EQ(test::runTask(afterSignIn.restore()), true);
}

// The marker may be lifted only when the new tokens replaced the old ones in the keyring. In the
// memory-only row user-a's pair is still there, so the marker must stay; in the other row user-b's
// pair has overwritten it, and a marker left set would block user-b.
TEST_F(SessionServiceTest, TokensAFailedClearLeftNeverSignInAfterAnotherUsersSignIn)
{
    struct Case {
        const char *name;
        bool secondSaveReachesTheKeyring; ///< false: the locked keyring made the store fall back to memory
        bool markerSetAfterward;
    };
    const Case cases[] = {
        {"second sign-in kept in memory only", false, true},
        {"second sign-in written over the old tokens", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services.secureStore.clear();
        services.secureStorePersistent = true;
        const QString firstAccess = test::makeToken(clock, 1h, u"user-a"_s);
        const QString firstRefresh = test::makeToken(clock, 24h, u"user-a"_s);
        ASSERT_EQ(test::runTask(session.saveSession(firstAccess, firstRefresh)), true);
        services.secureStoreLockedKeys = QStringList{u"jwt"_s, u"refreshToken"_s};
        ASSERT_EQ(test::runTask(session.clearSession()), false);

        services.secureStorePersistent = c.secondSaveReachesTheKeyring;
        // Both keys are still locked here, yet the save is expected to succeed: in the fake, the
        // lock stops the delete above but not this write.
        ASSERT_EQ(test::runTask(session.saveSession(test::makeToken(clock, 1h, u"user-b"_s),
                                                    test::makeToken(clock, 24h, u"user-b"_s))),
                  true);
        EXPECT_EQ(services.preferences.value(QString::fromUtf16(net::SessionService::SignedOutKey)).toBool(),
                  c.markerSetAfterward);
        if (!c.secondSaveReachesTheKeyring) {
            // The fake has one map: put back what the locked keyring still holds under the memory copy.
            services.secureStore.insert(u"jwt"_s, firstAccess);
            services.secureStore.insert(u"refreshToken"_s, firstRefresh);
        }

        // The next start, with the keyring open again.
        services.secureStoreLockedKeys.clear();
        services.secureStorePersistent = true;
        net::SessionService nextStart(channels, clock);
        Recorder next(nextStart);
        const std::optional<bool> restored = test::runTask(nextStart.restore());
        ASSERT_FALSE(next.snapshots.empty());
        // Passes for no user as well as for user-b; the next check tells the two apart.
        EXPECT_NE(next.snapshots.back().userId, std::optional<QString>(u"user-a"_s));
        EXPECT_EQ(restored, c.secondSaveReachesTheKeyring) << "user-b's own tokens in the keyring are restored";
        test::runTask(nextStart.clearSession());
    }
}

TEST_F(SessionServiceTest, TokensOfAnotherUserThanTheLastSavedAreNotRestored)
{
    // Records user-1 as the last saved user in a place that a new service on the same channels can
    // read.
    ASSERT_EQ(test::runTask(session.saveSession(token(1h), token(24h))), true);
    // A key store that still holds tokens of an earlier user, whatever the marker says.
    services.secureStore.insert(u"jwt"_s, test::makeToken(clock, 1h, u"user-0"_s));
    services.secureStore.insert(u"refreshToken"_s, test::makeToken(clock, 24h, u"user-0"_s));

    net::SessionService nextStart(channels, clock);
    Recorder next(nextStart);
    // The tokens of user-0 are unexpired and no clear has set the marker, so the differing user is
    // the only ground for refusal.
    EXPECT_EQ(test::runTask(nextStart.restore()), false);
    ASSERT_FALSE(next.snapshots.empty());
    EXPECT_FALSE(next.snapshots.back().userId);
    EXPECT_FALSE(services.secureStore.contains(u"jwt"_s)) << "the earlier user's tokens go";
}

TEST(SessionExpiryTest, DelayBeforeTheRefreshTokenExpires)
{
    const net::SessionTimings timings;
    // From 2min upwards the delay is the remaining time less 30s, so 2min gives 90s. Below that it
    // is a fixed 30s: 119s gives 30s, not 89s, and 0s gives 30s too. The 40 days are 3,456,000,000
    // ms, more than a signed 32-bit count can hold.
    const std::pair<engine::Duration, engine::Duration> cases[] = {
        {90s, 30s}, {10min, 9min + 30s}, {2min, 90s}, {119s, 30s}, {0s, 30s}, {std::chrono::hours(24 * 40), std::chrono::hours(24 * 40) - 30s},
    };
    for (const auto &[remaining, delay] : cases) {
        SCOPED_TRACE(remaining.count());
        EXPECT_EQ(net::SessionService::expiryDelay(remaining, timings), delay);
    }
}

TEST_F(SessionServiceTest, LongSessionsKeepTheirWholeDelay)
{
    // Takes the same 40 days through a token and the running timer, so the delay must survive
    // there unshortened as well.
    session.startExpiryTimer(token(std::chrono::hours(24 * 40)));
    EXPECT_EQ(session.expiryTimerDelay(), std::optional<engine::Duration>(std::chrono::hours(24 * 40) - 30s));
}

TEST_F(SessionServiceTest, ExpiredRefreshTokenEndsTheSessionAtOnce)
{
    test::runTask(session.saveSession(token(1h), token(1h)));
    recorder.statuses.clear();
    session.startExpiryTimer(token(-1s));
    // No task is handed to runTask here, so the test waits for the store to lose the access token
    // before it reads the statuses.
    ASSERT_TRUE(test::waitUntil([&] { return !services.secureStore.contains(u"jwt"_s); }));
    EXPECT_EQ(recorder.statuses, (std::vector<TokenStatus>{TokenStatus::expired, TokenStatus::invalid}));
    EXPECT_EQ(recorder.snapshots.back().tokenStatus, TokenStatus::expired);

    recorder.statuses.clear();
    // An unreadable token is reported as invalid straight away, without the expired step, and no
    // timer is left running.
    session.startExpiryTimer(u"not a token"_s);
    EXPECT_EQ(recorder.statuses, std::vector<TokenStatus>{TokenStatus::invalid});
    EXPECT_FALSE(session.expiryTimerDelay());
}

TEST(SessionExpiryTimerTest, FiringClearsTheSession)
{
    engine::Channels channels;
    test::FakeServices services(channels);
    test::FakeClock clock;
    // Built by hand because the fixture's session uses the default timings. The refresh token's
    // 60s lie under the 2min threshold, so the 20ms short delay applies and the test needn't wait
    // long.
    net::SessionService session(channels, clock, {.expiryMargin = 30s, .shortSessionThreshold = 2min, .shortSessionDelay = 20ms});
    Recorder recorder(session);
    test::runTask(session.saveSession(test::makeToken(clock, 1h, u"u"_s), test::makeToken(clock, 60s, u"u"_s)));
    EXPECT_EQ(session.expiryTimerDelay(), std::optional<engine::Duration>(20ms));
    // The test never moves the fake clock, so by that clock the refresh token is still live. The
    // timer's firing is enough to end the session as expired.
    ASSERT_TRUE(test::waitUntil([&] { return !services.secureStore.contains(u"refreshToken"_s); }, 2s));
    EXPECT_EQ(recorder.statuses,
              (std::vector<TokenStatus>{TokenStatus::valid, TokenStatus::expired, TokenStatus::invalid}));
    // Compares the whole snapshot, so no user or farm of the ended session may remain in it.
    EXPECT_EQ(recorder.snapshots.back(), SessionSnapshot::withStatus(TokenStatus::expired));
}

TEST_F(SessionServiceTest, DeviceIdIsStoredOnceAndKept)
{
    EXPECT_EQ(test::runTask(session.deviceId()), u"0123456789abcdef"_s);
    EXPECT_EQ(test::runTask(session.deviceId()), u"0123456789abcdef"_s) << "the remembered id is handed out again";
    EXPECT_EQ(services.secureStore.value(u"native_device_id"_s), u"0123456789abcdef"_s);

    // A later change of the system id does not change the stored one.
    services.deviceInfo.insert(u"systemGUID"_s, u"changed"_s);
    net::SessionService later(channels, clock);
    // A new service remembers nothing, so this answer has to come from the secure store.
    EXPECT_EQ(test::runTask(later.deviceId()), u"0123456789abcdef"_s);
}

TEST_F(SessionServiceTest, DeviceWithoutASystemIdGetsItsOwnRandomId)
{
    QStringList ids;
    // The order matters: the second round unregisters the channel, and nothing registers it again.
    for (const bool channelMissing : {false, true}) {
        SCOPED_TRACE(channelMissing);
        // Without this the second round would find the first round's id and never make its own.
        services.secureStore.clear();
        services.deviceInfo.insert(u"systemGUID"_s, QString());
        if (channelMissing)
            channels.unregisterChannel(engine::services::deviceInfo::Channel);
        net::SessionService first(channels, clock);
        const QString id = *test::runTask(first.deviceId());
        // QUuid::fromString gives a null id for text it can't parse, so this checks the format of
        // the generated id.
        EXPECT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
        EXPECT_EQ(services.secureStore.value(u"native_device_id"_s), id);
        net::SessionService second(channels, clock);
        EXPECT_EQ(test::runTask(second.deviceId()), id);
        ids.append(id);
    }
    EXPECT_NE(ids.at(0), ids.at(1)) << "machines without a system id must not share one";
}

TEST_F(SessionServiceTest, ClientInfoFromThePackage)
{
    services.packageInfo = QCborMap{{u"appName"_s, u"Tolvane"_s}, {u"version"_s, u"1.0.0"_s}, {u"buildNumber"_s, u"1"_s}};
    // The serial code is the one tokens_test.cpp expects from buildSerialCode for version 1.0.0
    // and build 1.
    EXPECT_EQ(test::runTask(session.clientInfo()),
              (net::ClientInfo{u"1.0.0"_s, u"1"_s, u"macos"_s, u"TV1001MA28674CD7FAD39A5B"_s, u"Tolvane"_s}));
    channels.unregisterChannel(engine::services::packageInfo::Channel);
    // The same service now gives the fallback, so the earlier answer must not be remembered.
    EXPECT_EQ(test::runTask(session.clientInfo()), net::ClientInfo::fallback());
}

} // namespace
