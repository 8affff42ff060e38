#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::net { class HttpClient; }
namespace tolvane::settings { class SecureStorage; }
namespace tolvane::guides {

/// Where live support is found: the product's web host (which names the chat account) and the base of the outside
/// chat service's pages. Settings, so that tests and the local farm server can stand in for both.
struct LiveChatEndpoints {
    QUrl webHost;
    QUrl chatBase;
    static LiveChatEndpoints builtIn();
    /// Both under one address of the local stand-ins ("https://127.0.0.1:PORT/ext").
    static LiveChatEndpoints under(const QUrl &outsideBase);
};

struct LiveChatConfig {
    QString propertyId;
    QString widgetId;
};

/// Who is writing, as the support staff see it, from the claims of the signed-in user's token.
struct VisitorIdentity {
    QString name;
    QString email;
    QString userId;
    QString username;
    QString role;
};

/// Whether `id` may name a chat account or window: letters, digits, "_" and "-", 1 to 64 of them, so that a reply
/// can never point the chat page elsewhere.
bool isChatId(const QString &id);
/// The identity in a token's claims; none for a token that cannot be read.
std::optional<VisitorIdentity> visitorIdentityFromToken(const QString &token);
/// "<chat base>/chat/<property>/<widget>", with "?name=..&email=..&hash=<user id>" when the visitor is known; the
/// values are percent-encoded as URI components.
QUrl chatUrl(const LiveChatEndpoints &endpoints, const LiveChatConfig &config, const std::optional<VisitorIdentity> &visitor);

/// Asks the web host which chat account to use (kept once known) and builds the chat page's address for whoever is
/// signed in now: the identity is read from the stored token at every call, never kept, so a second user never
/// sees the first one's name.
class LiveChatConfigService {
public:
    static constexpr char16_t ConfigPath[] = u"/api/config/tawkto";

    LiveChatConfigService(net::HttpClient &http, settings::SecureStorage &secure, LiveChatEndpoints endpoints);

    QCoro::Task<std::optional<LiveChatConfig>> fetchChatConfig();
    QCoro::Task<std::optional<VisitorIdentity>> readVisitorIdentity();
    /// None when the chat account is unknown or unreachable.
    QCoro::Task<std::optional<QUrl>> buildChatUrl();

    const LiveChatEndpoints &endpoints() const { return m_endpoints; }

private:
    net::HttpClient &m_http;
    settings::SecureStorage &m_secure;
    LiveChatEndpoints m_endpoints;
    std::optional<LiveChatConfig> m_config;
};

} // namespace tolvane::guides
