/*
 * Brings the local farm database in line with a server announcement. run() works in a fixed order:
 * it stores the announced farms, removes the user's farms that are gone from the list, then either
 * opens the farm switcher or picks one farm and requests the tables whose change marks are behind.
 * A change notification goes straight to the same comparison. Storing and deleting happen in
 * background jobs with their own database object, so a run carries a number to test when it
 * resumes: a stop or the watchdog may have overtaken it.
 */
#include "sync/fullsync.h"

#include "database/entitysyncrows.h"
#include "database/rowkeys.h"
#include "database/rowqueries.h"
#include "database/upsertbatch.h"
#include "engine/background.h"
#include "realtime/farmdatalink.h"
#include "sync/changemarks.h"
#include "sync/logging.h"
#include "sync/tablecatalogue.h"
#include "sync/tablesync.h"
#include "wire/decodeerror.h"
#include "wire/entitydecoders.h"
#include "wire/listrecords.h"

#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

namespace {

// Keeps one entry per table: a table named again takes the new mark but keeps its place.
void setMark(TableRequest &request, const QString &table, std::optional<qint64> mark)
{
    const auto it = std::find_if(request.begin(), request.end(), [&](const auto &entry) { return entry.first == table; });
    if (it != request.end())
        it->second = mark;
    else
        request.emplace_back(table, mark);
}

/// The most farm records an announcement's "farms" list may hold to be stored: a user's own farms are far
/// fewer. A longer list is refused before any row of it is made, so it cannot take hundreds of times its size.
constexpr std::size_t MaxAnnouncedFarms = 1'000;

/// Stores the announcement's "farms" member. Read in the job, not on the calling thread: a large list of small
/// records would hold the window for seconds.
QCoro::Task<> storeAnnouncedFarms(db::FarmDatabaseOptions options, json farms)
{
    if (farms.is_null())
        co_return;
    auto work = [options = std::move(options), farms = std::move(farms)] {
        // Failures end here in the log, so an unreadable farm list does not keep run() from its
        // next steps.
        try {
            const std::optional<QByteArray> bytes = wire::readPayloadBytes(payloadOf(farms));
            if (!bytes)
                throw wire::DecodeError(wire::DecodeError::Kind::UnreadablePayload, u"unreadable farms payload"_s);
            if (bytes->isEmpty())
                return;
            // Counted before decoding: 1000 records still pass, 1001 are refused as a whole rather
            // than cut short.
            if (wire::countListRecords(*bytes) > MaxAnnouncedFarms) {
                qCWarning(lcSync) << "the announcement lists more than" << MaxAnnouncedFarms
                                  << "farms: they were not stored";
                return;
            }
            const std::vector<db::FarmsCompanion> rows = wire::decodeFarmList(wire::Payload(*bytes));
            db::FarmDatabase db(options);
            db::upsertRows(db, db.farms(), std::span(rows.data(), rows.size()));
            db.close();
        } catch (const std::exception &e) {
            qCInfo(lcSync) << "the announced farms were not stored:" << e.what();
        }
    };
    co_await engine::runInBackground(std::move(work));
}

} // namespace

TableRequest everyTableRequest()
{
    TableRequest request;
    for (const QString &table : serverTableKeys())
        request.emplace_back(table, std::nullopt);
    return request;
}

// Deletes one farm's rows in a single batch, on the database object of the job in
// removeLostFarms(). A failure is thrown on with a prefix, which lets that job stop before the
// next farm.
void deleteLostFarmData(db::FarmDatabase &db, qint64 farmId)
{
    try {
        db.batch([&](db::sql::Batch &batch) {
            const auto farmRows = [&](const auto &...tables) {
                (batch.deleteWhere(tables, db::farmRowsFilter(tables, farmId)), ...);
            };
            // Dependent rows first, the farm row last.
            farmRows(db.mortalityReports(), db.farmVisits(), db.itemMovements(), db.dailySanitationStatuses(),
                     db.medicationApplications(), db.dailyHealthStatuses(), db.animalFeedProduceWeightDirects(),
                     db.feedProduceWeightReports(), db.activityCompletions(), db.activityMasters(), db.animals(),
                     db.flocks(), db.inventories(), db.transactions(), db.accounts(), db.staffs(), db.coops(),
                     db.sections(), db.buildings(), db.paths(), db.types(), db.entitySyncs());
            batch.deleteWhere(db.farms(), db::rowKeyFilter(db.farms(), farmId));
        });
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("farm deletion failed: ") + e.what());
    }
    // Reached only when the batch went through, so a failed deletion announces no change.
    db.notifyChanged();
}

