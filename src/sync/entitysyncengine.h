#pragma once

#include "database/farmdatabase.h"
#include "sync/syncjob.h"
#include "sync/synclink.h"
#include "sync/synctimings.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolvane::sync {

/// A reply written to a file while it waits: the file, or the reply itself when it could not be written.
struct SpooledReply {
    QString path;
    nlohmann::json message;
};
/// Replies held in memory while another is applied; later ones wait in files.
constexpr std::size_t RepliesHeldWaiting = 2;

/// Table key -> the mark to send (none asks for every row), in the order the tables were named.
using TableRequest = std::vector<std::pair<QString, std::optional<qint64>>>;

/// The "syncRequest" object of a table request.
nlohmann::json requestObject(const TableRequest &tables);

/// Asks the server for the rows of single tables of the selected farm that changed since the farm's marks,
/// and applies the replies. Requests are collected for a short while and sent as one "sync_request" per retry
/// count; a table is in flight from its request until its reply was applied, or until a reply to that request
/// arrived that refused it, left the table out or was dropped. A reply is applied in a background job on its own
/// database object; replies arriving meanwhile wait their turn. Tables that failed, and tables a successful reply
/// left out, are asked again with a higher retry count, at most twice (the second time for all rows of an emptied
/// table).
///
/// Every request the engine sends is remembered with its farm, its retry count and the tables it asked for every
/// row, under a request id it carries. A reply belongs to the request whose id it echoes; a reply without one to
/// the oldest unanswered request that names its tables (the server answers in order); a reply that matches no
/// request to its own "farmId", else to the farm of the last request sent. A reply asked for another farm than
/// the selected one is dropped. A table is emptied before it is written only when its own request asked it for
/// every row with retry count 2.
///
/// An answer may come in several replies, all but the last with "hasMore" true: its request stays unanswered
/// until the last. A table whose rows go on in a later reply ("partialTables") stays in flight; its pages are
/// written as they come, but it is verified, marked and counted done only with its last page, and not when one
/// of its pages was not written. A table asked to be emptied first is emptied before its first page only.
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
    /// Merges into the pending batch (a table already pending takes the new mark and retry count 0) and restarts
    /// the batch wait.
    void queueRequest(const TableRequest &tables);
    /// Applies a "sync_response": later replies wait until the one being applied is done.
    QCoro::Task<> applySyncResponse(nlohmann::json message);
    /// Sends a request at once, outside the batch (full sync, change notifications).
    QCoro::Task<> sendNow(nlohmann::json tables, int retryCount);

    QSet<QString> inFlight() const { return m_inFlight; }
    QStringList pendingTables() const;
    /// Requests sent and not answered yet.
    std::size_t unansweredRequests() const { return m_sent.size(); }
    /// Whether a reply given now is held in memory: nothing is applied, or fewer than RepliesHeldWaiting wait.
    /// A reader that can stop reading (a page not read yet) waits for readyForReplies() otherwise, so a long
    /// answer is read only a few pages ahead of its writing; a reply given anyway waits in a file.
    bool wantsReplies() const { return !m_busy || m_replies.size() < RepliesHeldWaiting; }

Q_SIGNALS:
    /// A reply was applied: the tables that succeeded and failed, with the reply's retry count. `error` is set
    /// when the job could not run.
    void replyApplied(const QStringList &successful, const QStringList &failed, int retryCount,
                      const std::optional<QString> &error);
    /// A reply was not applied (not active, not successful, another farm's, malformed or without data).
    void replyDropped();
    /// wantsReplies() turned true: a waiting reply was taken up, or the last one is done. It can come from inside
    /// the applySyncResponse() call that handed a reply over, so a reader that gives the next reply from it
    /// connects with Qt::QueuedConnection (or otherwise guards against being entered again).
    void readyForReplies();

private:
    struct PendingTable {
        QString table;
        std::optional<qint64> mark;
        int retryCount = 0;
        /// The farm whose mark it is.
        qint64 farm = 0;
    };
    struct SentRequest {
        qint64 id = 0;
        std::optional<qint64> farm;
        int retryCount = 0;
        /// Table key -> asked for every row (null mark).
        std::map<QString, bool> allRows;
        /// Of an answer in several replies: the tables its replies so far carried, and those of which a page
        /// was not written.
        std::set<QString> carried;
        std::set<QString> failedPages;
        /// The database object its pages' jobs share while its replies go on.
        std::shared_ptr<KeptConnection> kept;
    };

    QCoro::Task<> applyOne(nlohmann::json message, quint64 generation);
    /// The request a reply answers, taken out of the unanswered ones: by its id, or else the oldest that names
    /// all of `tables` (failing that, any of them).
    std::optional<SentRequest> takeRequest(std::optional<qint64> requestId, const QStringList &tables);
    /// As takeRequest(), leaving the request among the unanswered ones (more replies to it follow).
    std::optional<SentRequest> peekRequest(std::optional<qint64> requestId, const QStringList &tables);
    std::deque<SentRequest>::iterator findRequest(std::optional<qint64> requestId, const QStringList &tables);
    SentRequest *unansweredRequest(qint64 id);
    /// The tables not in flight, each with the mark `markToSend` makes of the selected farm's mark; empty
    /// without a selected farm.
    TableRequest markedRequest(const QStringList &tables,
                               const std::function<std::optional<qint64>(std::optional<qint64>)> &markToSend);
    void retryFailedTables(const QStringList &failed, int retryCount);
    /// Asks again, one retry count higher (at most twice, as failed tables), for tables a reply left out.
    void retryLeftOut(const QStringList &leftOut, int retryCount);
    static QStringList tablesOf(const SentRequest &request);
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
    std::vector<PendingTable> m_pending;
    /// A reply waiting for the one being applied. Past the first few, a reply waits in a file of its own (see
    /// spoolFolder()), so a long answer arriving faster than it is written does not pile up in memory.
    struct WaitingReply {
        nlohmann::json message;
        std::optional<QFuture<SpooledReply>> spooled;
    };
    QString spoolFolder() const;
    void dropWaiting();
    std::deque<WaitingReply> m_replies;
    /// Unanswered requests, oldest first.
    std::deque<SentRequest> m_sent;
    qint64 m_lastRequestId = 0;
    /// The farm of the last request sent: a reply that matches no request and names no farm belongs to it.
    std::optional<qint64> m_requestFarm;
    QTimer m_batchTimer;
};

} // namespace tolvane::sync
