/*
 * Drives a connection manager against a development server through the life of a session: opening
 * the socket, being announced, handing frames on, losing the session, backing off and signing out.
 * Tests set up tokens and timings, make a manager, and then read the effects from the fixture's
 * recorders and from the sessions the server accepted. Socket traffic takes real time and is
 * waited for, while the age of a session is moved with the fake clock. A check that something does
 * not happen first lets some real time pass.
 */
#include "realtime/connectionmanager.h"
#include "realtime/widgets/lifecycleadapter.h"

#include "sessiontestkit.h"
#include "devserver/accounts.h"
#include "support/server/servertokens.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::realtime;
using devserver::SessionRequest;
using devserver::SocketConnection;
using nlohmann::json;
using test::runTask;
using test::spin;
using test::waitUntil;

namespace {

// The recorders outlive a single manager, so a test that loops over cases clears the ones it
// compares.
class ConnectionManagerTest : public test::SessionTest {
protected:
    /// Announces every accepted session with `announcement` instead of the server's default.
    void announceWith(json announcement)
    {
        // The announcement is captured by copy, because the announcer is called after this helper
        // has returned.
        endpoint().setAnnouncer([announcement](const SessionRequest &, SocketConnection &) {
            return std::optional<json>(announcement);
        });
    }
    /// Sends `message` to the client, then a marker, and waits until the marker was handled: by then every
    /// frame before it was dispatched.
    void deliver(const std::vector<QString> &frames)
    {
        // A failed ASSERT in here leaves only this helper; the calling test goes on.
        for (const QString &frame : frames)
            ASSERT_EQ(endpoint().sendRawTo(u"user-1"_s, frame), 1);
        const std::size_t before = sync.messages.size();
        endpoint().sendTo(u"user-1"_s, json{{"type", "broadcast_sync_request"}, {"marker", true}});
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(sync.messages.begin() + static_cast<std::ptrdiff_t>(before), sync.messages.end(),
                               [](const auto &m) { return m.second.contains("marker"); });
        }));
        // Takes the marker out again, so that tests compare only the frames they sent themselves.
        sync.messages.erase(std::remove_if(sync.messages.begin(), sync.messages.end(),
                                           [](const auto &m) { return m.second.contains("marker"); }),
                            sync.messages.end());
    }
    QString text(const json &message) { return QString::fromStdString(message.dump()); }
};

TEST_F(ConnectionManagerTest, ConnectsWithItsIdentityAndAnnouncesTheSession)
{
    const QString user = u"user 1 ü"_s; // percent-encoded into a path segment of its own
    storeSession(user);
    // No announcement is set in this test, so the farm list expected below comes from the server's
    // own records.
    devserver::accounts::addFarmMember(server.server().database(), test::serverUser(server.server(), user).id,
                                       {7, u"Farm 7"_s, u"poultry"_s, u"owner"_s});
    stack.services.secureStore.insert(u"privy_access_map_version"_s, u"v3"_s);
    auto manager = makeManager();

    ASSERT_TRUE(connectAndWait(*manager, 7, user));

    ASSERT_EQ(endpoint().accepted().size(), 1);
    const SessionRequest &request = endpoint().accepted().constFirst();
    EXPECT_EQ(request.userId, user);
    EXPECT_EQ(request.deviceId, u"device-1"_s);
    EXPECT_EQ(request.selectedFarmId, 7);
    EXPECT_EQ(request.accessMapVersion, u"v3"_s);
    EXPECT_EQ(request.clientVersion, u"1.0.0"_s);
    EXPECT_EQ(request.clientPlatform, u"macos"_s);

    // The full sync may follow the connected state a little later, so it is waited for before the
    // recorder is read.
    ASSERT_TRUE(waitUntil([&] { return !sync.fullSyncs.empty(); }));
    EXPECT_TRUE(sync.active);
    EXPECT_EQ(sync.fullSyncs[0].farmIds, (std::vector<qint64>{7}));
    EXPECT_EQ(sync.fullSyncs[0].selectedFarmId, 7);
    EXPECT_FALSE(sync.fullSyncs[0].needsFarmSelection);
    EXPECT_EQ(sync.fullSyncs[0].message["code"], "AUTHENTICATED");
    // The first and the last status are compared, not the whole sequence between them.
    EXPECT_EQ(statuses.front(), ConnectionStatus::connecting);
    EXPECT_EQ(lastStatus(), ConnectionStatus::connected);
    EXPECT_EQ(manager->attempts(), 0);
}

TEST_F(ConnectionManagerTest, OptionalHeadersAreLeftOutWhenUnknown)
{
    // An empty version counts as unknown: the header is left out, not sent without a value.
    stack.services.packageInfo = QCborMap{{u"appName"_s, u"Tolvane"_s}, {u"version"_s, u""_s}};
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager, std::nullopt));
    const SessionRequest &request = endpoint().accepted().constFirst();
    EXPECT_FALSE(request.selectedFarmId);
    EXPECT_FALSE(request.accessMapVersion);
    EXPECT_FALSE(request.clientVersion);
    EXPECT_EQ(request.clientPlatform, u"macos"_s);
}

