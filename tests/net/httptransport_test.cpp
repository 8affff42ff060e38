// The account sender against scripted replies: its own retry schedule, the version-expired pass-through, the
// token refresh and the farm selection requests.
#include "net/apierror.h"
#include "net/httptransport.h"

#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::ApiErrorCode;
using net::HttpRequest;
using net::Reply;
using Kind = net::TransportFailure::Kind;
using nlohmann::json;

namespace {

// Runs the real transport on a stack whose HTTP client answers from a script and records each
// request. The tests check both what came out and how often something was sent.
class HttpTransportTest : public ::testing::Test {
protected:
    // Wraps a plain function in the coroutine that the client expects. If the function throws, the
    // exception surfaces where the transport awaits the reply, which is how the tests script
    // network failures.
    void answerWith(std::function<Reply(const HttpRequest &)> answer)
    {
        stack.http.handler = [answer = std::move(answer)](const HttpRequest &r) -> QCoro::Task<Reply> { co_return answer(r); };
    }
    /// Sends one login-like request; the error it failed with, if any.
    std::optional<net::ApiError> post(std::optional<Reply> *reply = nullptr)
    {
        // Only ApiError is caught; any other exception reaches GoogleTest and fails the test. An
        // empty result therefore means that no ApiError was thrown, and callers that need the
        // reply itself must pass a pointer.
        try {
            auto result = test::runTask(stack.transport.send("{}", u"/user/login"_s, {}, u"login"_s));
            if (reply)
                *reply = result;
        } catch (const net::ApiError &e) {
            return e;
        }
        return std::nullopt;
    }
    // A negative index picks the most recent request. At least one request must have been sent,
    // and it must have a body.
    json sentBody(int i = -1) const
    {
        const auto &requests = stack.http.requests;
        return json::parse(requests.at(i < 0 ? requests.size() - 1 : i).body->toStdString());
    }
    test::NetStack stack;
};

TEST_F(HttpTransportTest, StatusHandling)
{
    struct Case {
        const char *name;
        Reply reply;
        bool passes;
        ApiErrorCode code;
        QString message;
    };
    // Statuses below 400 pass, even 304. Of the error statuses only a 403 with VERSION_EXPIRED is
    // handed back as a reply; the same 403 with another code is thrown, and an error without JSON
    // gets a message built from its status.
    const Case cases[] = {
        {"success", test::jsonReply(200, {{"token", "t"}}), true, {}, {}},
        {"redirect status below 400", test::jsonReply(304, {}), true, {}, {}},
        {"403 version expired is handed back", test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}}), true, {}, {}},
        {"403 with another code fails", test::jsonReply(403, {{"errorCode", "FARM_ACCESS_DENIED"}, {"message", "No"}}),
         false, ApiErrorCode::FARM_ACCESS_DENIED, u"No"_s},
        {"400 without JSON", test::rawReply(400, "bad", u"text/plain"_s), false, ApiErrorCode::UNKNOWN_ERROR,
         u"Server returned 400"_s},
        {"401 credentials", test::jsonReply(401, {{"errorCode", "INVALID_CREDENTIALS"}, {"message", "Wrong password"}}),
         false, ApiErrorCode::INVALID_CREDENTIALS, u"Wrong password"_s},
    };
    const auto english = locale::Translations::load(u"en"_s);
    const auto german = locale::Translations::load(u"de"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The client keeps its requests from row to row, so they are cleared to let the count
        // below cover this row alone.
        stack.http.requests.clear();
        answerWith([&](const HttpRequest &) { return c.reply; });
        std::optional<Reply> reply;
        const auto error = post(&reply);
        // One request in every row: once the server has answered, even with an error status, the
        // transport does not send again.
        EXPECT_EQ(stack.http.requests.size(), 1);
        if (c.passes) {
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->statusCode, c.reply.statusCode);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.reply.statusCode);
        EXPECT_EQ(error->errorCode(), c.code);
        EXPECT_EQ(error->message(), c.message);
        // Only a reply without the server's own words is worded by us, for the screens to translate.
        EXPECT_EQ(error->textKey().isEmpty(), c.reply.statusCode != 400) << error->textKey().toStdString();
    }
}

