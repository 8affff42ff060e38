/*
 * Runs the WebSocket session endpoint against real client sockets, from the handshake through the
 * announcement to sync replies and closing. A test gets a refresh token from the server, opens a
 * Client with it as a header, and waits until the Client has recorded the frames or the close it
 * expects. The fixture puts the endpoint on the server before starting it, and tests reach into
 * the same server's database to add farm members, retire tokens or store rows. Client and server
 * run on one event loop driven by waitUntil, so nothing arrives between two waits.
 */
#include "devserver/accountsstore.h"
#include "devserver/accountstokens.h"
#include "devserver/farmstore.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/sessionendpoint.h"

#include "devserver/accounts.h"

#include "support/core/coro.h"
#include "support/server/localfarmserver.h"
#include "support/server/protolists.h"
#include "support/server/servertokens.h"

#include <QtCore/QDateTime>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::devserver::SessionEndpoint;
using tolvane::devserver::accounts::AccountsStore;
using tolvane::devserver::accounts::TokenSigner;
using tolvane::devserver::SessionRequest;
using tolvane::devserver::SocketConnection;
using tolvane::test::LocalFarmServer;
using tolvane::test::waitUntil;
using nlohmann::json;

namespace {

/// A token signed with anything but the server's key: "header.payload.signature".
QString unsignedToken(const json &payload)
{
    // URL-safe base64 without "=" padding is the form the parts of a JSON Web Token take, so the
    // result is well formed and only its signature is bad.
    const auto encode = [](const std::string &text) {
        return QString::fromLatin1(QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding
                                                                            | QByteArray::OmitTrailingEquals));
    };
    // The header claims HS256, but the third part is just the encoded word "signature", computed
    // from neither the payload nor a key.
    return encode(R"({"alg":"HS256"})") + u'.' + encode(payload.dump()) + u'.' + encode("signature");
}

/// A client socket that records what the endpoint sends and how it closed.
struct Client {
    QWebSocket socket;
    // Holds one entry per text frame, in step with `rawFrames`: received[i] is the parsed form of
    // rawFrames[i].
    std::vector<json> received;
    QStringList rawFrames;
    bool closed = false;

    /// As an integer: the application's codes (4000-4999) are no value of Qt's close-code enumeration, and
    /// holding one in that type is undefined.
    int closeCode() const { return int(socket.closeCode()); }

    // The slots are connected on construction, before open() can be called, so no frame or close
    // is missed. They capture `this`, so a Client must stay where it was built; QWebSocket cannot
    // be copied, and so neither can this.
    Client()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
            rawFrames.append(text);
            // With exceptions turned off, text that is not JSON becomes a "discarded" value
            // instead of throwing out of a Qt slot. It still takes its place in the list, so waits
            // that count frames count it too.
            received.push_back(json::parse(text.toStdString(), nullptr, false));
        });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
    }
    // Returns before the handshake is done. Callers must wait for `received` or `closed` to change
    // before they check anything.
    void open(LocalFarmServer &server, const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QNetworkRequest request(server.socketUrl(path));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // Has to be set before open(), which starts the TLS handshake with the configuration it
        // finds.
        socket.setSslConfiguration(server.sslConfiguration());
        socket.open(request);
    }
};

class SessionEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer is not kept, as endpoint() finds the object again through the server. The
        // endpoint is made before start(), so that it is there for the first connection.
        new SessionEndpoint(server.server());
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }
    SessionEndpoint &endpoint() { return *SessionEndpoint::of(server.server()); }
    /// A refresh token the server issued to `user` (its public id) at sign-in, `issuedAgo` ago.
    QString tokenOf(const QString &user, std::chrono::seconds issuedAgo = 0s)
    {
        // `issuedAgo` dates the token back, which is how a test gets an expired one without
        // waiting.
        return tolvane::test::serverTokens(server.server(), user, std::nullopt, issuedAgo).refresh;
    }
    /// The session id a token of this server carries.
    QString sessionOf(const QString &token)
    {
        // Checks the token with the signing key from the server's own database. The result is
        // empty both when that check fails and when the payload has no "sid".
        AccountsStore store(server.server().database());
        const auto payload = TokenSigner(store.signingKey()).verify(token);
        return payload ? QString::fromStdString(payload->value("sid", std::string())) : QString();
    }

    LocalFarmServer server;
};

