/*
 * Feeds hand-built requests straight to a Router, with no socket or server involved, and reads the
 * JSON of the responses. Most handlers come from named(), which echoes the route's name and its
 * parameters, so a response tells which route was picked and what was cut out of the path. The
 * matching table runs under two registration orders; the other tests cover what add() refuses, how
 * exceptions from a handler become statuses, and how a Request reads its parameters and headers.
 * Each test builds its own Router or Request and shares nothing with the others.
 */
#include "devserver/router.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using tolvane::devserver::Request;
using tolvane::devserver::Response;
using tolvane::devserver::Router;
using tolvane::devserver::Status;

namespace {

// Path and segments both come from the still encoded path, so the two agree and a "%2F" is not
// taken for a separator. Headers, query and body stay at their defaults; a test that needs a body
// sets `json` itself.
Request makeRequest(const QString &method, const QString &encodedPath)
{
    Request request;
    request.method = method;
    request.path = encodedPath;
    request.segments = Request::splitPath(encodedPath);
    return request;
}

// Throws when the body is not JSON, which fails the calling test, so refusals must have a JSON
// body as well.
nlohmann::json bodyOf(const Response &response)
{
    return nlohmann::json::parse(response.body().toStdString());
}

/// Answers with its own name and the path parameters it was given.
Router::Handler named(const char *name)
{
    // Captures the pointer, not the text, so `name` must outlive the handler. The callers pass
    // string literals, which live as long as the program.
    return [name](const Request &request) {
        nlohmann::json params = nlohmann::json::object();
        for (auto it = request.params.cbegin(); it != request.params.cend(); ++it)
            params[it.key().toStdString()] = it.value().toStdString();
        return Response::json({{"route", name}, {"params", params}});
    };
}

// A null `route` marks a request that must be refused; `params` is not compared then.
struct RouteCase {
    const char *method;
    const char *path;
    Status status;
    const char *route; ///< expected handler, when the status is 200
    nlohmann::json params;
};

} // namespace

// Literal segments win over parameters whatever the registration order, so both orders run the same table.
class RouterMatching : public ::testing::TestWithParam<bool>
{
};

TEST_P(RouterMatching, PicksTheMostSpecificRouteAndExtractsParameters)
{
    // The patterns overlap on purpose: "/farm/get/flocks/summary" fits the first three
    // "/farm/get/" routes, and "/farm/get/flocks/12" fits two of them.
    std::vector<std::tuple<QString, QString, Router::Handler>> routes{
        {u"GET"_s, u"/"_s, named("root")},
        {u"GET"_s, u"/farm/get/<kind>/<farmId>"_s, named("kind")},
        {u"GET"_s, u"/farm/get/flocks/<farmId>"_s, named("flocks")},
        {u"GET"_s, u"/farm/get/flocks/summary"_s, named("summary")},
        {u"POST"_s, u"/user/login"_s, named("login")},
        {u"PUT"_s, u"/user/login"_s, named("login-put")},
        {u"GET"_s, u"/ext/iplocation/json/"_s, named("slash")},
    };
    // As listed, the general pattern is added before the specific ones, so a router taking the
    // first match would answer "/farm/get/flocks/12" with "kind". Reversed, one taking the last
    // match would do the same.
    if (GetParam())
        std::reverse(routes.begin(), routes.end());
    Router router;
    for (auto &[method, pattern, handler] : routes)
        router.add(method, pattern, handler);

    // A path that fits a route of another method gives MethodNotAllowed, one that fits no route
    // NotFound. "/farm/get/flocks/" is NotFound because a parameter does not match an empty
    // segment.
    const RouteCase cases[] = {
        {"GET", "/farm/get/flocks/12", Status::Ok, "flocks", {{"farmId", "12"}}},
        {"GET", "/farm/get/flocks/summary", Status::Ok, "summary", nlohmann::json::object()},
        {"GET", "/farm/get/coops/7", Status::Ok, "kind", {{"kind", "coops"}, {"farmId", "7"}}},
        // An encoded "/" stays inside its parameter; other escapes are decoded.
        {"GET", "/farm/get/flocks/a%2Fb", Status::Ok, "flocks", {{"farmId", "a/b"}}},
        {"GET", "/farm/get/flocks/%C3%85s", Status::Ok, "flocks", {{"farmId", "\xC3\x85s"}}},
        {"GET", "/", Status::Ok, "root", nlohmann::json::object()},
        {"POST", "/user/login", Status::Ok, "login", nlohmann::json::object()},
        {"GET", "/farm/get/flocks/", Status::NotFound, nullptr, {}},
        // A pattern's trailing "/" matches that path alone.
        {"GET", "/ext/iplocation/json/", Status::Ok, "slash", nlohmann::json::object()},
        {"GET", "/ext/iplocation/json", Status::NotFound, nullptr, {}},
        {"GET", "/farm/get/flocks/12/extra", Status::NotFound, nullptr, {}},
        {"GET", "/nowhere", Status::NotFound, nullptr, {}},
        {"POST", "/farm/get/flocks/12", Status::MethodNotAllowed, nullptr, {}},
        {"DELETE", "/user/login", Status::MethodNotAllowed, nullptr, {}},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const Response response =
            router.dispatch(makeRequest(QString::fromLatin1(c.method), QString::fromUtf8(c.path)));
        EXPECT_EQ(response.status(), c.status);
        const nlohmann::json body = bodyOf(response);
        // Both kinds of refusal share one shape: "success" is false and "message" is text.
        if (c.route) {
            EXPECT_EQ(body["route"], c.route);
            EXPECT_EQ(body["params"], c.params);
        } else {
            EXPECT_EQ(body["success"], false);
            EXPECT_TRUE(body["message"].is_string());
        }
    }

    const Response wrongMethod = router.dispatch(makeRequest(u"DELETE"_s, u"/user/login"_s));
    // Taking the first of an empty list is undefined, so the count is asserted first.
    ASSERT_EQ(wrongMethod.headers().size(), 1);
    // The methods come in the same order in both runs, although PUT is registered before POST in
    // the reversed one.
    EXPECT_EQ(wrongMethod.headers().constFirst(), (QPair<QByteArray, QByteArray>("Allow", "POST, PUT")));
}