TEST_F(ConnectionManagerTest, AnnouncementEffectsByCode)
{
    // The token names farm 9, but the manager connects with farm 7. The first case expects 7 to
    // remain, so a farm inside a saved token does not change the selection.
    const QString freshAccess = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"selectedFarmId", 9}});
    const QString freshRefresh = serverAcceptedToken(u"user-1"_s);
    // Absent `maps` means that none may be handed on. Absent `farm` means that the manager keeps
    // the farm it was connected with.
    struct Case {
        const char *name;
        json announcement;
        bool tokensSaved;
        std::optional<AccessMapsReceived> maps;
        int initializations;
        bool engines;
        std::optional<qint64> farm;
    };
    const json roleMap{{"manager", {100, 200}}};
    // The cases also cover the forms of the access maps. The version may come as
    // "accessMapVersion" or "version", and the number 5 becomes the text "5". A role that is not
    // an object becomes an empty one. Maps without a version, as in the last case, are not handed
    // on.
    const Case cases[] = {
        {"no farms: tokens, maps, farm data initialised, engines off",
         {{"type", "connection_established"}, {"code", "NO_FARMS"}, {"token", freshAccess.toStdString()},
          {"refreshToken", freshRefresh.toStdString()}, {"accessMaps", {{"role", roleMap}}}, {"accessMapVersion", 5}},
         true, AccessMapsReceived{roleMap, u"5"_s}, 1, false, std::nullopt},
        {"farm selection required",
         {{"type", "connection_established"}, {"code", "FARM_SELECTION_REQUIRED"}, {"accessMaps", {{"role", "x"}}},
          {"version", "v9"}},
         false, AccessMapsReceived{json::object(), u"v9"_s}, 1, false, std::nullopt},
        {"authenticated without a refresh token saves nothing",
         {{"type", "connection_established"}, {"code", "AUTHENTICATED"}, {"token", freshAccess.toStdString()},
          {"selectedFarmId", 12}, {"allFarmIds", {12, 13}}, {"accessMaps", {{"role", roleMap}}}},
         false, std::nullopt, 0, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeSession();
        // Read after storeSession, so it is the token that must survive when the announcement's
        // tokens are not saved.
        const QString storedAccess = stack.services.secureStore.value(u"jwt"_s);
        accessMaps.received.clear();
        farmData.initializations = 0;
        sync = {};
        announceWith(c.announcement);
        auto manager = makeManager();
        ASSERT_TRUE(connectAndWait(*manager, 7));
        ASSERT_TRUE(waitUntil([&] { return lastStatus() == ConnectionStatus::connected; }));

        // The last case announces an access token alone. It is not stored, since that would pair
        // it with a refresh token it did not come with.
        EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), c.tokensSaved ? freshAccess : storedAccess);
        if (c.maps) {
            ASSERT_EQ(accessMaps.received.size(), 1u);
            EXPECT_EQ(accessMaps.received[0], *c.maps);
        } else {
            EXPECT_TRUE(accessMaps.received.empty());
        }
        EXPECT_EQ(farmData.initializations, c.initializations);
        EXPECT_EQ(sync.active, c.engines);
        EXPECT_EQ(sync.fullSyncs.size(), c.engines ? 1u : 0u);
        EXPECT_EQ(manager->selectedFarmId(), c.farm ? c.farm : std::optional<qint64>(7));
        if (c.engines) {
            EXPECT_EQ(sync.fullSyncs[0].farmIds, (std::vector<qint64>{12, 13}));
        }
    }
}

TEST_F(ConnectionManagerTest, AnnouncedTokensOfAnEndedOrOvertakenSessionAreNotStored)
{
    // The announcement renews the refresh token the socket was opened with; it comes late here, after the
    // session was cleared or newer tokens were stored.
    const QString announcedAccess = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"selectedFarmId", 9}});
    const QString announcedRefresh = serverAcceptedToken(u"user-1"_s);
    const json announcement{{"type", "connection_established"}, {"code", "NO_FARMS"},
                            {"token", announcedAccess.toStdString()}, {"refreshToken", announcedRefresh.toStdString()}};
    const QString newerAccess = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"selectedFarmId", 22}});
    const QString newerRefresh = serverAcceptedToken(u"user-1"_s);
    struct Case {
        const char *name;
        // Runs after the server has accepted the socket and before it announces the session.
        std::function<void()> meanwhile;
        std::optional<QString> storedAccess;
        std::optional<QString> storedRefresh;
    };
    const Case cases[] = {
        {"signed out", [&] { ASSERT_TRUE(runTask(stack.session.clearSession())); }, std::nullopt, std::nullopt},
        {"a farm switch stored newer tokens",
         [&] { ASSERT_TRUE(runTask(stack.session.saveSession(newerAccess, newerRefresh))); }, newerAccess, newerRefresh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeSession();
        // Returning nothing leaves the socket open and unannounced, so the test can send the
        // announcement itself at the moment it needs.
        endpoint().setAnnouncer([](const SessionRequest &, SocketConnection &) { return std::optional<json>(); });
        const qsizetype before = endpoint().accepted().size();
        auto manager = makeManager();
        // Does not wait for the connected state, which cannot come before the announcement sent
        // below.
        ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
        ASSERT_TRUE(waitUntil([&] { return endpoint().accepted().size() > before; }));

        c.meanwhile();
        ASSERT_EQ(endpoint().sendTo(u"user-1"_s, announcement), 1);
        // The session still counts as connected; only the tokens are passed over. The short wait
        // after it gives a late write time to show.
        ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }));
        spin(30ms);

        // value() also returns an empty text for a missing key, so contains() is needed to tell a
        // removed token from an empty one.
        EXPECT_EQ(stack.services.secureStore.contains(u"jwt"_s), c.storedAccess.has_value());
        EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), c.storedAccess.value_or(QString()));
        EXPECT_EQ(stack.services.secureStore.value(u"refreshToken"_s), c.storedRefresh.value_or(QString()));
    }
}

