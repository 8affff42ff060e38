/*
 * Decides whether a websocket connection becomes a user's session, greets it, and later sends to
 * or closes the sessions of a user. Each new socket goes through onConnected, which either ends in
 * refuse or records the user and the server session id before announcing. Later lookups need both
 * records and ask the accounts store again whether the session still holds, so a revoked session
 * drops out of sends while its socket is still open. closeEndedSessions then closes such sockets.
 */
#include "devserver/sessionendpoint.h"

#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/endedsessions.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/sessionaccess.h"
#include "devserver/socketconnection.h"

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

const QString EndpointName = u"tolvane-session-endpoint"_s;

// An empty header counts as absent, so the optional fields of a SessionRequest never hold an empty
// string.
std::optional<QString> headerText(const SocketConnection &connection, QByteArrayView name)
{
    const QByteArray value = connection.header(name);
    if (value.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(value);
}

json notice(const char *type, const QString &message)
{
    return json{{"type", type}, {"message", message.toStdString()}};
}

/// The server session an accepted socket's refresh token belongs to, kept on the connection.
constexpr char SessionIdProperty[] = "tolvaneSessionId";

/// Whether the server session of an accepted socket still holds.
bool sessionHolds(DevServer &server, const SocketConnection &connection)
{
    const QString id = connection.property(SessionIdProperty).toString();
    // The id is set only on acceptance, so a socket that was refused or is still being checked
    // never holds a session.
    if (id.isEmpty())
        return false;
    // A lookup that throws is logged and counts as a session that does not hold.
    try {
        const std::optional<accounts::Session> session = accounts::AccountsStore(server.database()).session(id);
        return session && !session->revoked;
    } catch (const std::exception &e) {
        qCWarning(lcDevServer) << "a session could not be looked up:" << e.what();
    }
    return false;
}

} // namespace

// The server is the QObject parent and so owns the endpoint. The object name set here is what of()
// searches for.
SessionEndpoint::SessionEndpoint(DevServer &server) : QObject(&server), m_server(server)
{
    setObjectName(EndpointName);
    server.onSocketConnected([this](SocketConnection &connection) { onConnected(connection); });
}

// Finds the endpoint among the server's direct children by name; returns null when none has been
// created.
SessionEndpoint *SessionEndpoint::of(DevServer &server)
{
    return server.findChild<SessionEndpoint *>(EndpointName, Qt::FindDirectChildrenOnly);
}

// Builds the greeting from the request alone, without the database: a confirmed farm 12 gives
// "AUTHENTICATED" and allFarmIds [12]. onConnected then adds to it, and addAccessToAnnouncement
// replaces the farm list when it knows the user.
json SessionEndpoint::defaultAnnouncement(const SessionRequest &request)
{
    json message{{"type", "connection_established"}, {"userId", request.userId.toStdString()},
                 {"deviceId", request.deviceId.toStdString()}, {"needsFarmSelection", false}};
    if (request.selectedFarmId) {
        message["code"] = "AUTHENTICATED";
        message["selectedFarmId"] = *request.selectedFarmId;
        message["allFarmIds"] = json::array({*request.selectedFarmId});
    } else {
        message["code"] = "NO_FARMS";
        message["allFarmIds"] = json::array();
    }
    return message;
}

