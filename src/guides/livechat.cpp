/*
 * Builds the address of the support chat page from two sources: the account ids that the web host
 * returns as JSON, and the claims in the signed-in user's stored token. The ids are required, so
 * without them there is no address; the identity is optional and only adds a query. The ids are
 * kept after the first successful fetch, while the token is read again for each address. Failed
 * requests and reads end as empty results instead of exceptions.
 */
#include "guides/livechat.h"

#include "net/httpclient.h"
#include "net/jwt.h"
#include "net/sessionservice.h"
#include "settings/securestorage.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane::guides {

namespace {

/// What the chat service's staff see for a visitor whose token names nobody: the service's word, not our user's.
namespace visitorNames {
const QString User = QStringLiteral("User");
}

// A missing claim and one of another type both give an empty string, so a numeric "_id" counts as
// absent. The config reply is read through this too.
QString claimText(const nlohmann::json &claims, const char *name)
{
    const auto it = claims.find(name);
    return it != claims.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// encodeURIComponent: letters, digits and - _ . ! ~ * ' ( ) stay, everything else is UTF-8 percent-encoded.
QString uriComponent(const QString &value)
{
    // Qt already leaves letters, digits and - . _ ~ alone; the second argument adds the rest. "a
    // b&c" becomes "a%20b%26c", so a value cannot run into the next query field.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!~*'()"));
}

// `path` must begin with a slash. Trailing slashes of the base are dropped first, so "/ext/" and
// "/ext" both give "/ext/livechat" for "/livechat".
QUrl withPath(QUrl base, const QString &path)
{
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    base.setPath(basePath + path);
    return base;
}

} // namespace

LiveChatEndpoints LiveChatEndpoints::builtIn()
{
    return {QUrl(u"https://tolvane.app"_s), QUrl(u"https://tawk.to"_s)};
}

LiveChatEndpoints LiveChatEndpoints::under(const QUrl &outsideBase)
{
    return {outsideBase, withPath(outsideBase, u"/livechat"_s)};
}

bool isChatId(const QString &id)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    return pattern.match(id).hasMatch();
}

std::optional<VisitorIdentity> visitorIdentityFromToken(const QString &token)
{
    // A token has three parts joined by dots, and the claims are the middle one; any other count
    // gives no identity.
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    nlohmann::json claims;
    try {
        // Bad base64url throws and is caught below, while bad JSON gives a discarded value that
        // the object check turns away.
        claims = nlohmann::json::parse(net::decodeBase64UrlText(parts[1]).toStdString(), nullptr, false);
    } catch (const net::JwtError &) {
        return std::nullopt;
    }
    if (!claims.is_object())
        return std::nullopt;
    VisitorIdentity identity;
    identity.username = claimText(claims, "username");
    identity.name = claimText(claims, "userAlias");
    // The alias wins, then the username, then the fixed word, so the name is never empty. The
    // other fields may be.
    if (identity.name.isEmpty())
        identity.name = identity.username.isEmpty() ? visitorNames::User : identity.username;
    identity.email = claimText(claims, "email");
    identity.userId = claimText(claims, "_id");
    identity.role = claimText(claims, "role");
    return identity;
}

QUrl chatUrl(const LiveChatEndpoints &endpoints, const LiveChatConfig &config, const std::optional<VisitorIdentity> &visitor)
{
    QUrl url = withPath(endpoints.chatBase, u"/chat/"_s + config.propertyId + u'/' + config.widgetId);
    if (visitor) {
        // The chat service's own contract: the plain user id travels as "hash".
        const QString query = u"name="_s + uriComponent(visitor->name) + u"&email="_s + uriComponent(visitor->email)
                              + u"&hash="_s + uriComponent(visitor->userId);
        // The values are encoded already, so the query is set in strict mode, without Qt's
        // tolerant corrections. A visitor without an email still sends the field, as in
        // "name=Ann%20Lee&email=&hash=42".
        url.setQuery(query, QUrl::StrictMode);
    }
    return url;
}

LiveChatConfigService::LiveChatConfigService(net::HttpClient &http, settings::SecureStorage &secure,
                                             LiveChatEndpoints endpoints)
    : m_http(http), m_secure(secure), m_endpoints(std::move(endpoints))
{
}

QCoro::Task<std::optional<LiveChatConfig>> LiveChatConfigService::fetchChatConfig()
{
    // A copy: QCoro's co_return takes a non-const lvalue by forwarding reference and moves from it, which
    // emptied the kept ids after the first opening (the next one asked for ".../chat//").
    if (m_config)
        co_return LiveChatConfig(*m_config);
    net::HttpRequest request;
    request.method = "GET";
    request.url = withPath(m_endpoints.webHost, QString::fromUtf16(ConfigPath));
    request.timeout = std::chrono::seconds(30);
    net::Reply reply;
    try {
        reply = co_await m_http.send(std::move(request));
    } catch (const std::exception &) {
        // Nothing is stored on this or the later failures, so the next call asks the host again.
        co_return std::nullopt;
    }
    if (reply.statusCode != 200)
        co_return std::nullopt;
    const nlohmann::json body = nlohmann::json::parse(reply.body.toStdString(), nullptr, false);
    if (!body.is_object())
        co_return std::nullopt;
    const QString property = claimText(body, "propertyId");
    const QString widget = claimText(body, "widgetId");
    // Both ids must pass before the pair is kept, because chatUrl joins them into the path without
    // encoding them.
    if (!isChatId(property) || !isChatId(widget))
        co_return std::nullopt;
    m_config = LiveChatConfig{property, widget};
    co_return LiveChatConfig(*m_config);
}

QCoro::Task<std::optional<VisitorIdentity>> LiveChatConfigService::readVisitorIdentity()
{
    std::optional<QString> token;
    try {
        token = co_await m_secure.read(QString::fromUtf16(net::SessionService::AccessTokenKey));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // No stored token means no identity, which is not an error: the chat then opens without a
    // query.
    if (!token)
        co_return std::nullopt;
    co_return visitorIdentityFromToken(*token);
}

QCoro::Task<std::optional<QUrl>> LiveChatConfigService::buildChatUrl()
{
    // Taken before the waits: a key-store read that fails because the window closed still ends here.
    const LiveChatEndpoints endpoints = m_endpoints;
    const std::optional<LiveChatConfig> config = co_await fetchChatConfig();
    if (!config)
        co_return std::nullopt;
    // An empty result here does not stop the chat; only a missing config does.
    const std::optional<VisitorIdentity> visitor = co_await readVisitorIdentity();
    co_return chatUrl(endpoints, *config, visitor);
}

} // namespace tolvane::guides