TEST_F(ConnectionManagerTest, FailedAnnouncementIsIgnoredInsideTheWindowAndEndsTheSessionAfterIt)
{
    for (const bool insideWindow : {true, false}) {
        SCOPED_TRACE(insideWindow ? "inside the window" : "after the window");
        // With 10 s the failure falls inside the window; with 0 ms the window is already over when
        // the announcement arrives.
        timings.earlyLossWindow = insideWindow ? 10s : 0ms;
        // The reconnect after giving up waits, so that its new socket is not taken for the old one left open.
        timings.reconnectDelays.fill(10s);
        statuses.clear();
        // The text among the farm ids makes the handling fail partway. The access maps are handed
        // on before that, so their arrival tells the test that the announcement is being handled.
        announceWith({{"type", "connection_established"}, {"code", "AUTHENTICATED"}, {"allFarmIds", {1, "two"}},
                      {"accessMaps", {{"role", json::object()}}}, {"version", "v1"}});
        auto manager = makeManager();
        ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
        ASSERT_TRUE(waitUntil([&] { return !accessMaps.received.empty(); }));
        // Without this the wait in the second round would end at once on the maps of the first.
        accessMaps.received.clear();
        spin(30ms);
        if (insideWindow) {
            EXPECT_TRUE(manager->isConnected());
            EXPECT_TRUE(manager->hasSocket());
            EXPECT_EQ(lastStatus(), ConnectionStatus::connecting); // connected was never reported
        } else {
            // Given up for real: the socket is closed, not left open beside the next one.
            EXPECT_TRUE(waitUntil([&] { return endpoint().sessionsOf().isEmpty(); }));
            EXPECT_FALSE(manager->isConnected());
            EXPECT_FALSE(manager->hasSocket());
        }
        // Ends this round's session and its reconnects before the next manager is made.
        manager->dispose();
    }
}

TEST_F(ConnectionManagerTest, AFarmListThatIsNullOrNoListCountsAsAbsent)
{
    // The last value is the object {"7":true}, since a braced pair that begins with a string
    // becomes a member. None of the three is a list, and all connect normally with no farms,
    // unlike a list with a wrong element, which makes the announcement fail.
    for (const json &ids : {json(nullptr), json("7"), json{{"7", true}}}) {
        SCOPED_TRACE(ids.dump());
        sync = {};
        // Cleared so that the connected status checked below belongs to this round.
        statuses.clear();
        announceWith({{"type", "connection_established"}, {"code", "AUTHENTICATED"}, {"selectedFarmId", 7},
                      {"allFarmIds", ids}});
        auto manager = makeManager();
        ASSERT_TRUE(connectAndWait(*manager, 7));
        ASSERT_TRUE(waitUntil([&] { return !sync.fullSyncs.empty(); }));
        EXPECT_TRUE(sync.fullSyncs[0].farmIds.empty());
        EXPECT_EQ(sync.fullSyncs[0].message["allFarmIds"], ids); // the full sync reads it as absent too
        EXPECT_EQ(lastStatus(), ConnectionStatus::connected);
        manager->dispose();
    }
}

