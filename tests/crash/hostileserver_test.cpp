// The real realtime session and sync engines against a server that misbehaves on purpose (a peer on
// 127.0.0.1): cut, oversized and malformed frames, messages of the wrong shapes, ids beyond 64 bits, negative
// counts, other farms, floods, refusals, silence and sockets that close mid-frame. Whatever it sends, the
// client stays up, keeps its event loop turning, reconnects only on its back-off schedule and loses nothing
// it has stored.
#include "database/farmdatabase.h"
#include "devserver/localcertificates.h"
#include "net/apiclient.h"
#include "net/authcontroller.h"
#include "net/httptransport.h"
#include "net/networkhttpclient.h"
#include "realtime/accessmapreceiver.h"
#include "realtime/connectionmanager.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "realtime/sessionprompt.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/hostilepeer.h"
#include "support/server/protolists.h"
#include "sync/changemarks.h"
#include "sync/sessionsync.h"
#include "sync/tablesync.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using test::HostilePeer;
using nlohmann::json;

namespace {

// The JSON library refuses to dump strings that are not valid UTF-8, so the case with broken text
// has to write its bytes by hand.
QByteArray text(const json &message)
{
    return QByteArray::fromStdString(message.dump());
}

// A valid announcement. Its user, device and farm are the ones the test connects with, so any
// trouble in a case comes from the steps that follow it.
QByteArray announcement()
{
    return text({{"type", "connection_established"}, {"code", "AUTHENTICATED"}, {"userId", "user-1"},
                 {"deviceId", "device-1"}, {"needsFarmSelection", false}, {"selectedFarmId", 7},
                 {"allFarmIds", {7}}});
}

// Sets the type in every reply but fills in success only when it is absent, so a case can send a
// value of the wrong type there, such as "yes".
QByteArray syncResponse(json members)
{
    members["type"] = "sync_response";
    if (!members.contains("success"))
        members["success"] = true;
    return text(members);
}

// Encodes well-formed rows the way a sync reply carries them; the same form seeds the database and
// fills the replies that try to change it.
json buildingsPayload(qint64 farmId, const std::vector<qint64> &ids)
{
    return test::base64List(test::buildingList(farmId, ids));
}

json animalsPayload(qint64 farmId, const std::vector<qint64> &ids)
{
    return test::base64List(test::animalList(farmId, ids));
}

class NoAccessMaps final : public realtime::AccessMapReceiver {
public:
    // Completes at once and applies nothing, so a map that gets this far has no further effect in
    // these tests.
    QCoro::Task<> receiveAccessMaps(realtime::AccessMapsReceived) override
    {
        ++received;
        co_return;
    }
    int received = 0;
};

// Stands in for the user interface: it reports itself as mounted, keeps each notice so that the
// test can count them, and drops the callback that comes with it.
class CountingPrompt final : public realtime::SessionPrompt {
public:
    bool isMounted() const override { return true; }
    void showSessionExpired(const QString &message, std::function<void()>) override { shown.append(message); }
    void popToFirstRoute() override {}
    QStringList shown;
};

/// The longest gap between the turns of a 5 ms timer while `duration` passes: how long the event loop stalled.
std::chrono::milliseconds longestStall(std::chrono::milliseconds duration)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    // The timer is also the context of the connection, so the lambda, which refers to local
    // variables, cannot run once the function has returned.
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(5);
    test::spin(duration);
    // The stretch since the last tick is counted as well. If the loop were blocked from the start,
    // no tick would ever run, last would still be 0 and the result would be the whole time.
    return std::chrono::milliseconds(std::max(longest, clock.elapsed() - last));
}

// The client's stored session and database live as long as the test, while each case makes its own
// peer and manager. Damage done in one case would therefore still be there in the next, which is
// why the rows are compared after every case.
class HostileServerTest : public ::testing::Test {
protected:
    HostileServerTest()
    {
        stack.storeSession(u"user-1"_s);
        // The same device id as in the announcement and in the connect call.
        stack.services.secureStore.insert(u"native_device_id"_s, u"device-1"_s);
        timings.listenDelay = 5ms;
        // Far shorter than a user would meet, so that several attempts fit into the 1500 ms for
        // which each case is watched.
        timings.reconnectDelays = {10ms, 20ms, 50ms, 100ms, 150ms, 200ms, 250ms, 300ms};
        // A session lost this soon after its attempt began is reconnected no sooner than this after it: the floor
        // under a server that announces and drops at once (an announcement resets the back-off).
        timings.earlyLossWindow = 200ms;
        timings.sessionExpiredSignOut = 100ms;
        syncTimings.batchDelay = 20ms;
        syncTimings.resetSettle = syncTimings.farmsSettle = syncTimings.marksSettle = engine::Duration(0);
        syncTimings.fullSyncWatchdog = 2s;
        seed();
    }

