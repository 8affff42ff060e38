/*
 * Accepts TLS connections on loopback and cuts each socket's byte stream into whole requests,
 * using the blank line after the headers and the Content-Length. accept() wires every new socket
 * to read(), which parks an unfinished request in the socket's "buffer" property until more bytes
 * arrive. No reply is ever written; the mode only decides whether a connection is aborted once a
 * whole request is in.
 */
#include "misbehavingserver.h"

#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>

using namespace Qt::StringLiterals;

namespace tolvane::test {

MisbehavingServer::MisbehavingServer(Mode mode, const QSslConfiguration &tls) : m_mode(mode), m_server(new QSslServer(this))
{
    m_server->setSslConfiguration(tls);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &MisbehavingServer::accept);
    // Port 0 lets the system choose a free port, which apiBase() reads back afterwards.
    m_server->listen(QHostAddress::LocalHost, 0);
}

MisbehavingServer::~MisbehavingServer() = default;

bool MisbehavingServer::isListening() const
{
    return m_server->isListening();
}

QUrl MisbehavingServer::apiBase() const
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(m_server->serverPort());
    return url;
}

void MisbehavingServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void MisbehavingServer::read(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's CRLF CRLF; a request without Content-Length counts as complete
        // there.
        if (buffer.size() < headerEnd + 4 + length)
            break;
        m_heads.append(buffer.left(headerEnd));
        buffer.remove(0, headerEnd + 4 + length);
        ++m_requests;
        if (m_mode == Mode::DropAfterRequest) {
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
    socket->setProperty("buffer", buffer);
}

} // namespace tolvane::test