TEST_F(ConnectionManagerTest, DispatchesByTypeAndDropsWhatItCannotUse)
{
    // With this id stored, the notice for "another-device" below is not about this device and must
    // not end the session, although its message says "Unauthorized".
    stack.services.secureStore.insert(u"native_device_id"_s, u"device-1"_s);
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager, 7));
    // The server's own announcement carries its role map; only the maps delivered below count here.
    ASSERT_TRUE(waitUntil([&] { return !accessMaps.received.empty(); }));
    accessMaps.received.clear();

    // Just the first three frames reach a sync handler. The others are answers nobody waits for,
    // unknown or malformed frames, notices that must not sign the user out, and access maps of
    // which one is usable. Neither analysis notice may start a refresh: one names farm 8, which is
    // not selected, and the other carries a session id.
    deliver({
        text({{"type", "sync_response"}, {"success", true}}),
        text({{"type", "farm_change_response"}, {"code", 200}}),
        text({{"type", "data_change_notification"}, {"modifiedTables", {"coops"}}}),
        text({{"type", "heartbeat_response"}}),
        text({{"type", "no_such_kind"}}),
        u"not json at all"_s,
        u"[1, 2, 3]"_s,
        text({{"type", 5}}),
        text({{"type", "connection_established"}, {"code", "401"}}), // a text code matches no row
        text({{"type", "device_disconnected"}, {"deviceId", "another-device"}, {"message", "Unauthorized"}}),
        text({{"type", "auth_error"}, {"message", 42}}),
        text({{"type", "access_map_update"}, {"success", true}, {"accessMaps", {{"role", {{"staff", {1}}}}}}}),
        text({{"type", "access_map_update"}, {"success", true}, {"accessMaps", {{"role", {}}}}, {"version", 3}}),
        text({{"type", "access_map_update"}, {"success", true}, {"accessMaps", {{"role", "x"}}}, {"version", "v"}}),
        text({{"type", "access_map_update"}, {"accessMaps", {{"role", json::object()}}}, {"version", "v"}}),
        text({{"type", "farm_analysis_complete"}, {"farmId", 8}}),
        text({{"type", "farm_analysis_complete"}, {"farmId", 7}, {"sessionId", "s-1"}}),
    });

    std::vector<std::string> handled;
    for (const auto &[handler, message] : sync.messages)
        handled.push_back(handler);
    // Compares the order as well: handlers are called in the order in which the frames were sent.
    EXPECT_EQ(handled, (std::vector<std::string>{"onSyncResponse", "onFarmChangeResponse", "onEntitySync"}));
    ASSERT_EQ(accessMaps.received.size(), 1u);
    // Maps that come without a version are handed on with the version "unknown".
    EXPECT_EQ(accessMaps.received[0], (AccessMapsReceived{{{"staff", {1}}}, u"unknown"_s}));
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(farmData.refreshes, 0);
    // None of the refused or malformed frames may cost the session or its right to reconnect.
    EXPECT_TRUE(manager->isConnected());
    EXPECT_TRUE(manager->reconnectAllowed());

    // The notice for the selected farm asks for the insights table, then for a farm data refresh.
    endpoint().sendTo(u"user-1"_s, {{"type", "farm_analysis_complete"}, {"farmId", 7}, {"insightsCount", 3}});
    ASSERT_TRUE(waitUntil([&] { return farmData.refreshes == 1; }));
    // Exactly one request, so the two analysis notices delivered earlier asked for nothing.
    ASSERT_EQ(received().size(), 1);
    const json request = json::parse(received().constFirst().toStdString());
    EXPECT_EQ(request["type"], "sync_request");
    EXPECT_EQ(request["syncRequest"], (json{{"farm_widget_insights", nullptr}}));
}

TEST_F(ConnectionManagerTest, AnAccessChangeRenewsTheTokensAndSyncsTheFarmListAgain)
{
    storeSession();
    devserver::accounts::addFarmMember(server.server().database(), test::serverUser(server.server(), u"user-1"_s).id,
                                       {7, u"Farm 7"_s, u"poultry"_s, u"Worker"_s});
    // The hook below only counts its calls; the stored tokens stay as they are.
    int renewals = 0;
    renewTokens = [counter = &renewals]() -> QCoro::Task<> {
        ++*counter;
        co_return;
    };
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager, 7));
    ASSERT_TRUE(waitUntil([&] { return sync.fullSyncs.size() == 1; }));

    // Malformed: nothing follows.
    ASSERT_EQ(endpoint().sendTo(u"user-1"_s, json{{"type", "farm_access_changed"}, {"farmId", 7}, {"allFarmIds", "7"}}), 1);
    // Admitted to a second farm: new tokens (their role and farm list), then the farm list of the message.
    const json changed{{"type", "farm_access_changed"}, {"farmId", 9}, {"allFarmIds", {7, 9}}};
    ASSERT_EQ(endpoint().sendTo(u"user-1"_s, changed), 1);
    ASSERT_TRUE(waitUntil([&] { return sync.fullSyncs.size() == 2; }));
    // One renewal after two messages: the malformed one, whose farm list is a text, started none.
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(sync.fullSyncs[1].farmIds, (std::vector<qint64>{7, 9}));
    // The message names farm 9, but the selection stays at 7: being admitted to a farm does not
    // switch to it.
    EXPECT_EQ(sync.fullSyncs[1].selectedFarmId, 7);
    EXPECT_FALSE(sync.fullSyncs[1].needsFarmSelection);
    EXPECT_EQ(sync.fullSyncs[1].message["type"], "farm_access_changed");
}

TEST_F(ConnectionManagerTest, LargeFramesAreParsedInTheBackgroundAndKeepTheirPlace)
{
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager, 7));
    json buffer = json::array();
    for (int i = 0; i < 100'000; ++i)
        buffer.push_back(i % 256);
    const json large{{"type", "sync_response"},
                     {"success", true},
                     {"syncData", {{"animals", {{"type", "Buffer"}, {"data", buffer}}}}}};
    // Makes sure the frame is big enough for background parsing. Below that size the test would
    // pass without touching the path it is meant for.
    ASSERT_GE(text(large).size(), realtime::FrameQueue::DefaultBackgroundBytes);

    // The small frames would be ready long before the large ones in front of them. They have to
    // wait, so that the handlers see the order of arrival.
    deliver({text({{"type", "farm_change_response"}, {"index", 1}}), text(large),
             text({{"type", "data_change_notification"}, {"index", 3}}), text(large),
             text({{"type", "farm_change_response"}, {"index", 5}})});

    std::vector<std::string> handled;
    for (const auto &[handler, message] : sync.messages)
        handled.push_back(handler);
    EXPECT_EQ(handled, (std::vector<std::string>{"onFarmChangeResponse", "onSyncResponse", "onEntitySync",
                                                 "onSyncResponse", "onFarmChangeResponse"}));
    // The buffer arrives as its bytes.
    const json &data = sync.messages[1].second["syncData"]["animals"]["data"];
    ASSERT_TRUE(data.is_binary());
    EXPECT_EQ(data.get_binary().size(), 100000u);
    // Element 300 was written as 300 % 256 = 44, so the values are checked along with the length.
    EXPECT_EQ(data.get_binary()[300], 300 % 256);

    // A manager closed, then destroyed, while large frames may still be parsed hands on nothing after.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(endpoint().sendRawTo(u"user-1"_s, text(large)), 1);
    // Long enough for frames to arrive, and short enough that parsing may still be under way when
    // the manager is closed.
    spin(5ms);
    manager->dispose();
    // Counted after dispose, since frames handled before it are allowed. The wait below lets
    // background work run out after the manager is gone.
    const std::size_t handedOn = sync.messages.size();
    manager.reset();
    spin(200ms);
    EXPECT_EQ(sync.messages.size(), handedOn);
}

