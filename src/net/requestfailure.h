#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <utility>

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
    /// A failure this program words itself: the English table's text of `key` is its message (for the logs),
    /// and a screen shows the key's text in the language.
    static RequestFailure own(Kind kind, const QString &key, QList<std::pair<QString, QString>> params = {});

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    /// The table key of the message; empty where it holds another layer's words.
    const QString &textKey() const { return m_textKey; }
    const QList<std::pair<QString, QString>> &textParams() const { return m_textParams; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
    QString m_textKey;
    QList<std::pair<QString, QString>> m_textParams;
};

} // namespace tolvane::net