TEST_F(SessionEndpointTest, RefusesBadHandshakesWithTheNoticeTheClientReads)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Case {
        const char *name;
        QString path;
        Headers headers;
        json first; // the members the first message must have
        int closeCode;
    };
    // Valid for user 42 and used by several cases, so that these are refused for their path or
    // farm header and not for the token.
    const QByteArray good = tokenOf(u"42"_s).toUtf8();
    const QString spent = tokenOf(u"42"_s);
    // This token and the next keep a valid signature; only the database's record of their session
    // changes. That is why their cases expect code 401 and not "Invalid token".
    AccountsStore(server.server().database()).retireRefreshTokens(sessionOf(spent));
    const QString revoked = tokenOf(u"42"_s);
    AccountsStore(server.server().database()).revokeSession(sessionOf(revoked));
    // Puts the unsigned token's expiry well ahead, so its age cannot be the reason it is refused.
    const qint64 hourFromNow = QDateTime::currentSecsSinceEpoch() + 3600;
    // Three kinds of refusal: a bad path or farm header gives "connection_error", a token that is
    // missing, unverifiable, of the wrong type or another user's gives "auth_error", and one that
    // was good once but has expired, been exchanged or lost its session gives
    // "connection_established" with code 401. Only the first kind closes with BadRequestClose.
    const Case cases[] = {
        {"one segment", u"/42"_s, {{"refreshtoken", good}}, {{"type", "connection_error"}},
         SessionEndpoint::BadRequestClose},
        {"three segments", u"/42/d/x"_s, {{"refreshtoken", good}}, {{"type", "connection_error"}},
         SessionEndpoint::BadRequestClose},
        {"no token", u"/42/d"_s, {}, {{"type", "auth_error"}}, SessionEndpoint::RefusedClose},
        {"unreadable token", u"/42/d"_s, {{"refreshtoken", "garbage"}}, {{"type", "auth_error"}, {"message", "Invalid token"}},
         SessionEndpoint::RefusedClose},
        {"another user's token", u"/43/d"_s, {{"refreshtoken", good}}, {{"type", "auth_error"}},
         SessionEndpoint::RefusedClose},
        {"expired token", u"/42/d"_s, {{"refreshtoken", tokenOf(u"42"_s, 24h * 31).toUtf8()}},
         {{"type", "connection_established"}, {"code", 401}}, SessionEndpoint::RefusedClose},
        {"unsigned token", u"/42/d"_s,
         {{"refreshtoken", unsignedToken({{"_id", "42"}, {"typ", "refresh"}, {"jti", "x"}, {"exp", hourFromNow}}).toUtf8()}},
         {{"type", "auth_error"}, {"message", "Invalid token"}}, SessionEndpoint::RefusedClose},
        {"access token", u"/42/d"_s,
         {{"refreshtoken", tolvane::test::serverTokens(server.server(), u"42"_s).access.toUtf8()}},
         {{"type", "auth_error"}, {"message", "Invalid token"}}, SessionEndpoint::RefusedClose},
        {"refresh token already exchanged", u"/42/d"_s, {{"refreshtoken", spent.toUtf8()}},
         {{"type", "connection_established"}, {"code", 401}}, SessionEndpoint::RefusedClose},
        {"session ended", u"/42/d"_s, {{"refreshtoken", revoked.toUtf8()}},
         {{"type", "connection_established"}, {"code", 401}}, SessionEndpoint::RefusedClose},
        {"farm header not a number", u"/42/d"_s, {{"refreshtoken", good}, {"selectedfarmid", "seven"}},
         {{"type", "connection_error"}}, SessionEndpoint::BadRequestClose},
    };
    int refused = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        client.open(server, c.path, c.headers);
        // Waiting for the close and not for the first message lets the next check show that
        // exactly one message came before it.
        ASSERT_TRUE(waitUntil([&] { return client.closed; }));
        ASSERT_EQ(client.received.size(), 1u);
        for (const auto &[key, value] : c.first.items())
            EXPECT_EQ(client.received[0][key], value) << key;
        // The 401 notice goes by the type of a successful connection, and no message text is asked
        // of it.
        if (client.received[0]["type"] != "connection_established") {
            EXPECT_TRUE(client.received[0]["message"].is_string());
        }
        EXPECT_EQ(client.closeCode(), c.closeCode);
        // The endpoint's count runs over the whole test, so it must rise by exactly one per case,
        // from 1 to 11.
        EXPECT_EQ(endpoint().refusedCount(), ++refused);
    }
    EXPECT_TRUE(endpoint().accepted().isEmpty());
}