TEST_F(ConnectionManagerTest, SyncRequestCarriesFarmTablesTimestampAndToken)
{
    auto manager = makeManager();
    announceWith({{"type", "connection_established"}, {"code", "NO_FARMS"}});
    ASSERT_TRUE(connectAndWait(*manager));

    // Gives the second manager a socket that is open but never announced. Its sync request must
    // not be sent, although it has a socket to send it on.
    endpoint().setAnnouncer([](const SessionRequest &, SocketConnection &) { return std::optional<json>(); });
    auto unannounced = makeManager();
    ASSERT_TRUE(runTask(unannounced->connectWithUser(u"user-1"_s, u"device-2"_s, 7)));
    spin(20ms);
    ASSERT_TRUE(unannounced->hasSocket());
    ASSERT_TRUE(runTask(unannounced->sendSyncRequest({{"coops", nullptr}})));

    // One second and 999 ms after the epoch, so the request must carry 1999: milliseconds, without
    // rounding.
    stack.clock.set(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 999), Qt::UTC));
    ASSERT_TRUE(runTask(manager->sendSyncRequest({{"animals", 1700000000123LL}, {"coops", nullptr}}, 2)));
    ASSERT_TRUE(waitUntil([&] { return !received().isEmpty(); }));
    spin(20ms);
    ASSERT_EQ(received().size(), 1); // nothing from the unannounced session

    // The ordered type keeps the keys as they stand in the text; plain json would sort them and
    // hide the order that is compared here.
    const auto request = nlohmann::ordered_json::parse(received().constFirst().toStdString());
    std::vector<std::string> keys;
    for (const auto &item : request.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "farmId", "syncRequest", "retryCount", "timestamp", "token"}));
    EXPECT_EQ(request["farmId"], 7);
    EXPECT_EQ(request["syncRequest"]["animals"], 1700000000123LL);
    EXPECT_TRUE(request["syncRequest"]["coops"].is_null());
    EXPECT_EQ(request["retryCount"], 2);
    EXPECT_EQ(request["timestamp"], 1999);
    EXPECT_EQ(QString::fromStdString(request["token"].get<std::string>()), stack.services.secureStore.value(u"jwt"_s));

    // The token is missing only now, while the session is still connected, so the check has to be
    // made for each request and not just on connecting.
    stack.services.secureStore.remove(u"jwt"_s);
    ASSERT_TRUE(runTask(manager->sendSyncRequest({{"coops", nullptr}})));
    spin(20ms);
    EXPECT_EQ(received().size(), 1); // no access token, nothing sent
}

TEST_F(ConnectionManagerTest, LostSessionReconnectsOnTheBackOffSchedule)
{
    timings.earlyLossWindow = 0ms; // every loss counts at once; the window has its own test
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    // Attempts that never get announced back off further and further; an announcement resets the count.
    endpoint().closeBeforeAnnouncement(4);
    endpoint().closeSessionsOf(u"user-1"_s);
    ASSERT_TRUE(waitUntil([&] { return !manager->isConnected(); }));
    EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
    EXPECT_FALSE(sync.active);
    // The engines are switched off once for the loss, not once more for each failed attempt.
    EXPECT_EQ(sync.deactivations, 1);

    // Six sockets in all: the first session, the four closed early, and the one that is announced.
    ASSERT_TRUE(waitUntil([&] { return endpoint().accepted().size() == 6 && manager->isConnected(); }, 3s));
    // Each pair is the attempt count and the delay chosen for it. The count grows from 0 to 4
    // because no announcement comes between to reset it.
    EXPECT_EQ(schedules, (std::vector<std::pair<int, engine::Duration>>{
                             {0, 10ms}, {1, 20ms}, {2, 50ms}, {3, 100ms}, {4, 150ms}}));
    EXPECT_EQ(manager->attempts(), 0);
    EXPECT_EQ(lastStatus(), ConnectionStatus::connected);
}