    // Kept apart from the constructor because the ASSERT macros return from the function and so
    // need one that returns void. A fatal failure here still keeps the test body from running.
    void seed()
    {
        // All seeded rows belong to farm 7. The hostile replies offer building 9 and a building 1
        // of farm 8, so storing either would change the snapshot.
        ASSERT_EQ(sync::upsertTableRows(u"buildings"_s, buildingsPayload(7, {1, 2, 3}), database), 3u);
        ASSERT_EQ(sync::upsertTableRows(u"animals"_s, animalsPayload(7, {1, 2, 3, 4, 5}), database), 5u);
        const json marks = {{"entity_syncs",
                             {{{"entity_table", "buildings"}, {"last_modified", 100}, {"farm_id", 7}},
                              {{"entity_table", "animals"}, {"last_modified", 100}, {"farm_id", 7}}}}};
        ASSERT_EQ(sync::saveChangeMarks(database, marks, 7, {u"buildings"_s, u"animals"_s}), 2u);
        // Taken last, after the rows and the change marks are in place; every later comparison is
        // made against this text.
        m_stored = storedRows();
    }

    /// Every stored row of the seeded tables, read with SQLite alone.
    std::string storedRows() const
    {
        std::string out;
        sqlite3 *raw = nullptr;
        // Has to name the file that FarmDatabase creates in this folder, as the rows are read here
        // without going through that class.
        const QByteArray path = (m_folder.path() + u"/farm_db.sqlite"_s).toUtf8();
        // Opened read-only, so a wrong path fails instead of creating an empty database. SQLite
        // may hand out a handle even when opening fails, hence the close on that path too.
        if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(raw);
            return "unreadable";
        }
        // The change marks are included, so a reply that only moved a mark forward would be
        // noticed although no building or animal changed.
        for (const char *table : {"buildings", "animals", "entity_syncs"}) {
            sqlite3_stmt *statement = nullptr;
            // Sorting by rowid keeps the text comparable between calls. If the statement cannot be
            // prepared it stays null: the loop is skipped, and finalizing null does nothing.
            sqlite3_prepare_v2(raw, (std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str(), -1,
                               &statement, nullptr);
            out += table;
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                out += '\n';
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // SQLite returns a null pointer for NULL, which must not be appended to a
                    // string. A row holding 1, 7 and NULL becomes "1|7|null|".
                    const auto *value = sqlite3_column_text(statement, i);
                    out += value ? reinterpret_cast<const char *>(value) : "null";
                    out += '|';
                }
            }
            sqlite3_finalize(statement);
            out += '\n';
        }
        sqlite3_close(raw);
        return out;
    }

    // Builds a manager that talks to this peer through the real sync engines and the seeded
    // database. The context holds pointers to members of the fixture, so the manager must not
    // outlive them. The certificates are dereferenced here, so a test has to check them first.
    std::unique_ptr<realtime::ConnectionManager> makeManager(HostilePeer &peer)
    {
        realtime::SessionContext context;
        context.owner = &owner;
        context.auth = &auth;
        context.status = &status;
        context.accessMaps = &accessMaps;
        context.prompt = &prompt;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The peer's certificate comes from this local authority, which the default configuration
        // does not know; without it the TLS handshake would fail and no case would get as far as
        // its script.
        tls.addCaCertificate(certificates->ca());
        realtime::ConnectionSetup setup{
            .session = stack.session,
            .clock = stack.clock,
            .socketBase = peer.socketBase(),
            .tls = tls,
            .syncEngines = sync::sessionSyncFactory(database, nullptr, syncTimings),
            .timings = timings,
        };
        return std::make_unique<realtime::ConnectionManager>(setup, context);
    }

    // The order of the members matters from here on: the certificates are made in this folder,
    // auth takes the stack, status takes the monitor, and the database lies in m_folder.
    // Destruction runs backwards, so the database is closed before its folder is removed.
    QTemporaryDir m_certificateFolder;
    std::optional<devserver::LocalCertificates> certificates =
        devserver::LocalCertificates::ensure(m_certificateFolder.path(), nullptr);
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    realtime::ConnectivityMonitor monitor{stack.channels};
    realtime::ConnectionStatusController status{monitor};
    QTemporaryDir m_folder;
    db::FarmDatabase database{db::FarmDatabaseOptions{m_folder.path()}};
    NoAccessMaps accessMaps;
    CountingPrompt prompt;
    QObject owner;
    realtime::ConnectionTimings timings;
    sync::SyncTimings syncTimings;
    std::string m_stored;
};