TEST_F(HttpTransportTest, FailureSchedule)
{
    struct Case {
        const char *name;
        Kind kind;
        // Whether the request had already gone out when it failed. These requests are POSTs, so
        // after that point they are not repeated: a missed deadline gives 4 sends if it came
        // before sending, but 1 if it came after.
        bool requestSent;
        // Counts all requests, the first included. So 5 is the first, one immediate repeat and
        // three counted retries, 4 is the first and three counted retries, and 1 means no retry.
        int sends;
        ApiErrorCode code;
        QString message;
        // Separates two connection failures that otherwise look the same: an unknown host is tried
        // 5 times, a refused connection only once.
        QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
    };
    const Case cases[] = {
        {"unreachable: one repeat at once, then three counted", Kind::Connection, false, 5, ApiErrorCode::NO_INTERNET,
         u"Cannot connect to server. Please check your internet connection."_s, QNetworkReply::HostNotFoundError},
        {"refused: nobody listens, so no repeat", Kind::Connection, false, 1, ApiErrorCode::NO_INTERNET,
         u"Cannot connect to server. Please check your internet connection."_s, QNetworkReply::ConnectionRefusedError},
        {"TLS handshake", Kind::Tls, false, 5, ApiErrorCode::SSL_ERROR,
         u"Unable to connect to server due to certificate issues. Please check your connection."_s},
        {"no answer before sending", Kind::Deadline, false, 4, ApiErrorCode::CONNECTION_TIMEOUT,
         u"Request timed out. Please check your internet connection."_s},
        {"no answer after sending", Kind::Deadline, true, 1, ApiErrorCode::CONNECTION_TIMEOUT,
         u"Request timed out. Please check your internet connection."_s},
        {"dropped after sending", Kind::Connection, true, 1, ApiErrorCode::NO_INTERNET, {}},
        {"protocol failure", Kind::Other, false, 1, ApiErrorCode::NETWORK_ERROR,
         u"An unexpected error occurred: scripted failure"_s},
    };
    const auto english = locale::Translations::load(u"en"_s);
    const auto german = locale::Translations::load(u"de"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stack.http.requests.clear();
        answerWith([&](const HttpRequest &r) -> Reply {
            // The scripted failure says for itself whether the request was sent and can be
            // repeated, and the transport chooses its schedule from that.
            throw net::TransportFailure(c.kind, c.requestSent, r.isIdempotent(), u"scripted failure"_s, c.error);
        });
        const auto error = post();
        EXPECT_EQ(stack.http.requests.size(), c.sends);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 0);
        EXPECT_EQ(error->errorCode(), c.code);
        // A row with an empty message leaves the wording open, but the translation checks below
        // still apply to it.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error->message(), c.message);
        }
        // The message is the English for the logs; a screen reads the failure by its key in the language.
        ASSERT_TRUE(error->textKey().startsWith(u"apiErrors."_s)) << error->textKey().toStdString();
        locale::TranslationParams params;
        for (const auto &[name, value] : error->textParams())
            params.append({name, value});
        // Ties the message in the code to the English catalogue: with its parameters filled in,
        // the translated key must give exactly the same words. Changing only one of the two fails
        // here.
        EXPECT_EQ(english->translate(error->textKey(), params), error->message());
        // The German text must differ from the English, so a translation left in English is
        // noticed.
        EXPECT_NE(german->translate(error->textKey(), params), error->message());
    }
}

TEST_F(HttpTransportTest, RecoversAfterTransientFailures)
{
    int calls = 0;
    answerWith([&](const HttpRequest &r) -> Reply {
        // Call 1 fails in the TLS handshake, calls 2 and 3 miss their deadline and call 4
        // succeeds. The failures are of mixed kinds but stay within one schedule, so the caller
        // sees no error.
        if (++calls < 4)
            throw test::failureFor(r, calls == 1 ? Kind::Tls : Kind::Deadline);
        return test::jsonReply(200, {});
    });
    EXPECT_FALSE(post());
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(stack.http.requests.first().timeout, test::fastTransportTimings().attemptTimeout);
    EXPECT_EQ(stack.http.requests.first().method, QByteArray("POST"));
}

// The delay is 2000 doubled for each further attempt, capped at 10000, plus a random part from 0
// to 999. Attempt 3 gives 8000 to 8999; attempt 4 would reach 16000 and is cut to 10000, to which
// the random part is still added.
TEST(RetryBackoffTest, GrowsToItsCapWithJitter)
{
    // Uses the default timings, not the shortened ones that the transport in the fixture runs
    // with.
    const net::HttpTransportTimings timings;
    // Attempt 30 guards against overflow: 2000 doubled 29 times no longer fits in 32 bits, yet the
    // result has to stay at the cap.
    const std::tuple<int, qint64, qint64> cases[] = {{1, 2000, 2999}, {2, 4000, 4999}, {3, 8000, 8999}, {4, 10000, 10999},
                                                     {30, 10000, 10999}};
    for (const auto &[attempt, low, high] : cases) {
        SCOPED_TRACE(attempt);
        // A source that returns 0 and one that returns bound - 1 hit both ends of the range
        // exactly; the real random source can only be checked against the limits.
        EXPECT_EQ(net::retryBackoff(attempt, timings, [](quint32) { return 0u; }).count(), low);
        EXPECT_EQ(net::retryBackoff(attempt, timings, [](quint32 bound) { return bound - 1; }).count(), high);
        const auto drawn = net::retryBackoff(attempt, timings, net::defaultRandomSource()).count();
        EXPECT_GE(drawn, low);
        EXPECT_LE(drawn, high);
    }
}

