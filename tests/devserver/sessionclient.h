/*
 * Opens a web socket to a LocalFarmServer and keeps what arrives, so that a test can look at it
 * afterwards. The constructor connects the handlers, so they are in place before open() starts the
 * connection. Each text frame then lands in rawFrames and, parsed, in received, which ofType()
 * filters.
 */
#pragma once

#include "support/server/localfarmserver.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtWebSockets/QWebSocket>

#include <nlohmann/json.hpp>

#include <vector>

namespace tolvane::test {

/// A client socket of the session endpoint that records what it is sent and how it closed.
struct SessionClient {
    QWebSocket socket;
    std::vector<nlohmann::json> received;
    QStringList rawFrames;
    bool closed = false;

    SessionClient()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
            rawFrames.append(text);
            // With exceptions off, a frame that is not JSON becomes a discarded value, so
            // received[i] still belongs to rawFrames[i].
            received.push_back(nlohmann::json::parse(text.toStdString(), nullptr, false));
        });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
    }
    void open(LocalFarmServer &server, const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QNetworkRequest request(server.socketUrl(path));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        socket.setSslConfiguration(server.sslConfiguration());
        socket.open(request);
    }
    /// The messages received so far of that "type".
    std::vector<nlohmann::json> ofType(const char *type) const
    {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json &message : received) {
            // value() throws on anything but an object, so arrays and discarded frames are passed
            // over first.
            if (message.is_object() && message.value("type", std::string()) == type)
                out.push_back(message);
        }
        return out;
    }
};

} // namespace tolvane::test