// The two callables and the selection may be empty and are tested before use: without a user no
// farm is removed, without a server list an empty announcement removes nothing, without a
// selection no switcher opens.
FullSync::FullSync(SyncLink &link, EntitySyncEngine &engine, db::FarmDatabase &database, SignedInUser user,
                   FarmSelectionView *selection, SyncTimings timings, ServerFarms serverFarms, QObject *parent)
    : QObject(parent),
      m_link(link),
      m_engine(engine),
      m_database(database),
      m_user(std::move(user)),
      m_serverFarms(std::move(serverFarms)),
      m_selection(selection),
      m_timings(timings)
{
    m_watchdog.setSingleShot(true);
    // The work under way is not cancelled. Raising the run number makes it give up at its next
    // check, and clearing m_busy lets a new run start meanwhile.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        qCInfo(lcSync) << "a full sync outlived its watchdog";
        ++m_run;
        m_busy = false;
    });
}

void FullSync::start()
{
    m_active = true;
}

void FullSync::stop()
{
    if (!m_active)
        return;
    m_active = false;
    ++m_run;
    m_watchdog.stop();
    m_busy = false;
}

void FullSync::refreshFarmData()
{
    if (realtime::FarmDataLink *farmData = m_link.farmData())
        farmData->refreshFarmData();
}

// One run at a time: an announcement arriving during another is dropped, not queued. The arguments
// are taken by value because the caller's objects may be gone when the coroutine resumes.
QCoro::Task<> FullSync::run(std::vector<qint64> farmIds, json message, bool needsFarmSelection,
                            std::optional<qint64> selectedFarmId)
{
    if (!m_active || m_busy)
        co_return;
    // Turns null when this object is destroyed during a wait, so it is tested before any member is
    // used, isCurrent() included.
    QPointer<FullSync> self(this);
    const quint64 run = ++m_run;
    m_busy = true;
    m_watchdog.start(engine::toTimerMs(m_timings.fullSyncWatchdog));
    try {
        // Taken out of the message: copying a large list on this thread would cost what reading it elsewhere saves.
        // (Locals, not temporaries of the awaited call: GCC destroys such temporaries twice across a co_await.)
        json farms;
        // Moving leaves a null under "farms" and the other members in place, so "allFarmIds" and
        // "entitySync" can still be read and the copy given to syncFarm() stays small.
        if (message.is_object() && message.contains("farms"))
            farms = std::move(message["farms"]);
        db::FarmDatabaseOptions options = m_database.options();
        co_await storeAnnouncedFarms(std::move(options), std::move(farms));
        if (!self || !isCurrent(run))
            co_return;
        // Without a list of the user's farms no farm counts as lost: null and anything but a list are no list.
        const auto listed = message.is_object() ? message.find("allFarmIds") : message.end();
        // Only the kind of the member is tested; the ids themselves come from farmIds.
        if (message.is_object() && listed != message.end() && listed->is_array()) {
            co_await removeLostFarms(farmIds);
            if (!self || !isCurrent(run))
                co_return;
        }
        if (needsFarmSelection && farmIds.size() > 1) {
            co_await openFarmSwitcher();
        } else {
            std::optional<qint64> chosen = selectedFarmId;
            // An explicit selectedFarmId wins without being looked up in farmIds. Otherwise the
            // loaded farm is kept if listed, else the first is taken: with farms 3 and 5, loaded 5
            // gives 5, loaded 9 or none gives 3.
            if (!chosen && !needsFarmSelection && !farmIds.empty()) {
                const std::optional<qint64> loaded = m_selection ? m_selection->loadedFarmId() : std::nullopt;
                const bool listed = loaded && std::find(farmIds.begin(), farmIds.end(), *loaded) != farmIds.end();
                chosen = listed ? *loaded : farmIds.front();
            }
            if (chosen)
                co_await syncFarm(*chosen, message);
        }
    } catch (const std::exception &e) {
        if (self)
            qCInfo(lcSync) << "a full sync ended early:" << e.what();
    }
    // An overtaken run must leave both alone, or it would stop the newer run's watchdog and let a
    // third run start beside it.
    if (self && isCurrent(run)) {
        m_watchdog.stop();
        m_busy = false;
    }
}

// Returns true only when at least one farm was lost and all lost farms were deleted.
QCoro::Task<bool> FullSync::removeLostFarms(const std::vector<qint64> &farmIds)
{
    if (!m_active)
        co_return false;
    const std::optional<QString> user = m_user ? m_user() : std::nullopt;
    if (!user)
        co_return false;
    std::vector<qint64> kept = farmIds;
    if (kept.empty()) {
        // An empty list makes every farm the user owns lost: that takes a second look, at the server's own list
        // of the user's farms, and its farms stay.
        const std::optional<std::vector<qint64>> serverFarms = m_serverFarms ? m_serverFarms() : std::nullopt;
        if (!serverFarms) {
            qCInfo(lcSync) << "an empty farm list, and no other list of the user's farms: no farm is removed";
            co_return false;
        }
        // A server list that is present but empty still counts as an answer: then every owned farm
        // is lost.
        kept = *serverFarms;
    }
    std::vector<qint64> lost;
    // With farms 3, 5 and 8 owned and 3 and 8 kept, farm 5 is lost. A listed farm the user does
    // not own locally changes nothing.
    for (const qint64 owned : db::farmIdsOfOwner(m_database, *user)) {
        if (std::find(kept.begin(), kept.end(), owned) == kept.end())
            lost.push_back(owned);
    }
    if (lost.empty())
        co_return false;
    QPointer<FullSync> self(this);
    const db::FarmDatabaseOptions options = m_database.options();
    auto work = [options, lost] {
        db::FarmDatabase db(options);
        bool done = true;
        for (const qint64 farm : lost) {
            try {
                deleteLostFarmData(db, farm);
            } catch (const std::exception &e) {
                qCWarning(lcSync) << e.what(); // the farms after it keep their rows too
                done = false;
                break;
            }
        }
        db.close();
        return done;
    };
    const bool removed = co_await engine::runInBackground(std::move(work));
    if (!self)
        co_return false;
    if (removed)
        refreshFarmData();
    co_return removed;
}

