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
#include "devserver/proto/entitysync.pb.h"
#include "devserver/socketconnection.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <deque>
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

/// The answer to one sync request, sent page by page (see SyncPaging): each page a whole "sync_response" of its
/// own. A table whose rows do not fit goes on over the pages after it and is named in "partialTables" on every
/// page but its last; its active keys and its change mark travel only with its last page (a page carries the
/// farm's marks but those of the tables still to come), so an answer cut off part way leaves the client's mark
/// where it was and the next sync asks for the table again. The marks are those the farm had when the request
/// arrived: a row changed while the pages go out is newer than the mark sent and comes with the next sync.
struct Transfer {
    struct Table {
        std::string key;
        std::optional<qint64> since;
        std::string afterRowKey;
    };
    json request;
    QString user;
    qint64 farmId = 0;
    int retryCount = 0;
    std::vector<Table> tables;
    std::size_t next = 0;
    std::vector<TableMark> marks;
    std::optional<FarmVisibility> view;
};

json nextPage(FarmStore &store, Transfer &transfer, const SyncPaging &paging)
{
    const FarmVisibility &view = *transfer.view;
    json syncData = json::object();
    json activeRowIds = json::object();
    json partial = json::array();
    qsizetype bytes = 0;
    int rows = 0;
    while (transfer.next < transfer.tables.size()) {
        Transfer::Table &table = transfer.tables[transfer.next];
        if (!FarmStore::holdsRows(table.key)) {
            syncData[table.key] = nullptr;
            activeRowIds[table.key] = json{{"rows", json::array()}, {"count", 0}, {"isComposite", false}};
            ++transfer.next;
            continue;
        }
        if (rows > 0 && (bytes >= paging.pageBytes || rows >= paging.pageRows))
            break; // the page is full: the table starts on the next one
        // The member is sent what their role and scope may see: the same rows in a full and an incremental sync.
        const FarmStore::RowView tableView = [&view, &table](const QByteArray &payload) {
            return view.visiblePayload(table.key, payload);
        };
        const FarmStore::RowView *rowView = view.seesEverything() ? nullptr : &tableView;
        TablePage page = store.pageSince(transfer.farmId, table.key, table.since, table.afterRowKey,
                                         std::max<qsizetype>(1, paging.pageBytes - bytes),
                                         std::max(1, paging.pageRows - rows), rowView);
        rows += page.rowCount;
        bytes += page.encodedRows.size();
        syncData[table.key] = bufferJson(page.encodedRows);
        if (!page.lastRowKey.empty())
            table.afterRowKey = page.lastRowKey;
        if (!page.last) {
            partial.push_back(table.key);
            break;
        }
        json keys = store.activeKeys(transfer.farmId, table.key, rowView);
        if (!table.since) {
            // Every row of the table went out in this answer, so its keys are the keys of those rows: the count
            // alone tells the client whether it holds more. The list itself would be the largest part of the
            // answer (a key for every row, all on the last page); a client that finds surplus rows asks again
            // from its mark and gets the list to cut them by.
            keys.erase("rows");
            keys["rowsSent"] = true;
        } else {
            // The key list weighs on the page too (a key is a few bytes of text), so a page of a large table's
            // last rows and its keys takes no further table.
            bytes += static_cast<qsizetype>(keys["count"].get<std::size_t>()) * 8;
        }
        activeRowIds[table.key] = std::move(keys);
        ++transfer.next;
    }
    json reply{{"type", "sync_response"}, {"success", true},         {"farmId", transfer.farmId},
               {"retryCount", transfer.retryCount}, {"syncData", std::move(syncData)},
               {"activeRowIds", std::move(activeRowIds)}};
    // The farm's marks, but none of a table of this answer whose rows are still to come.
    std::set<std::string> toCome;
    for (std::size_t i = transfer.next; i < transfer.tables.size(); ++i)
        toCome.insert(transfer.tables[i].key);
    EntitySyncList list;
    for (const TableMark &mark : transfer.marks) {
        if (toCome.count(mark.tableKey))
            continue;
        EntitySync *item = list.add_items();
        item->set_entity_table(mark.tableKey);
        item->set_last_modified(mark.lastModified);
        item->set_is_high_volume(false);
        item->set_farm_id(transfer.farmId);
    }
    const std::string encoded = list.SerializeAsString();
    reply["entitySync"] =
        bufferJson(view.visibleEncodedMarks(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()))));
    if (!partial.empty())
        reply["partialTables"] = std::move(partial);
    reply["hasMore"] = transfer.next < transfer.tables.size();
    return echoingRequestId(std::move(reply), transfer.request);
}