TEST_F(ConnectionManagerTest, AttemptCountIsHeldAtTenAndTheDelayAtItsLongest)
{
    // Eight delays for counts 0 to 7; any higher count uses the last one. Only that one is 20 ms,
    // so the step can be seen.
    timings.reconnectDelays = {5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 20ms};
    timings.earlyLossWindow = 0ms;
    // More than the test needs, so that no announcement resets the count on the way.
    endpoint().closeBeforeAnnouncement(100);
    auto manager = makeManager();
    ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
    ASSERT_TRUE(waitUntil([&] { return schedules.size() >= 13; }, 5s));
    manager->dispose();
    // Count 6 still takes a short delay, count 7 is the first with the longest, and count 10 stays
    // there instead of reading past the end of the list.
    EXPECT_EQ(schedules[6], std::make_pair(6, engine::Duration(5ms)));
    EXPECT_EQ(schedules[7], std::make_pair(7, engine::Duration(20ms)));
    EXPECT_EQ(schedules[10], std::make_pair(10, engine::Duration(20ms)));
    // The timer counted on to 11, and scheduling held it back at 10.
    EXPECT_EQ(schedules[11], std::make_pair(10, engine::Duration(20ms)));
    EXPECT_EQ(schedules[12], std::make_pair(10, engine::Duration(20ms)));
}

TEST_F(ConnectionManagerTest, SocketLostInsideTheWindowIsStillLostAndReconnectsAfterIt)
{
    struct Case {
        const char *name;
        bool announced;
        // How far the fake clock moves between the announcement and the loss.
        std::chrono::seconds ageAtLoss;
    };
    for (const Case &c : {Case{"before the announcement", false, 0s}, Case{"announced, 3 s after", true, 3s}}) {
        SCOPED_TRACE(c.name);
        sync = {};
        if (!c.announced)
            endpoint().closeBeforeAnnouncement(1);
        auto manager = makeManager();
        ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
        if (c.announced) {
            ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }));
            stack.clock.advance(c.ageAtLoss);
            endpoint().closeSessionsOf(u"user-1"_s);
        }
        ASSERT_TRUE(waitUntil([&] { return !manager->hasSocket(); }));
        EXPECT_FALSE(manager->isConnected());
        EXPECT_FALSE(sync.active);
        EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
        // The reconnect waits for what is left of the 10 s window: all 10 s for a loss before the
        // announcement, 7 s for one 3 s after it.
        EXPECT_EQ(manager->pendingReconnectDelay(), engine::Duration(10s - c.ageAtLoss));
        manager->dispose();
        // Puts a minute between the rounds, so the next one starts well clear of this one's
        // window.
        stack.clock.advance(1min);
    }
}

TEST_F(ConnectionManagerTest, AttemptThatFailsAtOnceBacksOffInsteadOfLooping)
{
    // The tokens cannot be read, so an attempt fails before it opens a socket. That is treated as
    // passing trouble and retried, unlike a token that is missing.
    stack.services.secureStoreFailure = u"unavailable"_s;
    auto manager = makeManager();
    int attempts = 0;
    // Connected before the first attempt, so that one is counted too.
    QObject::connect(manager.get(), &ConnectionManager::attemptStarted, manager.get(), [&] { ++attempts; });
    ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
    EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
    EXPECT_EQ(manager->pendingReconnectDelay(), 10ms);
    // The delays add up to 180 ms, and the next one of 150 ms would end at 330 ms. That makes
    // about five attempts with the first; the bounds leave room for slow timers, while a loop
    // without back-off would go far beyond them.
    spin(200ms); // 10 + 20 + 50 + 100 ms of back-off fit in here
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 6);
    EXPECT_TRUE(endpoint().accepted().isEmpty());

    stack.services.secureStoreFailure.clear();
    ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }, 2s));
}

// A missing refresh token is final, since trying again would find the same gap. The manager
// therefore schedules no reconnect and leaves the user signed out.
TEST_F(ConnectionManagerTest, MissingRefreshTokenSignsOutWithoutOpeningASocket)
{
    signIn();
    stack.services.secureStore.remove(u"refreshToken"_s);
    auto manager = makeManager();
    ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));
    EXPECT_FALSE(manager->hasSocket());
    EXPECT_FALSE(manager->isConnecting());
    EXPECT_FALSE(manager->pendingReconnectDelay());
    EXPECT_TRUE(endpoint().accepted().isEmpty());
}

TEST_F(ConnectionManagerTest, RefusedSessionClearsTokensShowsTheNoticeAndSignsOut)
{
    // The device notice below counts only when its id equals this one.
    stack.services.secureStore.insert(u"native_device_id"_s, u"device-1"_s);
    struct Case {
        const char *name;
        json notice;
        QString shown;
    };
    const Case cases[] = {
        {"auth error", {{"type", "auth_error"}, {"message", "Invalid token"}}, u"Invalid token"_s},
        {"any letter case", {{"type", "connection_error"}, {"message", "Request UNAUTHORIZED"}},
         u"Request UNAUTHORIZED"_s},
        {"this device logged out",
         {{"type", "device_disconnected"}, {"deviceId", "device-1"}, {"message", "This device has been logged out"}},
         u"This device has been logged out"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeSession();
        // The round before ended signed out, so each one signs in again; the fresh prompt then
        // starts its count of pops at zero.
        signIn();
        prompt = {};
        auto manager = makeManager();
        ASSERT_TRUE(connectAndWait(*manager));
        endpoint().sendTo(u"user-1"_s, c.notice);
        ASSERT_TRUE(waitUntil([&] { return !prompt.shown.isEmpty(); }));

        // Checked before the notice is acknowledged: the tokens are cleared and the socket is
        // closed without waiting for the user.
        EXPECT_EQ(prompt.shown, QStringList{c.shown});
        EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
        EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
        EXPECT_FALSE(manager->hasSocket());
        // Without this the lost socket would be followed by a reconnect while the notice is still
        // open.
        EXPECT_FALSE(manager->reconnectAllowed());
        EXPECT_FALSE(sync.active);
        EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);

        prompt.acknowledge();
        EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));
        // The notice's own timer still returns to the first page.
        EXPECT_TRUE(waitUntil([&] { return prompt.pops == 1; }));
        EXPECT_FALSE(manager->pendingReconnectDelay());
    }
}