// Bool() gives false and true: the routes as listed, then reversed.
INSTANTIATE_TEST_SUITE_P(BothOrders, RouterMatching, ::testing::Bool());

TEST(Router, RefusesRoutesThatCollideOrAreMalformed)
{
    Router router;
    router.add(u"GET"_s, u"/farm/get/flocks/<farmId>"_s, named("flocks"));
    // The method is stored in upper case, which is why the "POST" below collides with this "post".
    router.add(u"post"_s, u"/farm/get/flocks/<farmId>"_s, named("lower-case method")); // another method: fine

    // The same requests under another parameter name, or the same literal path: a second module claiming them.
    EXPECT_THROW(router.add(u"GET"_s, u"/farm/get/flocks/<id>"_s, named("x")), std::logic_error);
    EXPECT_THROW(router.add(u"POST"_s, u"/farm/get/flocks/<farmId>"_s, named("x")), std::logic_error);

    // In turn: no leading "/", an empty segment twice, a parameter name used twice, a parameter
    // that is only part of a segment, a name starting with a digit, a query and a fragment.
    const char *malformed[] = {"farm/get", "/farm//get", "//", "/a/<x>/<x>", "/a/b<c>", "/a/<1x>",
                               "/a?x=1", "/a#top"};
    for (const char *pattern : malformed) {
        SCOPED_TRACE(pattern);
        // std::invalid_argument derives from std::logic_error, so code that catches the latter
        // gets malformed routes as well as collisions.
        EXPECT_THROW(router.add(u"GET"_s, QString::fromLatin1(pattern), named("x")), std::invalid_argument);
    }
    EXPECT_THROW(router.add(u"FETCH"_s, u"/x"_s, named("x")), std::invalid_argument);
    // An empty handler is refused on registration, before any request could reach it.
    EXPECT_THROW(router.add(u"GET"_s, u"/x"_s, Router::Handler()), std::invalid_argument);
}

TEST(Router, TurnsHandlerExceptionsIntoClientOrServerErrors)
{
    Router router;
    // Reading a field the body does not have is the client's fault.
    router.add(u"POST"_s, u"/user/login"_s, [](const Request &request) {
        // at() throws a json exception when the member is missing. The router answers that with
        // BadRequest, and the runtime_error of the other route with InternalServerError.
        return Response::json({{"email", request.json.at("email").get<std::string>()}});
    });
    router.add(u"GET"_s, u"/broken"_s, [](const Request &) -> Response {
        throw std::runtime_error("disk full at /secret/path");
    });

    Request login = makeRequest(u"POST"_s, u"/user/login"_s);
    login.json = {{"password", "x"}};
    const Response missingField = router.dispatch(login);
    EXPECT_EQ(missingField.status(), Status::BadRequest);
    EXPECT_EQ(bodyOf(missingField)["success"], false);

    // The same request with the field present goes through, so the refusal above came from the
    // body and not from the route.
    login.json = {{"email", "a@b.c"}};
    EXPECT_EQ(bodyOf(router.dispatch(login))["email"], "a@b.c");

    const Response broken = router.dispatch(makeRequest(u"GET"_s, u"/broken"_s));
    EXPECT_EQ(broken.status(), Status::InternalServerError);
    // The reason stays in the server's log, not in the answer.
    EXPECT_EQ(bodyOf(broken)["message"], "Internal server error");
}

TEST(Request, ReadsIntegerParametersAndHeadersLeniently)
{
    Request request;
    // The whole value has to be a number: "12x" gives nothing rather than 12. The last value is
    // 2^63 - 1, the largest a qint64 holds.
    request.params = {{u"farmId"_s, u"12"_s}, {u"bad"_s, u"12x"_s}, {u"big"_s, u"9223372036854775807"_s}};
    // These two names differ only in case, so they count as one header, and the first one listed
    // wins.
    request.headers = {{"X-Device-Id", "dev-1"}, {"x-device-id", "second"}};
    EXPECT_EQ(request.intParam(u"farmId"_s), 12);
    EXPECT_EQ(request.intParam(u"big"_s), std::numeric_limits<qint64>::max());
    EXPECT_EQ(request.intParam(u"bad"_s), std::nullopt);
    EXPECT_EQ(request.intParam(u"absent"_s), std::nullopt);
    EXPECT_EQ(request.header("x-DEVICE-id"), "dev-1");
    EXPECT_EQ(request.header("Authorization"), QByteArray());
}
