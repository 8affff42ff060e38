/*
 * Checks the JSON of a session's sync messages and passes what holds up to the full sync or to the
 * table engine, which both reach the session through one shared link. Farm changes and change
 * notices go to the full sync, sync replies and table broadcasts to the engine. A message without
 * the expected shape is dropped silently, while an exception raised in taking one up becomes a log
 * line; only sync replies and full runs let theirs pass to the caller. The factory at the end
 * builds one such object per connection manager and gives it callbacks that read the sign-in anew
 * at each call.
 */
#include "sync/sessionsync.h"

#include "net/authstates.h"
#include "realtime/connectionmanager.h"
#include "sync/logging.h"

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

namespace {

// Holds only a reference, so the manager has to outlive the link and the sync objects built on it.
class ManagerLink final : public SyncLink {
public:
    explicit ManagerLink(realtime::ConnectionManager &manager) : m_manager(manager) {}
    std::optional<qint64> selectedFarmId() const override { return m_manager.selectedFarmId(); }
    void setSelectedFarmId(qint64 farmId) override { m_manager.setSelectedFarmId(farmId); }
    QCoro::Task<> sendSyncRequest(json tables, int retryCount, qint64 requestId) override
    {
        return m_manager.sendSyncRequest(std::move(tables), retryCount, requestId);
    }
    // Fetched from the context at each call and not kept, because the store exists only while the
    // signed-in screens do.
    realtime::FarmDataLink *farmData() const override { return m_manager.context().farmDataLink(); }

private:
    realtime::ConnectionManager &m_manager;
};

// Treats a null member like an absent one, so callers test one pointer. The pointer reaches into
// `message` and is good only while that object is neither moved nor changed.
const json *presentMember(const json &message, const char *name)
{
    if (!message.is_object())
        return nullptr;
    const auto it = message.find(name);
    return it == message.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

// The engine is built from the link, and the full sync from both, so the members must stay
// declared in that order: link, engine, full sync. Destruction then runs backwards and the link
// goes last.
SessionSync::SessionSync(std::unique_ptr<SyncLink> link, db::FarmDatabase &database, FullSync::SignedInUser user,
                         FarmSelectionView *selection, SyncTimings timings, FullSync::ServerFarms serverFarms)
    : m_link(std::move(link)),
      m_engine(*m_link, database, timings),
      m_fullSync(*m_link, m_engine, database, std::move(user), selection, timings, std::move(serverFarms))
{
}

SessionSync::~SessionSync() = default;

void SessionSync::activate()
{
    m_fullSync.start();
    m_engine.start();
}

void SessionSync::deactivate()
{
    m_fullSync.stop();
    m_engine.stop();
}

bool SessionSync::isActive() const
{
    // The engine answers for both halves, which are started and stopped together.
    return m_engine.isActive();
}

QCoro::Task<> SessionSync::runFullSync(std::vector<qint64> farmIds, json message, bool needsFarmSelection,
                                       std::optional<qint64> selectedFarmId)
{
    co_await m_fullSync.run(std::move(farmIds), std::move(message), needsFarmSelection, selectedFarmId);
}

QCoro::Task<> SessionSync::onFarmChangeResponse(json message)
{
    try {
        const json *success = presentMember(message, "success");
        const json *code = presentMember(message, "code");
        // The types are checked before the values, since get() throws on a wrong type. A code sent
        // as the string "200" or as 200.0 is no integer and drops the message.
        if (!success || !success->is_boolean() || !success->get<bool>() || !code || !code->is_number_integer()
            || code->get<qint64>() != 200)
            co_return;
        // Only a whole number names a farm: a boolean or a real would convert into some other farm's id.
        const json *farm = presentMember(message, "selectedFarmId");
        if (!farm || !farm->is_number_integer())
            co_return;
        // `farm` points into `message`, so the id is copied out before the message is moved away
        // below.
        const qint64 farmId = farm->get<qint64>();
        // Selected before the comparison starts, so the new farm stays selected even when syncFarm
        // throws.
        m_link->setSelectedFarmId(farmId);
        co_await m_fullSync.syncFarm(farmId, std::move(message));
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a farm change was not taken up:" << e.what();
    }
}

QCoro::Task<> SessionSync::onSyncResponse(json message)
{
    co_await m_engine.applySyncResponse(std::move(message));
}

QCoro::Task<> SessionSync::onEntitySync(json message)
{
    try {
        // "modifiedTables" does not narrow the request, but a malformed one makes the notice suspect.
        if (const json *modified = presentMember(message, "modifiedTables"); modified && !modified->is_array())
            co_return;
        const json *entitySync = presentMember(message, "entitySync");
        if (!entitySync)
            co_return;
        std::optional<qint64> farm;
        // A missing or non-integer id does not stop the notice; it goes on without a farm.
        if (const json *farmId = presentMember(message, "farmId"); farmId && farmId->is_number_integer())
            farm = farmId->get<qint64>();
        // `entitySync` still points into `message`, which is a by-value parameter and so lives in
        // the coroutine's frame until this await is over.
        co_await m_fullSync.onChangeNotification(*entitySync, farm);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a change notification was not taken up:" << e.what();
    }
}

QCoro::Task<> SessionSync::onTablesToSync(json message)
{
    try {
        const json *tables = presentMember(message, "tablesToSync");
        if (!tables || !tables->is_array())
            co_return;
        QStringList keys;
        // A non-string entry makes get() throw, and since the request is sent only after the loop,
        // it drops the whole broadcast: ["a", 5] asks for nothing, not for "a" alone.
        for (const json &table : *tables)
            keys.append(QString::fromStdString(table.get<std::string>()));
        if (!keys.isEmpty())
            m_engine.requestTables(keys);
    } catch (const std::exception &e) {
        qCInfo(lcSync) << "a table broadcast was not taken up:" << e.what();
    }
}

// An empty list and no list are different answers: the first says the user has no farms, the
// second that the farms are unknown. Callers must not treat one as the other.
std::optional<std::vector<qint64>> farmIdsOfSignIn(const std::vector<json> &userFarms, bool hasNoFarms)
{
    if (userFarms.empty())
        return hasNoFarms ? std::optional<std::vector<qint64>>(std::vector<qint64>{}) : std::nullopt;
    std::vector<qint64> ids;
    for (const json &farm : userFarms) {
        const json *id = presentMember(farm, "farm_id");
        // Also reached when "farm_id" is there but null. An entry that is no object yields nothing
        // under either name and is skipped.
        if (!id)
            id = presentMember(farm, "farmId");
        if (!id)
            continue;
        if (id->is_number_integer()) {
            ids.push_back(id->get<qint64>());
        } else if (id->is_string()) {
            bool ok = false;
            // The whole trimmed text has to be a number: " 12 " gives 12, while "12a" leaves `ok`
            // false and the entry is passed over.
            const qint64 value = QString::fromStdString(id->get<std::string>()).trimmed().toLongLong(&ok);
            if (ok)
                ids.push_back(value);
        }
    }
    // Entries were listed but none could be read, so the farms count as unknown and not as none.
    if (ids.empty())
        return std::nullopt;
    return ids;
}

std::unique_ptr<SyncLink> managerLink(realtime::ConnectionManager &manager)
{
    return std::make_unique<ManagerLink>(manager);
}

// The factory keeps `database` by reference and `selection` as a plain pointer; both must outlive
// it and the sessions it makes. The two callbacks hold the manager's address in the same way.
realtime::SyncEnginesFactory sessionSyncFactory(db::FarmDatabase &database, FarmSelectionView *selection,
                                           SyncTimings timings)
{
    return [&database, selection, timings](realtime::ConnectionManager &manager) -> std::unique_ptr<realtime::SyncEngines> {
        realtime::ConnectionManager *owner = &manager;
        FullSync::SignedInUser user = [owner]() -> std::optional<QString> {
            const realtime::SessionContext &context = owner->context();
            // The context has to be alive before its auth controller is looked at. In any state
            // but Authenticated there is no user.
            if (!context.isAlive() || !context.auth)
                return std::nullopt;
            if (const auto *signedIn = std::get_if<net::Authenticated>(&context.auth->state()))
                return signedIn->userId;
            return std::nullopt;
        };
        FullSync::ServerFarms serverFarms = [owner]() -> std::optional<std::vector<qint64>> {
            const realtime::SessionContext &context = owner->context();
            if (!context.isAlive() || !context.auth)
                return std::nullopt;
            // Read at call time, so the list follows the sign-in as it stands then and not as it
            // was when the session was made.
            if (const auto *signedIn = std::get_if<net::Authenticated>(&context.auth->state()))
                return farmIdsOfSignIn(signedIn->userFarms, signedIn->hasNoFarms);
            return std::nullopt;
        };
        return std::make_unique<SessionSync>(managerLink(manager), database, std::move(user), selection, timings,
                                             std::move(serverFarms));
    };
}

} // namespace tolvane::sync
