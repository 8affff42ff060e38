/*
 * Runs a real QWebSocket client against the local server and checks both ends: the opening
 * handshake, messages in both directions, and a session refused by a hook or by TLS. SocketClient
 * turns the socket's signals into plain fields, which the tests poll through waitUntil because the
 * socket only makes progress while an event loop runs. The fixture starts a separate server for
 * each test, so hooks and handlers don't carry over. Spies, hooks and handlers are set up before
 * the client opens, so they are in place when the connection arrives.
 */
#include "support/core/coro.h"
#include "support/server/localfarmserver.h"

#include <QtTest/QSignalSpy>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::devserver::SocketConnection;
using tolvane::test::LocalFarmServer;
using tolvane::test::waitUntil;

namespace {

/// A websocket client that records what it receives.
struct SocketClient {
    QWebSocket socket;
    QStringList received;
    // Holds the latest list the socket reported. Nothing here tells the socket to ignore the
    // errors, so a certificate that fails verification ends the handshake.
    QList<QSslError> sslErrors;
    bool failed = false;
    // Set by the signal and never cleared. Reading the state instead would not do: a socket that
    // has not connected yet is also unconnected, so waitDisconnected() would return at once.
    bool disconnected = false;

    SocketClient()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString &text) { received.append(text); });
        QObject::connect(&socket, &QWebSocket::sslErrors, &socket,
                         [this](const QList<QSslError> &errors) { sslErrors = errors; });
        // QWebSocket has both a getter and a signal called error; the overload with the argument
        // is the signal.
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
                         [this](QAbstractSocket::SocketError) { failed = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { disconnected = true; });
    }

    /// Opens `url` with the session's headers; `tls` unset means the process's default trust.
    void open(const QUrl &url, const std::optional<QSslConfiguration> &tls)
    {
        QNetworkRequest request(url);
        request.setRawHeader("refreshtoken", "refresh-1");
        request.setRawHeader("clientversion", "1.0.0");
        // Has to come before open(), which starts the connection with the configuration set at
        // that moment.
        if (tls)
            socket.setSslConfiguration(*tls);
        socket.open(request);
    }

    bool waitConnected() { return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    bool waitDisconnected() { return waitUntil([this] { return disconnected; }); }
};

class WebSocket : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(m_server.start()) << m_server.error().toStdString(); }

    LocalFarmServer m_server;
};

} // namespace

TEST_F(WebSocket, TrustingClientConnectsAndReceivesScriptedMessages)
{
    QSignalSpy connected(&m_server.server(), &tolvane::devserver::DevServer::socketConnected);
    SocketClient client;
    client.open(m_server.socketUrl(u"/42/device%201"_s), m_server.sslConfiguration());
    ASSERT_TRUE(client.waitConnected());
    // The client can see itself connected before the server has announced the session, so the
    // server side is awaited separately before its socket list is read.
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }));

    const QList<SocketConnection *> sockets = m_server.server().sockets();
    ASSERT_EQ(sockets.size(), 1);
    SocketConnection *connection = sockets.constFirst();
    // The request carries "device%201"; the server reports it decoded, and the leading slash
    // yields no empty segment.
    EXPECT_EQ(connection->path(), u"/42/device 1"_s);
    EXPECT_EQ(connection->segments(), (QStringList{u"42"_s, u"device 1"_s}));
    // Sent as "refreshtoken" and asked for in another case: the lookup must not depend on case.
    EXPECT_EQ(connection->header("RefreshToken"), "refresh-1");
    EXPECT_EQ(connection->header("clientversion"), "1.0.0");

    const QString scripted = uR"({"type":"connection_established"})"_s;
    // The result counts the sockets reached: 1 here, and 0 once the client has gone.
    EXPECT_EQ(m_server.server().sendToSockets(scripted), 1);
    EXPECT_TRUE(connection->sendJson({{"type", "sync_response"}, {"name", "Hønsehus"}}));
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 2; }));
    EXPECT_EQ(client.received.at(0), scripted);
    // Parsed rather than compared as text, so key order and escaping don't matter, while the
    // non-ASCII letter must still survive the trip.
    EXPECT_EQ(nlohmann::json::parse(client.received.at(1).toStdString())["name"], "Hønsehus");

    client.socket.close();
    EXPECT_TRUE(waitUntil([&] { return m_server.server().sockets().isEmpty(); }));
    EXPECT_EQ(m_server.server().sendToSockets(scripted), 0);
}

