#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>

#include <vector>

class QSslServer;
class QTcpSocket;

namespace tolvane::test {

/// A farm server that misbehaves on purpose, on 127.0.0.1 with TLS (the local farm server's certificate). One
/// port serves both: a websocket upgrade gets the handshake by hand and then the socket script, byte for byte
/// (so frames may be cut, oversized or malformed); any other HTTP request gets the scripted status and body.
/// Frames the client sends are read and dropped.
class HostilePeer final : public QObject {
public:
    struct Step {
        enum Kind {
            Send,  ///< these bytes as they are
            Close, ///< end the TCP connection after what was sent (no closing frame)
            Hold,  ///< send nothing more and keep the connection open
        } kind = Send;
        QByteArray bytes{};
        /// Pause before this step.
        int delayMs = 0;
    };

    explicit HostilePeer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~HostilePeer() override;

    bool isListening() const;
    /// "wss://127.0.0.1:<port>" and "https://127.0.0.1:<port>".
    QUrl socketBase() const;
    QUrl apiBase() const;

    /// What every websocket connection gets after its handshake; with `answerHandshake` false the upgrade
    /// request is read and never answered.
    void setSocketScript(std::vector<Step> steps, bool answerHandshake = true);
    /// The answer to every plain HTTP request.
    void setHttpAnswer(int status, QByteArray body);

    /// Websocket upgrade requests read, and plain HTTP requests read.
    int socketConnections() const { return m_socketConnections; }
    int httpRequests() const { return m_httpRequests; }
    /// Text frames the clients sent over their websockets.
    int clientTextFrames() const { return m_clientTextFrames; }

    /// A server frame (unmasked) with FIN set, of `opcode` (1 text, 2 binary, 8 close, 9 ping).
    static QByteArray frame(const QByteArray &payload, int opcode = 1);
    /// Only the header of a FIN frame that announces `length` payload bytes.
    static QByteArray frameHeader(quint64 length, int opcode = 1);
    static Step send(QByteArray bytes, int delayMs = 0) { return Step{Step::Send, std::move(bytes), delayMs}; }
    static Step text(const QByteArray &payload, int delayMs = 0) { return send(frame(payload), delayMs); }

private:
    void accept();
    void read(QTcpSocket *socket);
    void countClientFrames(QTcpSocket *socket);
    void runScript(QTcpSocket *socket, std::size_t from, bool waited);

    QSslServer *m_server;
    std::vector<Step> m_steps;
    bool m_answerHandshake = true;
    int m_httpStatus = 500;
    QByteArray m_httpBody;
    int m_socketConnections = 0;
    int m_httpRequests = 0;
    int m_clientTextFrames = 0;
};

} // namespace tolvane::test