QCoro::Task<> FullSync::openFarmSwitcher()
{
    if (!m_selection || !m_selection->isMounted() || !m_active || m_selection->accessibleFarmIds().empty())
        co_return;
    co_await m_selection->showSwitchFarmDialog();
}

QCoro::Task<> FullSync::syncFarm(qint64 farmId, json message)
{
    if (!m_active)
        co_return;
    try {
        const json *entitySync = message.is_object() && message.contains("entitySync") ? &message["entitySync"] : nullptr;
        if (!entitySync || !entitySync->is_object())
            co_return;
        const std::string farmKey = std::to_string(farmId);
        // The marks may be grouped by farm id or given directly: for farm 7 the member "7" is used
        // if present, else the whole object. The contains() test is required, since operator[] on
        // a const json must not be given a missing key.
        const json member = entitySync->contains(farmKey) ? (*entitySync)[farmKey] : *entitySync;
        const TableRequest stale = staleTables(farmId, member);
        if (stale.empty()) {
            refreshFarmData();
            co_return;
        }
        co_await m_engine.sendNow(requestObject(stale), 0);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a farm's marks were not compared:" << e.what();
    }
}

// A notification without a farm id is taken as one for the selected farm. Unlike syncFarm(), it
// ends without a refresh when nothing is stale.
QCoro::Task<> FullSync::onChangeNotification(json member, std::optional<qint64> farmId)
{
    const std::optional<qint64> selected = m_link.selectedFarmId();
    if (!m_active || !selected || member.is_null())
        co_return;
    // A notification of another farm says nothing about the marks of the selected one.
    if (farmId && *farmId != *selected)
        co_return;
    const TableRequest stale = staleTables(*selected, member);
    if (!stale.empty())
        co_await m_engine.sendNow(requestObject(stale), 0);
}

// Builds the request for the tables that are behind. An empty result means that nothing is stale,
// the sync is not active or the comparison failed; callers send no request for it.
TableRequest FullSync::staleTables(qint64 farmId, const json &member)
{
    if (!m_active)
        return {};
    try {
        // Without entries there is nothing to compare with, so all tables are asked for in full.
        const std::optional<std::vector<json>> entries = changeMarkEntries(member);
        if (!entries || entries->empty())
            return everyTableRequest();
        std::vector<std::pair<QString, qint64>> local; // a later row of one table replaces an earlier one
        for (const db::EntitySync &row : db::entitySyncRowsForFarm(m_database, farmId)) {
            const auto it = std::find_if(local.begin(), local.end(), [&](const auto &e) { return e.first == row.entityTable; });
            if (it != local.end())
                it->second = row.lastModified;
            else
                local.emplace_back(row.entityTable, row.lastModified);
        }
        TableRequest stale;
        QStringList named;
        for (const json &entry : *entries) {
            const json &table = entry.at("entity_table");
            // One unreadable entry discards the whole comparison, including tables already found
            // stale.
            if (!table.is_string())
                throw std::invalid_argument("a mark without a table key");
            const QString key = QString::fromStdString(table.get<std::string>());
            const std::optional<qint64> server = markValue(entry.value("last_modified", json()));
            if (!server)
                throw std::invalid_argument("a mark without a readable value");
            named.append(key);
            const auto mine = std::find_if(local.begin(), local.end(), [&](const auto &e) { return e.first == key; });
            if (mine != local.end()) {
                // The older local mark is sent, not the server's: local 100 against server 120
                // asks for the changes since 100, while equal marks ask for nothing.
                if (mine->second < *server)
                    setMark(stale, key, mine->second);
            } else if (*server > 0) {
                // No local mark means no starting point, so every row is asked for; a server mark
                // of 0 is passed over.
                setMark(stale, key, std::nullopt);
            }
        }
        // A table with a local mark that the server did not name has no counterpart to measure
        // against and is asked for in full.
        for (const auto &[key, mark] : local) {
            if (!named.contains(key))
                setMark(stale, key, std::nullopt);
        }
        return stale;
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "the change marks could not be compared:" << e.what();
        return {};
    }
}

} // namespace tolvane::sync