// Checks the path, the refresh token, the token's owner and the selected farm in that order, and
// the first failure refuses the socket and returns. Nothing is recorded until all checks have
// passed, so a refused socket leaves no entry in m_userOf.
void SessionEndpoint::onConnected(SocketConnection &connection)
{
    const QStringList segments = connection.segments();
    if (segments.size() != 2 || segments[0].isEmpty() || segments[1].isEmpty()) {
        refuse(connection, notice("connection_error", u"Invalid connection path: expected /<userId>/<deviceId>"_s),
               BadRequestClose);
        return;
    }
    SessionRequest request;
    request.userId = segments[0];
    request.deviceId = segments[1];

    const QByteArray refreshToken = connection.header("refreshtoken");
    if (refreshToken.isEmpty()) {
        refuse(connection, notice("auth_error", u"Authentication failed: no refresh token"_s), RefusedClose);
        return;
    }
    // Checked as the refresh endpoint checks it (without spending it): signed by this server, a refresh token,
    // its record neither spent nor expired, its session not ended.
    std::variant<accounts::RefreshIdentity, accounts::RefreshRefusal> verified = accounts::RefreshRefusal::Invalid;
    // verified starts as Invalid, so a check that throws ends in a refusal and not in an accepted
    // session.
    try {
        verified = accounts::AccountsService(m_server.database()).verifyRefreshToken(QString::fromLatin1(refreshToken));
    } catch (const std::exception &e) {
        qCWarning(lcDevServer) << "a session token could not be checked:" << e.what();
    }
    if (const auto *refusal = std::get_if<accounts::RefreshRefusal>(&verified)) {
        if (*refusal == accounts::RefreshRefusal::Invalid)
            refuse(connection, notice("auth_error", u"Invalid token"_s), RefusedClose);
        else // expired, spent or its session ended: the client signs in again
            refuse(connection, json{{"type", "connection_established"}, {"code", 401}}, RefusedClose);
        return;
    }
    const accounts::RefreshIdentity &identity = std::get<accounts::RefreshIdentity>(verified);
    // The user id in the path is only the client's claim; the token decides whose session this is.
    if (identity.user.publicId != request.userId) {
        refuse(connection, notice("auth_error", u"Unauthorized: the refresh token belongs to another user"_s),
               RefusedClose);
        return;
    }
    request.claims = identity.claims;

    bool farmLeftOut = false;
    if (const std::optional<QString> farm = headerText(connection, "selectedfarmid")) {
        bool ok = false;
        const qint64 id = farm->toLongLong(&ok);
        // Text that is not a number, zero and negatives refuse the connection, unlike a
        // well-formed id of a farm the user does not belong to, which only goes unconfirmed.
        if (!ok || id <= 0) {
            refuse(connection, notice("connection_error", u"Invalid selected farm id"_s), BadRequestClose);
            return;
        }
        // Only a farm of the user is confirmed; any other is left out (its sync would be refused anyway).
        if (isFarmMember(m_server.database(), request.userId, id))
            request.selectedFarmId = id;
        else
            farmLeftOut = true;
    }
    request.accessMapVersion = headerText(connection, "accessmapversion");
    request.clientVersion = headerText(connection, "clientversion");
    request.clientPlatform = headerText(connection, "clientplatform");

    m_accepted.append(request);
    // Both records are made before sessionAccepted is emitted, so a slot can already find this
    // socket through userOf or sessionsOf.
    m_userOf.insert(connection.id(), request.userId);
    connection.setProperty(SessionIdProperty, identity.session.id);
    const quint64 id = connection.id();
    // The id is captured by value, so the cleanup never touches the connection while it is
    // closing. Passing this as context drops the link if the endpoint goes first.
    connect(&connection, &SocketConnection::closed, this, [this, id] { m_userOf.remove(id); });
    qCDebug(lcDevServer) << "session" << id << "accepted";
    Q_EMIT sessionAccepted(&connection);

    // Each pending early close uses up one accepted session: with m_closeEarly at 2, the next two
    // are accepted, signalled and closed without an announcement.
    if (m_closeEarly > 0) {
        --m_closeEarly;
        connection.close(ScriptedClose, u"Closed before the announcement"_s);
        return;
    }
    std::optional<json> announcement;
    // An announcer replaces the built-in message entirely, including the farm selection code and
    // the access and farm data. When it returns nullopt, nothing is sent.
    if (m_announcer) {
        announcement = m_announcer(request, connection);
    } else {
        announcement = defaultAnnouncement(request);
        // The user did ask for a farm, so the "NO_FARMS" code of the default message is replaced
        // by a request to choose another.
        if (farmLeftOut) {
            (*announcement)["code"] = "FARM_SELECTION_REQUIRED";
            (*announcement)["needsFarmSelection"] = true;
        }
        // Runs on the finished default message because it reads "type" and "userId" from it.
        addAccessToAnnouncement(m_server, *announcement);
        addFarmDataToAnnouncement(m_server, *announcement);
    }
    // The announcer or a slot of sessionAccepted may have closed the socket by now.
    if (announcement && connection.isOpen())
        connection.sendJson(*announcement);
}