TEST_F(WebSocket, HandsClientMessagesToTheirTypeHandlerAndToCallbacks)
{
    QStringList raw;
    std::vector<nlohmann::json> pings;
    // The raw callback is attached inside the hook, so it is in place before the client's first
    // message is delivered.
    m_server.server().onSocketConnected([&](SocketConnection &connection) {
        connection.onMessage([&raw](const QString &text) { raw.append(text); });
    });
    m_server.server().onSocketMessage(u"heartbeat"_s, [&](SocketConnection &connection, const nlohmann::json &message) {
        pings.push_back(message);
        connection.sendJson({{"type", "heartbeat_response"}});
    });
    m_server.server().onSocketMessage(u"broken"_s, [](SocketConnection &, const nlohmann::json &) {
        throw std::runtime_error("handler bug");
    });
    // A type takes one handler. The second registration throws and the first stays in force, as
    // the single entry in pings shows later.
    EXPECT_THROW(m_server.server().onSocketMessage(u"heartbeat"_s, [](SocketConnection &, const nlohmann::json &) {}),
                 std::logic_error);

    SocketClient client;
    client.open(m_server.socketUrl(u"/42/device-1"_s), m_server.sslConfiguration());
    ASSERT_TRUE(client.waitConnected());
    // None of these may take the session down: no type, not JSON, unknown type, a failing handler.
    for (const QString &text : {uR"({"id":1})"_s, u"not json"_s, uR"({"type":"nobody_handles_this"})"_s,
                                uR"({"type":"broken"})"_s, uR"({"type":"heartbeat","at":5})"_s})
        client.socket.sendTextMessage(text);

    // One socket delivers in order and the heartbeat is sent last, so its reply means the four
    // messages before it have been dealt with.
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 1; }));
    EXPECT_EQ(client.received.constFirst(), uR"({"type":"heartbeat_response"})"_s);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings.front()["at"], 5);
    // The raw callback sees all five texts, including the one that isn't JSON, whereas only one
    // reached the heartbeat handler.
    EXPECT_EQ(raw.size(), 5);
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebSocket, AHookCanRefuseTheSessionWithACloseCode)
{
    QSignalSpy connected(&m_server.server(), &tolvane::devserver::DevServer::socketConnected);
    bool laterHookRan = false;
    // Hooks run in the order they were registered. The client sends "refresh-1", so this one
    // closes the session, which must stop the later hook and the socketConnected signal.
    m_server.server().onSocketConnected([](SocketConnection &connection) {
        if (connection.header("refreshtoken") != "valid")
            connection.close(4001, u"Unauthorized"_s);
    });
    m_server.server().onSocketConnected([&](SocketConnection &) { laterHookRan = true; });

    SocketClient client;
    client.open(m_server.socketUrl(u"/42/device-1"_s), m_server.sslConfiguration());
    ASSERT_TRUE(client.waitDisconnected());
    EXPECT_EQ(int(client.socket.closeCode()), 4001);
    EXPECT_EQ(client.socket.closeReason(), u"Unauthorized"_s);
    EXPECT_FALSE(laterHookRan);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return m_server.server().sockets().isEmpty(); }));
}

TEST_F(WebSocket, RefusesAClientThatDoesNotTrustTheAuthority)
{
    QSignalSpy connected(&m_server.server(), &tolvane::devserver::DevServer::socketConnected);
    SocketClient client;
    // With no configuration given, the client falls back on the default trust, which does not
    // include the authority behind the server's certificate.
    client.open(m_server.socketUrl(u"/42/device-1"_s), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return client.failed; }));
    EXPECT_FALSE(client.sslErrors.isEmpty());
    EXPECT_NE(client.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(client.received.isEmpty());
    // Gives a late connection time to show up; without the wait, a count of zero would prove
    // little.
    tolvane::test::spin(100ms);
    EXPECT_EQ(connected.count(), 0);
}
