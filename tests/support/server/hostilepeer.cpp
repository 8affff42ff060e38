#include "support/server/hostilepeer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QTimer>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

// The longest request head read before the peer gives up on a connection.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray headerValue(const QByteArray &head, QByteArrayView name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray statusLine(int status)
{
    switch (status) {
    case 200:
        return "200 OK";
    case 401:
        return "401 Unauthorized";
    case 500:
        return "500 Internal Server Error";
    default:
        return QByteArray::number(status) + " Scripted";
    }
}

} // namespace

HostilePeer::HostilePeer(const QSslConfiguration &tls, QObject *parent) : QObject(parent), m_server(new QSslServer(this))
{
    m_server->setSslConfiguration(tls);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HostilePeer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

HostilePeer::~HostilePeer() = default;

bool HostilePeer::isListening() const
{
    return m_server->isListening();
}

QUrl HostilePeer::socketBase() const
{
    QUrl url;
    url.setScheme(u"wss"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(m_server->serverPort());
    return url;
}

QUrl HostilePeer::apiBase() const
{
    QUrl url = socketBase();
    url.setScheme(u"https"_s);
    return url;
}

void HostilePeer::setSocketScript(std::vector<Step> steps, bool answerHandshake)
{
    m_steps = std::move(steps);
    m_answerHandshake = answerHandshake;
}

void HostilePeer::setHttpAnswer(int status, QByteArray body)
{
    m_httpStatus = status;
    m_httpBody = std::move(body);
}

QByteArray HostilePeer::frameHeader(quint64 length, int opcode)
{
    QByteArray header;
    header.append(static_cast<char>(0x80 | (opcode & 0x0f)));
    if (length < 126) {
        header.append(static_cast<char>(length));
    } else if (length <= 0xffff) {
        header.append(static_cast<char>(126));
        header.append(static_cast<char>(length >> 8));
        header.append(static_cast<char>(length & 0xff));
    } else {
        header.append(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(static_cast<char>((length >> shift) & 0xff));
    }
    return header;
}

QByteArray HostilePeer::frame(const QByteArray &payload, int opcode)
{
    return frameHeader(static_cast<quint64>(payload.size()), opcode) + payload;
}

void HostilePeer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("buffer", QByteArray());
        socket->setProperty("upgraded", false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HostilePeer::read(QTcpSocket *socket)
{
    if (socket->property("upgraded").toBool()) {
        countClientFrames(socket);
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > kMaxHead)
                socket->abort();
            else
                socket->setProperty("buffer", buffer);
            return;
        }
        const QByteArray head = buffer.left(headEnd);
        const qsizetype length = headerValue(head, "content-length").toLongLong();
        if (buffer.size() < headEnd + 4 + length) {
            socket->setProperty("buffer", buffer);
            return;
        }
        buffer.remove(0, headEnd + 4 + length);
        if (headerValue(head, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            ++m_socketConnections;
            socket->setProperty("upgraded", true);
            if (!m_answerHandshake)
                return;
            const QByteArray key = headerValue(head, "sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
            const QByteArray accept = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + accept + "\r\n\r\n");
            socket->setProperty("frames", buffer);
            runScript(socket, 0, false);
            countClientFrames(socket);
            return;
        }
        ++m_httpRequests;
        socket->write("HTTP/1.1 " + statusLine(m_httpStatus) + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(m_httpBody.size()) + "\r\n\r\n" + m_httpBody);
    }
}

void HostilePeer::countClientFrames(QTcpSocket *socket)
{
    // Client frames are masked: the header, the length, four mask bytes, the payload. Only counted.
    QByteArray buffer = socket->property("frames").toByteArray() + socket->readAll();
    for (;;) {
        if (buffer.size() < 2)
            break;
        const auto byte = [&](qsizetype i) { return static_cast<quint64>(static_cast<unsigned char>(buffer[i])); };
        quint64 length = byte(1) & 0x7f;
        qsizetype at = 2;
        if (length == 126) {
            if (buffer.size() < 4)
                break;
            length = (byte(2) << 8) | byte(3);
            at = 4;
        } else if (length == 127) {
            if (buffer.size() < 10)
                break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | byte(i);
            at = 10;
        }
        if (byte(1) & 0x80)
            at += 4;
        if (static_cast<quint64>(buffer.size() - at) < length)
            break;
        if ((byte(0) & 0x0f) == 1)
            ++m_clientTextFrames;
        buffer.remove(0, at + static_cast<qsizetype>(length));
    }
    socket->setProperty("frames", buffer);
}

void HostilePeer::runScript(QTcpSocket *socket, std::size_t from, bool waited)
{
    for (std::size_t i = from; i < m_steps.size(); ++i) {
        const Step &step = m_steps[i];
        if (step.delayMs > 0 && !(waited && i == from)) {
            QTimer::singleShot(step.delayMs, socket, [this, socket, i] { runScript(socket, i, true); });
            return;
        }
        switch (step.kind) {
        case Step::Send:
            socket->write(step.bytes);
            break;
        case Step::Close:
            socket->disconnectFromHost(); // after the bytes written so far, without a closing frame
            return;
        case Step::Hold:
            return;
        }
    }
}

} // namespace tolvane::test
