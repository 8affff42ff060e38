// The signed-in sender against scripted replies: retries, the token refresh and how failures surface.
#include "net/apiclient.h"
#include "net/apierror.h"

#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::ApiErrorCode;
using net::HttpRequest;
using net::Reply;
using Kind = net::TransportFailure::Kind;
using nlohmann::json;

namespace {

/// One scripted answer; it may throw a TransportFailure.
using Step = std::function<Reply(const HttpRequest &)>;

/// Answers the n-th request to a path with its n-th step (the last step repeats).
void script(test::NetStack &stack, std::map<QString, std::vector<Step>> steps)
{
    // Held by shared pointer because the handler's captures are const and copies of the handler
    // must count together. A new call to script installs a new handler whose counts start at zero.
    auto calls = std::make_shared<std::map<QString, std::size_t>>();
    stack.http.handler = [steps = std::move(steps), calls](const HttpRequest &request) -> QCoro::Task<Reply> {
        const QString path = request.url.path();
        const auto it = steps.find(path);
        // A path without a script gets an ordinary 404 instead of an exception, so a stray request
        // shows up as an API error and in the request counts.
        if (it == steps.end())
            co_return test::jsonReply(404, {{"message", "no script"}});
        // With two steps, requests one, two and three give n = 0, 1 and 2 and so use steps 0, 1
        // and 1. The list must not be empty: size() - 1 would wrap round and at() would throw.
        const std::size_t n = (*calls)[path]++;
        co_return it->second.at(std::min(n, it->second.size() - 1))(request);
    };
}

// Keeps its own copy of the reply, so the step can be repeated for as many requests as come.
Step answer(Reply reply)
{
    return [reply](const HttpRequest &) { return reply; };
}

// The exception is thrown when the request is made, inside the handler's coroutine, so the caller
// meets it on awaiting the reply. requestSent says whether the request had already left, which
// decides if a POST, PUT or PATCH may be repeated.
Step fail(Kind kind, bool requestSent = false)
{
    return [kind, requestSent](const HttpRequest &r) -> Reply { throw test::failureFor(r, kind, requestSent); };
}

// The reply of a successful refresh, with both fields the client needs to renew its session.
Step tokens(const QString &access, const QString &refresh)
{
    return answer(test::jsonReply(200, {{"token", access.toStdString()}, {"refreshToken", refresh.toStdString()}}));
}

using test::Outcome;

// Runs one operation on a fixed path and collects the result in an Outcome, whose body, apiError
// or failure the checks look at, so that a failure can be examined without a catch in each test.
Outcome run(test::NetStack &stack, const QString &method, std::optional<json> body = std::nullopt)
{
    return test::runOperation(stack.api, method, u"/farm/get/flocks/1"_s, std::move(body));
}

// Stores a token pair before each test, since an operation without one fails before it sends
// anything. Tests about missing tokens take the entry out again.
class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { stack.storeSession(); }
    test::NetStack stack;
};