TEST_F(HttpTransportTest, RefreshSendsTheRefreshTokenAndStoresTheNewPair)
{
    stack.storeSession();
    const QString refresh = stack.services.secureStore.value(u"refreshToken"_s);
    // The extra claim and the 48 hours below give the new tokens contents of their own, so finding
    // them in the store proves that the old pair was replaced.
    const QString access = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"n", 2}});
    const QString renewed = test::makeToken(stack.clock, 48h, u"user-1"_s);
    answerWith([&](const HttpRequest &) {
        return test::jsonReply(200, {{"token", access.toStdString()}, {"refreshToken", renewed.toStdString()}});
    });
    // The task's result is an optional, so a task that yields nothing fails this comparison just
    // as false would.
    EXPECT_EQ(test::runTask(stack.transport.refreshToken()), true);

    ASSERT_EQ(stack.http.requests.size(), 1);
    const HttpRequest &sent = stack.http.requests.first();
    EXPECT_EQ(sent.url.path(), u"/user/refreshToken"_s);
    // Compares the full set of headers: a refresh sends neither the access token nor a device
    // header. The device id travels in the body instead, next to the refresh token.
    EXPECT_EQ(sent.headers, (net::Headers{{u"Content-Type"_s, u"application/json; charset=UTF-8"_s}}));
    EXPECT_EQ(sentBody(), (json{{"refreshToken", refresh.toStdString()},
                                {"deviceId", "0123456789abcdef"},
                                {"clientVersion", "1.0.0"},
                                {"clientPlatform", "macos"}}));
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), access);
    EXPECT_EQ(stack.services.secureStore.value(u"refreshToken"_s), renewed);
}

TEST_F(HttpTransportTest, RefreshFailures)
{
    stack.storeSession();
    const QString before = stack.services.secureStore.value(u"jwt"_s);
    // A reply with only one of the two tokens is no use, even with status 200, and nothing from it
    // may be stored.
    answerWith([](const HttpRequest &) { return test::jsonReply(200, {{"token", "only-one"}}); });
    EXPECT_THROW(test::runTask(stack.transport.refreshToken()), net::RequestFailure);
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), before) << "a failed refresh keeps the session";

    answerWith([](const HttpRequest &r) -> Reply { throw test::failureFor(r, Kind::Other); });
    try {
        test::runTask(stack.transport.refreshToken());
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.errorCode(), ApiErrorCode::NETWORK_ERROR);
    }

    // The handler that throws is still installed and would lead to NETWORK_ERROR with status 0.
    // Getting 401 and TOKEN_EXPIRED shows that the missing token is noticed before anything is
    // sent.
    stack.services.secureStore.remove(u"refreshToken"_s);
    try {
        test::runTask(stack.transport.refreshToken());
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.errorCode(), ApiErrorCode::TOKEN_EXPIRED);
        EXPECT_EQ(e.message(), u"No refresh token available"_s);
    }
}

TEST_F(HttpTransportTest, SelectFarm)
{
    stack.storeSession();
    // Read before the call, because a successful selection overwrites this entry and the header
    // check below needs the old token.
    const QString access = stack.services.secureStore.value(u"jwt"_s);
    const QString farmToken = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"selectedFarmId", 7}});
    answerWith([&](const HttpRequest &) {
        return test::jsonReply(200, {{"token", farmToken.toStdString()}, {"refreshToken", access.toStdString()}});
    });
    const auto result = test::runTask(stack.transport.selectFarm(7));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 200);
    ASSERT_EQ(stack.http.requests.size(), 1);
    const HttpRequest &sent = stack.http.requests.first();
    EXPECT_EQ(sent.url.path(), u"/user/selectFarm"_s);
    // Unlike a refresh, the selection is signed with the current access token and names the device
    // in a header, so the body below has no deviceId.
    EXPECT_EQ(sent.headers, (net::Headers{{u"Content-Type"_s, u"application/json; charset=UTF-8"_s},
                                          {u"auth-token"_s, access},
                                          {u"x-device-id"_s, u"0123456789abcdef"_s}}));
    EXPECT_EQ(sentBody(), (json{{"farmId", 7}, {"clientVersion", "1.0.0"}, {"clientPlatform", "macos"}}));
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), farmToken);
}

