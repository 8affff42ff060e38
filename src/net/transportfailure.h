#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtNetwork/QNetworkReply>

#include <exception>

namespace tolvane::net {

/// A request that got no HTTP reply. Classified from Qt's error kind, never from the words of its text.
class TransportFailure : public std::exception {
public:
    enum class Kind {
        Deadline,   ///< no reply within the time limit the caller gave the attempt
        Timeout,    ///< the network layer itself timed out
        Tls,        ///< the TLS handshake failed (certificate, protocol)
        Connection, ///< refused, unreachable, name not resolved, or the connection dropped
        Other,      ///< anything else (protocol error, redirect refused, ...)
    };

    /// `requestSent`: the request (with its body) may have reached the server; `idempotent`: the request may
    /// arrive twice without harm (GET, DELETE).
    TransportFailure(Kind kind, bool requestSent, bool idempotent, QString detail,
                     QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError);

    /// The kind Qt's error code stands for.
    static Kind classify(QNetworkReply::NetworkError error);

    Kind kind() const { return m_kind; }
    bool requestSent() const { return m_requestSent; }
    /// False when sending the request again could apply it twice on the server.
    bool safeToResend() const { return !m_requestSent || m_idempotent; }
    QNetworkReply::NetworkError networkError() const { return m_error; }
    /// Qt's description of the failure (no headers or bodies in it).
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    bool m_requestSent;
    bool m_idempotent;
    QString m_detail;
    QNetworkReply::NetworkError m_error;
    QByteArray m_what;
};

} // namespace tolvane::net