TEST_F(ApiClientTest, ReplyScripts)
{
    // The extra claim makes this token differ from the one that storeSession saved, so the two
    // cannot be mistaken for each other.
    const QString renewed = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"renewed", true}});
    const QString renewedRefresh = test::makeToken(stack.clock, 24h, u"user-1"_s);
    const QString farm = u"/farm/get/flocks/1"_s;
    const QString refresh = u"/user/refreshToken"_s;
    const json unauthorized{{"errorCode", "INVALID_TOKEN"}, {"message", "Token expired"}};

    // A case fixes the number of requests as well as the outcome, because a repeat too many or too
    // few often leaves the final result unchanged.
    struct Case {
        const char *name;
        QString method;
        std::map<QString, std::vector<Step>> steps;
        int requests;  // to the farm path
        int refreshes; // to the refresh path
        std::function<void(const Outcome &)> check;
    };
    const Case cases[] = {
        {"json success", u"GET"_s, {{farm, {answer(test::jsonReply(200, {{"ok", 1}}))}}}, 1, 0,
         [](const Outcome &o) { EXPECT_EQ(std::get<json>(*o.body), (json{{"ok", 1}})); }},
        {"octet-stream with a charset stays bytes", u"GET"_s,
         {{farm, {answer(test::rawReply(200, "\x08\x01", u"application/octet-stream; charset=utf-8"_s))}}}, 1, 0,
         [](const Outcome &o) { EXPECT_EQ(std::get<QByteArray>(*o.body), QByteArray("\x08\x01")); }},
        {"protobuf stays bytes", u"GET"_s, {{farm, {answer(test::rawReply(200, QByteArray("\x0a\x00", 2), u"application/x-protobuf"_s))}}},
         1, 0, [](const Outcome &o) { EXPECT_EQ(std::get<QByteArray>(*o.body).size(), 2); }},
        {"no content type is read as JSON", u"GET"_s, {{farm, {answer(test::rawReply(200, "[1,2]"))}}}, 1, 0,
         [](const Outcome &o) { EXPECT_EQ(std::get<json>(*o.body), json::array({1, 2})); }},
        {"2xx that is not JSON fails once", u"GET"_s, {{farm, {answer(test::rawReply(200, "<html>", u"text/html"_s))}}}, 1,
         0,
         [](const Outcome &o) {
             // The assertion stops the lambda before the next line would dereference an empty
             // optional. The other checks guard their values in the same way.
             ASSERT_TRUE(o.failure);
             EXPECT_TRUE(o.failure->message().startsWith(u"Failed to parse server response: "_s));
         }},
        {"500 with a non-JSON body fails at once", u"GET"_s, {{farm, {answer(test::rawReply(500, "boom", u"text/plain"_s))}}},
         1, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->statusCode(), 500);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::UNKNOWN_ERROR);
             // The body is not JSON, so the message is put together from the status and the raw
             // text.
             EXPECT_EQ(o.apiError->message(), u"Error (500): boom"_s);
         }},
        {"error body of the wrong shape still reports the status", u"POST"_s,
         {{farm, {answer(test::jsonReply(422, {{"errorCode", 7}}))}}}, 1, 0,
         [](const Outcome &o) {
             // errorCode is a number where a string is expected. Reading the error body must not
             // fail in a way that hides the 422.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->statusCode(), 422);
         }},
        {"404 carries the server's code", u"GET"_s,
         {{farm, {answer(test::jsonReply(404, {{"errorCode", "FLOCK_NOT_FOUND"}, {"message", "No flock"}}))}}}, 1, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::FLOCK_NOT_FOUND);
             EXPECT_EQ(o.apiError->message(), u"No flock"_s);
         }},
        {"401 once, refresh, then success", u"POST"_s,
         {{farm, {answer(test::jsonReply(401, unauthorized)), answer(test::jsonReply(200, {{"success", true}}))}},
          {refresh, {tokens(renewed, renewedRefresh)}}},
         2, 1, [](const Outcome &o) { EXPECT_TRUE(o.body); }},
        {"401 after the refresh fails with the server's error", u"GET"_s,
         {{farm, {answer(test::jsonReply(401, unauthorized))}}, {refresh, {tokens(renewed, renewedRefresh)}}}, 2, 1,
         [](const Outcome &o) {
             // The single 401 step repeats, so the farm path is asked twice with one refresh in
             // between. A second 401 must not start another refresh, or the operation could go
             // round for ever.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->statusCode(), 401);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::INVALID_TOKEN);
         }},
        {"refresh answered with an error status", u"GET"_s,
         {{farm, {answer(test::jsonReply(401, unauthorized))}},
          {refresh, {answer(test::jsonReply(401, {{"errorCode", "TOKEN_REFRESH_FAILED"}, {"message", "Refresh expired"}}))}}},
         1, 1,
         [](const Outcome &o) {
             // The refresh itself is refused, so the farm request is not repeated, and the caller
             // gets the error of the refresh in place of the first 401.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::TOKEN_REFRESH_FAILED);
         }},
        {"refresh reply without tokens pauses and retries once", u"GET"_s,
         {{farm, {answer(test::jsonReply(401, unauthorized))}}, {refresh, {answer(test::jsonReply(200, {{"ok", true}}))}}},
         2, 1,
         [](const Outcome &o) {
             // A 200 without tokens renews nothing, yet it does not end the operation. The farm
             // request goes out once more, and its 401 is what the caller sees.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->statusCode(), 401);
         }},
        {"403 version expired is an error here", u"GET"_s,
         {{farm, {answer(test::jsonReply(403, {{"errorCode", "VERSION_EXPIRED"}, {"message", "Update"}}))}}}, 1, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.apiError);
             // The server's VERSION_EXPIRED code is not passed on at this layer; it comes out as
             // UNKNOWN_ERROR.
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::UNKNOWN_ERROR);
         }},
        {"connection refused: three attempts, each repeated once at once", u"POST"_s, {{farm, {fail(Kind::Connection)}}}, 6,
         0,
         [](const Outcome &o) {
             // Three attempts of two requests each make 6. In the next case the first attempt uses
             // up both refusals and the second gets the answer on its first request, which makes
             // 3.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
             EXPECT_EQ(o.apiError->message(), u"Cannot connect to server. Please check your internet connection."_s);
         }},
        {"refused twice, then answered", u"GET"_s,
         {{farm, {fail(Kind::Connection), fail(Kind::Connection), answer(test::jsonReply(200, {{"ok", 1}}))}}}, 3, 0,
         [](const Outcome &o) { EXPECT_TRUE(o.body); }},
        {"TLS failure on the second attempt", u"GET"_s, {{farm, {fail(Kind::Tls)}}}, 4, 0,
         [](const Outcome &o) {
             // A certificate problem ends the operation after its second attempt. Each attempt
             // repeats its request once, so 2 times 2 gives 4 requests.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::SSL_ERROR);
             EXPECT_EQ(o.apiError->message(), u"Unable to connect to server due to certificate issues. Please check your connection."_s);
             EXPECT_EQ(o.apiError->textKey(), u"apiErrors.tlsFailed"_s) << "a screen words it in the language";
         }},
        {"no answer within the attempt's limit is final", u"GET"_s, {{farm, {fail(Kind::Deadline)}}}, 1, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.apiError);
             // Status 0 stands for no HTTP reply at all. The deadline covers the whole attempt, so
             // unlike the network timeout in the next case it is not tried again.
             EXPECT_EQ(o.apiError->statusCode(), 0);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::CONNECTION_TIMEOUT);
         }},
        {"a network timeout is retried", u"GET"_s,
         {{farm, {fail(Kind::Timeout), answer(test::jsonReply(200, {{"ok", 1}}))}}}, 2, 0,
         [](const Outcome &o) { EXPECT_TRUE(o.body); }},
        {"POST dropped after its body was sent is not repeated", u"POST"_s, {{farm, {fail(Kind::Connection, true)}}}, 1, 0,
         [](const Outcome &o) {
             // The body had been sent, so the server may already have done the work, and a repeat
             // could do it twice. The refused POST above had not been sent and may therefore be
             // repeated.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
             EXPECT_TRUE(o.apiError->message().contains(u"not sent again"_s));
         }},
        {"PUT timed out after sending is not repeated", u"PUT"_s, {{farm, {fail(Kind::Timeout, true)}}}, 1, 0,
         [](const Outcome &o) {
             // The same rule holds for a timeout: one request, with the error code still naming
             // the cause.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::CONNECTION_TIMEOUT);
         }},
        {"GET dropped after sending is repeated", u"GET"_s, {{farm, {fail(Kind::Connection, true)}}}, 6, 0,
         [](const Outcome &o) {
             // Repeating a GET changes nothing on the server, so it gets the full 3 times 2
             // requests even though it had been sent.
             ASSERT_TRUE(o.apiError);
             EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::NO_INTERNET);
         }},
        {"other failures end after three attempts", u"DELETE"_s, {{farm, {fail(Kind::Other)}}}, 3, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.failure);
             // This kind has no immediate repeat within an attempt, so three attempts make 3
             // requests. The number in the text is one less than the requests made, and the check
             // pins it as it stands.
             EXPECT_EQ(o.failure->message(), u"Operation failed after 2 attempts: scripted failure"_s);
         }},
        {"PATCH dropped after its body was sent is not repeated", u"PATCH"_s, {{farm, {fail(Kind::Connection, true)}}},
         1, 0,
         [](const Outcome &o) {
             ASSERT_TRUE(o.apiError);
             EXPECT_TRUE(o.apiError->message().contains(u"not sent again"_s));
         }},
        {"unsupported method", u"TRACE"_s, {}, 0, 0,
         [](const Outcome &o) {
             // The method is turned down before any HTTP request, hence no script and a count of
             // 0, but the failure still passes through the attempts and gets their wording.
             ASSERT_TRUE(o.failure);
             EXPECT_EQ(o.failure->message(), u"Operation failed after 2 attempts: Unsupported HTTP method: TRACE"_s);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own stack, because a refresh in one case replaces the stored tokens
        // and the request counts would add up.
        test::NetStack fresh;
        fresh.storeSession();
        script(fresh, c.steps);
        // Every method except GET is given a body, so the cases about requests already sent really
        // have something that could be applied twice.
        c.check(run(fresh, c.method, c.method == u"GET"_s ? std::nullopt : std::optional<json>(json{{"name", "Hens"}})));
        EXPECT_EQ(fresh.http.count(farm), c.requests);
        EXPECT_EQ(fresh.http.count(refresh), c.refreshes);
    }
}

