#include "sync/entitysyncengine.h"

#include "database/entitysyncrows.h"
#include "engine/background.h"
#include "realtime/farmdatalink.h"
#include "sync/logging.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

namespace {

QStringList keysOf(const json &object)
{
    QStringList keys;
    if (object.is_object()) {
        for (const auto &[key, value] : object.items())
            keys.append(QString::fromStdString(key));
    }
    return keys;
}

/// A member of the reply, moved out of it: `fallback` when absent or null, the member itself when of the
/// expected kind; anything else throws (a malformed reply).
json memberOf(json &message, const char *name, json fallback, bool (json::*isKind)() const noexcept)
{
    const auto it = message.find(name);
    if (it == message.end() || it->is_null())
        return fallback;
    if (!((*it).*isKind)())
        throw std::invalid_argument(std::string("malformed \"") + name + "\"");
    return std::move(*it);
}

/// The reply's "requestId" when it is an integer (a server that does not echo one sends none).
std::optional<qint64> requestIdOf(const json &message)
{
    const auto it = message.find("requestId");
    if (it == message.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

/// Writes `message` as CBOR to a new owner-only file in `folder`; the message itself when that fails.
SpooledReply spoolReply(json message, const QString &folder)
{
    try {
        QDir().mkpath(folder);
        QTemporaryFile file(folder + u"/reply-XXXXXX"_s);
        file.setAutoRemove(false);
        if (file.open()) {
            const std::vector<std::uint8_t> bytes = json::to_cbor(message);
            if (file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size())
                && file.flush()) {
                file.close();
                return SpooledReply{file.fileName(), json()};
            }
            file.remove();
        }
    } catch (const std::exception &) {
        // Kept in memory instead.
    }
    qCInfo(lcSync) << "a waiting sync reply could not be written aside: it waits in memory";
    return SpooledReply{QString(), std::move(message)};
}

/// The reply of a spool file, which is removed; a discarded value when it cannot be read back.
json readSpooledReply(const QString &path)
{
    QFile file(path);
    json message(json::value_t::discarded);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        message = json::from_cbor(bytes.begin(), bytes.end(), true, false);
        file.close();
    }
    QFile::remove(path);
    return message;
}

/// A reply that is no longer wanted leaves no file behind once its writing is done.
void removeWhenWritten(QFuture<SpooledReply> &spooled)
{
    spooled.then([](const SpooledReply &written) {
        if (!written.path.isEmpty())
            QFile::remove(written.path);
    });
}

/// At most this many requests are remembered; a server that never answers cannot grow the list.
constexpr std::size_t MaxUnansweredRequests = 64;

} // namespace

json requestObject(const TableRequest &tables)
{
    json object = json::object();
    for (const auto &[table, mark] : tables)
        object[table.toStdString()] = mark ? json(*mark) : json();
    return object;
}

EntitySyncEngine::EntitySyncEngine(SyncLink &link, db::FarmDatabase &database, SyncTimings timings, QObject *parent)
    : QObject(parent), m_link(link), m_database(database), m_timings(timings)
{
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &EntitySyncEngine::flushPending);
}

EntitySyncEngine::~EntitySyncEngine()
{
    dropWaiting();
}

QString EntitySyncEngine::spoolFolder() const
{
    const QString directory = m_database.options().directory;
    return (directory.isEmpty() ? db::defaultFarmDatabaseDirectory() : directory) + u"/sync-replies"_s;
}

void EntitySyncEngine::dropWaiting()
{
    for (WaitingReply &waiting : m_replies) {
        if (waiting.spooled)
            removeWhenWritten(*waiting.spooled);
    }
    m_replies.clear();
}

void EntitySyncEngine::start()
{
    if (!m_active) {
        // Files of replies a session before this one left waiting (the app ended meanwhile).
        QDir folder(spoolFolder());
        for (const QString &name : folder.entryList({u"reply-*"_s}, QDir::Files))
            folder.remove(name);
    }
    m_active = true;
}

void EntitySyncEngine::stop()
{
    if (!m_active)
        return;
    const bool wasFull = !wantsReplies();
    m_active = false;
    ++m_generation;
    m_batchTimer.stop();
    m_inFlight.clear();
    m_pending.clear();
    m_sent.clear();
    dropWaiting();
    m_flushWaiting = false;
    m_busy = false;
    if (wasFull)
        Q_EMIT readyForReplies();
}

