// The farm data of the realtime session: "sync_request" answered from the farm store with "sync_response", and
// "data_change_notification" to the farm's sessions whenever the store changes.
#include "devserver/devserver.h"
#include "devserver/endedsessions.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/sessionendpoint.h"

#include <QtCore/QPointer>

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

json answer(FarmStore &store, qint64 farmId, const json &tables, int retryCount)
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
        TableChanges changes = store.changesSince(farmId, table, since);
        syncData[table] = bufferJson(changes.encodedRows);
        activeRowIds[table] = std::move(changes.activeRowIds);
    }
    return json{{"type", "sync_response"},   {"success", true},
                {"farmId", farmId},          {"retryCount", retryCount},
                {"syncData", syncData},      {"activeRowIds", activeRowIds},
                {"entitySync", bufferJson(store.encodedMarks(farmId))}};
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
    if (!isFarmMember(server.database(), *user, farmId)) {
        connection.sendJson(echoingRequestId(refusal("Access denied to this farm"), message));
        return;
    }
    int retryCount = 0;
    if (const auto retry = message.find("retryCount"); retry != message.end() && retry->is_number_integer())
        retryCount = retry->get<int>();
    connection.sendJson(echoingRequestId(answer(store, farmId, *tables, retryCount), message));
}

void notifyFarm(DevServer &server, FarmStore &store, qint64 farmId, const QString &tableKey)
{
    SessionEndpoint *endpoint = SessionEndpoint::of(server);
    if (!endpoint)
        return;
    const json notification{{"type", "data_change_notification"},
                            {"farmId", farmId},
                            {"entitySync", store.entitySyncsJson(farmId)},
                            {"modifiedTables", json::array({tableKey.toStdString()})}};
    for (SocketConnection *session : endpoint->sessionsOf()) {
        const std::optional<QString> user = endpoint->userOf(*session);
        if (user && isFarmMember(server.database(), *user, farmId))
            session->sendJson(notification);
    }
}

} // namespace

namespace modules {

void sync(DevServer &server)
{
    auto *store = new FarmStore(server.database(), &server);
    server.setUpDatabase([store](StateDatabase &) { store->createSchema(); });
    QPointer<DevServer> guard(&server);
    QObject::connect(store, &FarmStore::changed, store, [guard, store](qint64 farmId, const QString &tableKey) {
        if (guard)
            notifyFarm(*guard, *store, farmId, tableKey);
    });
    server.onSocketMessage(u"sync_request"_s, [&server, store](SocketConnection &connection, const json &message) {
        try {
            onSyncRequest(server, *store, connection, message);
        } catch (const std::exception &e) {
            qCWarning(lcDevServer) << "a sync request failed:" << e.what();
            connection.sendJson(echoingRequestId(refusal("The sync request failed"), message));
        }
    });
}

} // namespace modules

} // namespace tolvane::devserver