// Sends the message before closing, so the client can read why. The close reason repeats the
// message text, or is "Session refused" for messages without one, such as the bare 401.
void SessionEndpoint::refuse(SocketConnection &connection, const json &message, int closeCode)
{
    ++m_refused;
    const QString reason = message.contains("message") ? QString::fromStdString(message["message"].get<std::string>())
                                                       : u"Session refused"_s;
    qCDebug(lcDevServer) << "session" << connection.id() << "refused:" << reason;
    connection.sendJson(message);
    connection.close(closeCode, reason);
    Q_EMIT sessionRefused(reason);
}

// An empty userId selects the sessions of all users. Each candidate costs a lookup in the accounts
// store, made last, after the cheaper tests have passed.
QList<SocketConnection *> SessionEndpoint::sessionsOf(const QString &userId) const
{
    QList<SocketConnection *> sessions;
    for (SocketConnection *connection : m_server.sockets()) {
        const auto it = m_userOf.constFind(connection->id());
        if (it != m_userOf.constEnd() && (userId.isEmpty() || *it == userId) && sessionHolds(m_server, *connection))
            sessions.append(connection);
    }
    return sessions;
}

// Gives nullopt both for a socket that was never accepted and for one whose session has since been
// revoked.
std::optional<QString> SessionEndpoint::userOf(const SocketConnection &connection) const
{
    const auto it = m_userOf.constFind(connection.id());
    if (it == m_userOf.constEnd() || !sessionHolds(m_server, connection))
        return std::nullopt;
    return *it;
}

// Returns how many sockets took the message, which can be fewer than the sessions found.
int SessionEndpoint::sendTo(const QString &userId, const json &message)
{
    int reached = 0;
    for (SocketConnection *connection : sessionsOf(userId))
        reached += connection->sendJson(message) ? 1 : 0;
    return reached;
}

// Sends the text exactly as given, so it need not be valid JSON.
int SessionEndpoint::sendRawTo(const QString &userId, const QString &text)
{
    int reached = 0;
    for (SocketConnection *connection : sessionsOf(userId))
        reached += connection->sendText(text) ? 1 : 0;
    return reached;
}

// Wraps the role map in the same {"role": ...} shape as the announcement, but names the version
// "version" and not "accessMapVersion".
int SessionEndpoint::pushAccessMapUpdate(const QString &userId, const json &roleMap, const QString &version)
{
    return sendTo(userId, json{{"type", "access_map_update"},
                               {"success", true},
                               {"accessMaps", {{"role", roleMap}}},
                               {"version", version.toStdString()}});
}

int SessionEndpoint::closeSessionsOf(const QString &userId, int code, const QString &reason)
{
    // The list is complete before the first close, because closing a socket removes its entry from
    // m_userOf, which sessionsOf reads.
    const QList<SocketConnection *> sessions = sessionsOf(userId);
    for (SocketConnection *connection : sessions)
        connection->close(code, reason);
    return static_cast<int>(sessions.size());
}

// Goes through the server's sockets directly, since sessionsOf leaves out the very sessions this
// has to find. Returns the number of sockets closed.
int closeEndedSessions(DevServer &server)
{
    int closed = 0;
    for (SocketConnection *connection : server.sockets()) {
        // Skips sockets already closed, those never accepted (no session id) and those whose
        // session still holds. The database is asked last.
        if (!connection->isOpen() || connection->property(SessionIdProperty).toString().isEmpty()
            || sessionHolds(server, *connection))
            continue;
        qCDebug(lcDevServer) << "session" << connection->id() << "was ended by the server: its socket closes";
        // The same 401 message that onConnected sends for an expired or spent token, so the client
        // handles both in one way.
        connection->sendJson(json{{"type", "connection_established"}, {"code", 401}});
        connection->close(SessionEndpoint::RefusedClose, u"The session has ended"_s);
        ++closed;
    }
    return closed;
}

} // namespace tolvane::devserver
