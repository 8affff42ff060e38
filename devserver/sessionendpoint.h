#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tolvane::devserver {

class DevServer;
class SocketConnection;

/// What a client's websocket handshake asked for, once its path and headers passed the checks.
struct SessionRequest {
    QString userId;   ///< first path segment
    QString deviceId; ///< second path segment
    std::optional<qint64> selectedFarmId;
    std::optional<QString> accessMapVersion;
    std::optional<QString> clientVersion;
    std::optional<QString> clientPlatform;
    /// The verified refresh token's payload.
    nlohmann::json claims = nlohmann::json::object();
};

/// The WSS session endpoint of the local farm server. Every new connection must name "/<user id>/<device id>"
/// (the user's public id, as the tokens' "_id" carries it) and carry a "refreshtoken" header with a refresh
/// token this server issued to that user and that is still good (see AccountsService::verifyRefreshToken). A
/// malformed path or farm header gets a "connection_error", a missing, unsigned, unreadable or foreign token an
/// "auth_error", an expired or spent one or one of an ended session a "connection_established" with code 401,
/// and the connection is closed. Accepted sessions are announced with
/// "connection_established" ("AUTHENTICATED" with a selected farm, "NO_FARMS" without); tests replace the
/// announcement, push messages and non-JSON frames, and close sessions early.
class SessionEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionEndpoint)

public:
    /// Close codes of the endpoint.
    static constexpr int BadRequestClose = 4000;
    static constexpr int RefusedClose = 4001;
    static constexpr int ScriptedClose = 4002;

    /// The announcement of an accepted session; nullopt sends none. May also use the connection (send first,
    /// close early).
    using Announcer = std::function<std::optional<nlohmann::json>(const SessionRequest &, SocketConnection &)>;

    /// Installs itself on `server` (a child of it), before the server starts: the devserver program adds it, and
    /// in-process test servers add it where they test the session.
    explicit SessionEndpoint(DevServer &server);

    /// The endpoint installed on `server`, or nullptr.
    static SessionEndpoint *of(DevServer &server);

    /// What an accepted session is told when no announcer is set.
    static nlohmann::json defaultAnnouncement(const SessionRequest &request);
    void setAnnouncer(Announcer announcer) { m_announcer = std::move(announcer); }
    /// The next `count` accepted sessions are closed before their announcement.
    void closeBeforeAnnouncement(int count = 1) { m_closeEarly = count; }

    /// Open accepted sessions of `userId` (all users when empty), oldest first.
    QList<SocketConnection *> sessionsOf(const QString &userId = {}) const;
    /// The user of an accepted, still open session; nullopt for any other connection.
    std::optional<QString> userOf(const SocketConnection &connection) const;
    /// Sends `message` to the open sessions of `userId`; returns how many it reached.
    int sendTo(const QString &userId, const nlohmann::json &message);
    /// Sends a raw text frame, JSON or not.
    int sendRawTo(const QString &userId, const QString &text);
    /// Pushes "access_map_update" with the role map and version.
    int pushAccessMapUpdate(const QString &userId, const nlohmann::json &roleMap, const QString &version);
    /// Closes the open sessions of `userId`.
    int closeSessionsOf(const QString &userId, int code = ScriptedClose, const QString &reason = {});

    /// Every handshake that passed the checks, in order.
    const QList<SessionRequest> &accepted() const { return m_accepted; }
    /// How many handshakes were refused.
    int refusedCount() const { return m_refused; }

Q_SIGNALS:
    void sessionAccepted(tolvane::devserver::SocketConnection *connection);
    void sessionRefused(const QString &reason);

private:
    void onConnected(SocketConnection &connection);
    void refuse(SocketConnection &connection, const nlohmann::json &notice, int closeCode);

    DevServer &m_server;
    Announcer m_announcer;
    int m_closeEarly = 0;
    QList<SessionRequest> m_accepted;
    QHash<quint64, QString> m_userOf; ///< connection id -> user id of accepted sessions
    int m_refused = 0;
};

} // namespace tolvane::devserver
