#pragma once

#include "devserver/request.h"
#include "devserver/response.h"

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace tolvane::devserver {

/// The route table of the HTTP API. Patterns are absolute paths whose segments are literals or named parameters:
/// "/farm/get/flocks/<farmId>". A literal segment is preferred to a parameter in the same place, whatever the
/// order the routes were added in, so "/farm/get/flocks/summary" and "/farm/get/flocks/<farmId>" live side by side.
class Router
{
public:
    using Handler = std::function<Response(const Request &)>;

    /// Adds a route. Throws std::invalid_argument for an unknown method or a malformed pattern, and
    /// std::logic_error when a route already added takes the same requests (two modules claiming one route).
    void add(const QString &method, const QString &pattern, Handler handler);

    /// Answers a request with the most specific route for its method and path: 404 when no route has the path,
    /// 405 (with "Allow") when only other methods have it. A handler's JSON access error is a 400 (the request
    /// lacked what it needs), any other exception a 500.
    Response dispatch(Request request) const;

private:
    struct Segment {
        QString text; ///< the literal, or the parameter name
        bool parameter = false;
    };
    struct Route {
        QString method;
        QString pattern;
        std::vector<Segment> segments;
        Handler handler;
    };

    static std::vector<Segment> parsePattern(const QString &pattern);
    static bool matches(const Route &route, const QStringList &segments);
    static bool moreSpecific(const Route &a, const Route &b);
    static bool sameShape(const Route &a, const Route &b);

    std::vector<Route> m_routes;
};

} // namespace tolvane::devserver
