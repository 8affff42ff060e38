// The client against the local farm server on loopback (TLS with its generated CA): replies, failures of the
// connection itself, the headers, the token refresh and the session it leaves behind.
#include "devserver/localcertificates.h"
#include "devserver/proto/health.pb.h"
#include "misbehavingserver.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "support/core/nettestkit.h"
#include "net/httptransport.h"
#include "support/server/serverstack.h"
#include "support/core/coro.h"

#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using devserver::Request;
using devserver::Response;
using devserver::Status;
using net::ApiErrorCode;
using nlohmann::json;

namespace {

using test::Outcome;
using test::runOperation;

// Googletest builds a new fixture for each test, so every test starts with its own server, the one
// user created in SetUp(), a zero call count and no recorded headers.
class ServerAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the tests themselves
        // need not check that the server started.
        ASSERT_TRUE(stack.started);
        auto &server = stack.server.server();
        server.route(u"GET"_s, u"/test/ok"_s, [](const Request &) { return Response::json({{"ok", true}}); });
        // An error whose body is not JSON: the client has no error code to read from it and must
        // build its message from the status and the text.
        server.route(u"GET"_s, u"/test/plain500"_s,
                     [](const Request &) { return Response::bytes("boom", "text/plain", Status::InternalServerError); });
        server.route(u"GET"_s, u"/test/protobuf"_s, [](const Request &) {
            devserver::HealthStatus status;
            status.set_status("ok");
            status.set_server_time(42);
            return Response::protobuf(status);
        });
        // A signed-in route: what the farm modules do with the access token.
        for (const QString &method : {u"GET"_s, u"POST"_s}) {
            // Counts and records a call before looking at its token, so refused calls are
            // included. One request that is refused, refreshed and repeated therefore adds 2 to
            // whoamiCalls and two entries to seenHeaders.
            server.route(method, u"/test/whoami"_s, [this](const Request &request) {
                ++whoamiCalls;
                seenHeaders.push_back(request.headers);
                auto identity = devserver::accounts::authenticate(stack.database(), request);
                // authenticate() gives either a ready refusal or an identity; the refusal goes
                // back unchanged, so the client meets the same reply that a real signed-in route
                // would give.
                if (auto *refused = std::get_if<Response>(&identity))
                    return *refused;
                return Response::json({{"userId", std::get<devserver::accounts::Identity>(identity).user.publicId.toStdString()}});
            });
        }
        user = stack.createUser(u"ann@farm.test"_s, u"password-1"_s);
    }

    // Counts the rows in the refresh token table, which shows refreshes as the server saw them.
    // COUNT(*) yields one row even for an empty table, so the result can be dereferenced. Compare
    // two counts rather than expecting a fixed number.
    int refreshTokensIssued()
    {
        return int(stack.database().queryOne("SELECT COUNT(*) AS n FROM account_refresh_tokens")->operator[](u"n"_s).toInt());
    }

    test::ServerStack stack;
    devserver::accounts::User user;
    int whoamiCalls = 0;
    std::vector<QList<QPair<QByteArray, QByteArray>>> seenHeaders;
};

// Runs one request per kind of reply. runOperation() puts a failure into the Outcome instead of
// throwing it, so success is read from body and failure from apiError. std::get throws on the
// wrong alternative, so the body's type is checked together with its value.
TEST_F(ServerAccessTest, ReplyScripts)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    const Outcome ok = runOperation(stack.api, u"GET"_s, u"/test/ok"_s);
    ASSERT_TRUE(ok.body);
    EXPECT_EQ(std::get<json>(*ok.body), (json{{"ok", true}}));

    const Outcome plain = runOperation(stack.api, u"GET"_s, u"/test/plain500"_s);
    ASSERT_TRUE(plain.apiError);
    EXPECT_EQ(plain.apiError->statusCode(), 500);
    EXPECT_EQ(plain.apiError->errorCode(), ApiErrorCode::UNKNOWN_ERROR);
    EXPECT_EQ(plain.apiError->message(), u"Error (500): boom"_s);

    const Outcome protobuf = runOperation(stack.api, u"GET"_s, u"/test/protobuf"_s);
    ASSERT_TRUE(protobuf.body);
    const QByteArray bytes = std::get<QByteArray>(*protobuf.body);
    devserver::HealthStatus parsed;
    ASSERT_TRUE(parsed.ParseFromArray(bytes.constData(), int(bytes.size())));
    // The 42 set by the route in SetUp() comes back only if the binary body got through without
    // being altered as text.
    EXPECT_EQ(parsed.server_time(), 42);

    const Outcome missing = runOperation(stack.api, u"GET"_s, u"/test/nothing-here"_s);
    ASSERT_TRUE(missing.apiError);
    EXPECT_EQ(missing.apiError->statusCode(), 404);
}