QStringList EntitySyncEngine::pendingTables() const
{
    QStringList tables;
    for (const PendingTable &entry : m_pending)
        tables.append(entry.table);
    return tables;
}

TableRequest EntitySyncEngine::markedRequest(const QStringList &tables,
                                             const std::function<std::optional<qint64>(std::optional<qint64>)> &markToSend)
{
    const std::optional<qint64> farm = m_link.selectedFarmId();
    if (!farm)
        return {};
    const std::vector<db::EntitySync> marks = db::entitySyncRowsForFarm(m_database, *farm);
    TableRequest request;
    for (const QString &table : tables) {
        if (m_inFlight.contains(table))
            continue;
        const auto mark = std::find_if(marks.begin(), marks.end(),
                                       [&](const db::EntitySync &row) { return row.entityTable == table; });
        request.emplace_back(table, markToSend(mark == marks.end() ? std::nullopt
                                                                   : std::optional<qint64>(mark->lastModified)));
    }
    return request;
}

void EntitySyncEngine::requestTables(const QStringList &tables)
{
    if (!m_active)
        return;
    try {
        const TableRequest request = markedRequest(tables, [](std::optional<qint64> mark) { return mark; });
        if (!request.empty())
            queueRequest(request);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a table request was not queued:" << e.what();
    }
}

void EntitySyncEngine::queueRequest(const TableRequest &tables)
{
    if (!m_active)
        return;
    mergePending(tables, 0);
}

void EntitySyncEngine::mergePending(const TableRequest &tables, int retryCount)
{
    const std::optional<qint64> farm = m_link.selectedFarmId();
    if (!farm)
        return;
    for (const auto &[table, mark] : tables) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&wanted = table](const PendingTable &entry) { return entry.table == wanted; });
        // Each table keeps its own retry count: a table waiting beside a retried one is not retried with it.
        if (it != m_pending.end())
            *it = PendingTable{table, mark, retryCount, *farm};
        else
            m_pending.push_back(PendingTable{table, mark, retryCount, *farm});
    }
    m_batchTimer.start(engine::toTimerMs(m_timings.batchDelay));
}

void EntitySyncEngine::flushPending()
{
    if (m_pending.empty() || !m_active)
        return;
    if (m_busy) {
        // Sent as soon as the reply being applied is done, so no table waits for a later request.
        m_flushWaiting = true;
        return;
    }
    const std::vector<PendingTable> batch = std::exchange(m_pending, {});
    const std::optional<qint64> farm = m_link.selectedFarmId();
    // One request per retry count, so the count the server sees is that of every table it names. Marks read
    // for a farm that is no longer selected are not sent.
    std::map<int, TableRequest> byRetry;
    for (const PendingTable &entry : batch) {
        if (farm && entry.farm == *farm)
            byRetry[entry.retryCount].emplace_back(entry.table, entry.mark);
    }
    for (const auto &[retryCount, tables] : byRetry) {
        for (const auto &entry : tables)
            m_inFlight.insert(entry.first);
        sendNow(requestObject(tables), retryCount);
    }
}

QCoro::Task<> EntitySyncEngine::sendNow(json tables, int retryCount)
{
    SentRequest sent;
    sent.id = ++m_lastRequestId;
    sent.farm = m_link.selectedFarmId();
    sent.retryCount = retryCount;
    if (tables.is_object()) {
        for (const auto &[table, mark] : tables.items())
            sent.allRows[QString::fromStdString(table)] = mark.is_null();
    }
    m_requestFarm = sent.farm;
    const qint64 id = sent.id;
    m_sent.push_back(std::move(sent));
    if (m_sent.size() > MaxUnansweredRequests) {
        // Given up on: its tables may be asked again.
        forget(tablesOf(m_sent.front()));
        m_sent.pop_front();
    }
    try {
        co_await m_link.sendSyncRequest(std::move(tables), retryCount, id);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a sync request was not sent:" << e.what();
    }
}

