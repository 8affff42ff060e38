/*
 * Turns what Qt HttpServer received into the Request that route handlers read. Request::from names
 * the method, splits and decodes the path, copies headers and body, and parses the body when its
 * content type allows. It leaves params empty: the router fills them once a route has matched, and
 * intParam reads them after that.
 */
#include "devserver/request.h"

#include <QtHttpServer/QHttpServerRequest>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return u"GET"_s;
    case QHttpServerRequest::Method::Put: return u"PUT"_s;
    case QHttpServerRequest::Method::Delete: return u"DELETE"_s;
    case QHttpServerRequest::Method::Post: return u"POST"_s;
    case QHttpServerRequest::Method::Head: return u"HEAD"_s;
    case QHttpServerRequest::Method::Options: return u"OPTIONS"_s;
    case QHttpServerRequest::Method::Patch: return u"PATCH"_s;
    case QHttpServerRequest::Method::Connect: return u"CONNECT"_s;
    case QHttpServerRequest::Method::Trace: return u"TRACE"_s;
    default: return u"UNKNOWN"_s;
    }
}

/// "application/json", "application/json; charset=UTF-8", "application/problem+json", ...
bool declaresJson(const QByteArray &contentType)
{
    // Parameters after the first ";" are cut off and case is folded, so "Application/JSON;
    // charset=UTF-8" compares as "application/json".
    const QByteArray mediaType = contentType.split(';').constFirst().trimmed().toLower();
    return mediaType == "application/json" || (mediaType.startsWith("application/") && mediaType.endsWith("+json"));
}

} // namespace

QByteArray Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<qint64> Request::intParam(const QString &name) const
{
    const auto it = params.constFind(name);
    if (it == params.constEnd())
        return std::nullopt;
    bool ok = false;
    const qint64 value = it->toLongLong(&ok);
    // Text that is not wholly a number ("12x") or overflows 64 bits clears ok, so a handler can
    // tell it from a real 0.
    return ok ? std::optional(value) : std::nullopt;
}

QString Request::queryValue(const QString &name) const
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QStringList Request::splitPath(const QString &encodedPath)
{
    QStringList segments = encodedPath.split(u'/');
    // The leading "/" gives an empty first piece: "/json/" splits into "", "json", "" and becomes
    // {"json", ""}, which keeps the trailing slash visible to the router.
    if (!segments.isEmpty() && segments.constFirst().isEmpty())
        segments.removeFirst();
    // "/" alone is the root: no segments.
    if (segments.size() == 1 && segments.constFirst().isEmpty())
        segments.clear();
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

QString Request::wirePath(const QUrl &target)
{
    // Qt 6.4's HTTP and websocket servers both store the request target's path as if it were decoded text, so
    // the "decoded" path is the wire text. Decoding it here, once, keeps an encoded "/" inside its segment.
    return target.path(QUrl::FullyDecoded);
}

std::optional<Request> Request::from(const QHttpServerRequest &raw, QString *error)
{
    Request request;
    request.method = methodName(raw.method());
    const QUrl url = raw.url();
    const QString encodedPath = wirePath(url);
    // Decoded as a whole, path no longer tells an encoded "/" from a separator, so routes are
    // matched on segments instead.
    request.path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    request.segments = splitPath(encodedPath);
    request.query = QUrlQuery(url);
    request.headers = raw.headers();
    request.body = raw.body();

    // An empty body is accepted whatever its declared type, and json stays discarded.
    if (request.body.isEmpty())
        return request;
    const QByteArray contentType = request.header("Content-Type");
    if (contentType.isEmpty()) {
        // With exceptions off, a failed parse yields a discarded value, so an undeclared body that
        // is not JSON still reaches the handler, with hasJson() false.
        request.json = nlohmann::json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    } else if (declaresJson(contentType)) {
        request.json = nlohmann::json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
        if (request.json.is_discarded()) {
            *error = u"The request body is not valid JSON"_s;
            return std::nullopt;
        }
    }
    return request;
}

} // namespace tolvane::devserver