TEST_F(ConnectionManagerTest, TheNoticesTimerLeavesASessionSignedInAfterItAlone)
{
    // Long enough to press OK and sign in again before it runs out.
    timings.sessionExpiredSignOut = 1500ms;
    signIn();
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    endpoint().sendTo(u"user-1"_s, {{"type", "auth_error"}, {"message", "Invalid token"}});
    ASSERT_TRUE(waitUntil([&] { return !prompt.shown.isEmpty(); }));
    prompt.acknowledge();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));

    // A different user, so a late clean-up of the first session would show as a lost token or a
    // lost sign-in.
    storeSession(u"user-2"_s);
    signIn();
    const QString access = stack.services.secureStore.value(u"jwt"_s);
    // Longer than the 1500 ms set above, so the notice's timer has run out by the time of the
    // checks.
    spin(1800ms);
    EXPECT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()))
        << net::authStateName(auth.state()).toStdString();
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), access);
    EXPECT_TRUE(stack.services.secureStore.contains(u"refreshToken"_s));
    // The timer does not return to the first page either, which would pull the new user away from
    // their screen.
    EXPECT_EQ(prompt.pops, 0);
}

TEST_F(ConnectionManagerTest, RefusedSessionWithoutScreensSignsOutAtOnce)
{
    signIn();
    // With no screen to show the notice on, nobody could acknowledge it, so the sign-out must not
    // wait for that.
    prompt.mounted = false;
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    endpoint().sendTo(u"user-1"_s, {{"type", "access_denied"}, {"message", "Access denied for this farm"}});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST_F(ConnectionManagerTest, ExpiredRefreshTokenAnnouncedAs401ShowsTheDefaultNotice)
{
    signIn();
    // The server answers an expired refresh token with "connection_established" and code 401.
    stack.services.secureStore.insert(u"refreshToken"_s,
                                      test::serverTokens(server.server(), u"user-1"_s, std::nullopt, 24h * 31).refresh);
    auto manager = makeManager();
    ASSERT_TRUE(runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7)));
    ASSERT_TRUE(waitUntil([&] { return !prompt.shown.isEmpty(); }));
    // No words of the server's: the prompt shows the notice's own text in the chosen language.
    EXPECT_EQ(prompt.shown, QStringList{QString()});
    // Not cleared first: the sign-out that follows clears it.
    EXPECT_TRUE(stack.services.secureStore.contains(u"refreshToken"_s));
    // Nobody acknowledges the notice here, and the sign-out still follows.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));
    EXPECT_FALSE(stack.services.secureStore.contains(u"refreshToken"_s));
    EXPECT_FALSE(manager->pendingReconnectDelay());
}

TEST_F(ConnectionManagerTest, BackgroundDropsTheSessionAndResumeBringsItBack)
{
    for (const AppLifecycleState state : {AppLifecycleState::paused, AppLifecycleState::hidden,
                                          AppLifecycleState::inactive}) {
        SCOPED_TRACE(static_cast<int>(state));
        // Closes what the round before may have left open; the sockets of this round are counted
        // from `before`.
        endpoint().closeSessionsOf({});
        const qsizetype before = endpoint().accepted().size();
        auto manager = makeManager();
        ASSERT_TRUE(connectAndWait(*manager));
        lifecycle.notify(state);
        // Going to the background only starts a timer. The socket closes when it runs out, which
        // is why the next step waits.
        EXPECT_TRUE(manager->backgroundTimerActive());
        ASSERT_TRUE(waitUntil([&] { return !manager->hasSocket(); }));
        EXPECT_FALSE(manager->isConnected());
        // Keeps the loss that the manager caused itself from starting a reconnect in the
        // background.
        EXPECT_FALSE(manager->reconnectAllowed());
        EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);

        stack.clock.advance(6s); // past the resume guard
        lifecycle.notify(AppLifecycleState::resumed);
        EXPECT_TRUE(manager->reconnectAllowed());
        // The first delay of the schedule, so dropping the session in the background did not count
        // as a failed attempt.
        EXPECT_EQ(manager->pendingReconnectDelay(), 10ms);
        ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }));
        // Two sockets for this round: the first connection and the one after the resume.
        EXPECT_EQ(endpoint().accepted().size(), before + 2);
        manager->dispose();
    }
}