TEST_F(SessionEndpointTest, AnnouncesAcceptedSessionsAndRecordsTheirHeaders)
{
    struct Case {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        json expected;
    };
    const QByteArray good = tokenOf(u"42"_s).toUtf8();
    // The server announces the farms the user belongs to.
    tolvane::devserver::accounts::addFarmMember(server.server().database(),
                                                tolvane::test::serverUser(server.server(), u"42"_s).id,
                                                {9, u"Farm 9"_s, u"poultry"_s, u"owner"_s});
    // Both sessions belong to the same member of farm 9. Without a "selectedfarmid" header the
    // code is NO_FARMS, though "allFarmIds" still lists the farm.
    const Case cases[] = {
        {"selected farm",
         {{"refreshtoken", good}, {"selectedfarmid", "9"}, {"accessmapversion", "v2"}, {"clientversion", "1.2.0"},
          {"clientplatform", "macos"}},
         {{"code", "AUTHENTICATED"}, {"selectedFarmId", 9}, {"allFarmIds", {9}}}},
        {"no farm chosen", {{"refreshtoken", good}}, {{"code", "NO_FARMS"}, {"allFarmIds", {9}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        // The device id travels percent-encoded in the path: "device%201" must be recorded as
        // "device 1".
        client.open(server, u"/42/device%201"_s, c.headers);
        ASSERT_TRUE(waitUntil([&] { return !client.received.empty(); }));
        EXPECT_EQ(client.received[0]["type"], "connection_established");
        for (const auto &[key, value] : c.expected.items())
            EXPECT_EQ(client.received[0][key], value) << key;
        EXPECT_FALSE(client.closed);
    }
    // accepted() is a history of handshakes, not a list of open sockets: it still holds both
    // requests after their clients are destroyed. The ASSERT guards the constFirst() below.
    ASSERT_EQ(endpoint().accepted().size(), 2);
    const SessionRequest &first = endpoint().accepted().constFirst();
    EXPECT_EQ(first.userId, u"42"_s);
    EXPECT_EQ(first.deviceId, u"device 1"_s);
    // The header's text "9" has become a number here.
    EXPECT_EQ(first.selectedFarmId, 9);
    EXPECT_EQ(first.accessMapVersion, u"v2"_s);
    EXPECT_EQ(first.clientVersion, u"1.2.0"_s);
    EXPECT_EQ(first.clientPlatform, u"macos"_s);
    // The claims are the token's own payload, so the user id is a string in them.
    EXPECT_EQ(first.claims["_id"], "42");
    EXPECT_EQ(first.claims["typ"], "refresh");
    // The first client is gone with its loop turn; its session closed with it.
    EXPECT_TRUE(waitUntil([&] { return endpoint().sessionsOf(u"42"_s).size() == 1; }));
    EXPECT_TRUE(endpoint().sessionsOf(u"43"_s).isEmpty());
}

TEST_F(SessionEndpointTest, TestsScriptMessagesRawFramesAndEarlyCloses)
{
    // The announcer takes over the first message. It may send frames of its own through the
    // connection, and these go out before the announcement it returns.
    endpoint().setAnnouncer([](const SessionRequest &request, SocketConnection &connection) {
        connection.sendText(u"not json"_s);
        // Starting from the default announcement keeps its other members; only the code is
        // replaced.
        json announcement = SessionEndpoint::defaultAnnouncement(request);
        announcement["code"] = "FARM_SELECTION_REQUIRED";
        // Spelling out the optional fixes the lambda's return type, which would otherwise be
        // deduced as plain json.
        return std::optional<json>(announcement);
    });
    Client client;
    client.open(server, u"/42/d"_s, {{"refreshtoken", tokenOf(u"42"_s).toUtf8()}});
    // The frame that is not JSON counts as well, so two are expected: the raw text, then the
    // announcement.
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 2; }));
    EXPECT_EQ(client.rawFrames[0], u"not json"_s);
    EXPECT_EQ(client.received[1]["code"], "FARM_SELECTION_REQUIRED");

    // The sending calls return the number of sessions they reached: one for user 42, none for user
    // 43, who has no connection.
    EXPECT_EQ(endpoint().pushAccessMapUpdate(u"42"_s, {{"staff", {1, 2}}}, u"v7"_s), 1);
    EXPECT_EQ(endpoint().sendRawTo(u"42"_s, u"[1]"_s), 1);
    EXPECT_EQ(endpoint().sendTo(u"43"_s, {{"type", "heartbeat_response"}}), 0);
    // Two frames from the handshake and the two just sent to user 42 make four.
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 4; }));
    // Compares the whole message, so an extra member would fail too. The caller's map arrives
    // nested under "role", and the raw "[1]" follows as received[3].
    EXPECT_EQ(client.received[2], (json{{"type", "access_map_update"},
                                         {"success", true},
                                         {"accessMaps", {{"role", {{"staff", {1, 2}}}}}},
                                         {"version", "v7"}}));
    EXPECT_EQ(endpoint().closeSessionsOf(u"42"_s), 1);
    ASSERT_TRUE(waitUntil([&] { return client.closed; }));
    EXPECT_EQ(client.closeCode(), SessionEndpoint::ScriptedClose);

    // Has to be set before the client connects, since it acts during the handshake.
    endpoint().closeBeforeAnnouncement();
    Client early;
    early.open(server, u"/42/d"_s, {{"refreshtoken", tokenOf(u"42"_s).toUtf8()}});
    ASSERT_TRUE(waitUntil([&] { return early.closed; }));
    EXPECT_TRUE(early.received.empty());
    // A connection closed this early still counts as accepted: the scripted session was the first,
    // this is the second.
    EXPECT_EQ(endpoint().accepted().size(), 2);
}