/// What the client does with the server's misbehaviour.
enum class Reaction {
    Ignores,    ///< the session stays announced on its one socket
    Reconnects, ///< the socket is given up and opened again on the back-off schedule
    Waits,      ///< no session comes up; the client neither spins nor gives up
    SignsOut,   ///< a refusal: the notice is shown, no reconnect follows
};

// One script of misbehaviour and the reaction expected to it. The two flags default to a server
// that starts out properly, so most cases describe only what goes wrong afterwards.
struct HostileCase {
    const char *name;
    std::vector<HostilePeer::Step> afterAnnouncement;
    Reaction reaction;
    // When false, the script starts without the valid announcement, and its first step is not held
    // back either.
    bool announce = true;
    // When false, the peer accepts the connection but leaves the upgrade to a WebSocket
    // unanswered.
    bool answerHandshake = true;
};

std::vector<HostileCase> hostileCases()
{
    // The first 40 bytes of a valid reply that carries building 9. Sent under a header that
    // promises 400 bytes, it leaves 360 missing, so the frame never completes and the building
    // must not be stored.
    const QByteArray half = syncResponse({{"syncData", {{"buildings", buildingsPayload(7, {9})}}}}).left(40);
    // Broken framing and broken text cost the server its socket, while well-formed frames with
    // senseless content are ignored and the session stays up. Numbers beyond 64 bits are written
    // as raw text, since a C++ integer could not hold them. The replies whose row lists and counts
    // disagree, such as no rows with a count of 1, must not lead the client to delete its three
    // buildings or five animals.
    std::vector<HostileCase> cases{
        {"a frame cut short, then silence", {HostilePeer::send(HostilePeer::frameHeader(400) + half)},
         Reaction::Ignores},
        {"a socket closed in the middle of a frame",
         {HostilePeer::send(HostilePeer::frameHeader(400) + half), {HostilePeer::Step::Close}}, Reaction::Reconnects},
        {"a frame that announces 2^62 bytes", {HostilePeer::send(HostilePeer::frameHeader(1ull << 62) + "{}")},
         Reaction::Reconnects},
        {"a text frame that is not UTF-8", {HostilePeer::text("{\"type\": \"\xff\xfe\"}")}, Reaction::Reconnects},
        {"a binary frame and a ping", {HostilePeer::send(HostilePeer::frame("\x01\x02", 2)),
                                       HostilePeer::send(HostilePeer::frame("p", 9))},
         Reaction::Ignores},
        {"texts that are not messages", {HostilePeer::text("not json"), HostilePeer::text("[1,2]"),
                                         HostilePeer::text("\"x\""), HostilePeer::text("{\"type\": null}"),
                                         HostilePeer::text(QByteArray(200000, '['))},
         Reaction::Ignores},
        {"an announcement of the wrong shapes",
         {HostilePeer::text(text({{"type", "connection_established"}, {"code", "AUTHENTICATED"},
                                  {"allFarmIds", "seven"}, {"selectedFarmId", "7"}, {"accessToken", 5},
                                  {"refreshToken", json::array()}, {"accessMaps", "x"}})),
          HostilePeer::text(text({{"type", "connection_established"}, {"code", json::object()}})),
          HostilePeer::text(text({{"type", "connection_established"}, {"code", "AUTHENTICATED"},
                                  {"allFarmIds", {-1, 1e30, "8", nullptr}}}))},
         Reaction::Ignores},
        {"sync replies of the wrong shapes",
         {HostilePeer::text(syncResponse({{"syncData", json::array({1, 2})}})),
          HostilePeer::text(syncResponse({{"success", "yes"}, {"syncData", {{"buildings", 5}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"buildings", "!!not base64!!"}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"buildings", {{"type", "Buffer"}, {"data", {300, -1}}}}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"animals", json::object()}}}, {"activeRowIds", 3}})),
          HostilePeer::text(syncResponse({{"syncData", {{"no_such_table", "AAAA"}}}, {"retryCount", "x"}})),
          HostilePeer::text(syncResponse({{"syncData", {{"buildings", nullptr}}},
                                          {"activeRowIds", {{"buildings", {{"rows", "x"}, {"count", "y"}}}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"buildings", nullptr}}}, {"entitySync", {{"data", "x"}}}}))},
         Reaction::Ignores},
        {"ids and marks beyond 64 bits",
         {HostilePeer::text(R"({"type":"sync_response","success":true,"requestId":1e30,"farmId":7,)"
                            R"("syncData":{"buildings":null},"activeRowIds":{"buildings":)"
                            R"({"rows":[1,2,3,99999999999999999999999],"count":1e30}},)"
                            R"("entitySync":{"entity_syncs":[{"entity_table":"buildings","last_modified":1e40}]}})"),
          HostilePeer::text(R"({"type":"sync_response","success":true,"farmId":18446744073709551615,)"
                            R"("syncData":{"animals":null}})"),
          HostilePeer::text(R"({"type":"data_change_notification","farmId":1e300,"modifiedTables":["coops"]})")},
         Reaction::Ignores},
        {"counts of the server's rows that cannot be right",
         {HostilePeer::text(syncResponse({{"syncData", {{"buildings", nullptr}}},
                                          {"activeRowIds", {{"buildings", {{"rows", json::array()}, {"count", -1}}}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"buildings", nullptr}}},
                                          {"activeRowIds", {{"buildings", {{"rows", json::array()}, {"count", 1}}}}}})),
          HostilePeer::text(syncResponse({{"syncData", {{"animals", nullptr}}},
                                          {"activeRowIds", {{"animals", {{"rows", {1}}, {"count", -5}}}}}}))},
         Reaction::Ignores},
        {"rows and removals for another farm",
         {HostilePeer::text(syncResponse({{"farmId", 8}, {"syncData", {{"buildings", buildingsPayload(8, {1})}}},
                                          {"activeRowIds", {{"buildings", {{"rows", json::array()}, {"count", 0}}}}}})),
          HostilePeer::text(text({{"type", "farm_change_response"}, {"code", 200}, {"farmId", "8"}})),
          HostilePeer::text(text({{"type", "data_change_notification"}, {"farmId", 8},
                                  {"modifiedTables", {"buildings"}}}))},
         Reaction::Ignores},
        {"access maps of the wrong shapes",
         {HostilePeer::text(text({{"type", "access_map_update"}, {"success", true}, {"accessMaps", json::array()}})),
          HostilePeer::text(text({{"type", "access_map_update"}, {"success", true},
                                  {"accessMaps", {{"role", {{"staff", "all"}}}}}, {"version", json::object()}})),
          HostilePeer::text(text({{"type", "access_map_update"}, {"success", 1}, {"accessMaps", nullptr}}))},
         Reaction::Ignores},
        {"operation and notice messages of the wrong shapes",
         {HostilePeer::text(text({{"type", "farm_change_response"}, {"code", "x"}, {"entitySync", 5}})),
          HostilePeer::text(text({{"type", "farm_change_response"}, {"success", true}, {"code", 200},
                                  {"selectedFarmId", 1e30}})),
          HostilePeer::text(text({{"type", "farm_change_response"}, {"success", true}, {"code", 200},
                                  {"selectedFarmId", true}})),
          HostilePeer::text(text({{"type", "broadcast_sync_request"}, {"tables", 5}})),
          HostilePeer::text(text({{"type", "data_change_notification"}, {"modifiedTables", {{"a", 1}}}})),
          HostilePeer::text(text({{"type", "device_disconnected"}, {"deviceId", 5}})),
          HostilePeer::text(text({{"type", "farm_analysis_complete"}, {"farmId", "7"}, {"insightsCount", -3}})),
          HostilePeer::text(text({{"type", "connection_error"}, {"message", json::array()}}))},
         Reaction::Ignores},
        {"a session that ends at once, every time", {{HostilePeer::Step::Close}}, Reaction::Reconnects},
        {"a server that accepts and never answers", {}, Reaction::Waits, false, false},
        {"an upgrade answered, then nothing", {}, Reaction::Waits, false},
        {"a refusal of the session, every time",
         {HostilePeer::text(text({{"type", "connection_established"}, {"code", 401}})), {HostilePeer::Step::Close}},
         Reaction::SignsOut, false},
    };
    // Odd turns name animals and even turns buildings, all for farm 7, the selected farm, so the
    // client cannot dismiss them as another farm's. The limit on the client's own frames in the
    // test then shows whether they are gathered into few requests.
    std::vector<HostilePeer::Step> flood;
    for (int i = 0; i < 3000; ++i)
        flood.push_back(HostilePeer::text(text({{"type", "data_change_notification"}, {"farmId", 7},
                                                {"modifiedTables", {i % 2 ? "animals" : "buildings"}}})));
    cases.push_back({"a flood of change notifications", std::move(flood), Reaction::Ignores});
    return cases;
}

} // namespace