// The stored access token is replaced by one the server refuses while the refresh token stays
// good, so the client has to refresh and repeat by itself. The POST may be repeated here because
// the refusal came before the route did any work.
TEST_F(ServerAccessTest, UnauthorizedOnceThenRefreshedAndRepeated)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    // Read before the request, because the refresh overwrites this entry in the store.
    const QString oldRefresh = stack.services.secureStore.value(u"refreshToken"_s);
    stack.services.secureStore.insert(u"jwt"_s, u"expired.or.forged"_s);

    const Outcome outcome = runOperation(stack.api, u"POST"_s, u"/test/whoami"_s, json{{"x", 1}});
    ASSERT_TRUE(outcome.body);
    EXPECT_EQ(std::get<json>(*outcome.body)["userId"], user.publicId.toStdString());
    // One call refused with the bad token and one accepted with the new token.
    EXPECT_EQ(whoamiCalls, 2);
    EXPECT_NE(stack.services.secureStore.value(u"refreshToken"_s), oldRefresh) << "refresh tokens rotate";

    // The replaced refresh token is spent: using it again ends the session on the server.
    stack.services.secureStore.insert(u"refreshToken"_s, oldRefresh);
    try {
        test::runTask(stack.transport.refreshToken());
        // Without this line a refresh that wrongly succeeds would skip the catch block and let the
        // test pass.
        ADD_FAILURE() << "a used refresh token was accepted";
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.errorCode(), ApiErrorCode::TOKEN_REFRESH_FAILED);
    }
}

// Both tokens are bad, so the refresh fails as well. The caller gets a 401 with INVALID_TOKEN, not
// the TOKEN_REFRESH_FAILED that a direct refreshToken() call reports in the test above.
TEST_F(ServerAccessTest, RefreshRefused)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    stack.services.secureStore.insert(u"jwt"_s, u"expired.or.forged"_s);
    // The expiry lies centuries ahead, so the token does not look expired; it is refused because
    // this server never issued it.
    stack.services.secureStore.insert(u"refreshToken"_s, test::makeToken(json{{"_id", "x"}, {"exp", 9999999999}}));
    const Outcome outcome = runOperation(stack.api, u"GET"_s, u"/test/whoami"_s);
    ASSERT_TRUE(outcome.apiError);
    EXPECT_EQ(outcome.apiError->statusCode(), 401);
    EXPECT_EQ(outcome.apiError->errorCode(), ApiErrorCode::INVALID_TOKEN);
    // Only the refused call arrives: with no new token there is nothing to repeat it with.
    EXPECT_EQ(whoamiCalls, 1);
}

// Refresh tokens rotate and a spent one ends the session, so two requests refused at the same time
// must share one refresh. If each made its own with the same stored token, the later one would
// sign the user out.
TEST_F(ServerAccessTest, TwoConcurrentUnauthorizedRepliesMakeOneRefresh)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    stack.services.secureStore.insert(u"jwt"_s, u"expired.or.forged"_s);
    // Taken after the sign-in, so that a token issued by the sign-in itself does not count as a
    // refresh.
    const int before = refreshTokensIssued();
    // QCoro tasks start running when they are created, so both requests are under way before the
    // first one is waited for.
    auto first = stack.api.sendWithRetry(stack.api.request(u"GET"_s, u"/test/whoami"_s), u"a"_s);
    auto second = stack.api.sendWithRetry(stack.api.request(u"POST"_s, u"/test/whoami"_s, json::object()), u"b"_s);
    EXPECT_TRUE(test::runTask(std::move(first), 20s));
    EXPECT_TRUE(test::runTask(std::move(second), 20s));
    EXPECT_EQ(refreshTokensIssued(), before + 1);
    // Two requests, each refused once and accepted once, make four calls.
    EXPECT_EQ(whoamiCalls, 4);
}

