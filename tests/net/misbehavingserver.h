#pragma once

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

private:
    void accept();
    void read(QTcpSocket *socket);

    Mode m_mode;
    QSslServer *m_server;
    int m_requests = 0;
};

} // namespace tolvane::test