std::deque<EntitySyncEngine::SentRequest>::iterator EntitySyncEngine::findRequest(std::optional<qint64> requestId,
                                                                                  const QStringList &tables)
{
    auto found = m_sent.end();
    if (requestId) {
        found = std::find_if(m_sent.begin(), m_sent.end(), [&](const SentRequest &r) { return r.id == *requestId; });
    } else if (!tables.isEmpty()) {
        const auto names = [&](const SentRequest &r, bool all) {
            const auto named = [&](const QString &table) { return r.allRows.contains(table); };
            return all ? std::all_of(tables.begin(), tables.end(), named)
                       : std::any_of(tables.begin(), tables.end(), named);
        };
        found = std::find_if(m_sent.begin(), m_sent.end(), [&](const SentRequest &r) { return names(r, true); });
        if (found == m_sent.end())
            found = std::find_if(m_sent.begin(), m_sent.end(), [&](const SentRequest &r) { return names(r, false); });
    }
    return found;
}

std::optional<EntitySyncEngine::SentRequest> EntitySyncEngine::takeRequest(std::optional<qint64> requestId,
                                                                           const QStringList &tables)
{
    const auto found = findRequest(requestId, tables);
    if (found == m_sent.end())
        return std::nullopt;
    SentRequest request = std::move(*found);
    m_sent.erase(found);
    return request;
}

std::optional<EntitySyncEngine::SentRequest> EntitySyncEngine::peekRequest(std::optional<qint64> requestId,
                                                                           const QStringList &tables)
{
    const auto found = findRequest(requestId, tables);
    if (found == m_sent.end())
        return std::nullopt;
    return *found;
}

EntitySyncEngine::SentRequest *EntitySyncEngine::unansweredRequest(qint64 id)
{
    const auto found = std::find_if(m_sent.begin(), m_sent.end(), [id](const SentRequest &r) { return r.id == id; });
    return found == m_sent.end() ? nullptr : &*found;
}

void EntitySyncEngine::forget(const QStringList &tables)
{
    for (const QString &table : tables)
        m_inFlight.remove(table);
}

QCoro::Task<> EntitySyncEngine::applySyncResponse(json message)
{
    if (!m_active) {
        Q_EMIT replyDropped();
        co_return;
    }
    if (m_busy && m_replies.size() >= RepliesHeldWaiting) {
        auto write = [message = std::move(message), folder = spoolFolder()]() mutable {
            return spoolReply(std::move(message), folder);
        };
        WaitingReply waiting;
        waiting.spooled = QtConcurrent::run(&engine::backgroundPool(), std::move(write));
        m_replies.push_back(std::move(waiting));
    } else {
        m_replies.push_back(WaitingReply{std::move(message), std::nullopt});
    }
    if (m_busy)
        co_return; // the apply under way takes it up when it is done

    QPointer<EntitySyncEngine> self(this);
    const quint64 generation = m_generation;
    m_busy = true;
    while (!m_replies.empty()) {
        WaitingReply next = std::move(m_replies.front());
        const bool wasFull = !wantsReplies();
        m_replies.pop_front();
        if (wasFull) {
            Q_EMIT readyForReplies();
            if (!self || generation != m_generation) {
                if (next.spooled)
                    removeWhenWritten(*next.spooled);
                co_return;
            }
        }
        json reply = std::move(next.message);
        if (next.spooled) {
            QFuture<SpooledReply> written = *next.spooled;
            SpooledReply spooled = co_await written;
            if (!self || generation != m_generation) {
                if (!spooled.path.isEmpty())
                    QFile::remove(spooled.path);
                co_return;
            }
            if (spooled.path.isEmpty()) {
                reply = std::move(spooled.message);
            } else {
                // Shared, so the reply crosses back without a copy of it on this thread.
                auto readBack = [path = spooled.path] { return std::make_shared<json>(readSpooledReply(path)); };
                const std::shared_ptr<json> read = co_await engine::runInBackground(std::move(readBack));
                reply = std::move(*read);
            }
            if (!self || generation != m_generation)
                co_return;
            if (reply.is_discarded()) {
                // Which tables it carried is lost with it: no answer under way may be marked done now, so
                // their later replies are dropped and their tables asked again by the next sync.
                qCWarning(lcSync) << "a waiting sync reply could not be read back: the answers under way are dropped";
                m_sent.clear();
                m_inFlight.clear();
                Q_EMIT replyDropped();
                continue;
            }
        }
        co_await applyOne(std::move(reply), generation);
        if (!self || generation != m_generation)
            co_return; // stopped meanwhile: the engine was reset
    }
    m_busy = false;
    if (std::exchange(m_flushWaiting, false))
        flushPending();
    Q_EMIT readyForReplies();
}