TEST_F(ServerAccessTest, HeadersOnEveryRequest)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    ASSERT_TRUE(runOperation(stack.api, u"POST"_s, u"/test/whoami"_s, json{{"a", 1}}).body);
    ASSERT_TRUE(runOperation(stack.api, u"GET"_s, u"/test/whoami"_s).body);
    const QString device = stack.services.secureStore.value(u"native_device_id"_s);
    const QString token = stack.services.secureStore.value(u"jwt"_s);
    // Exactly two arrivals also mean that neither request was refused and repeated, so the token
    // read from the store above is the one both of them carried.
    ASSERT_EQ(seenHeaders.size(), 2u);
    for (const auto &headers : seenHeaders) {
        // Wraps the recorded list in a Request to use its header lookup. The content type is
        // expected on the GET too, although that request has no body.
        Request request;
        request.headers = headers;
        EXPECT_EQ(request.header("authorization"), (u"Bearer "_s + token).toUtf8());
        EXPECT_EQ(request.header("x-device-id"), device.toUtf8());
        EXPECT_EQ(request.header("content-type"), "application/json; charset=UTF-8");
    }
}

TEST_F(ServerAccessTest, VersionExpiredWithAndWithoutTokens)
{
    // Must come before the sign-in: the client reports version 1.0.0, so a minimum of 2.0.0 makes
    // the server refuse it.
    stack.database().exec("INSERT INTO account_settings (key, value) VALUES ('min_client_version', '2.0.0')");

    // A sign-in is refused with 403, but the transport hands the reply back and its tokens tell the client why.
    net::AuthController auth(stack.transport, stack.session);
    int status = 0;
    // The controller is not passed to signIn(); its state changes through the transport and
    // session it shares with the stack.
    const json reply = stack.signIn(u"ann@farm.test"_s, u"password-1"_s, &status);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(reply["errorCode"], "VERSION_EXPIRED");
    const auto *expired = std::get_if<net::VersionExpired>(&auth.state());
    ASSERT_TRUE(expired) << net::authStateName(auth.state()).toStdString();
    EXPECT_EQ(expired->clientVersion, u"1.0.0"_s);
    EXPECT_EQ(expired->downloadLinks, (json{{"macos", "https://tolvane.app/download"}}));

    // Choosing a farm gets a 403 without tokens: the selection fails and nothing is stored.
    const QString stored = stack.services.secureStore.value(u"jwt"_s);
    try {
        test::runTask(stack.transport.selectFarm(1));
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        // The server answered 403; the 400 belongs to the error the client makes itself when a
        // reply lacks the tokens it needs.
        EXPECT_EQ(e.statusCode(), 400);
        EXPECT_EQ(e.message(), u"Invalid response - missing tokens"_s);
    }
    // Compared with the value read just before the call, so the check holds whatever the refused
    // sign-in left in the store.
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), stored);
}