TEST_F(SessionEndpointTest, ASyncReplyEchoesTheRequestIdOfItsRequest)
{
    tolvane::devserver::accounts::addFarmMember(server.server().database(),
                                                tolvane::test::serverUser(server.server(), u"42"_s).id,
                                                {7, u"Farm 7"_s, u"poultry"_s, u"owner"_s});
    Client client;
    client.open(server, u"/42/d"_s, {{"refreshtoken", tokenOf(u"42"_s).toUtf8()}});
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 1; })); // the announcement
    // Sends one request and returns its reply. The count is taken before sending, so the wait is
    // for one new message. It uses EXPECT because an ASSERT cannot leave a lambda that returns a
    // value. back() always has an element, as the announcement has been received by then.
    const auto ask = [&](json request) {
        const std::size_t before = client.received.size();
        client.socket.sendTextMessage(QString::fromStdString(request.dump()));
        EXPECT_TRUE(waitUntil([&] { return client.received.size() == before + 1; }));
        return client.received.back();
    };
    // A null in place of a mark asks for every row of the table.
    const json tables{{"buildings", nullptr}};
    const json answered = ask({{"type", "sync_request"}, {"farmId", 7}, {"syncRequest", tables}, {"requestId", 41}});
    EXPECT_EQ(answered["type"], "sync_response");
    EXPECT_EQ(answered["success"], true);
    EXPECT_EQ(answered["farmId"], 7);
    EXPECT_EQ(answered["requestId"], 41);
    // Refusals carry it too; a request without one gets a reply without one.
    const json refused = ask({{"type", "sync_request"}, {"farmId", 8}, {"syncRequest", tables}, {"requestId", 42}});
    // Farm 8 is refused because the user was made a member of farm 7 only.
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(refused["requestId"], 42);
    const json plain = ask({{"type", "sync_request"}, {"farmId", 7}, {"syncRequest", tables}});
    EXPECT_EQ(plain["success"], true);
    // contains() is needed here, since indexing a const json with a missing key is undefined.
    EXPECT_FALSE(plain.contains("requestId"));
}

