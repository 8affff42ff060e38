#pragma once

// One data report that could not be sent, as the offline queue keeps it.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::sync {

/// Gives a request body a new "clientRequestId" unless it has a text one: the id under which the server applies
/// it once. Whether the body changed; a body that is no object is left alone.
bool giveClientRequestId(nlohmann::json &body);

enum class OfflineReportStatus { pending, submitting, submitted, failed };

/// "pending", "submitting", "submitted", "failed".
QString toString(OfflineReportStatus status);
std::optional<OfflineReportStatus> offlineReportStatusFromName(const QString &name);

struct QueuedReport {
    /// The creation time in milliseconds since 1970 as decimal text; unique within the queue.
    QString id;
    /// The type name of the data-report create event it replays as.
    QString eventType;
    nlohmann::json reportData = nlohmann::json::object();
    QDateTime createdAt;
    QString displayName;
    qint64 farmId = 0;
    OfflineReportStatus status = OfflineReportStatus::pending;
    std::optional<QString> errorMessage;
    int retryCount = 0;
    /// The user who queued it; only that user sees and replays it. Empty for an entry without one.
    QString userId;

    /// The stored form: "id", "eventType", "reportData", "createdAt", "displayName", "farmId", "status",
    /// "errorMessage", "retryCount", "userId", in this order.
    nlohmann::ordered_json toJson() const;
    /// None for an entry without its required members (texts, the report object, an integer farm id, a
    /// readable creation time). A missing status is pending, a missing retry count 0. An entry stored while
    /// it was being sent is pending again: that run never finished.
    static std::optional<QueuedReport> fromJson(const nlohmann::json &json);

    /// Gives the report its own "clientRequestId" unless it has one (an entry stored before reports carried
    /// it): every replay sends that id, so the server stores the report once however often a reply is lost.
    /// Whether the report changed.
    bool giveRequestId();

    friend bool operator==(const QueuedReport &, const QueuedReport &) = default;
};

} // namespace tolvane::sync