TEST_F(ServerAccessTest, ARequestWaitingWhenItsClientGoesEndsWithAFailureThatIsNotResent)
{
    // At exit (and with a session's client) the network manager deletes the replies still on their way: each
    // waiting request must end then, or its frame and everything it holds stays alive for good.
    const auto certificates = devserver::LocalCertificates::ensure(stack.server.dataFolder(), nullptr);
    // The silent server takes its certificate from the stack's own data folder, so the client's
    // TLS configuration accepts it and the request gets past the handshake.
    ASSERT_TRUE(certificates);
    test::MisbehavingServer silent(test::MisbehavingServer::Mode::NeverAnswer, certificates->serverConfiguration());
    ASSERT_TRUE(silent.isListening());
    for (const QByteArray method : {QByteArray("GET"), QByteArray("POST")}) {
        SCOPED_TRACE(method.toStdString());
        // Each pass needs a client of its own, because destroying it is the event under test.
        auto client = std::make_unique<net::NetworkHttpClient>(stack.server.sslConfiguration());
        QUrl url = silent.apiBase();
        url.setPath(u"/farm/get/flocks/1"_s);
        std::optional<QByteArray> body;
        if (method == "POST")
            body = QByteArray("{}");
        bool ended = false;
        std::optional<net::TransportFailure> failure;
        // The captures live in the lambda object and not in the coroutine's frame, so this object
        // must stay alive until the coroutine has ended. The request is taken by value and does
        // live in the frame.
        auto waiting = [&](net::HttpRequest request) -> QCoro::Task<> {
            try {
                co_await client->send(std::move(request));
            } catch (const net::TransportFailure &f) {
                failure = f;
            }
            // Reached after a normal return or a TransportFailure. Any other exception leaves
            // ended false, and the wait below then fails.
            ended = true;
        };
        const int before = silent.requests();
        // The limit of 60 s is far beyond the 1 s allowed for the ending below, so a timeout
        // cannot be mistaken for the effect of destroying the client.
        auto running = waiting(net::HttpRequest{method, url, {}, body, 60s});
        // The client may go only after the server has read the whole request; earlier, the test
        // would cover a request that was never sent.
        ASSERT_TRUE(test::waitUntil([&] { return silent.requests() > before; })) << "the request is on its way";
        client.reset();
        EXPECT_TRUE(test::waitUntil([&] { return ended; }, 1s)) << "the waiting request ended with its client";
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->safeToResend()) << "no client is left to send it again";
    }
}

// At exit the transport goes before the client it sends through, and the client then ends what still waits: a
// token refresh on its way must end without touching the transport that is gone (the sanitizer build sees it).
TEST_F(ServerAccessTest, ARefreshWhoseTransportWentBeforeItsClientEndsWithoutTouchingIt)
{
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    const auto certificates = devserver::LocalCertificates::ensure(stack.server.dataFolder(), nullptr);
    ASSERT_TRUE(certificates);
    test::MisbehavingServer silent(test::MisbehavingServer::Mode::NeverAnswer, certificates->serverConfiguration());
    ASSERT_TRUE(silent.isListening());
    auto client = std::make_unique<net::NetworkHttpClient>(stack.server.sslConfiguration());
    // The transport keeps using the client it is given here, so the client has to outlive it; the
    // resets below follow that order.
    auto transport = std::make_unique<net::HttpTransport>(*client, stack.session, silent.apiBase());
    bool ended = false;
    bool failed = false;
    auto refreshing = [&]() -> QCoro::Task<> {
        try {
            co_await transport->refreshToken();
        } catch (const std::exception &) {
            // Kept apart from ended, which would also be true if the refresh had returned as if it
            // had succeeded.
            failed = true;
        }
        ended = true;
    };
    const int before = silent.requests();
    auto running = refreshing();
    ASSERT_TRUE(test::waitUntil([&] { return silent.requests() > before; })) << "the refresh is on its way";
    // The order is the point of the test: the refresh is still waiting when its transport goes,
    // and it is resumed only by the client's end, when the transport no longer exists.
    transport.reset();
    client.reset();
    EXPECT_TRUE(test::waitUntil([&] { return ended; }, 1s));
    EXPECT_TRUE(failed) << "a refresh that never got its answer is no success";
}

// A server that reads the request but never answers. The time limit must end the whole operation,
// for a GET as well as a POST, with no second attempt.
TEST_F(ServerAccessTest, NoAnswerWithinTheAttemptLimit)
{
    const auto certificates = devserver::LocalCertificates::ensure(stack.server.dataFolder(), nullptr);
    ASSERT_TRUE(certificates);
    test::MisbehavingServer silent(test::MisbehavingServer::Mode::NeverAnswer, certificates->serverConfiguration());
    ASSERT_TRUE(silent.isListening());
    // The silent server never looks at the token, so any value will do and no sign-in is needed.
    stack.services.secureStore.insert(u"jwt"_s, u"token"_s);
    // The 1 ms pauses keep the test short and also make an unwanted resend come at once, where the
    // request counts below would show it.
    net::HttpTransport transport(stack.http, stack.session, silent.apiBase(),
                                 {.attemptTimeout = 1s, .backoffBase = 1ms, .backoffCap = 1ms, .backoffJitter = 1ms});
    net::ApiClient api(transport, {.attemptTimeout = 1s, .retryPauseUnit = 1ms});

    for (const QString &method : {u"GET"_s, u"POST"_s}) {
        SCOPED_TRACE(method.toStdString());
        // The server is shared by both passes, so each one counts from where the previous one
        // stopped.
        const int before = silent.requests();
        const Outcome outcome = runOperation(api, method, u"/farm/get/flocks/1"_s, json::object());
        ASSERT_TRUE(outcome.apiError);
        // Status 0 means that no HTTP reply was received at all.
        EXPECT_EQ(outcome.apiError->statusCode(), 0);
        EXPECT_EQ(outcome.apiError->errorCode(), ApiErrorCode::CONNECTION_TIMEOUT);
        EXPECT_EQ(silent.requests() - before, 1) << "the time limit ends the operation";
    }

    // The account transport does not resend a POST that reached the server either.
    const int before = silent.requests();
    try {
        // The 10 s given to runTask() leave room for the transport's own 1 s limit to fire first,
        // so the error checked below comes from the transport.
        test::runTask(transport.send("{}", u"/user/login"_s, {}), 10s);
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.errorCode(), ApiErrorCode::CONNECTION_TIMEOUT);
    }
    EXPECT_EQ(silent.requests() - before, 1);
}

