/*
 * Keeps the table of routes and picks the one that answers a request. add parses and checks a
 * pattern up front, so dispatch works on ready-made segments and can rely on no two routes of one
 * method having the same shape. dispatch compares those segments with the request's decoded ones,
 * keeps the most specific match, fills in the path parameters and runs the handler, turning
 * exceptions derived from std::exception into failure responses.
 */
#include "devserver/router.h"

#include "devserver/logging.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

// CONNECT and TRACE are absent, so add refuses routes for them although a request can carry either
// method.
const QStringList &knownMethods()
{
    static const QStringList methods{u"GET"_s, u"POST"_s, u"PUT"_s, u"PATCH"_s, u"DELETE"_s, u"HEAD"_s, u"OPTIONS"_s};
    return methods;
}

[[noreturn]] void badPattern(const QString &pattern, const QString &why)
{
    throw std::invalid_argument(u"Route pattern \"%1\": %2"_s.arg(pattern, why).toStdString());
}

} // namespace

// Splits a pattern into literal and parameter segments that line up one to one with
// Request::splitPath: "/farm/<id>" gives the literal "farm" and the parameter "id". Each malformed
// case leaves through badPattern, which throws, so the checks need no else branch.
std::vector<Router::Segment> Router::parsePattern(const QString &pattern)
{
    static const QRegularExpression parameterName(u"^<([A-Za-z_][A-Za-z0-9_]*)>$"_s);
    if (!pattern.startsWith(u'/'))
        badPattern(pattern, u"must start with \"/\""_s);
    if (pattern.contains(u'?') || pattern.contains(u'#'))
        badPattern(pattern, u"a path only, without query or fragment"_s);
    std::vector<Segment> segments;
    // The root has no segments, just as splitPath returns none for "/"; splitting it would give
    // one empty part.
    if (pattern == u"/"_s)
        return segments;
    QStringList seen;
    const QStringList parts = pattern.mid(1).split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // A trailing "/" is part of a path some outside services answer at ("/json/"): it matches an empty
        // last segment, and only that.
        if (part.isEmpty() && i == parts.size() - 1 && i > 0) {
            segments.push_back({QString(), false});
            continue;
        }
        if (part.isEmpty())
            badPattern(pattern, u"empty segment"_s);
        const QRegularExpressionMatch match = parameterName.match(part);
        if (match.hasMatch()) {
            const QString name = match.captured(1);
            // Parameters are stored by name, so a second one of the same name would overwrite the
            // first in Request::params.
            if (seen.contains(name))
                badPattern(pattern, u"parameter <%1> appears twice"_s.arg(name));
            seen.append(name);
            segments.push_back({name, true});
        } else if (part.contains(u'<') || part.contains(u'>')) {
            badPattern(pattern, u"a parameter is a whole segment named like <farmId>"_s);
        } else {
            segments.push_back({part, false});
        }
    }
    return segments;
}

void Router::add(const QString &method, const QString &pattern, Handler handler)
{
    // Request methods arrive in upper case and are compared exactly, so "get" has to be stored as
    // "GET".
    const QString upper = method.toUpper();
    if (!knownMethods().contains(upper))
        throw std::invalid_argument(u"Unknown HTTP method \"%1\""_s.arg(method).toStdString());
    if (!handler)
        throw std::invalid_argument(u"Route %1 %2 has no handler"_s.arg(upper, pattern).toStdString());
    Route route{upper, pattern, parsePattern(pattern), std::move(handler)};
    // The clash check runs before the route is stored, so an add that throws leaves the table as
    // it was.
    for (const Route &existing : m_routes) {
        if (existing.method == route.method && sameShape(existing, route)) {
            throw std::logic_error(
                u"Route %1 %2 takes the same requests as %1 %3"_s.arg(upper, pattern, existing.pattern).toStdString());
        }
    }
    m_routes.push_back(std::move(route));
}

bool Router::matches(const Route &route, const QStringList &segments)
{
    if (route.segments.size() != std::size_t(segments.size()))
        return false;
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        const Segment &segment = route.segments[i];
        const QString &actual = segments.at(qsizetype(i));
        // A parameter takes any segment but an empty one ("/farm/get/flocks/" has no farm id).
        if (segment.parameter ? actual.isEmpty() : segment.text != actual)
            return false;
    }
    return true;
}

// The leftmost place where one route has a literal and the other a parameter decides: for "/a/b",
// "/a/<x>" beats "/<y>/b". Both routes must already match the same path.
bool Router::moreSpecific(const Route &a, const Route &b)
{
    for (std::size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
        if (a.segments[i].parameter != b.segments[i].parameter)
            return !a.segments[i].parameter;
    }
    return false;
}

// Parameter names do not count, so "/a/<x>" and "/a/<y>" are the same shape, while a different
// number of segments makes std::equal return false.
bool Router::sameShape(const Route &a, const Route &b)
{
    return std::equal(a.segments.cbegin(), a.segments.cend(), b.segments.cbegin(), b.segments.cend(),
                      [](const Segment &x, const Segment &y) {
                          return x.parameter == y.parameter && (x.parameter || x.text == y.text);
                      });
}

Response Router::dispatch(Request request) const
{
    const Route *best = nullptr;
    QStringList allowed;
    for (const Route &route : m_routes) {
        if (!matches(route, request.segments))
            continue;
        // The path fits but the method does not: the method is remembered for the "Allow" header
        // of a 405, which is used only if no route matches fully.
        if (route.method != request.method) {
            if (!allowed.contains(route.method))
                allowed.append(route.method);
            continue;
        }
        // Two matching routes of one method always differ in some parameter place, since add
        // rejects equal shapes, so the winner does not depend on the order of the table.
        if (!best || moreSpecific(route, *best))
            best = &route;
    }
    if (!best) {
        if (!allowed.isEmpty()) {
            // Sorting makes the header independent of the order in which routes were added.
            allowed.sort();
            const QString message = u"%1 is not allowed on %2"_s.arg(request.method, request.path);
            return Response::failure(Status::MethodNotAllowed, message)
                .setHeader("Allow", allowed.join(u", "_s).toLatin1());
        }
        return Response::failure(Status::NotFound, u"No route for %1 %2"_s.arg(request.method, request.path));
    }

    for (std::size_t i = 0; i < best->segments.size(); ++i) {
        if (best->segments[i].parameter)
            request.params.insert(best->segments[i].text, request.segments.at(qsizetype(i)));
    }
    // A copy: a handler that adds routes may move the table under the one running.
    const Handler handler = best->handler;
    // Copied for the same reason as the handler: the warning below needs it after the handler has
    // run, when best may dangle.
    const QString pattern = best->pattern;
    try {
        return handler(request);
    } catch (const nlohmann::json::exception &e) {
        // A handler reading a field the body lacks, or one of the wrong type: the client's fault.
        return Response::failure(Status::BadRequest, u"Bad request: %1"_s.arg(QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        // The details go to the log only; the client gets a fixed text.
        qCWarning(lcDevServer) << "route" << request.method << pattern << "failed:" << e.what();
        return Response::failure(Status::InternalServerError, u"Internal server error"_s);
    }
}

} // namespace tolvane::devserver