// Runs the cases one after another. Each gets a fresh peer and manager, is watched for 1500 ms,
// and is then checked for its reaction, for the frames the client sent and for unchanged rows.
TEST_F(HostileServerTest, TheClientSurvivesEveryMisbehaviourAndKeepsItsRows)
{
    ASSERT_TRUE(certificates);
    for (const HostileCase &c : hostileCases()) {
        SCOPED_TRACE(c.name);
        // A new peer for each case starts its connection and frame counts at zero, and the limits
        // below rely on that.
        HostilePeer peer(certificates->serverConfiguration());
        ASSERT_TRUE(peer.isListening());
        std::vector<HostilePeer::Step> script;
        if (c.announce)
            script.push_back(HostilePeer::text(announcement()));
        for (const HostilePeer::Step &step : c.afterAnnouncement) {
            script.push_back(step);
            // Size 2 means that this is the first step after the announcement; only that one is
            // held back, by at least 50 ms. For the session that ends at once, the close thus
            // comes well within the 200 ms window for early losses.
            if (script.size() == 2 && c.announce)
                script.back().delayMs = std::max(script.back().delayMs, 50); // after the session is up
        }
        peer.setSocketScript(script, c.answerHandshake);
        // The prompt is shared by all cases, so an earlier notice would spoil the count of one
        // expected from a refusal.
        prompt.shown.clear();

        auto manager = makeManager(peer);
        test::runTask(manager->connectWithUser(u"user-1"_s, u"device-1"_s, 7));
        // Does two jobs: it gives the peer and the client time to play out the script, and it
        // measures how long the event loop went without a turn.
        const auto stall = longestStall(1500ms);
        // Replies may still be in work when the time is up, so the engine is left to finish before
        // the rows are compared. The cast holds because makeManager takes its engines from
        // sessionSyncFactory.
        if (c.reaction == Reaction::Ignores) {
            test::waitUntil([&] { return !static_cast<sync::SessionSync &>(manager->syncEngines()).engine().isBusy(); });
        }

        EXPECT_LT(stall, 2000ms) << "the event loop stalled";
        switch (c.reaction) {
        case Reaction::Ignores:
            EXPECT_TRUE(manager->isConnected());
            // Being connected is not enough, as a client that dropped the socket and came back
            // would be too; a single connection rules that out.
            EXPECT_EQ(peer.socketConnections(), 1);
            EXPECT_EQ(manager->selectedFarmId(), 7) << "a message moved the session to another farm";
            break;
        case Reaction::Reconnects:
            EXPECT_GE(peer.socketConnections(), 2);
            // Attempts after an early loss are at least 200 ms apart, so 1500 / 200 gives 7 in
            // whole numbers; the 2 added allow for the first attempt and one at the edge, 9 in
            // all.
            EXPECT_LE(peer.socketConnections(), 1500 / 200 + 2) << "reconnects faster than the back-off schedule";
            break;
        case Reaction::Waits:
            EXPECT_FALSE(manager->isConnected());
            // One further attempt is tolerated, but a client that kept opening sockets to a silent
            // server would fail.
            EXPECT_LE(peer.socketConnections(), 2);
            break;
        case Reaction::SignsOut:
            // A refusal is final: no further socket is opened during the time watched, and the
            // user is told once rather than once per message.
            EXPECT_FALSE(manager->reconnectAllowed());
            EXPECT_EQ(peer.socketConnections(), 1);
            EXPECT_EQ(prompt.shown.size(), 1);
            break;
        }
        // The flood holds 3000 notifications, so answering even one in fifty would already exceed
        // this limit.
        EXPECT_LE(peer.clientTextFrames(), 40) << "the client answered a flood with a flood";
        EXPECT_EQ(storedRows(), m_stored) << "stored rows changed";
        // Misbehaviour other than a refusal must not cost the user the sign-in, so the refresh
        // token has to be there still.
        if (c.reaction != Reaction::SignsOut)
            EXPECT_TRUE(stack.services.secureStore.contains(u"refreshToken"_s));
        // The manager is shut down and destroyed while its peer still exists, and the loop then
        // turns for 20 ms so that leftover events are handled before the next case begins.
        manager->dispose();
        manager.reset();
        test::spin(20ms);
        stack.storeSession(u"user-1"_s); // a refusal's sign-out cleared them; the next case starts signed in
    }
}