// The server reads a whole request and then aborts the connection, so the client cannot know
// whether the request was carried out. Both methods end in NO_INTERNET, but only the GET may be
// tried again.
TEST_F(ServerAccessTest, ConnectionDroppedAfterTheBodyWasSent)
{
    const auto certificates = devserver::LocalCertificates::ensure(stack.server.dataFolder(), nullptr);
    ASSERT_TRUE(certificates);
    test::MisbehavingServer dropping(test::MisbehavingServer::Mode::DropAfterRequest, certificates->serverConfiguration());
    stack.services.secureStore.insert(u"jwt"_s, u"token"_s);
    net::HttpTransport transport(stack.http, stack.session, dropping.apiBase(),
                                 {.attemptTimeout = 5s, .backoffBase = 1ms, .backoffCap = 1ms, .backoffJitter = 1ms});
    net::ApiClient api(transport, {.attemptTimeout = 5s, .retryPauseUnit = 1ms});

    const Outcome post = runOperation(api, u"POST"_s, u"/farm/create/report/1"_s, json{{"weight", 12}});
    ASSERT_TRUE(post.apiError);
    EXPECT_EQ(post.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
    EXPECT_EQ(dropping.requests(), 1) << "a report that may have been saved is not sent twice";

    // The POST has already counted as 1, so the GET must bring the total to at least 4.
    const int before = dropping.requests();
    const Outcome get = runOperation(api, u"GET"_s, u"/farm/get/flocks/1"_s);
    ASSERT_TRUE(get.apiError);
    EXPECT_EQ(get.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
    EXPECT_GE(dropping.requests() - before, 3) << "a read is safe to repeat";
}

TEST_F(ServerAccessTest, ConnectionRefusedAndUntrustedServer)
{
    // Listening on port 0 yields a port that was free; closing the probe leaves nobody there, so a
    // connection to it is refused at once instead of running into the time limit.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    QUrl closed = stack.server.apiBase();
    closed.setPort(probe.serverPort());
    probe.close();
    stack.services.secureStore.insert(u"jwt"_s, u"token"_s);

    net::HttpTransport refusedTransport(stack.http, stack.session, closed,
                                        {.attemptTimeout = 5s, .backoffBase = 1ms, .backoffCap = 1ms, .backoffJitter = 1ms});
    net::ApiClient refused(refusedTransport, {.attemptTimeout = 5s, .retryPauseUnit = 1ms});
    const Outcome outcome = runOperation(refused, u"POST"_s, u"/farm/get/flocks/1"_s, json::object());
    ASSERT_TRUE(outcome.apiError);
    EXPECT_EQ(outcome.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
    EXPECT_EQ(outcome.apiError->message(), u"Cannot connect to server. Please check your internet connection."_s);

    // A client that does not trust the local authority fails the handshake; verification is never switched off.
    net::NetworkHttpClient untrustingHttp;
    // Uses the address of the running server, which stack.api reaches without trouble; only the
    // client's trust settings differ, so the failure comes from the handshake.
    net::HttpTransport untrusting(untrustingHttp, stack.session, stack.server.apiBase(),
                                  {.attemptTimeout = 5s, .backoffBase = 1ms, .backoffCap = 1ms, .backoffJitter = 1ms});
    net::ApiClient api(untrusting, {.attemptTimeout = 5s, .retryPauseUnit = 1ms});
    const Outcome tls = runOperation(api, u"GET"_s, u"/test/ok"_s);
    ASSERT_TRUE(tls.apiError);
    EXPECT_EQ(tls.apiError->errorCode(), ApiErrorCode::SSL_ERROR);
}

// The access token and device id go out as request headers, so following a redirect blindly would
// hand them to whichever host the Location names. Both paths are covered: ApiClient requests and a
// direct send through the account transport.
TEST_F(ServerAccessTest, TokensNeverFollowARedirectToAnotherOrigin)
{
    // Another https origin on this machine (another port), trusted like the API: it records what reaches it.
    const auto certificates = devserver::LocalCertificates::ensure(stack.server.dataFolder(), nullptr);
    ASSERT_TRUE(certificates);
    // A request that did arrive would have its head recorded before the connection is aborted, so
    // a leak leaves evidence and the client is not left waiting for an answer.
    test::MisbehavingServer elsewhere(test::MisbehavingServer::Mode::DropAfterRequest, certificates->serverConfiguration());
    ASSERT_TRUE(elsewhere.isListening());
    auto &server = stack.server.server();
    for (const QString &method : {u"GET"_s, u"POST"_s}) {
        server.route(method, u"/test/moved"_s, [&elsewhere](const Request &) {
            QUrl target = elsewhere.apiBase();
            target.setPath(u"/test/whoami"_s);
            // A temporary redirect (307) keeps the method and body, so following it would repeat
            // the original request at the target. The full URL in Location, with its different
            // port, is what makes this another origin.
            return Response::json({{"moved", true}}, Status::TemporaryRedirect).setHeader("Location", target.toEncoded());
        });
        // A redirect within the API's own origin is still followed (for a read: a POST's body is sent once).
        server.route(method, u"/test/moved-here"_s, [](const Request &) {
            // A Location holding only a path is resolved against the request's own URL and so
            // stays on the API's origin.
            return Response::json({{"moved", true}}, Status::TemporaryRedirect).setHeader("Location", "/test/whoami");
        });
    }
    stack.signIn(u"ann@farm.test"_s, u"password-1"_s);
    const QString access = stack.services.secureStore.value(u"jwt"_s);

    for (const QString &method : {u"GET"_s, u"POST"_s}) {
        SCOPED_TRACE(method.toStdString());
        const Outcome moved = runOperation(stack.api, method, u"/test/moved"_s, json::object(), 10s);
        EXPECT_FALSE(moved.body) << "a redirect to another origin is a failure";
    }
    const Outcome here = runOperation(stack.api, u"GET"_s, u"/test/moved-here"_s, std::nullopt, 10s);
    ASSERT_TRUE(here.body);
    // The whoami route answers with a user id only after checking the access token, so this also
    // shows that the token was sent along to the redirect's target.
    EXPECT_EQ(std::get<json>(*here.body)["userId"], user.publicId.toStdString());
    // The farm selection's header, through the account transport.
    const net::Headers farmHeaders{{u"Content-Type"_s, net::HttpTransport::jsonContentType()},
                                   {u"auth-token"_s, access},
                                   {u"x-device-id"_s, u"device-1"_s}};
    EXPECT_THROW(test::runTask(stack.transport.send("{}", u"/test/moved"_s, farmHeaders, u"select_farm"_s), 10s),
                 net::ApiError);

    // Has nothing to go through when the count below is 0; if something did arrive, it shows which
    // secret went with it. Header names are compared in lower case because their case is free, the
    // token exactly as stored.
    for (const QByteArray &head : elsewhere.heads()) {
        EXPECT_FALSE(head.contains(access.toUtf8())) << head.toStdString();
        EXPECT_FALSE(head.toLower().contains("authorization")) << head.toStdString();
        EXPECT_FALSE(head.toLower().contains("x-device-id")) << head.toStdString();
    }
    EXPECT_EQ(elsewhere.requests(), 0) << "nothing was sent to the other origin";
}

} // namespace
