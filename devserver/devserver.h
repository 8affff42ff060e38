#pragma once

#include "devserver/localcertificates.h"
#include "devserver/request.h"
#include "devserver/response.h"
#include "devserver/router.h"
#include "devserver/socketconnection.h"
#include "devserver/statedatabase.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QSslServer;
class QWebSocketServer;
QT_END_NAMESPACE

namespace tolvane::devserver {

class HttpFront;

/// How the answer to a sync request is cut into "sync_response" pages. A page holds whole tables while they fit
/// and at most one table's rows in part: up to `pageBytes` of encoded rows (at least one row) and `pageRows`
/// rows. Pages are written while the socket holds less than `sendWindowBytes` unsent, so a slow reader makes
/// the server wait instead of holding the whole farm as text.
struct SyncPaging {
    /// About 0.9 MB of JSON text: the client's socket turns a page into text on its UI thread, at 7-10 ms for
    /// this much on a loaded machine (four times as much held that thread 25-40 ms).
    qsizetype pageBytes = 256 << 10;
    int pageRows = 50'000;
    qint64 sendWindowBytes = 8 << 20;
};

struct DevServerOptions {
    /// Holds the certificates and the state database; created (owner-only) when missing.
    QString dataFolder;
    /// 0 takes any free port; the bound one is apiPort() after start().
    quint16 apiPort = 5443;
    quint16 socketPort = 8443;
    SyncPaging syncPaging{};
};

/// The local farm server: an HTTPS JSON API and a WSS session endpoint on 127.0.0.1 only, with a certificate
/// authority of its own and its state in a SQLite file. Modules add routes and socket handlers before start().
class DevServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevServer)

public:
    using SocketHook = std::function<void(SocketConnection &)>;
    using SocketMessageHandler = std::function<void(SocketConnection &, const nlohmann::json &message)>;
    using DatabaseSetup = std::function<void(StateDatabase &)>;
    /// Whether the reply to a request that was handled is lost; see setReplyLoss().
    using ReplyLoss = std::function<bool(const QString &method, const QString &path)>;

    explicit DevServer(DevServerOptions options, QObject *parent = nullptr);
    ~DevServer() override;

    /// Opens the state (running every database setup), makes or reuses the certificates and listens on both ports.
    /// Returns false with `error` set on any failure, leaving nothing listening.
    bool start(QString *error);
    bool isRunning() const { return m_running; }

    /// Adds an HTTP route: `route(u"POST"_s, u"/user/login"_s, handler)`; see Router for patterns and errors.
    void route(const QString &method, const QString &pattern, Router::Handler handler);
    /// Runs `setup` on the state database when the server starts (tables, seed rows); an exception fails start().
    void setUpDatabase(DatabaseSetup setup);
    /// Called for every new websocket connection, in the order added; a hook may close it, and later hooks then
    /// do not see it.
    void onSocketConnected(SocketHook hook);
    /// Handles the client's JSON messages whose "type" is `type`. Throws std::logic_error when the type already
    /// has a handler, std::invalid_argument for an empty one.
    void onSocketMessage(const QString &type, SocketMessageHandler handler);

    /// Asked for every HTTP request: when it says so, the request is handled and then its connection is cut
    /// instead of answered, as by a network that fails once the server has done the work. For tests of repeats;
    /// none by default.
    void setReplyLoss(ReplyLoss loss) { m_replyLoss = std::move(loss); }
    /// The bounds of sync reply pages from the next sync request on.
    void setSyncPaging(SyncPaging paging) { m_options.syncPaging = paging; }

    /// The open websocket connections, oldest first (for tests that script messages).
    QList<SocketConnection *> sockets() const;
    /// Sends `text` to every open connection; returns how many it reached.
    int sendToSockets(const QString &text);

    StateDatabase &database() { return m_database; }
    const DevServerOptions &options() const { return m_options; }
    quint16 apiPort() const { return m_apiPort; }
    quint16 socketPort() const { return m_socketPort; }
    /// "https://127.0.0.1:<port>", valid after start().
    QUrl apiBase() const;
    /// "wss://127.0.0.1:<port>", valid after start().
    QUrl socketBase() const;
    /// Absolute path of the certificate authority clients must trust; valid after start().
    QString caPath() const;
    QSslCertificate caCertificate() const;

Q_SIGNALS:
    /// A websocket connection passed the connection hooks and is open.
    void socketConnected(tolvane::devserver::SocketConnection *connection);

private:
    bool prepareDataFolder(QString *error);
    bool listen(const LocalCertificates &certificates, QString *error);
    void stopListening();
    void acceptSockets();
    void dispatchSocketMessage(SocketConnection &connection, const QString &text);

    DevServerOptions m_options;
    Router m_router;
    StateDatabase m_database;
    std::vector<DatabaseSetup> m_databaseSetups;
    std::vector<SocketHook> m_socketHooks;
    ReplyLoss m_replyLoss;
    QHash<QString, SocketMessageHandler> m_messageHandlers;
    std::optional<LocalCertificates> m_certificates;
    std::unique_ptr<HttpFront> m_http;
    std::unique_ptr<QWebSocketServer> m_sockets;
    QList<SocketConnection *> m_connections;
    quint64 m_nextConnectionId = 1;
    quint16 m_apiPort = 0;
    quint16 m_socketPort = 0;
    bool m_running = false;
};

} // namespace tolvane::devserver