QCoro::Task<> EntitySyncEngine::applyOne(json message, quint64 generation)
{
    QPointer<EntitySyncEngine> self(this);
    QStringList tables;
    try {
        const std::optional<qint64> farm = m_link.selectedFarmId();
        const std::optional<qint64> requestId = requestIdOf(message);
        const bool success = memberOf(message, "success", json(false), &json::is_boolean).get<bool>();
        if (!success || !farm) {
            // Answered, if only with a refusal: its tables may be asked again. Without an id it answers the
            // oldest request, as the server answers in order.
            std::optional<SentRequest> refused = takeRequest(requestId, {});
            if (!requestId && !m_sent.empty()) {
                refused = std::move(m_sent.front());
                m_sent.pop_front();
            }
            if (refused)
                forget(tablesOf(*refused));
            Q_EMIT replyDropped();
            co_return;
        }
        json syncData = memberOf(message, "syncData", json::object(), &json::is_object);
        tables = keysOf(syncData);
        const json replyFarm = memberOf(message, "farmId", json(), &json::is_number_integer);
        const int replyRetry = memberOf(message, "retryCount", json(0), &json::is_number_integer).get<int>();
        const bool hasMore = memberOf(message, "hasMore", json(false), &json::is_boolean).get<bool>();
        std::set<QString> partial;
        for (const json &name : memberOf(message, "partialTables", json::array(), &json::is_array)) {
            if (!name.is_string())
                throw std::invalid_argument("malformed \"partialTables\"");
            if (const QString table = QString::fromStdString(name.get<std::string>()); tables.contains(table))
                partial.insert(table);
        }
        // A reply belongs to its own request and so to the farm that request was for: after a farm switch a late
        // reply of the old farm must not be written under the new one. A request is answered with its last reply.
        const std::optional<SentRequest> request =
            hasMore ? peekRequest(requestId, tables) : takeRequest(requestId, tables);
        if (requestId && !request) {
            qCInfo(lcSync) << "a sync reply to an unknown request was dropped";
            forget(tables);
            Q_EMIT replyDropped();
            co_return;
        }
        const std::optional<qint64> named =
            replyFarm.is_null() ? std::nullopt : std::optional<qint64>(replyFarm.get<qint64>());
        const std::optional<qint64> askedFor =
            request ? request->farm : (named ? named : m_requestFarm.value_or(*farm));
        if (!askedFor || *askedFor != *farm || (named && *named != *askedFor)) {
            forget(tables);
            if (request) {
                forget(tablesOf(*request));
                if (hasMore)
                    takeRequest(request->id, {}); // none of its later replies is written either
            }
            Q_EMIT replyDropped();
            co_return;
        }
        // The tables the request named and its replies left out are no longer in flight: asked again, as a failed
        // table is, so their rows do not stop arriving. A table still partial in the last reply never ended.
        QStringList leftOut;
        if (request && !hasMore) {
            for (const QString &table : tablesOf(*request))
                if (!tables.contains(table) && !request->carried.contains(table))
                    leftOut.append(table);
            forget(leftOut);
        }
        if (!hasMore) {
            for (const QString &table : partial)
                leftOut.append(table);
        }
        const int askedRetry = request ? request->retryCount : replyRetry;
        if (tables.isEmpty()) {
            if (!hasMore)
                retryLeftOut(leftOut, askedRetry);
            Q_EMIT replyDropped();
            co_return;
        }
        for (const QString &table : tables)
            m_inFlight.insert(table);
        if (request && hasMore) {
            if (SentRequest *stored = unansweredRequest(request->id))
                stored->carried.insert(tables.begin(), tables.end());
        }

        // The retry count is the request's own; a reply that matches no request is never emptied first.
        const int retryCount = request ? request->retryCount : replyRetry;
        SyncJob job;
        job.farmId = *farm;
        job.retryCount = retryCount;
        if (request) {
            // Emptied before its first page only: a later page joins the rows of the pages before it.
            for (const auto &[table, allRows] : request->allRows)
                job.asks[table] =
                    TableAsk{request->retryCount, request->retryCount >= 2 && allRows && !request->carried.contains(table)};
            job.failedEarlier = request->failedPages;
        }
        job.partialTables = partial;
        job.activeRowIds = memberOf(message, "activeRowIds", json::object(), &json::is_object);
        job.entitySync = memberOf(message, "entitySync", json(), &json::is_object);
        job.syncData = std::move(syncData); // the rows are the bulk of a reply: moved, never copied here
        job.database = m_database.options();
        job.timings = m_timings;
        if (request && hasMore) {
            if (SentRequest *stored = unansweredRequest(request->id)) {
                if (!stored->kept)
                    stored->kept = std::make_shared<KeptConnection>();
                job.kept = stored->kept;
                job.lastPage = false;
            }
        } else if (request) {
            job.kept = request->kept; // its last page: the job closes it
        }
        auto work = [job = std::move(job)] { return runSyncJob(job); };
        const SyncJobResult result = co_await engine::runInBackground(std::move(work));
        if (!self || generation != m_generation)
            co_return;

        // A partial table stays in flight while its answer goes on; a page of it that was not written keeps its
        // last page from marking it done.
        QStringList done;
        for (const QString &table : tables)
            if (!hasMore || !partial.contains(table))
                done.append(table);
        const auto notePartsFailed = [&](const QStringList &failedTables) {
            if (!request || !hasMore)
                return;
            if (SentRequest *stored = unansweredRequest(request->id)) {
                for (const QString &table : failedTables)
                    if (partial.contains(table))
                        stored->failedPages.insert(table);
            }
        };
        if (result.error) {
            qCWarning(lcSync) << "a sync reply could not be applied:" << *result.error;
            notePartsFailed(tables);
            forget(done); // asked again by the next request that names them
            if (!hasMore)
                retryLeftOut(leftOut, retryCount);
            Q_EMIT replyApplied({}, {}, retryCount, result.error);
            co_return;
        }
        notePartsFailed(result.failedTables);
        // Whatever the job made of each table, none of the reply's finished tables is in flight any more.
        forget(done);
        const bool sameFarm = m_link.selectedFarmId() == farm;
        if (sameFarm && !hasMore)
            retryLeftOut(leftOut, retryCount);
        if (!result.successfulTables.isEmpty() && sameFarm) {
            if (realtime::FarmDataLink *farmData = m_link.farmData())
                farmData->refreshFarmData();
        }
        QStringList failed;
        for (const QString &table : result.failedTables)
            if (!hasMore || !partial.contains(table))
                failed.append(table);
        if (!failed.isEmpty() && retryCount + 1 < 3 && sameFarm)
            retryFailedTables(failed, retryCount + 1);
        Q_EMIT replyApplied(result.successfulTables, result.failedTables, retryCount, std::nullopt);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCInfo(lcSync) << "a sync reply was malformed:" << e.what();
        m_inFlight.clear();
        Q_EMIT replyDropped();
    }
}

QStringList EntitySyncEngine::tablesOf(const SentRequest &request)
{
    QStringList tables;
    for (const auto &[table, allRows] : request.allRows)
        tables.append(table);
    return tables;
}

void EntitySyncEngine::retryLeftOut(const QStringList &leftOut, int retryCount)
{
    if (leftOut.isEmpty())
        return;
    qCInfo(lcSync) << "a sync reply left out" << leftOut.size() << "of the tables it was asked for";
    if (retryCount + 1 < 3)
        retryFailedTables(leftOut, retryCount + 1);
}

void EntitySyncEngine::retryFailedTables(const QStringList &failed, int retryCount)
{
    if (!m_active)
        return;
    try {
        // The first retry starts from the table's mark (0 without one), the second asks for every row.
        const TableRequest request = markedRequest(failed, [retryCount](std::optional<qint64> mark) {
            return retryCount >= 2 ? std::nullopt : std::optional<qint64>(mark.value_or(0));
        });
        if (!request.empty())
            mergePending(request, retryCount);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "failed tables were not asked again:" << e.what();
        forget(failed);
    }
}

} // namespace tolvane::sync
