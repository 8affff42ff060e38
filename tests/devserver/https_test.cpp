/*
 * Starts a local server with a generated certificate authority and talks to it over TLS, to check
 * what a client gets back and what a route handler is given. The fixture starts a fresh server for
 * each of its tests. Tests that need a handler add a route first and let it copy the request into
 * a local variable, which they read once the reply is in. The last two tests look at the listening
 * ports: which addresses accept connections, and what a start on a taken port leaves behind.
 */
#include "fetch.h"

#include "devserver/proto/health.pb.h"
#include "support/core/coro.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::devserver::DevServer;
using tolvane::devserver::DevServerOptions;
using tolvane::devserver::Request;
using tolvane::devserver::Response;
using tolvane::test::fetch;
using tolvane::test::Fetched;
using tolvane::test::LocalFarmServer;

namespace {

class Https : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can count on a
    // started server.
    void SetUp() override { ASSERT_TRUE(m_server.start()) << m_server.error().toStdString(); }

    LocalFarmServer m_server;
    QNetworkAccessManager m_network;
};

} // namespace

TEST_F(Https, ServesHealthToAClientThatTrustsTheGeneratedAuthority)
{
    EXPECT_NE(m_server.server().apiPort(), 0);
    EXPECT_NE(m_server.server().socketPort(), 0);
    // The port differs from run to run, so the expected address is built from the port the server
    // reports.
    EXPECT_EQ(m_server.apiBase().toString(), u"https://127.0.0.1:%1"_s.arg(m_server.server().apiPort()));
    EXPECT_TRUE(QFileInfo(m_server.caFile()).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(m_server.caFile()));

    // A request made by the fixture's server object is accepted without TLS errors; the next test
    // builds a plain QNetworkRequest for the same path and is refused.
    const Fetched reply = fetch(m_network, m_server.request(u"/health"_s));
    ASSERT_TRUE(reply.finished);
    EXPECT_EQ(reply.error, QNetworkReply::NoError) << reply.body.toStdString();
    EXPECT_TRUE(reply.sslErrors.isEmpty());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json; charset=UTF-8");
    EXPECT_EQ(reply.json(), nlohmann::json({{"status", "ok"}}));
}

TEST_F(Https, RefusesAClientThatDoesNotTrustTheAuthority)
{
    // The process's default trust (the system's authorities) does not include the generated CA.
    const Fetched reply = fetch(m_network, QNetworkRequest(m_server.apiUrl(u"/health"_s)));
    ASSERT_TRUE(reply.finished);
    EXPECT_EQ(reply.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_FALSE(reply.sslErrors.isEmpty());
    // No HTTP response arrived, so the status attribute is unset and converts to 0.
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.body.isEmpty());
}

TEST_F(Https, AnswersHealthInProtobufThatLibprotobufParses)
{
    // The server's time must lie between this reading and the one at the end. Both limits are
    // inclusive, as the whole exchange may fit into one millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Fetched reply = fetch(m_network, m_server.request(u"/health.pb"_s));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/x-protobuf");
    tolvane::devserver::HealthStatus status;
    ASSERT_TRUE(status.ParseFromArray(reply.body.constData(), int(reply.body.size())));
    EXPECT_EQ(status.status(), "ok");
    EXPECT_GE(status.server_time(), before);
    EXPECT_LE(status.server_time(), QDateTime::currentMSecsSinceEpoch());
}

TEST_F(Https, GivesHandlersTheWholeRequest)
{
    // The handler writes to these locals by reference, so they must outlive the fetch; calls shows
    // that one request runs the handler once.
    Request seen;
    int calls = 0;
    m_server.server().route(u"POST"_s, u"/farm/update/flocks/<farmId>/<flockId>"_s, [&](const Request &request) {
        seen = request;
        ++calls;
        return Response::json({{"success", true}}, tolvane::devserver::Status::Created);
    });

    // %C3%85 is Å in UTF-8 and %2F an encoded slash. The path has to be split before it is
    // decoded: then "Ås/1" stays one segment and the route's five segments match. Decoding first
    // would give six.
    QNetworkRequest request = m_server.request(u"/farm/update/flocks/12/%C3%85s%2F1?page=2&name=a%20b"_s);
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    request.setRawHeader("x-device-id", "device-1");
    const QByteArray body = R"({"name":"Hønsehus","count":3})";
    const Fetched reply = fetch(m_network, request, "POST", body);
    ASSERT_EQ(reply.status, 201) << reply.body.toStdString();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.method, u"POST"_s);
    EXPECT_EQ(seen.segments, (QStringList{u"farm"_s, u"update"_s, u"flocks"_s, u"12"_s, u"Ås/1"_s}));
    EXPECT_EQ(seen.intParam(u"farmId"_s), 12);
    EXPECT_EQ(seen.param(u"flockId"_s), u"Ås/1"_s);
    EXPECT_EQ(seen.queryValue(u"page"_s), u"2"_s);
    EXPECT_EQ(seen.queryValue(u"name"_s), u"a b"_s);
    // Sent as x-device-id and looked up with capitals, because HTTP header names do not depend on
    // case.
    EXPECT_EQ(seen.header("X-Device-Id"), "device-1");
    EXPECT_EQ(seen.body, body);
    ASSERT_TRUE(seen.hasJson());
    EXPECT_EQ(seen.json["name"], "Hønsehus");
    EXPECT_EQ(seen.json["count"], 3);
}