TEST_F(ApiClientTest, WithoutAStoredTokenTheOperationFailsAfterItsAttempts)
{
    // SetUp has stored a full pair. Taking out the access token alone makes the operation fail
    // while its headers are built, so no request may be recorded below.
    stack.services.secureStore.remove(u"jwt"_s);
    const Outcome o = run(stack, u"GET"_s);
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->message(), u"Operation failed after 2 attempts: Token not found"_s);
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(ApiClientTest, MissingRefreshTokenEndsWithTokenExpired)
{
    // The access token stays, so the request goes out and gets its 401. Only then does the client
    // find that it cannot refresh, and it reports an error of its own making instead of the empty
    // one from the server.
    stack.services.secureStore.remove(u"refreshToken"_s);
    script(stack, {{u"/farm/get/flocks/1"_s, {answer(test::jsonReply(401, {}))}}});
    const Outcome o = run(stack, u"GET"_s);
    ASSERT_TRUE(o.apiError);
    EXPECT_EQ(o.apiError->statusCode(), 401);
    EXPECT_EQ(o.apiError->errorCode(), ApiErrorCode::TOKEN_EXPIRED);
    EXPECT_EQ(o.apiError->message(), u"No refresh token available"_s);
}

TEST_F(ApiClientTest, EveryAttemptCarriesFreshHeaders)
{
    const QString renewed = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"n", 2}});
    // Read before the operation runs, because the refresh overwrites this entry.
    const QString old = stack.services.secureStore.value(u"jwt"_s);
    script(stack, {{u"/farm/get/flocks/1"_s, {answer(test::jsonReply(401, {})), answer(test::jsonReply(200, {}))}},
                   {u"/user/refreshToken"_s, {tokens(renewed, test::makeToken(stack.clock, 24h, u"user-1"_s))}}});
    ASSERT_TRUE(run(stack, u"POST"_s, json{{"name", "Hens"}}).body);

    // Request 0 is the first try, 1 the refresh and 2 the repeat, which is why the renewed token
    // is looked for at index 2.
    ASSERT_EQ(stack.http.requests.size(), 3);
    const HttpRequest &first = stack.http.requests.at(0);
    // Compares the complete set, so an extra header fails the test just as a missing one does.
    EXPECT_EQ(first.headers,
              (net::Headers{{u"Content-Type"_s, u"application/json; charset=UTF-8"_s},
                            {u"Authorization"_s, u"Bearer "_s + old},
                            {u"x-device-id"_s, u"0123456789abcdef"_s}}));
    EXPECT_EQ(first.url, QUrl(u"https://api.test:5443/farm/get/flocks/1"_s));
    EXPECT_EQ(first.body, QByteArray(R"({"name":"Hens"})"));
    EXPECT_EQ(first.timeout, test::fastApiTimings().attemptTimeout);
    // The repeat must read the token from the store again; reusing the headers of the first try
    // would send the old one and get another 401.
    EXPECT_EQ(stack.http.requests.at(2).headers.value(u"Authorization"_s), u"Bearer "_s + renewed);
}

