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
    explicit OperationFailed(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

/// A successful operation reply. The entity lists stay in `parsed` (an absent list reads as none).
struct OperationReply {
    SyncResult parsed;
    std::optional<QString> message;
    bool success = false;
    std::optional<qint64> count;
};

/// Parses a 2xx reply body (the decoded JSON, or bytes, which are no operation reply). Raises
/// SyncResultTypeError for a reply of the wrong shape and OperationFailed with the reply's "message" or
/// `fallbackMessage` when "success" is not true.
OperationReply parseOperationReply(const std::variant<QByteArray, nlohmann::json> &body, const QString &fallbackMessage);

/// The reply of a structure change ("Failed to update farm structures" when the reply gives no reason).
OperationReply parseStructureUpdateReply(const std::variant<QByteArray, nlohmann::json> &body);

} // namespace tolvane::sync