TEST_F(SessionEndpointTest, ATableOverOnePageGoesOutInSeveralRepliesWithItsKeysOrTheirCountAndMarkOnlyWithTheLast)
{
    tolvane::devserver::accounts::addFarmMember(server.server().database(),
                                                tolvane::test::serverUser(server.server(), u"42"_s).id,
                                                {7, u"Farm 7"_s, u"poultry"_s, u"owner"_s});
    tolvane::devserver::FarmStore &store = *tolvane::devserver::FarmStore::of(server.server());
    const tolvane::devserver::BuildingList barns = tolvane::test::buildingList(7, {1, 2, 3, 4, 5});
    // Holds pointers into `barns`, which must stay alive until putRows() returns. The loop takes
    // each row by reference, as a copy would leave the pointers dangling.
    std::vector<const google::protobuf::Message *> rows;
    for (const auto &barn : barns.items())
        rows.push_back(&barn);
    store.putRows(7, "buildings", rows);
    // The clients never ask for this table. It is here to show that its mark comes with each page
    // all the same.
    const tolvane::devserver::AnimalList animals = tolvane::test::animalList(7, {1});
    store.putRow(7, "animals", animals.items(0));
    // Two rows a page split the five buildings into 2 + 2 + 1, so three pages. The byte limits, 1
    // MiB a page and 8 MiB in flight, are far above what these rows need, so the row limit alone
    // decides.
    server.server().setSyncPaging({.pageBytes = 1 << 20, .pageRows = 2, .sendWindowBytes = 8 << 20});

    Client client;
    client.open(server, u"/42/d"_s, {{"refreshtoken", tokenOf(u"42"_s).toUtf8()}});
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 1; })); // the announcement
    // Two requests back to back: the second's answer follows the first's whole. The first asks for every row,
    // the second for the rows since a mark.
    for (const int id : {5, 6})
        client.socket.sendTextMessage(QString::fromStdString(
            json{{"type", "sync_request"},
                 {"farmId", 7},
                 {"syncRequest", {{"buildings", id == 5 ? json() : json(0)}, {"coops", nullptr}}},
                 {"requestId", id}}
                .dump()));
    // One announcement and three pages for each of the two requests: 1 + 3 + 3 = 7.
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 7; }));

    // Reads a page's marks into a map from table name to last-modified value. Protobuf bytes
    // travel in the JSON as an array of numbers, so they are first put back into a string and then
    // split into the list's items.
    const auto marksOf = [](const json &page) {
        std::map<std::string, qint64> marks;
        const std::vector<std::uint8_t> bytes = page["entitySync"]["data"].get<std::vector<std::uint8_t>>();
        for (const std::string &item : tolvane::test::listItemsOf(std::string(bytes.begin(), bytes.end()))) {
            tolvane::devserver::EntitySync mark;
            mark.ParseFromString(item);
            marks[mark.entity_table()] = mark.last_modified();
        }
        return marks;
    };
    for (const int id : {5, 6}) {
        SCOPED_TRACE(id);
        // Skips the announcement and takes three messages per request: id 5 gets indexes 1 to 3,
        // id 6 indexes 4 to 6. This holds only because the second answer starts after the first
        // has ended.
        const std::vector<json> pages(client.received.begin() + 1 + (id - 5) * 3,
                                      client.received.begin() + 4 + (id - 5) * 3);
        // Filled across all pages of one answer, so the check after the loop sees the rows in the
        // order they were sent.
        std::vector<qint64> ids;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const json &page = pages[i];
            const bool last = i + 1 == pages.size();
            EXPECT_EQ(page["type"], "sync_response");
            EXPECT_EQ(page["success"], true);
            EXPECT_EQ(page["requestId"], id);
            EXPECT_EQ(page["hasMore"], !last);
            const std::vector<std::uint8_t> bytes = page["syncData"]["buildings"]["data"].get<std::vector<std::uint8_t>>();
            for (const std::string &item : tolvane::test::listItemsOf(std::string(bytes.begin(), bytes.end()))) {
                tolvane::devserver::Building barn;
                barn.ParseFromString(item);
                ids.push_back(barn.building_id());
            }
            // The keys and the mark of a table come with its last rows only; the other tables' marks always.
            EXPECT_EQ(page.contains("partialTables"), !last);
            EXPECT_EQ(page["activeRowIds"].contains("buildings"), last);
            // Until the last page the mark is held back, so a client that lost the connection
            // midway would not take the table for complete.
            EXPECT_EQ(marksOf(page).count("buildings"), last ? 1u : 0u);
            EXPECT_EQ(marksOf(page)["animals"], *store.lastModified(7, "animals"));
            if (!last) {
                EXPECT_EQ(page["partialTables"], json::array({"buildings"}));
                // Only "buildings" is in the earlier pages, so the other requested table, "coops",
                // has to wait for the last one.
                EXPECT_EQ(page["syncData"].size(), 1u);
            }
        }
        // No row is lost, repeated or moved at a page border. The second request gives the same
        // five, as all were changed after mark 0.
        EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3, 4, 5}));
        const json &last = pages.back();
        // Every row went out: their count is enough to verify by. Since a mark, the keys of the rows not sent
        // are needed too.
        EXPECT_EQ(last["activeRowIds"]["buildings"],
                  id == 5 ? (json{{"count", 5}, {"isComposite", false}, {"rowsSent", true}})
                          : (json{{"rows", {1, 2, 3, 4, 5}}, {"count", 5}, {"isComposite", false}}));
        // The mark sent last is the store's current one, which a client can use as the starting
        // point of its next request.
        EXPECT_EQ(marksOf(last)["buildings"], *store.lastModified(7, "buildings"));
        // The empty table came whole on the last page.
        EXPECT_EQ(last["activeRowIds"]["coops"]["count"], 0);
    }
}