TEST_F(ApiClientTest, SendBuildsTheUrlAndSendsBodiesOnlyWithPostAndPut)
{
    script(stack, {{u"/api/affiliate/invited-users"_s, {answer(test::jsonReply(200, {}))}}});
    // Two names are in lower case, as send has to accept either spelling and put the upper-case
    // form on the wire.
    for (const QString &method : {u"get"_s, u"DELETE"_s, u"post"_s, u"PUT"_s}) {
        // The same body is offered for each method, and the last check of the loop shows that GET
        // and DELETE drop it. The query has to be split from the path: were the question mark
        // encoded into the path, the script would not match and the query check would fail.
        test::runTask(stack.api.send(u"/api/affiliate/invited-users?limit=50&offset=0"_s, {}, method, u"{}"_s));
        const HttpRequest &sent = stack.http.requests.last();
        EXPECT_EQ(sent.method, method.toUpper().toLatin1());
        EXPECT_EQ(sent.url.query(), u"limit=50&offset=0"_s);
        EXPECT_EQ(sent.body.has_value(), method.toUpper() == u"POST"_s || method.toUpper() == u"PUT"_s);
    }
    // A path can never take the bearer token to another host.
    for (const QString &path : {u"//elsewhere.example/steal"_s, u"https://elsewhere.example/x"_s, u"relative"_s}) {
        SCOPED_TRACE(path.toStdString());
        // The first path begins with a slash like a proper one, but URL resolution reads what
        // follows two slashes as a host, so looking for a leading slash is not enough.
        EXPECT_THROW(test::runTask(stack.api.send(path, {}, u"GET"_s)), net::RequestFailure);
    }
}

