#pragma once

// The reply of a farm operation as its handler receives it: parsed, and failed when the server said it failed.

#include "sync/syncresult.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <variant>

namespace tolvane::sync {

/// The server answered an operation with "success" false (or none): the reply's message, or the operation's
/// own text when the reply has none.
class OperationFailed : public std::runtime_error {
public:
    explicit OperationFailed(const QString &message, QString textKey = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_textKey(std::move(textKey))
    {
    }
    const QString &message() const { return m_message; }
    /// The table key of `message` where it is the operation's own text rather than the server's words (a
    /// screen words it in the chosen language); empty otherwise.
    const QString &textKey() const { return m_textKey; }

private:
    QString m_message;
    QString m_textKey;
};

/// A successful operation reply. The entity lists stay in `parsed` (an absent list reads as none).
struct OperationReply {
    SyncResult parsed;
    std::optional<QString> message;
    bool success = false;
    std::optional<qint64> count;
};

/// Parses a 2xx reply body (the decoded JSON, or bytes, which are no operation reply). Raises
/// SyncResultTypeError for a reply of the wrong shape and OperationFailed with the reply's "message" or, when
/// it has none, the English table's text of `fallbackKey` (carrying the key) when "success" is not true.
OperationReply parseOperationReply(const std::variant<QByteArray, nlohmann::json> &body, const QString &fallbackKey);

/// The reply of a structure change ("Failed to update farm structures" when the reply gives no reason).
OperationReply parseStructureUpdateReply(const std::variant<QByteArray, nlohmann::json> &body);

} // namespace tolvane::sync