TEST_F(Https, ParsesJsonBodiesByTheirDeclaredType)
{
    // Empty means that the handler did not run, which a default Request could not show.
    std::optional<Request> seen;
    m_server.server().route(u"POST"_s, u"/echo"_s, [&](const Request &request) {
        seen = request;
        return Response::json({{"success", true}});
    });

    struct Case {
        const char *contentType; ///< nullptr: none sent
        QByteArray body;
        int status;
        bool reachesHandler;
        bool hasJson;
    };
    // Declared JSON, including a +json type, must parse or the request ends with 400 before the
    // handler. Without a declared type parsing is tried, and a failure just leaves the handler
    // without JSON. Another declared type is not parsed even if the bytes are valid JSON, and an
    // empty body counts as no JSON rather than as an error.
    const Case cases[] = {
        {"application/json", R"({"a":1})", 200, true, true},
        {"application/problem+json", R"([1,2])", 200, true, true},
        {"application/json; charset=UTF-8", R"({"a":)", 400, false, false},
        {nullptr, R"({"a":1})", 200, true, true},
        {nullptr, "not json", 200, true, false},
        {"application/octet-stream", R"({"a":1})", 200, true, false},
        {"application/json", "", 200, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.contentType ? c.contentType : "(none)") + " " + c.body.toStdString());
        // Without the reset, a request refused before the handler would seem to have reached it,
        // since the previous case's copy would still be there.
        seen.reset();
        QNetworkRequest request = m_server.request(u"/echo"_s);
        if (c.contentType)
            request.setRawHeader("Content-Type", c.contentType);
        const Fetched reply = fetch(m_network, request, "POST", c.body);
        EXPECT_EQ(reply.status, c.status);
        ASSERT_EQ(seen.has_value(), c.reachesHandler);
        if (seen) {
            EXPECT_EQ(seen->hasJson(), c.hasJson);
            EXPECT_EQ(seen->body, c.body);
        } else {
            EXPECT_EQ(reply.json()["success"], false);
        }
    }
}

TEST_F(Https, AnswersUnknownPathsAndMethodsWithTheFailureShape)
{
    const Fetched missing = fetch(m_network, m_server.request(u"/no/such/route"_s));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json()["success"], false);

    // The path is known and just the method is not, so the answer is 405 with the allowed method,
    // not 404.
    const Fetched wrongMethod = fetch(m_network, m_server.request(u"/health"_s), "DELETE");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(wrongMethod.allow, "GET");
}

TEST_F(Https, ListensOnLoopbackOnly)
{
    // Takes the first IPv4 address that is not loopback. A null address means there is none, and
    // the test is then skipped instead of passing without having tried anything.
    const QHostAddress external = [] {
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                return address;
        }
        return QHostAddress();
    }();
    if (external.isNull())
        GTEST_SKIP() << "this machine has no address besides loopback";
    for (const quint16 port : {m_server.server().apiPort(), m_server.server().socketPort()}) {
        QTcpSocket socket;
        socket.connectToHost(external, port);
        // A refused connection and two seconds without an answer both count as not listening.
        EXPECT_FALSE(socket.waitForConnected(2000)) << external.toString().toStdString() << ":" << port;
    }
}

TEST(DevServerStart, FailsClearlyWhenAPortIsTaken)
{
    // Holds both of its ports for the whole test, so that the second server can clash with either.
    LocalFarmServer first;
    ASSERT_TRUE(first.start()) << first.error().toStdString();

    const struct {
        bool apiTaken;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        QTemporaryDir folder;
        DevServerOptions options;
        options.dataFolder = folder.path();
        // Port 0 lets the system choose a free port, so each round has exactly one clash: first on
        // the API port, then on the socket port. A listener that did open must be closed again in
        // either round.
        options.apiPort = c.apiTaken ? first.server().apiPort() : 0;
        options.socketPort = c.apiTaken ? 0 : first.server().socketPort();
        DevServer second(options);
        QString error;
        EXPECT_FALSE(second.start(&error));
        EXPECT_FALSE(second.isRunning());
        const quint16 taken = c.apiTaken ? first.server().apiPort() : first.server().socketPort();
        EXPECT_TRUE(error.contains(u"127.0.0.1:%1"_s.arg(taken))) << error.toStdString();
        // Nothing of the failed start keeps listening.
        EXPECT_EQ(second.apiPort(), 0);
        EXPECT_EQ(second.socketPort(), 0);
    }
}
