// The farm data of the realtime session: "sync_request" answered from the farm store with "sync_response", and
// "data_change_notification" to the farm's sessions whenever the store changes.
#include "devserver/devserver.h"
#include "devserver/endedsessions.h"
#include "devserver/farmstore.h"
#include "devserver/farmvisibility.h"
#include "devserver/logging.h"
#include "devserver/sessionaccess.h"
#include "devserver/sessionendpoint.h"
#include "devserver/accountsstore.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

json refusal(const std::string &text)
{
    return json{{"type", "sync_response"}, {"success", false}, {"message", text}};
}

/// A request's "requestId" goes back in its reply, refusals included, so the client matches each reply to its
/// own request (and so to the farm it asked for).
json echoingRequestId(json reply, const json &message)
{
    if (const auto id = message.find("requestId"); id != message.end() && (id->is_number_integer() || id->is_string()))
        reply["requestId"] = *id;
    return reply;
}

json answer(FarmStore &store, qint64 farmId, const json &tables, int retryCount, const FarmVisibility &view)
{
    json syncData = json::object();
    json activeRowIds = json::object();
    for (const auto &[table, mark] : tables.items()) {
        if (std::find(FarmStore::tableKeys().begin(), FarmStore::tableKeys().end(), table)
            == FarmStore::tableKeys().end())
            continue; // a table this server does not know
        if (!FarmStore::holdsRows(table)) {
            syncData[table] = nullptr;
            activeRowIds[table] = json{{"rows", json::array()}, {"count", 0}, {"isComposite", false}};
            continue;
        }
        std::optional<qint64> since;
        if (mark.is_number_integer())
            since = mark.get<qint64>();
        since = view.effectiveSince(since);
        // The member is sent what their role and scope may see: the same rows in a full and an incremental sync.
        TableChanges changes = view.seesEverything()
            ? store.changesSince(farmId, table, since)
            : store.changesSince(farmId, table, since,
                                 [&view, &table](const QByteArray &payload) { return view.visiblePayload(table, payload); });
        syncData[table] = bufferJson(changes.encodedRows);
        activeRowIds[table] = std::move(changes.activeRowIds);
    }
    return json{{"type", "sync_response"},   {"success", true},
                {"farmId", farmId},          {"retryCount", retryCount},
                {"syncData", syncData},      {"activeRowIds", activeRowIds},
                {"entitySync", bufferJson(view.visibleEncodedMarks(store.encodedMarks(farmId)))}};
}

void onSyncRequest(DevServer &server, FarmStore &store, SocketConnection &connection, const json &message)
{
    SessionEndpoint *endpoint = SessionEndpoint::of(server);
    const std::optional<QString> user = endpoint ? endpoint->userOf(connection) : std::nullopt;
    if (!user) {
        connection.sendJson(echoingRequestId(refusal("The session is not authenticated"), message));
        closeEndedSessions(server); // a socket whose session the server ended goes
        return;
    }
    const auto farm = message.find("farmId");
    const auto tables = message.find("syncRequest");
    if (farm == message.end() || !farm->is_number_integer() || tables == message.end() || !tables->is_object()) {
        connection.sendJson(
            echoingRequestId(refusal("A sync request names a farm id and an object of tables"), message));
        return;
    }
    const qint64 farmId = farm->get<qint64>();
    // The farm comes from the client: only a member of it may read its rows.
    const std::optional<FarmVisibility> view = FarmVisibility::of(server, store, *user, farmId);
    if (!view) {
        connection.sendJson(echoingRequestId(refusal("Access denied to this farm"), message));
        return;
    }
    int retryCount = 0;
    if (const auto retry = message.find("retryCount"); retry != message.end() && retry->is_number_integer())
        retryCount = retry->get<int>();
    connection.sendJson(echoingRequestId(answer(store, farmId, *tables, retryCount, *view), message));
}

void notifyFarm(DevServer &server, FarmStore &store, qint64 farmId, const QString &tableKey)
{
    SessionEndpoint *endpoint = SessionEndpoint::of(server);
    if (!endpoint)
        return;
    const json marks = store.entitySyncsJson(farmId);
    for (SocketConnection *session : endpoint->sessionsOf()) {
        const std::optional<QString> user = endpoint->userOf(*session);
        if (!user)
            continue;
        // A member hears only of the tables they may read, with the marks of those alone.
        const std::optional<FarmVisibility> view =
            FarmVisibility::of(server, store, *user, farmId, FarmVisibility::Detail::Tables);
        if (!view || !view->seesTable(tableKey.toStdString()))
            continue;
        session->sendJson(json{{"type", "data_change_notification"},
                               {"farmId", farmId},
                               {"entitySync", view->visibleMarks(marks)},
                               {"modifiedTables", json::array({tableKey.toStdString()})}});
    }
}