TEST_F(ConnectionManagerTest, ComingBackEarlyKeepsTheSessionAndAGuardedResumeSchedulesNothing)
{
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    lifecycle.notify(AppLifecycleState::paused);
    lifecycle.notify(AppLifecycleState::resumed);
    // The resume has to stop the timer. The wait that follows would let a timer still running
    // close the session.
    EXPECT_FALSE(manager->backgroundTimerActive());
    spin(100ms);
    EXPECT_TRUE(manager->isConnected());

    // Lost while paused: nothing is scheduled until the app comes back.
    stack.clock.advance(11s);
    lifecycle.notify(AppLifecycleState::paused);
    endpoint().closeSessionsOf(u"user-1"_s);
    ASSERT_TRUE(waitUntil([&] { return !manager->hasSocket(); }));
    // The clock moved 11 s, past the 10 s early loss window, so it is the paused state that holds
    // the reconnect back here.
    EXPECT_FALSE(manager->pendingReconnectDelay());
    lifecycle.notify(AppLifecycleState::resumed);
    EXPECT_TRUE(manager->pendingReconnectDelay());
    ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }));

    // A resume within 5 s of the last announcement schedules nothing.
    manager->dispose();
    // Less than the 5 s guard; the test before moves 6 s and gets its reconnect.
    stack.clock.advance(4s);
    lifecycle.notify(AppLifecycleState::paused);
    lifecycle.notify(AppLifecycleState::resumed);
    EXPECT_FALSE(manager->pendingReconnectDelay());
}

TEST_F(ConnectionManagerTest, DetachedClosesAndForbidsReconnects)
{
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    // Closes within the call, without the background timer, so the checks need no wait.
    lifecycle.notify(AppLifecycleState::detached);
    EXPECT_FALSE(manager->hasSocket());
    EXPECT_FALSE(manager->reconnectAllowed());
    EXPECT_FALSE(manager->pendingReconnectDelay());
}

TEST_F(ConnectionManagerTest, FullRefreshRestartsASessionAnnouncedAMinuteAgo)
{
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    // One second short of the minute. The next second makes it exactly 60 s, and that already
    // restarts the session, so the limit is inclusive.
    stack.clock.advance(59s);
    Q_EMIT farmData.fullRefreshed(u"full_refresh"_s);
    EXPECT_TRUE(manager->isConnected());

    stack.clock.advance(1s);
    Q_EMIT farmData.fullRefreshed(u"full_refresh"_s);
    EXPECT_FALSE(manager->hasSocket()); // closed at once
    EXPECT_TRUE(schedules.empty());     // the reconnect is scheduled a moment later
    ASSERT_TRUE(waitUntil([&] { return manager->isConnected(); }));
    // The restart begins at count 0 with the shortest delay, as it is no failure.
    EXPECT_EQ(schedules, (std::vector<std::pair<int, engine::Duration>>{{0, 10ms}}));
    EXPECT_EQ(endpoint().accepted().size(), 2);

    // A released manager no longer follows the farm data.
    manager->release();
    stack.clock.advance(2min);
    Q_EMIT farmData.fullRefreshed(u"full_refresh"_s);
    EXPECT_TRUE(manager->isConnected());
}

TEST_F(ConnectionManagerTest, DisposeClosesTheSessionAndReportsReconnecting)
{
    auto manager = makeManager();
    ASSERT_TRUE(connectAndWait(*manager));
    manager->dispose();
    EXPECT_FALSE(manager->isConnected());
    EXPECT_FALSE(manager->hasSocket());
    EXPECT_FALSE(manager->reconnectAllowed());
    EXPECT_FALSE(sync.active);
    EXPECT_EQ(lastStatus(), ConnectionStatus::reconnecting);
    // The client's side is closed on return from dispose; the server learns of it a little later.
    EXPECT_TRUE(waitUntil([&] { return endpoint().sessionsOf().isEmpty(); }));
    // Several times the first back-off delay of 10 ms, so a reconnect started by dispose would
    // show as a second accepted session.
    spin(50ms);
    EXPECT_EQ(endpoint().accepted().size(), 1);

    // Usable again.
    ASSERT_TRUE(connectAndWait(*manager));
}

} // namespace

namespace {

TEST(LifecycleAdapterTest, AnUnfocusedDesktopWindowKeepsItsSession)
{
    // Moving focus to another window must not start the background drop; hiding or minimising still does.
    const std::pair<Qt::ApplicationState, AppLifecycleState> cases[] = {
        {Qt::ApplicationActive, AppLifecycleState::resumed},
        {Qt::ApplicationInactive, AppLifecycleState::resumed},
        {Qt::ApplicationHidden, AppLifecycleState::hidden},
        {Qt::ApplicationSuspended, AppLifecycleState::paused},
    };
    // None of the four platform states may lead to AppLifecycleState::inactive, because the
    // manager starts its background timer for that state just as for paused and hidden.
    for (const auto &[platform, expected] : cases)
        EXPECT_EQ(realtime::LifecycleAdapter::lifecycleOf(platform), expected) << platform;
}

TEST(SessionDeviceIdTest, StaysTheSameAcrossManyReads)
{
    // Every socket notice of this device compares against it, so reading it must not use it up.
    test::NetStack stack;
    stack.services.secureStore.insert(u"native_device_id"_s, u"device-1"_s);
    // A single read would pass even if it used the id up; the later ones show that it stays.
    for (int read = 0; read < 4; ++read)
        EXPECT_EQ(test::runTask(stack.session.deviceId()), std::optional<QString>(u"device-1"_s)) << "read " << read;
}

} // namespace
