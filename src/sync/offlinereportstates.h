#pragma once

// The events and states of OfflineReportQueue.

#include "sync/offlinereport.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <variant>
#include <vector>

namespace tolvane::locale { class Translations; }

namespace tolvane::sync {

struct LoadQueuedReports {};
struct QueueReport {
    QString eventType;
    nlohmann::json reportData = nlohmann::json::object();
    QString displayName;
    qint64 farmId = 0;
};
struct SubmitQueuedReports {};
struct DeleteQueuedReport {
    QString id;
};
struct RetryQueuedReport {
    QString id;
};
struct ClearSubmittedReports {};
struct PurgeExpiredReports {};

struct OfflineReportsInitial {
    friend bool operator==(const OfflineReportsInitial &, const OfflineReportsInitial &) = default;
};
struct OfflineReportsLoading {
    friend bool operator==(const OfflineReportsLoading &, const OfflineReportsLoading &) = default;
};
/// The signed-in user's queued reports, in queue order.
struct OfflineReportsState {
    std::vector<QueuedReport> reports;
    bool isSubmitting = false;

    std::vector<QueuedReport> pendingReports() const { return withStatus(OfflineReportStatus::pending); }
    std::vector<QueuedReport> failedReports() const { return withStatus(OfflineReportStatus::failed); }
    int pendingCount() const { return int(pendingReports().size()); }
    int failedCount() const { return int(failedReports().size()); }

    friend bool operator==(const OfflineReportsState &, const OfflineReportsState &) = default;

private:
    std::vector<QueuedReport> withStatus(OfflineReportStatus status) const
    {
        std::vector<QueuedReport> out;
        for (const QueuedReport &report : reports)
            if (report.status == status)
                out.push_back(report);
        return out;
    }
};
struct OfflineReportsFailure {
    /// The failure in English, for the logs.
    QString message;
    /// The table key of the failure, which takes `detail` (a lower layer's words) as its "{error}".
    QString textKey{};
    QString detail{};
    friend bool operator==(const OfflineReportsFailure &, const OfflineReportsFailure &) = default;

    /// A failure worded by `key`, its message the English table's words.
    static OfflineReportsFailure of(const QString &key, const QString &detail = {});
};

/// The failure as a person reads it, in `t`'s language.
QString shownMessage(const OfflineReportsFailure &failure, const locale::Translations &t);

using OfflineQueueState = std::variant<OfflineReportsInitial, OfflineReportsLoading, OfflineReportsState,
                                       OfflineReportsFailure>;

} // namespace tolvane::sync