/// Tells a member's sessions at once that their access to a farm changed (a role, finance access, scope or
/// suspension; an admission or a removal), so their app follows without a new sign-in: "farm_access_changed"
/// with the farms they now belong to and the marks of each as they are told them (their farm list), the role map
/// again, and a change notification of every table of the farm, whose marks all lie past the access stamp, so
/// the app asks for each table again and gets what it may see now.
void notifyAccessChange(DevServer &server, FarmStore &store, const QString &userId, qint64 farmId)
{
    SessionEndpoint *endpoint = SessionEndpoint::of(server);
    if (!endpoint)
        return;
    FarmVisibility::recordAccessChange(server, store, userId, farmId);
    json announcement{{"code", "AUTHENTICATED"}, {"userId", userId.toStdString()}};
    json ids = json::array();
    accounts::AccountsStore accounts(server.database());
    if (const std::optional<accounts::User> user = accounts.userByPublicId(userId))
        for (const accounts::FarmMembership &farm : accounts.farmsOf(user->id))
            ids.push_back(farm.farmId);
    announcement["allFarmIds"] = ids;
    addFarmDataToAnnouncement(server, announcement);
    announcement.erase("code");
    announcement["type"] = "farm_access_changed";
    announcement["farmId"] = farmId;
    endpoint->sendTo(userId, announcement);
    endpoint->pushAccessMapUpdate(userId, accessRoleMap(), accessMapVersion());
    const std::optional<FarmVisibility> view =
        FarmVisibility::of(server, store, userId, farmId, FarmVisibility::Detail::Tables);
    if (!view)
        return;
    json tables = json::array();
    for (const std::string &table : FarmStore::tableKeys())
        tables.push_back(table);
    endpoint->sendTo(userId, json{{"type", "data_change_notification"},
                                  {"farmId", farmId},
                                  {"entitySync", view->visibleMarks(store.entitySyncsJson(farmId))},
                                  {"modifiedTables", std::move(tables)}});
}

/// The access each open session's user had to each farm, by what it rests on; a change of the staff table
/// compares them again once the request that changed it is done (its membership written too).
class AccessWatch : public QObject
{
public:
    AccessWatch(DevServer &server, FarmStore &store) : QObject(&store), m_server(server), m_store(store) {}

    /// Remembers the user's access to the farm as it is now, unless it is known already.
    void know(const QString &userId, qint64 farmId)
    {
        const auto key = std::make_pair(farmId, userId);
        if (!m_known.count(key))
            m_known[key] = FarmVisibility::accessFingerprint(m_server, m_store, userId, farmId);
    }
    void knowFarmsOf(const QString &userId)
    {
        accounts::AccountsStore accounts(m_server.database());
        if (const std::optional<accounts::User> user = accounts.userByPublicId(userId))
            for (const accounts::FarmMembership &farm : accounts.farmsOf(user->id))
                know(userId, farm.farmId);
    }
    void staffChanged(qint64 farmId)
    {
        if (m_farmsToCheck.insert(farmId).second && m_farmsToCheck.size() == 1)
            QTimer::singleShot(0, this, [this] { check(); });
    }

private:
    void check()
    {
        const std::set<qint64> farms = std::exchange(m_farmsToCheck, {});
        SessionEndpoint *endpoint = SessionEndpoint::of(m_server);
        if (!endpoint)
            return;
        std::set<QString> users;
        for (SocketConnection *session : endpoint->sessionsOf())
            if (const std::optional<QString> user = endpoint->userOf(*session))
                users.insert(*user);
        for (const qint64 farmId : farms)
            for (const QString &user : users) {
                std::string now = FarmVisibility::accessFingerprint(m_server, m_store, user, farmId);
                std::string &known = m_known[std::make_pair(farmId, user)]; // unknown: no member before
                if (now == known)
                    continue;
                known = std::move(now);
                try {
                    notifyAccessChange(m_server, m_store, user, farmId);
                } catch (const std::exception &e) {
                    qCWarning(lcDevServer) << "an access change was not announced:" << e.what();
                }
            }
    }

    DevServer &m_server;
    FarmStore &m_store;
    std::map<std::pair<qint64, QString>, std::string> m_known;
    std::set<qint64> m_farmsToCheck;
};

} // namespace

namespace modules {

void sync(DevServer &server)
{
    auto *store = new FarmStore(server.database(), &server);
    server.setUpDatabase([store](StateDatabase &) { store->createSchema(); });
    QPointer<DevServer> guard(&server);
    auto *watch = new AccessWatch(server, *store);
    QObject::connect(store, &FarmStore::changed, store, [guard, store, watch](qint64 farmId, const QString &tableKey) {
        if (!guard)
            return;
        notifyFarm(*guard, *store, farmId, tableKey);
        if (tableKey == u"staff"_s)
            watch->staffChanged(farmId);
    });
    // The access a session starts with is what a later change is compared with. The endpoint is made after the
    // modules, so it is looked for once the event loop runs; the first sync request of a farm remembers it too.
    QTimer::singleShot(0, watch, [guard, watch] {
        SessionEndpoint *endpoint = guard ? SessionEndpoint::of(*guard) : nullptr;
        if (!endpoint)
            return;
        QObject::connect(endpoint, &SessionEndpoint::sessionAccepted, watch,
                         [watch, endpoint](SocketConnection *connection) {
                             if (const std::optional<QString> user = endpoint->userOf(*connection))
                                 watch->knowFarmsOf(*user);
                         });
    });
    server.onSocketMessage(u"sync_request"_s, [&server, store, watch](SocketConnection &connection, const json &message) {
        try {
            if (SessionEndpoint *endpoint = SessionEndpoint::of(server))
                if (const std::optional<QString> user = endpoint->userOf(connection);
                    user && message.contains("farmId") && message["farmId"].is_number_integer())
                    watch->know(*user, message["farmId"].get<qint64>());
            onSyncRequest(server, *store, connection, message);
        } catch (const std::exception &e) {
            qCWarning(lcDevServer) << "a sync request failed:" << e.what();
            connection.sendJson(echoingRequestId(refusal("The sync request failed"), message));
        }
    });
}

} // namespace modules

} // namespace tolvane::devserver