TEST_F(ApiClientTest, ParseFunctionFailureIsNotRetried)
{
    script(stack, {{u"/farm/get/flocks/1"_s, {answer(test::jsonReply(200, {{"count", "many"}}))}}});
    // Here count holds the text "many", so get<int>() throws a JSON type error inside the parse
    // function, after the reply itself was read without trouble.
    auto parse = [](const net::ResponseBody &body) { return std::get<json>(body).at("count").get<int>(); };
    try {
        test::runTask(stack.api.sendWithRetry(stack.api.request(u"GET"_s, u"/farm/get/flocks/1"_s), u"count"_s, parse));
        ADD_FAILURE() << "no failure";
    } catch (const net::RequestFailure &e) {
        EXPECT_EQ(e.kind(), net::RequestFailure::Kind::Parse);
        EXPECT_TRUE(e.message().startsWith(u"Failed to parse server response: "_s));
    }
    // The server has answered, and asking again would bring the same data, so a parse error uses
    // one request and no further attempts.
    EXPECT_EQ(stack.http.requests.size(), 1);

    // The same parse function with a number gives 4, which shows that the failure above came from
    // the data.
    script(stack, {{u"/farm/get/flocks/1"_s, {answer(test::jsonReply(200, {{"count", 4}}))}}});
    EXPECT_EQ(test::runTask(stack.api.sendWithRetry(stack.api.request(u"GET"_s, u"/farm/get/flocks/1"_s), u"count"_s, parse)), 4);
}

