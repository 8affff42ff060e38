#include "sync/entitysyncengine.h"

#include "database/entitysyncrows.h"
#include "engine/background.h"
#include "realtime/farmdatalink.h"
#include "sync/logging.h"

#include <QtCore/QPointer>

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

EntitySyncEngine::~EntitySyncEngine() = default;

void EntitySyncEngine::start()
{
    m_active = true;
}

void EntitySyncEngine::stop()
{
    if (!m_active)
        return;
    m_active = false;
    ++m_generation;
    m_batchTimer.stop();
    m_inFlight.clear();
    m_pending.clear();
    m_pendingRetry = 0;
    m_replies.clear();
    m_flushWaiting = false;
    m_busy = false;
}

QStringList EntitySyncEngine::pendingTables() const
{
    QStringList tables;
    for (const auto &entry : m_pending)
        tables.append(entry.first);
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
    for (const auto &[table, mark] : tables) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const auto &entry) { return entry.first == table; });
        if (it != m_pending.end())
            it->second = mark;
        else
            m_pending.emplace_back(table, mark);
    }
    // Whichever flush is armed last sends everything pending, with its retry count.
    m_pendingRetry = retryCount;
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
    const TableRequest batch = std::exchange(m_pending, {});
    const int retryCount = std::exchange(m_pendingRetry, 0);
    for (const auto &entry : batch)
        m_inFlight.insert(entry.first);
    sendNow(requestObject(batch), retryCount);
}

QCoro::Task<> EntitySyncEngine::sendNow(json tables, int retryCount)
{
    m_requestFarm = m_link.selectedFarmId();
    try {
        co_await m_link.sendSyncRequest(std::move(tables), retryCount);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a sync request was not sent:" << e.what();
    }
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
    m_replies.push_back(std::move(message));
    if (m_busy)
        co_return; // the apply under way takes it up when it is done

    QPointer<EntitySyncEngine> self(this);
    const quint64 generation = m_generation;
    m_busy = true;
    while (!m_replies.empty()) {
        json next = std::move(m_replies.front());
        m_replies.pop_front();
        co_await applyOne(std::move(next), generation);
        if (!self || generation != m_generation)
            co_return; // stopped meanwhile: the engine was reset
    }
    m_busy = false;
    if (std::exchange(m_flushWaiting, false))
        flushPending();
}

QCoro::Task<> EntitySyncEngine::applyOne(json message, quint64 generation)
{
    QPointer<EntitySyncEngine> self(this);
    QStringList tables;
    try {
        const std::optional<qint64> farm = m_link.selectedFarmId();
        const bool success = memberOf(message, "success", json(false), &json::is_boolean).get<bool>();
        if (!success || !farm) {
            Q_EMIT replyDropped();
            co_return;
        }
        json syncData = memberOf(message, "syncData", json::object(), &json::is_object);
        tables = keysOf(syncData);
        // A reply belongs to the farm it was asked for: after a farm switch a late reply of the old farm
        // must not be written under the new one.
        const json replyFarm = memberOf(message, "farmId", json(), &json::is_number_integer);
        const std::optional<qint64> askedFor =
            replyFarm.is_null() ? m_requestFarm : std::optional<qint64>(replyFarm.get<qint64>());
        if (askedFor && *askedFor != *farm) {
            forget(tables);
            Q_EMIT replyDropped();
            co_return;
        }
        const int retryCount = memberOf(message, "retryCount", json(0), &json::is_number_integer).get<int>();
        if (tables.isEmpty()) {
            Q_EMIT replyDropped();
            co_return;
        }
        for (const QString &table : tables)
            m_inFlight.insert(table);

        SyncJob job;
        job.farmId = *farm;
        job.retryCount = retryCount;
        job.activeRowIds = memberOf(message, "activeRowIds", json::object(), &json::is_object);
        job.entitySync = memberOf(message, "entitySync", json(), &json::is_object);
        job.syncData = std::move(syncData); // the rows are the bulk of a reply: moved, never copied here
        job.database = m_database.options();
        job.timings = m_timings;
        auto work = [job = std::move(job)] { return runSyncJob(job); };
        const SyncJobResult result = co_await engine::runInBackground(std::move(work));
        if (!self || generation != m_generation)
            co_return;

        if (result.error) {
            qCWarning(lcSync) << "a sync reply could not be applied:" << *result.error;
            forget(tables); // asked again by the next request that names them
            Q_EMIT replyApplied({}, {}, retryCount, result.error);
            co_return;
        }
        forget(result.successfulTables);
        forget(result.failedTables);
        const bool sameFarm = m_link.selectedFarmId() == farm;
        if (!result.successfulTables.isEmpty() && sameFarm) {
            if (realtime::FarmDataLink *farmData = m_link.farmData())
                farmData->refreshFarmData();
        }
        if (!result.failedTables.isEmpty() && retryCount + 1 < 3 && sameFarm)
            retryFailedTables(result.failedTables, retryCount + 1);
        Q_EMIT replyApplied(result.successfulTables, result.failedTables, retryCount, std::nullopt);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCInfo(lcSync) << "a sync reply was malformed:" << e.what();
        m_inFlight.clear();
        Q_EMIT replyDropped();
    }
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
