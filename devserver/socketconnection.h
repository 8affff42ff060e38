#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace tolvane::devserver {

/// One websocket session as modules and tests see it: where the client connected to, with which headers, and a
/// way to talk back.
class SocketConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SocketConnection)

public:
    using MessageCallback = std::function<void(const QString &text)>;

    /// Takes ownership of an open socket.
    SocketConnection(std::unique_ptr<QWebSocket> socket, quint64 id, QObject *parent = nullptr);
    ~SocketConnection() override;

    /// Unique per server run, counted from 1.
    quint64 id() const { return m_id; }
    /// The decoded request path, "/42/device-1".
    QString path() const { return m_path; }
    /// The decoded path segments, {"42", "device-1"}.
    QStringList segments() const { return m_segments; }
    QList<QPair<QByteArray, QByteArray>> headers() const { return m_headers; }
    /// The handshake header of that name, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    /// Connected, and not being closed by this side.
    bool isOpen() const;

    /// Returns false when the connection is no longer open.
    bool sendText(const QString &text);
    bool sendJson(const nlohmann::json &message);
    /// Bytes handed to the socket and not written to the network yet.
    qint64 unsentBytes() const;
    /// Closes with a close code of the protocol (1000...) or of the application (4000...).
    void close(int code, const QString &reason = {});
    /// Called with every text message the client sends, in the order the callbacks were added.
    void onMessage(MessageCallback callback);

Q_SIGNALS:
    void textReceived(const QString &text);
    /// The connection ended, from either side.
    void closed();

private:
    void deliver(const QString &text);

    std::unique_ptr<QWebSocket> m_socket;
    quint64 m_id;
    QString m_path;
    QStringList m_segments;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    std::vector<MessageCallback> m_callbacks;
    bool m_closing = false; ///< close() was called: the socket stays connected until the peer answers
};

} // namespace tolvane::devserver
