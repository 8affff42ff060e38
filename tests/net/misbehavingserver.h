#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>

class QSslServer;
class QTcpSocket;

namespace tolvane::test {

/// A TLS server on 127.0.0.1 with the local farm server's certificate that reads whole HTTP requests and then
/// misbehaves: it never answers, or it drops the connection. It counts the requests that reached it.
class MisbehavingServer final : public QObject {
    Q_OBJECT
public:
    enum class Mode { NeverAnswer, DropAfterRequest };

    MisbehavingServer(Mode mode, const QSslConfiguration &tls);
    ~MisbehavingServer() override;

    bool isListening() const;
    QUrl apiBase() const;
    /// Requests read to their last body byte.
    int requests() const { return m_requests; }
    /// The request line and headers of each of them, as they arrived.
    const QList<QByteArray> &heads() const { return m_heads; }

private:
    void accept();
    void read(QTcpSocket *socket);

    Mode m_mode;
    QSslServer *m_server;
    int m_requests = 0;
    QList<QByteArray> m_heads;
};

} // namespace tolvane::test
