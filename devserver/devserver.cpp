/*
 * Runs the local server's life cycle and its websocket traffic. Starting goes through the data
 * folder, the database, its set-up functions, the certificates and then the two listeners; a
 * failure on the way undoes what was opened. HTTP requests are left to the front, which gets the
 * router, while websocket connections are kept in a list here. A new connection passes the hooks
 * in order, and its later text messages go to the handler registered for their "type".
 */
#include "devserver/devserver.h"

#include "devserver/httpfront.h"
#include "devserver/logging.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

constexpr auto DatabaseFileName = "devserver.sqlite";

QUrl loopbackUrl(const QString &scheme, quint16 port)
{
    QUrl url;
    url.setScheme(scheme);
    // The numeric address, not "localhost": that name may resolve to the IPv6 loopback, where
    // nothing listens.
    url.setHost(QHostAddress(QHostAddress::LocalHost).toString());
    url.setPort(port);
    return url;
}

} // namespace

DevServer::DevServer(DevServerOptions options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

DevServer::~DevServer()
{
    // Done in the destructor's body, while all members still exist, because closing connections
    // uses several of them.
    stopListening();
}

void DevServer::route(const QString &method, const QString &pattern, Router::Handler handler)
{
    m_router.add(method, pattern, std::move(handler));
}

void DevServer::setUpDatabase(DatabaseSetup setup)
{
    // Kept for start(), which runs the set-ups each time it gets that far. The database file
    // outlives the process, so a set-up must cope with tables and rows that are already there.
    m_databaseSetups.push_back(std::move(setup));
}

void DevServer::onSocketConnected(SocketHook hook)
{
    m_socketHooks.push_back(std::move(hook));
}

void DevServer::onSocketMessage(const QString &type, SocketMessageHandler handler)
{
    // An empty function is refused because dispatchSocketMessage() takes an empty one to mean that
    // the type is unknown.
    if (!handler)
        throw std::invalid_argument(u"The socket message type \"%1\" has no handler"_s.arg(type).toStdString());
    if (m_messageHandlers.contains(type))
        throw std::logic_error(u"The socket message type \"%1\" already has a handler"_s.arg(type).toStdString());
    m_messageHandlers.insert(type, std::move(handler));
}

// `error` is written without a null check, so the caller must pass a valid pointer.
bool DevServer::start(QString *error)
{
    if (m_running) {
        *error = u"The local farm server is already running"_s;
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        *error = u"TLS is not available: Qt found no OpenSSL backend"_s;
        return false;
    }
    if (!prepareDataFolder(error))
        return false;
    const QDir folder(m_options.dataFolder);
    if (!m_database.open(folder.filePath(QString::fromLatin1(DatabaseFileName)), error))
        return false;
    // Set-ups run in the order added, so a later one can build on tables of an earlier one, and
    // before either port opens, so no request meets a half-prepared database.
    for (const DatabaseSetup &setup : m_databaseSetups) {
        try {
            setup(m_database);
        } catch (const std::exception &e) {
            *error = u"Setting up the state database failed: %1"_s.arg(QString::fromUtf8(e.what()));
            m_database.close();
            return false;
        }
    }
    std::optional<LocalCertificates> certificates = LocalCertificates::ensure(folder.path(), error);
    if (!certificates || !listen(*certificates, error)) {
        // listen() may have opened the HTTPS port before the websocket port failed, so both are
        // dropped here.
        stopListening();
        m_database.close();
        return false;
    }
    // Stored only after both listeners are up, so caPath() and caCertificate() stay empty after a
    // failed first start.
    m_certificates = std::move(certificates);
    m_running = true;
    return true;
}

bool DevServer::prepareDataFolder(QString *error)
{
    if (m_options.dataFolder.isEmpty()) {
        *error = u"The local farm server needs a data folder"_s;
        return false;
    }
    // cleanPath() drops a trailing slash. With "/a/b/" the parent would otherwise come out as
    // "/a/b" itself; mkpath() would create it with default permissions and mkdir() would then fail
    // because it exists.
    const QFileInfo info(QDir::cleanPath(m_options.dataFolder));
    if (info.exists()) {
        if (info.isDir())
            return true;
        *error = u"The data folder %1 is not a folder"_s.arg(info.absoluteFilePath());
        return false;
    }
    // Keys and state live here: owner-only.
    QDir root;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // mkpath() makes missing parents with default permissions; only the last folder gets the
    // owner-only ones.
    if (!root.mkpath(info.absolutePath()) || !root.mkdir(info.absoluteFilePath(), ownerOnly)) {
        *error = u"Cannot create the data folder %1"_s.arg(info.absoluteFilePath());
        return false;
    }
    return true;
}

bool DevServer::listen(const LocalCertificates &certificates, QString *error)
{
    const QSslConfiguration tls = certificates.serverConfiguration();

    // Our own QSslServer bound to the front (what its listen() would build from sslSetup()), so a failure to
    // listen comes with its reason.
    m_http = std::make_unique<HttpFront>(m_router, m_replyLoss);
    // The front is the parent, so resetting m_http also deletes this server, including after a
    // failed listen.
    auto *tlsServer = new QSslServer(m_http.get());
    tlsServer->setSslConfiguration(tls);
    connect(tlsServer, &QSslServer::errorOccurred, this, [](QSslSocket *, QAbstractSocket::SocketError socketError) {
        qCDebug(lcDevServer) << "HTTPS client failed:" << socketError;
    });
    if (!tlsServer->listen(QHostAddress::LocalHost, m_options.apiPort)) {
        *error = u"Cannot listen for HTTPS on 127.0.0.1:%1: %2"_s.arg(m_options.apiPort).arg(tlsServer->errorString());
        return false;
    }
    m_http->bind(tlsServer);
    // Read back from the server because the option may be 0, in which case the system picks the
    // port.
    m_apiPort = tlsServer->serverPort();

    m_sockets = std::make_unique<QWebSocketServer>(u"Tolvane local farm server"_s, QWebSocketServer::SecureMode);
    m_sockets->setSslConfiguration(tls);
    connect(m_sockets.get(), &QWebSocketServer::newConnection, this, &DevServer::acceptSockets);
    connect(m_sockets.get(), &QWebSocketServer::serverError, this, [](QWebSocketProtocol::CloseCode code) {
        qCDebug(lcDevServer) << "websocket handshake refused:" << code;
    });
    if (!m_sockets->listen(QHostAddress::LocalHost, m_options.socketPort)) {
        *error = u"Cannot listen for WSS on 127.0.0.1:%1: %2"_s.arg(m_options.socketPort).arg(m_sockets->errorString());
        return false;
    }
    m_socketPort = m_sockets->serverPort();
    return true;
}

void DevServer::stopListening()
{
    for (SocketConnection *connection : std::as_const(m_connections)) {
        // Disconnected first: close() can emit closed(), and its handler would remove the entry
        // from the list this loop is walking and schedule a second delete.
        disconnect(connection, nullptr, this, nullptr);
        connection->close(QWebSocketProtocol::CloseCodeGoingAway, u"The server is stopping"_s);
        delete connection;
    }
    m_connections.clear();
    // Reset after the connections are gone, because Qt makes accepted sockets children of the
    // websocket server, which deletes its children when it is destroyed.
    m_sockets.reset();
    m_http.reset();
    m_apiPort = 0;
    m_socketPort = 0;
    m_running = false;
}

void DevServer::acceptSockets()
{
    // One signal may stand for several waiting sockets, so the queue is emptied each time.
    while (m_sockets && m_sockets->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_sockets->nextPendingConnection());
        if (!socket)
            break;
        auto *connection = new SocketConnection(std::move(socket), m_nextConnectionId++, this);
        m_connections.append(connection);
        connect(connection, &SocketConnection::closed, this, [this, connection] {
            m_connections.removeOne(connection);
            // Deleted later, not now, because this runs inside a signal the connection itself is
            // emitting. It also keeps the pointer usable below when a hook closes the connection.
            connection->deleteLater();
        });
        connect(connection, &SocketConnection::textReceived, this,
                [this, connection](const QString &text) { dispatchSocketMessage(*connection, text); });
        qCDebug(lcDevServer) << "websocket connection" << connection->id() << "on" << connection->path();

        // Walked by index with the size read afresh, since adding a hook can reallocate the
        // vector. A hook added during the loop therefore runs for this connection too.
        for (std::size_t i = 0; i < m_socketHooks.size() && connection->isOpen(); ++i) {
            const SocketHook hook = m_socketHooks[i]; // a hook may add hooks
            try {
                hook(*connection);
            } catch (const std::exception &e) {
                qCWarning(lcDevServer) << "socket connection hook failed:" << e.what();
                connection->close(QWebSocketProtocol::CloseCodeBadOperation, u"Internal server error"_s);
            }
        }
        if (connection->isOpen())
            Q_EMIT socketConnected(connection);
    }
}

