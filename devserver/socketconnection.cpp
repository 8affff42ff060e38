/*
 * Wraps one open websocket for the server's modules and tests. The constructor copies the
 * handshake's path and headers once, so they stay readable however the socket changes later.
 * Incoming text runs from the socket through deliver() to the signal and then to the callbacks;
 * outgoing text passes the isOpen() check in sendText(). close() raises a flag that stops further
 * sending at once.
 */
#include "devserver/socketconnection.h"

#include "devserver/logging.h"
#include "devserver/request.h"

#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

namespace tolvane::devserver {

SocketConnection::SocketConnection(std::unique_ptr<QWebSocket> socket, quint64 id, QObject *parent)
    : QObject(parent), m_socket(std::move(socket)), m_id(id)
{
    const QString encodedPath = Request::wirePath(m_socket->requestUrl());
    m_path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    // The split gets the still encoded path: in "/a%2Fb" the escaped slash is no separator at this
    // point, while m_path above shows it as "/a/b".
    m_segments = Request::splitPath(encodedPath);
    const QNetworkRequest request = m_socket->request();
    for (const QByteArray &name : request.rawHeaderList())
        m_headers.append({name, request.rawHeader(name)});

    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &SocketConnection::deliver);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &SocketConnection::closed);
}

SocketConnection::~SocketConnection()
{
    // Unhooked first: the socket's disconnect on destruction reaches nobody half-destroyed.
    m_socket->disconnect(this);
}

QByteArray SocketConnection::header(QByteArrayView name) const
{
    // With a repeated header the first one wins. An absent header and one with an empty value look
    // the same to the caller.
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool SocketConnection::isOpen() const
{
    return !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SocketConnection::sendText(const QString &text)
{
    if (!isOpen())
        return false;
    m_socket->sendTextMessage(text);
    return true;
}

bool SocketConnection::sendJson(const nlohmann::json &message)
{
    // Invalid UTF-8 inside a string is replaced; the library's default handler would throw from
    // dump() instead.
    return sendText(QString::fromStdString(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

qint64 SocketConnection::unsentBytes() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void SocketConnection::close(int code, const QString &reason)
{
    // Application codes (4000-4999) are outside the enumeration's named values but travel unchanged; Qt itself
    // carries received codes in this type.
    m_closing = true;
    // The flag is set before this call, so a slot run during the close already finds isOpen()
    // false.
    m_socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void SocketConnection::onMessage(MessageCallback callback)
{
    m_callbacks.push_back(std::move(callback));
}

void SocketConnection::deliver(const QString &text)
{
    Q_EMIT textReceived(text);
    // A callback may add another: run a copy, so growing the list cannot move the one running.
    for (std::size_t i = 0; i < m_callbacks.size(); ++i) {
        // Index and size are read afresh on each pass, so a callback added during delivery also
        // gets this same message.
        const MessageCallback callback = m_callbacks[i];
        try {
            // A callback that throws a std::exception is logged and the loop goes on to the next
            // one.
            callback(text);
        } catch (const std::exception &e) {
            qCWarning(lcDevServer) << "socket message callback of connection" << m_id << "failed:" << e.what();
        }
    }
}

} // namespace tolvane::devserver
