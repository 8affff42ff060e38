#pragma once

#include "sync/offlinequeuelinks.h"
#include "sync/offlinereportstates.h"

#include "engine/asyncmutex.h"
#include "engine/clock.h"
#include "engine/stateholder.h"
#include "engine/timings.h"
#include "realtime/connectionstatus.h"

#include <QtCore/QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace tolvane::realtime { class ConnectionStatusController; }
namespace tolvane::settings { class SecureStorage; }
namespace tolvane::net {
} // namespace tolvane::net

namespace tolvane::sync {

struct OfflineReportQueueTimings {
    /// From loading a queue with pending reports while connected to its run.
    engine::Duration submitDelay{std::chrono::seconds(3)};
    /// From a reconnect with the farm data loaded (or not loading) to the run.
    engine::Duration reconnectDelay{std::chrono::seconds(5)};
    /// From the farm data finishing its load after a reconnect to the run.
    engine::Duration afterFarmDataDelay{std::chrono::seconds(2)};
    /// How long a reconnect waits for farm data that is still loading before it runs anyway.
    engine::Duration farmDataWait{std::chrono::seconds(30)};
    /// From the end of a run to the removal of the reports it submitted.
    engine::Duration clearSubmittedDelay{std::chrono::seconds(5)};
    /// Between purges of expired reports.
    engine::Duration purgeInterval{std::chrono::hours(24)};
};

/// Data reports whose sending failed, kept in the secure key store under "offline_reports" and replayed into
/// the data-report controller when the connection is back and the farm data is loaded. Reports older than
/// 7 days are dropped.
///
/// Every entry carries the user who queued it: the state lists, and a run replays, only the signed-in user's
/// reports, and a run only those of the selected farm; the other users' entries are stored back untouched.
/// A report leaves the queue after its own replay succeeded, never before. Handlers overlap, so each one
/// changes the list as it stands when it acts, and every save writes the latest list.
class OfflineReportQueue final : public engine::StateHolder<OfflineQueueState> {
public:
    /// Age from which a report is dropped at a purge.
    static constexpr qint64 kMaxAgeSeconds = 7 * 24 * 60 * 60;
    static constexpr const char *kStorageKey = "offline_reports";
    /// Where a stored value that cannot be read is set aside before the next save replaces it.
    static constexpr const char *kUnreadableStorageKey = "offline_reports_unreadable";

    OfflineReportQueue(settings::SecureStorage &storage, realtime::ConnectionStatusController &connection,
                       OfflineFarmDataWatch &farmData, OfflineReportReplayer &replayer, OfflineSessionSource session,
                       const engine::Clock &clock = engine::systemClock(), OfflineReportQueueTimings timings = {},
                       QObject *parent = nullptr);
    ~OfflineReportQueue() override;

    /// Stops the timers and the watches; later events are ignored.
    void close() override;

    /// The queue's line to the key store (defined in the source file).
    struct StoreLine;

private:
    QCoro::Task<> load(const LoadQueuedReports &, Emitter &emit);
    QCoro::Task<> onQueue(const QueueReport &event, Emitter &emit);
    QCoro::Task<> submitAll(const SubmitQueuedReports &, Emitter &emit);
    QCoro::Task<> onDelete(const DeleteQueuedReport &event, Emitter &emit);
    QCoro::Task<> onRetry(const RetryQueuedReport &event, Emitter &emit);
    QCoro::Task<> onClearSubmitted(const ClearSubmittedReports &, Emitter &emit);
    QCoro::Task<> purgeOld(const PurgeExpiredReports &, Emitter &emit);

    /// The reports of the stored value; malformed entries are skipped (and the value set aside). Raises when
    /// the key store cannot be read, so that nothing saved later replaces what it holds.
    QCoro::Task<std::vector<QueuedReport>> loadQueue();
    /// Writes the latest list (the state's, the other users' and the early reports); failures are ignored.
    /// Not a coroutine of this object: the write finishes even when the holder is gone meanwhile.
    QCoro::Task<> saveQueue();
    std::vector<QueuedReport> storedList() const;
    bool hasId(const QString &id) const;

    const OfflineReportsState *listState() const;
    /// Replaces the list, keeping the submitting flag unless given.
    void emitList(Emitter &emit, std::vector<QueuedReport> reports, std::optional<bool> submitting = std::nullopt);
    QueuedReport newReport(const QueueReport &event, const QString &userId) const;
    template<typename Event>
    void post(Event event);

    void scheduleSubmit(engine::Duration delay);
    void startDailyCheck();
    void onConnectionState();
    void onConnected();
    void onFarmDataPhase(FarmDataPhase phase);
    /// The user whose list is shown, when that user is still the signed-in one.
    std::optional<OfflineQueueSession> ownerSession() const;

    settings::SecureStorage &m_storage;
    realtime::ConnectionStatusController &m_connection;
    OfflineFarmDataWatch &m_farmData;
    OfflineReportReplayer &m_replayer;
    OfflineSessionSource m_session;
    const engine::Clock &m_clock;
    OfflineReportQueueTimings m_timings;

    QString m_owner;                    // the user the shown list belongs to
    std::vector<QueuedReport> m_others; // entries of other users, kept as they are
    std::vector<QueuedReport> m_early;  // queued before a list was loaded
    bool m_loaded = false;
    bool m_busy = false;
    bool m_waitingForFarmData = false;
    realtime::ConnectionStatus m_lastStatus = realtime::ConnectionStatus::initial;
    QTimer m_submitTimer;
    QTimer m_farmDataWaitTimer;
    QTimer m_dailyTimer;
    std::shared_ptr<StoreLine> m_store;
    std::vector<QMetaObject::Connection> m_watches;
};

} // namespace tolvane::sync