void DevServer::dispatchSocketMessage(SocketConnection &connection, const QString &text)
{
    const std::string utf8 = text.toStdString();
    const nlohmann::json message = nlohmann::json::parse(utf8, nullptr, false);
    // Text that is not JSON parses to a discarded value, which fails the object test, so broken
    // messages are logged and dropped without an exception.
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) {
        qCDebug(lcDevServer) << "connection" << connection.id() << "sent a message without a type";
        return;
    }
    const QString type = QString::fromStdString(message["type"].get<std::string>());
    // A copy: a handler may register others, and the table may grow under it.
    const SocketMessageHandler handler = m_messageHandlers.value(type);
    if (!handler) {
        qCDebug(lcDevServer) << "connection" << connection.id() << "sent an unhandled message type" << type;
        return;
    }
    // A throwing handler costs only this message; the connection is not closed here, unlike after
    // a failing connection hook.
    try {
        handler(connection, message);
    } catch (const std::exception &e) {
        qCWarning(lcDevServer) << "socket message" << type << "failed:" << e.what();
    }
}

QList<SocketConnection *> DevServer::sockets() const
{
    QList<SocketConnection *> open;
    // Connections are appended as they are accepted, which gives the oldest-first order. One that
    // is closing may still be listed until its closed() signal arrives, hence the test.
    for (SocketConnection *connection : m_connections) {
        if (connection->isOpen())
            open.append(connection);
    }
    return open;
}

int DevServer::sendToSockets(const QString &text)
{
    int reached = 0;
    // Loops over the copy sockets() returns, so a connection that closes during a send can leave
    // m_connections without disturbing the loop.
    for (SocketConnection *connection : sockets())
        reached += connection->sendText(text) ? 1 : 0;
    return reached;
}

QUrl DevServer::apiBase() const
{
    // Before a successful start the port is 0, so the URL has a usable form but leads nowhere.
    return loopbackUrl(u"https"_s, m_apiPort);
}

QUrl DevServer::socketBase() const
{
    return loopbackUrl(u"wss"_s, m_socketPort);
}

QString DevServer::caPath() const
{
    return m_certificates ? m_certificates->caPath() : QString();
}

QSslCertificate DevServer::caCertificate() const
{
    return m_certificates ? m_certificates->ca() : QSslCertificate();
}

} // namespace tolvane::devserver