TEST_F(HttpTransportTest, SelectFarmFailures)
{
    struct Case {
        const char *name;
        bool signedIn;
        // Empty in the row without an access token, since that row has to fail before any request
        // is made.
        std::function<Reply(const HttpRequest &)> answer;
        int status;
        ApiErrorCode code;
        QString message;
    };
    // A version-expired 403 gets through the general status check but holds no tokens, so it ends
    // with the same 400 and TOKEN_EXPIRED as a 200 without tokens. Other server errors keep their
    // own status, code and message.
    const Case cases[] = {
        {"no access token", false, nullptr, 401, ApiErrorCode::TOKEN_EXPIRED, u"Authentication token expired"_s},
        {"reply without tokens", true, [](const HttpRequest &) { return test::jsonReply(200, {{"success", true}}); }, 400,
         ApiErrorCode::TOKEN_EXPIRED, u"Invalid response - missing tokens"_s},
        {"version expired", true,
         [](const HttpRequest &) { return test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}}); }, 400,
         ApiErrorCode::TOKEN_EXPIRED, u"Invalid response - missing tokens"_s},
        {"no access to the farm", true,
         [](const HttpRequest &) { return test::jsonReply(403, {{"errorCode", "FARM_ACCESS_DENIED"}, {"message", "No"}}); },
         403, ApiErrorCode::FARM_ACCESS_DENIED, u"No"_s},
        {"protocol failure", true, [](const HttpRequest &r) -> Reply { throw test::failureFor(r, Kind::Other); }, 0,
         ApiErrorCode::NETWORK_ERROR, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first removes the session of the previous row; rows marked as signed in then
        // store a fresh one.
        stack.services.secureStore.clear();
        if (c.signedIn)
            stack.storeSession();
        if (c.answer)
            answerWith(c.answer);
        try {
            test::runTask(stack.transport.selectFarm(3));
            ADD_FAILURE();
        } catch (const net::ApiError &e) {
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.errorCode(), c.code);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
}

TEST_F(HttpTransportTest, AuthenticateWithoutFarm)
{
    // Refusals come back as a result with success false and an error text, not as an exception, so
    // callers have to look at the flag. Without a stored token nothing is sent at all.
    net::FarmlessResult result = *test::runTask(stack.transport.authenticateWithoutFarm());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, u"No authentication token found"_s);
    EXPECT_TRUE(stack.http.requests.isEmpty());

    stack.storeSession();
    // The text comes from the server's "error" member or, with a failing status, from its
    // "message". A reply with a token but no refresh token and no words of its own gets the fixed
    // text.
    const std::pair<Reply, QString> refusals[] = {
        {test::jsonReply(200, {{"error", "Not allowed"}}), u"Not allowed"_s},
        {test::jsonReply(200, {{"token", "t"}}), u"Farmless authentication failed"_s},
        {test::jsonReply(400, {{"message", "Bad request"}}), u"Bad request"_s},
    };
    for (const auto &[reply, error] : refusals) {
        // The reply is captured by value, so the handler owns its copy and does not depend on the
        // loop's variables.
        answerWith([reply](const HttpRequest &) { return reply; });
        result = *test::runTask(stack.transport.authenticateWithoutFarm());
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, error);
    }

    const QString farmless = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"authenticatedWithoutFarm", true}});
    answerWith([&](const HttpRequest &) {
        return test::jsonReply(200, {{"token", farmless.toStdString()},
                                     {"refreshToken", farmless.toStdString()},
                                     {"userFarms", json::array({{{"farmId", 1}}})}});
    });
    result = *test::runTask(stack.transport.authenticateWithoutFarm());
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.authenticatedWithoutFarm);
    // The list of farms is read from the reply's body, since the token in this test carries no
    // such claim.
    EXPECT_EQ(result.userFarms.size(), 1u);
    EXPECT_EQ(stack.http.requests.last().url.path(), u"/user/authenticateWithoutFarm"_s);
    EXPECT_EQ(sentBody(), (json{{"clientVersion", "1.0.0"}, {"clientPlatform", "macos"}}));
    // Success also replaces the stored access token, so later requests are made with the farmless
    // one.
    EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), farmless);
}

} // namespace