TEST_F(ApiClientTest, TimeoutMessageNamesTheLimit)
{
    // Built without the short test timings, so the message names the client's default limit. The
    // scripted step fails at once, so nobody waits the 300 seconds.
    net::ApiClient api(stack.transport);
    script(stack, {{u"/farm/get/flocks/1"_s, {fail(Kind::Deadline)}}});
    try {
        test::runTask(api.sendWithRetry(api.request(u"GET"_s, u"/farm/get/flocks/1"_s), u"x"_s));
        ADD_FAILURE();
    } catch (const net::ApiError &e) {
        EXPECT_EQ(e.message(), u"Request timed out after 300 seconds"_s);
    }
}

// Two operations that get 401 for the same token make one refresh; a 401 that arrives after the token was
// renewed is repeated with the new token without another refresh.
TEST_F(ApiClientTest, ConcurrentUnauthorizedRepliesShareOneRefresh)
{
    const QString renewed = test::makeToken(stack.clock, 1h, u"user-1"_s, {{"n", 2}});
    const QString renewedRefresh = test::makeToken(stack.clock, 24h, u"user-1"_s);
    struct Delays {
        std::chrono::milliseconds refresh;
        std::chrono::milliseconds slowReply; // the second operation's 401 comes this late
    };
    // In the first round both 401s arrive while the refresh is held back for 30 ms, so the second
    // operation has to join it. In the second round the refresh is over after about 5 ms and the
    // late 401 comes at 60 ms, when the store already holds a newer token than the one that was
    // refused.
    for (const Delays delays : {Delays{30ms, 0ms}, Delays{5ms, 60ms}}) {
        SCOPED_TRACE(delays.slowReply.count());
        // The round before left the renewed tokens in the store. Saving a new session first makes
        // the token read on the next line the one that the handler will refuse.
        stack.storeSession();
        const QString stale = stack.services.secureStore.value(u"jwt"_s);
        stack.http.requests.clear();
        int replies = 0;
        // Captures by reference, which works because both tasks are finished before the locals of
        // the round go out of scope and the next round installs a new handler.
        stack.http.handler = [&](const HttpRequest &request) -> QCoro::Task<Reply> {
            if (request.url.path() == u"/user/refreshToken"_s) {
                co_await QCoro::sleepFor(delays.refresh);
                co_return test::jsonReply(200, {{"token", renewed.toStdString()}, {"refreshToken", renewedRefresh.toStdString()}});
            }
            // The counter goes up after the comparison, so exactly the second farm request is
            // delayed. Repeats have an index of 2 or more and are answered at once.
            const bool slow = replies++ == 1;
            if (slow)
                co_await QCoro::sleepFor(delays.slowReply);
            // The answer depends on the token that was sent and not on the order of requests, so a
            // repeat passes only if it carries the renewed token.
            if (request.headers.value(u"Authorization"_s) == u"Bearer "_s + stale)
                co_return test::jsonReply(401, {});
            co_return test::jsonReply(200, {{"ok", true}});
        };
        // QCoro tasks start running when they are created, so both operations are under way before
        // either is awaited. Awaiting the first before creating the second would leave nothing to
        // share.
        auto first = stack.api.sendWithRetry(stack.api.request(u"GET"_s, u"/farm/get/a"_s), u"a"_s);
        auto second = stack.api.sendWithRetry(stack.api.request(u"POST"_s, u"/farm/get/b"_s, json::object()), u"b"_s);
        EXPECT_TRUE(test::runTask(std::move(first)));
        EXPECT_TRUE(test::runTask(std::move(second)));
        // Two refreshes here would mean that the second 401 was not matched with the refresh under
        // way, or with the token already renewed.
        EXPECT_EQ(stack.http.count(u"/user/refreshToken"_s), 1);
        EXPECT_EQ(stack.services.secureStore.value(u"jwt"_s), renewed);
    }
}

} // namespace