TEST_F(SessionEndpointTest, ForgedTokensAndAccountNumbersReachNoFarmRows)
{
    // The demo user and the demo farm the local server seeds for every user of the machine.
    tolvane::devserver::StateDatabase &db = server.server().database();
    AccountsStore accounts(db);
    const auto demo = accounts.userByEmail(u"demo@tolvane.local"_s);
    // Both lookups are asserted before their results are used, since reading an empty optional or
    // the front of an empty list is undefined.
    ASSERT_TRUE(demo);
    const auto farms = accounts.farmsOf(demo->id);
    ASSERT_FALSE(farms.empty());
    const qint64 farm = farms.front().farmId;
    // The account number is the database's own key for the user, distinct from the public id that
    // tokens and paths carry.
    const QString number = QString::number(demo->id);
    const json syncRequest{{"type", "sync_request"}, {"farmId", farm}, {"syncRequest", {{"buildings", nullptr}}}};

    // A token the server never signed, naming the demo user by its account number.
    Client forged;
    // Path and token name the same user and the expiry is an hour ahead, so neither a mismatch nor
    // age explains the refusal. An "auth_error" must come before any farm data is read.
    forged.open(server, u"/"_s + number + u"/d"_s,
                {{"refreshtoken", unsignedToken({{"_id", number.toStdString()}, {"exp", QDateTime::currentSecsSinceEpoch() + 3600}}).toUtf8()},
                 {"selectedfarmid", QByteArray::number(farm)}});
    ASSERT_TRUE(waitUntil([&] { return forged.closed; }));
    ASSERT_FALSE(forged.received.empty());
    EXPECT_EQ(forged.received[0]["type"], "auth_error");
    // The refused handshake left no session behind that could send a sync request.
    EXPECT_TRUE(endpoint().accepted().isEmpty());

    // Farm membership is by public id only: the account number names nobody.
    EXPECT_FALSE(tolvane::devserver::isFarmMember(db, number, farm));
    EXPECT_TRUE(tolvane::devserver::isFarmMember(db, demo->publicId, farm));

    // A real session of the demo user still reads its farm.
    Client real;
    // The counterpart to the refusal above: same user and same farm, but with the public id and a
    // token the server issued.
    real.open(server, u"/"_s + demo->publicId + u"/d"_s, {{"refreshtoken", tokenOf(demo->publicId).toUtf8()}});
    ASSERT_TRUE(waitUntil([&] { return !real.received.empty(); }));
    EXPECT_EQ(real.received[0]["type"], "connection_established");
    real.socket.sendTextMessage(QString::fromStdString(syncRequest.dump()));
    // Sync replies come after the announcement, so the first one is received[1]. The wait allows
    // for more than two messages, as the seeded farm may need several pages.
    ASSERT_TRUE(waitUntil([&] { return real.received.size() >= 2; }));
    EXPECT_EQ(real.received[1]["type"], "sync_response");
    EXPECT_EQ(real.received[1]["success"], true);
}

} // namespace