/// The answers of one connection's sync requests, one after the other in the order the requests came: a page
/// goes out whenever the socket has sent what it held before, so an answer never grows into the whole farm
/// waiting in memory, and the pages of two answers never interleave.
class TransferQueue final : public QObject
{
public:
    TransferQueue(DevServer &server, FarmStore &store, SocketConnection &connection)
        : QObject(&connection), m_server(&server), m_store(store), m_connection(&connection)
    {
        setObjectName(QString::fromLatin1(Name));
    }
    static constexpr const char *Name = "tolvane.synctransfers";

    static TransferQueue &of(DevServer &server, FarmStore &store, SocketConnection &connection)
    {
        if (auto *queue = connection.findChild<TransferQueue *>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly))
            return *queue;
        return *new TransferQueue(server, store, connection);
    }

    void add(Transfer transfer)
    {
        m_transfers.push_back(std::move(transfer));
        if (m_transfers.size() == 1)
            pump();
    }

private:
    void pump()
    {
        if (!m_server || !m_connection || !m_connection->isOpen()) {
            m_transfers.clear();
            return;
        }
        if (m_transfers.empty())
            return;
        const SyncPaging &paging = m_server->options().syncPaging;
        if (m_connection->unsentBytes() > paging.sendWindowBytes) {
            QTimer::singleShot(2, this, [this] { pump(); });
            return;
        }
        Transfer &transfer = m_transfers.front();
        bool done = false;
        try {
            // Every page is checked again: a member suspended or removed part way receives no more rows.
            SessionEndpoint *endpoint = SessionEndpoint::of(*m_server);
            const std::optional<QString> user = endpoint ? endpoint->userOf(*m_connection) : std::nullopt;
            if (!user || *user != transfer.user || !isFarmMember(m_server->database(), transfer.user, transfer.farmId)) {
                m_connection->sendJson(echoingRequestId(refusal("Access denied to this farm"), transfer.request));
                done = true;
            } else {
                json page = nextPage(m_store, transfer, paging);
                done = !page["hasMore"].get<bool>();
                m_connection->sendJson(page);
            }
        } catch (const std::exception &e) {
            qCWarning(lcDevServer) << "a sync answer failed part way:" << e.what();
            m_connection->sendJson(echoingRequestId(refusal("The sync request failed"), transfer.request));
            done = true;
        }
        if (done)
            m_transfers.pop_front();
        if (!m_transfers.empty())
            QTimer::singleShot(0, this, [this] { pump(); });
    }

    QPointer<DevServer> m_server;
    FarmStore &m_store;
    QPointer<SocketConnection> m_connection;
    std::deque<Transfer> m_transfers;
};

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
    Transfer transfer;
    transfer.request = message;
    transfer.user = *user;
    transfer.farmId = farmId;
    if (const auto retry = message.find("retryCount"); retry != message.end() && retry->is_number_integer())
        transfer.retryCount = retry->get<int>();
    for (const auto &[table, mark] : tables->items()) {
        if (std::find(FarmStore::tableKeys().begin(), FarmStore::tableKeys().end(), table)
            == FarmStore::tableKeys().end())
            continue; // a table this server does not know
        std::optional<qint64> since;
        if (mark.is_number_integer())
            since = mark.get<qint64>();
        transfer.tables.push_back({table, view->effectiveSince(since), {}});
    }
    transfer.marks = store.marks(farmId);
    transfer.view = view;
    TransferQueue::of(server, store, connection).add(std::move(transfer));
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
