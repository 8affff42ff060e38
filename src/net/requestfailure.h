#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

namespace tolvane::net {

/// A failure of the API layer that is not an `ApiError`: a fixed text such as "Token not found",
/// "Failed to parse server response: ..." or "Operation failed after 2 attempts: ...".
class RequestFailure : public std::exception {
public:
    enum class Kind {
        Parse,          ///< a 2xx reply that could not be decoded or parsed: never retried
        MissingToken,   ///< no stored access token
        RefreshFailed,  ///< the token refresh failed without an ApiError
        InvalidRequest, ///< a request the client refuses to send (unsupported method, bad path)
        Exhausted,      ///< the last attempt of a retried operation failed
    };

    RequestFailure(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

} // namespace tolvane::net