// Covers plain HTTP requests: whatever the peer answers, an operation has to end in time, after a
// limited number of requests, and with an outcome the caller can see.
TEST_F(HostileServerTest, ApiRequestsAgainstRefusalsAndServerErrorsEndInBoundedFailures)
{
    ASSERT_TRUE(certificates);
    struct ApiCase {
        const char *name;
        int status;
        QByteArray body;
        // Counts every request that reaches the peer, repeats included. The peer gives the same
        // answer each time, so trying again cannot help and only this bound shows that the client
        // stops.
        int maxRequests;
    };
    const std::vector<ApiCase> cases{
        {"every request refused with 401", 401, R"({"errorCode":"TOKEN_EXPIRED","message":"expired"})", 4},
        {"every request a 500", 500, R"({"message":"boom"})", 6},
        {"every request a 500 without a body", 500, "", 6},
        {"a 200 that is not JSON", 200, "<html>", 2},
        {"a 200 of the wrong shape", 200, "[1,2,3]", 2},
    };
    for (const ApiCase &c : cases) {
        SCOPED_TRACE(c.name);
        HostilePeer peer(certificates->serverConfiguration());
        peer.setHttpAnswer(c.status, c.body);
        // Stored anew for each case, since the refused requests of an earlier one may have ended
        // the session.
        stack.storeSession(u"user-1"_s);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(certificates->ca());
        // The client, the transport and the API object are the real ones, each built on the one
        // before. Only the pauses are cut to milliseconds, so the repeats take little of the time
        // allowed.
        net::NetworkHttpClient http(tls);
        net::HttpTransport transport(http, stack.session, peer.apiBase(),
                                     {.attemptTimeout = 2s, .backoffBase = 1ms, .backoffCap = 5ms, .backoffJitter = 1ms});
        net::ApiClient api(transport, {.attemptTimeout = 2s, .retryPauseUnit = 1ms});
        QElapsedTimer clock;
        clock.start();
        const test::Outcome outcome = test::runOperation(api, u"GET"_s, u"/api/farms"_s, std::nullopt, 10s);
        // Stricter than the 10 s given to the operation, so one that only ended by running into
        // that limit fails here.
        EXPECT_LT(clock.elapsed(), 8000);
        // A body is wrong only together with an error status. For the 200 cases a body is allowed
        // but not demanded, as the answer may also be turned down.
        EXPECT_FALSE(outcome.body.has_value() && c.status != 200) << "a failure reported as success";
        // At least one of the three must be set; an operation that ended without a result or an
        // error would leave the caller with nothing to act on.
        EXPECT_TRUE(outcome.body || outcome.apiError || outcome.failure);
        // Shows that the peer was really reached, so that a failure before any request went out
        // cannot pass for a bounded one.
        EXPECT_GE(peer.httpRequests(), 1);
        EXPECT_LE(peer.httpRequests(), c.maxRequests);
        if (c.status == 500)
            EXPECT_TRUE(stack.services.secureStore.contains(u"refreshToken"_s)) << "a server error signed out";
    }
}
