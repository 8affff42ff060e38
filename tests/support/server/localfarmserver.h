#pragma once

#include "devserver/devserver.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>

namespace tolvane::test {

/// A local farm server for one test, in-process: every module installed, its own data folder in a QTemporaryDir,
/// ephemeral ports on 127.0.0.1. Add test routes or socket hooks through server() before or after start().
/// The process's default TLS configuration is left alone: a client trusts the server only through
/// sslConfiguration() (or caFile()), as the application does with "--ca-file".
class LocalFarmServer
{
public:
    LocalFarmServer();

    /// Starts the server; on failure the reason is in error().
    bool start();
    QString error() const { return m_error; }

    devserver::DevServer &server() { return *m_server; }
    QString dataFolder() const { return m_folder.path(); }

    /// "https://127.0.0.1:<port>".
    QUrl apiBase() const { return m_server->apiBase(); }
    /// "wss://127.0.0.1:<port>".
    QUrl socketBase() const { return m_server->socketBase(); }
    /// The API base with `path` (and an optional encoded query) on it.
    QUrl apiUrl(const QString &path) const;
    /// The socket base with `path` on it.
    QUrl socketUrl(const QString &path) const;

    QString caFile() const { return m_server->caPath(); }
    QList<QSslCertificate> caCertificates() const;
    /// The default configuration plus the server's authority; verification stays on.
    QSslConfiguration sslConfiguration() const;
    /// A request to `path` on the API that trusts the server.
    QNetworkRequest request(const QString &path) const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<devserver::DevServer> m_server;
    QString m_error;
};

} // namespace tolvane::test
