#pragma once

#include "database/farmdatabase.h"
#include "sync/syncjob.h"
#include "sync/synclink.h"
#include "sync/synctimings.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tolvane::sync {

/// Table key -> the mark to send (none asks for every row), in the order the tables were named.
using TableRequest = std::vector<std::pair<QString, std::optional<qint64>>>;

/// The "syncRequest" object of a table request.
nlohmann::json requestObject(const TableRequest &tables);

/// Asks the server for the rows of single tables of the selected farm that changed since the farm's marks,
/// and applies the replies. Requests are collected for a short while and sent as one "sync_request"; a table
/// is in flight from its request until its reply was applied. A reply is applied in a background job on its
/// own database object; replies arriving meanwhile wait their turn. Tables that failed are asked again with a
/// higher retry count, at most twice (the second time for all rows of an emptied table).
/// Everything here runs on the UI thread; no failure leaves the engine.
class EntitySyncEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntitySyncEngine)
public:
    /// `database` is the UI thread's object; jobs open their own on its file.
    EntitySyncEngine(SyncLink &link, db::FarmDatabase &database, SyncTimings timings = {}, QObject *parent = nullptr);
    ~EntitySyncEngine() override;

    void start();
    /// Cancels the batch, forgets pending, queued and in-flight tables; an apply under way ends without effect.
    void stop();
    bool isActive() const { return m_active; }
    bool isBusy() const { return m_busy; }

    /// Queues the tables with the farm's marks, leaving out tables in flight; nothing without a selected farm.
    void requestTables(const QStringList &tables);
    /// Merges into the pending batch (a table already pending takes the new mark) and restarts the batch wait.
    void queueRequest(const TableRequest &tables);
    /// Applies a "sync_response": later replies wait until the one being applied is done.
    QCoro::Task<> applySyncResponse(nlohmann::json message);
    /// Sends a request at once, outside the batch (full sync, change notifications).
    QCoro::Task<> sendNow(nlohmann::json tables, int retryCount);

    QSet<QString> inFlight() const { return m_inFlight; }
    QStringList pendingTables() const;

Q_SIGNALS:
    /// A reply was applied: the tables that succeeded and failed, with the reply's retry count. `error` is set
    /// when the job could not run.
    void replyApplied(const QStringList &successful, const QStringList &failed, int retryCount,
                      const std::optional<QString> &error);
    /// A reply was not applied (not active, not successful, another farm's, malformed or without data).
    void replyDropped();

private:
    QCoro::Task<> applyOne(nlohmann::json message, quint64 generation);
    /// The tables not in flight, each with the mark `markToSend` makes of the selected farm's mark; empty
    /// without a selected farm.
    TableRequest markedRequest(const QStringList &tables,
                               const std::function<std::optional<qint64>(std::optional<qint64>)> &markToSend);
    void retryFailedTables(const QStringList &failed, int retryCount);
    void mergePending(const TableRequest &tables, int retryCount);
    void flushPending();
    void forget(const QStringList &tables);

    SyncLink &m_link;
    db::FarmDatabase &m_database;
    SyncTimings m_timings;
    bool m_active = false;
    bool m_busy = false;
    bool m_flushWaiting = false;
    quint64 m_generation = 0;
    QSet<QString> m_inFlight;
    TableRequest m_pending;
    int m_pendingRetry = 0;
    std::deque<nlohmann::json> m_replies;
    /// The farm of the last request sent: a reply without a farm id of its own belongs to it.
    std::optional<qint64> m_requestFarm;
    QTimer m_batchTimer;
};

} // namespace tolvane::sync
