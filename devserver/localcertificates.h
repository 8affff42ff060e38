#pragma once

#include <QtCore/QString>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>

#include <optional>

namespace tolvane::devserver {

/// The TLS material of the local farm server, kept in its data folder: a certificate authority of its own and a
/// certificate for "localhost" and 127.0.0.1 issued by it. Clients trust the authority's file explicitly; nothing
/// is added to the system's trust store.
class LocalCertificates
{
public:
    static constexpr auto CaFileName = "ca.pem";
    static constexpr auto CaKeyFileName = "ca-key.pem";
    static constexpr auto ServerFileName = "server.pem";
    static constexpr auto ServerKeyFileName = "server-key.pem";

    /// Loads the certificates from `folder`, reusing what is valid. An authority that is missing, unreadable or
    /// about to expire is made anew (with a new server certificate); a server certificate that is missing, not
    /// issued by the authority, not for localhost and 127.0.0.1, or about to expire is issued anew. Key files are
    /// owner-only. Returns nullopt with `error` set when the files cannot be written or read back.
    static std::optional<LocalCertificates> ensure(const QString &folder, QString *error);

    /// Absolute path of the authority's PEM file: what a client is told to trust.
    QString caPath() const { return m_caPath; }
    QSslCertificate ca() const { return m_ca; }
    QSslCertificate server() const { return m_server; }
    /// A server-side TLS configuration presenting the server certificate (and its authority) with its key.
    QSslConfiguration serverConfiguration() const;

private:
    QString m_caPath;
    QSslCertificate m_ca;
    QSslCertificate m_server;
    QSslKey m_serverKey;
};

} // namespace tolvane::devserver
