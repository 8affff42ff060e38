#pragma once

// What every farm operation route of the local farm server shares: who sent the request and whether they may,
// the ids in its path, the fields of its body, new ids, typed reads of stored rows and the reply the client
// parses. A route written on it reads top to bottom; every refusal is a thrown Refusal that addRoute() answers.
//
//     ops::addRoute(server, u"PUT"_s, u"/farm/update/thing/<farmId>"_s, [&server](const Request &request) {
//         const accounts::Identity caller = ops::authenticate(server, request);
//         const qint64 farmId = ops::pathId(request, u"farmId"_s);
//         const ops::FarmAccess access =
//             ops::requireRole(server, caller, farmId, {ops::FarmRole::Owner}, u"change things"_s);
//         const ops::Body body(request);
//         Thing thing = ops::readRow<Thing>(access.store, farmId, "things", key).value_or(Thing{});
//         thing.set_thing_id(access.store.nextId(farmId, "things"));
//         ...
//         ops::Reply reply(access.store, access.farmId);
//         reply.write("things", {&thing});
//         return reply.response(u"Thing updated"_s);
//     });

#include "devserver/accountsservice.h"
#include "devserver/farmstore.h"
#include "devserver/farmvisibility.h"
#include "devserver/proto/type.pb.h"
#include "devserver/request.h"
#include "devserver/response.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <google/protobuf/message.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::devserver {

class DevServer;
class Animal;
class Staff;

namespace ops {

/// A row stamp for now: seconds since 2020-01-01 00:00 UTC, as the client's tables and the generated farms count.
qint64 rowStamp();
/// A day's number as the client's tables count days: calendar days since 2020-01-01.
qint64 dayNumberOf(const QDate &date);
/// An amount rounded to whole cents.
double cents(double amount);
/// An animal row that is alive (not dead, sold or removed).
bool isAlive(const Animal &animal);
/// The row key of a table whose rows are keyed by their id.
std::string rowKey(qint64 id);
/// A packed local time as the client stores a sale's time: whole seconds from 2020-01-01 00:00 local time to
/// `secondOfDay` into day `dayNumber`, times 10000, plus 1000 (no minutes added).
qint64 packedLocalTime(qint64 dayNumber, qint64 secondOfDay);

/// A request an operation route turns down, with the response that says why.
class Refusal : public std::runtime_error
{
public:
    /// Answered {"success": false, "message": message} with `status`.
    Refusal(Status status, const QString &message);
    /// Answered with `response` as it is (the account module's 401s keep their "errorCode").
    explicit Refusal(Response response);

    const Response &response() const { return m_response; }

private:
    Response m_response;
};

/// One route of a module: method, pattern and a handler that may throw Refusal.
struct RouteEntry {
    const char *method;
    QString pattern;
    Response (*handler)(DevServer &, const Request &);
};
/// Adds each route with addRoute().
void addRoutes(DevServer &server, std::initializer_list<RouteEntry> routes);

/// Adds a route whose handler may throw Refusal; the refusal's response is the answer. Other exceptions keep the
/// router's meaning (a JSON access error is a 400, anything else a 500).
void addRoute(DevServer &server, const QString &method, const QString &pattern,
              std::function<Response(const Request &)> handler);

/// The sender of `request` by its access token, verified as the account routes verify it; Refusal 401 when the
/// token is missing, forged, expired or its session ended.
accounts::Identity authenticate(DevServer &server, const Request &request);

/// The path parameter `name` as a positive id; Refusal 400 for anything but decimal digits ("12", not "+12",
/// "1e3" or "12abc").
qint64 pathId(const Request &request, const QString &name);

/// What a member may do on a farm, from the role of the membership.
enum class FarmRole { Owner, Manager, Staff };

/// The farm's one role rule, the same as the app's: a role text is compared trimmed, without case, blanks,
/// underscores and hyphens. "farmowner" and "owner" name the owner; "farmmanager", "manager" and "farmadmin" a
/// manager ("Farm Manager", "farm_manager", "MANAGER" all count); every other text, the empty one included, is staff.
FarmRole farmRoleOf(const QString &role);

/// The role text a request or staff row stores for `role`: "FarmManager" for every manager spelling, the trimmed
/// text for other staff roles, "Worker" for an empty one. Refusal 400 naming `field` for an owner spelling: a farm
/// has one owner, its creator, and no offer, application, admission or role change makes another.
QString staffRoleText(const QString &role, const char *field);

/// A member's access to one farm.
struct FarmAccess {
    FarmStore &store;
    accounts::Identity caller;
    accounts::FarmMembership membership;
    FarmRole role;
    qint64 farmId;
    DevServer &server;
};

/// The farm store installed by the sync module; Refusal 503 when there is none.
FarmStore &farmStore(DevServer &server);

/// The caller's membership of `farmId`; Refusal 403 when they are no member, or a suspended one. Routes authenticate first, then
/// read the path, then check membership, so a request without a token is a 401 whatever its path holds.
FarmAccess requireMember(DevServer &server, accounts::Identity caller, qint64 farmId);

/// As requireMember(), and Refusal 403 "Only ... may <action>" unless the member's role is one of `allowed`.
FarmAccess requireRole(DevServer &server, accounts::Identity caller, qint64 farmId,
                       std::initializer_list<FarmRole> allowed, const QString &action);

/// The client request id of a request: the "clientRequestId" text of its JSON object body, or of its query for a
/// request without a body (a DELETE); trimmed, nullopt when absent or empty. Refusal 400 when it is no text or
/// longer than 100 characters.
std::optional<QString> clientRequestId(const Request &request);

/// What a member limited to parts of the farm may name as they file a report, complete or schedule an activity
/// or move an item: the places, rows and animals of their scope, by the rule that decides what they are sent.
/// Whole-farm members (the owner, managers, workers assigned the whole farm) may name any.
class ScopeCheck
{
public:
    explicit ScopeCheck(const FarmAccess &access);
    /// Refusal 403 unless the place of `kind` ("Building", ... "Animal") lies in the member's scope. Other kinds
    /// name no place (a report of the farm as a whole) and pass.
    void requirePlace(const QString &kind, qint64 id) const;
    /// Refusal 403 unless one of the places (kind and id, as above) lies in the scope; none passes.
    void requireAnyPlace(const std::vector<std::pair<QString, qint64>> &places) const;
    /// Refusal 403 unless the stored row of `tableKey` is one the member is sent; `what` names it ("Visit 4").
    void requireRow(const std::string &tableKey, const QByteArray &payload, const QString &what) const;

private:
    /// Set for a member limited to parts of the farm only.
    std::optional<FarmVisibility> m_view;
};

/// The staff id of the caller on the farm, from the staff row linked to their user; none when they have no staff
/// row there. Whatever a request names as its author, the server records this one.
std::optional<qint64> callerStaffId(const FarmAccess &access, const std::vector<Staff> &staff);

class Body;

/// Sets the staff row's scope lists the body carries ("assignedBuildingIds", ... "assignedAnimalIds"), each list
/// replacing the row's; Refusal 400 for an item that is no id of that table on the farm. Then, when the row is not
/// assigned the whole farm, Refusal 400 unless it names at least one place, flock or animal.
void assignScope(const Body &body, FarmStore &store, qint64 farmId, Staff &staff);

/// Applies an operation once per client request id (see clientRequestId()). A request whose id this caller
/// already had answered with success in this scope gets that answer again and `apply` does not run: a request
/// the client sent again after losing its reply (a report replayed from its queue, a deletion resent) is carried
/// out once, and its repeat is the same success, not "not found". Otherwise `apply` runs and a success is kept;
/// a refusal is not, so the request may be sent again once it can succeed. A request without the id is applied
/// as it comes. `farmId` 0 for requests of no single farm (a referral payout).
Response answerOnce(DevServer &server, qint64 farmId, const accounts::Identity &caller, const Request &request,
                    const std::function<Response()> &apply);
/// As above, in the farm of `access`.
Response answerOnce(DevServer &server, const FarmAccess &access, const Request &request,
                    const std::function<Response()> &apply);

/// The JSON object body of a request, read field by field. Each reader returns nullopt for a missing or null
/// field and throws Refusal 400 naming the field when it has the wrong type or is out of bounds.
class Body
{
public:
    /// Refusal 400 when the body is not a JSON object.
    explicit Body(const Request &request);

    const nlohmann::json &json() const { return m_json; }
    /// Whether the field is there, null or not.
    bool has(const char *key) const { return m_json.contains(key); }
    /// Whether the field is there and holds "" or null (a setting being cleared).
    bool isEmpty(const char *key) const;

    /// Text, trimmed, at most `maxLength` characters.
    std::optional<QString> text(const char *key, int maxLength) const;
    /// Text, trimmed, `minLength` to `maxLength` characters; Refusal 400 when missing.
    QString requiredText(const char *key, int minLength, int maxLength) const;
    /// A whole number (a JSON integer, or decimal digits in text).
    std::optional<qint64> integer(const char *key) const;
    /// A positive id; Refusal 400 when missing.
    qint64 requiredId(const char *key) const;
    /// A finite number from `min` to `max`.
    std::optional<double> number(const char *key, double min, double max) const;
    std::optional<bool> boolean(const char *key) const;
    /// An array of at most `maxItems` items.
    const nlohmann::json *array(const char *key, std::size_t maxItems) const;
    const nlohmann::json *object(const char *key) const;

    /// Refusal 400 when the field names another row than the path does ("\"farmId\" differs from the farm in the
    /// path"); a body that leaves it out is fine.
    void requireSameId(const char *key, qint64 pathId, const QString &what) const;

    /// Refusal 400 with `message`: for checks beyond a field's type.
    [[noreturn]] static void refuse(const QString &message);

private:
    const nlohmann::json *field(const char *key) const;
    [[noreturn]] static void wrongType(const char *key, const char *expected);

    nlohmann::json m_json;
};

/// Refusal 400 unless `id` names one of the farm's types of `category`.
void requireType(qint64 id, const QString &field, const std::vector<Type> &types, const std::string &category);

/// A type id of the body that must name one of the farm's types of `category`; nullopt when the field is absent,
/// 0 when it is cleared ("", null or 0).
std::optional<qint64> typeReference(const Body &body, const char *key, const std::vector<Type> &types,
                                    const std::string &category);

/// The stored rows of a table as their records, in row-key order.
template<typename Record>
std::vector<Record> readRows(FarmStore &store, qint64 farmId, const std::string &tableKey)
{
    std::vector<Record> rows;
    for (const QByteArray &payload : store.rowPayloads(farmId, tableKey)) {
        Record &row = rows.emplace_back();
        if (!row.ParseFromArray(payload.constData(), int(payload.size())))
            throw std::runtime_error("a stored " + tableKey + " row does not parse");
    }
    return rows;
}

/// One stored row by its key (the id in decimal for an id-keyed table); nullopt when absent.
template<typename Record>
std::optional<Record> readRow(FarmStore &store, qint64 farmId, const std::string &tableKey, const std::string &rowKey)
{
    const std::optional<QByteArray> payload = store.rowPayload(farmId, tableKey, rowKey);
    if (!payload)
        return std::nullopt;
    Record row;
    if (!row.ParseFromArray(payload->constData(), int(payload->size())))
        throw std::runtime_error("a stored " + tableKey + " row does not parse");
    return row;
}

/// The keys under which the client reads a table's rows and removed keys, e.g. "inventory" -> "inventories" and
/// "deletedInventoryIds"; Throws std::invalid_argument for a table the client reads no operation reply list of.
struct ReplyKeys {
    const char *rows;
    const char *deleted;
};
ReplyKeys replyKeysOf(const std::string &tableKey);

/// The reply of an operation on one farm: "success" true, "message", the written rows under the client's keys
/// as base64 of the table's protobuf list, the removed keys as "deleted...Ids", "count" (the rows carried and
/// removed unless set) and "entitySyncs" (base64 EntitySyncList) with the marks of every table it changed.
///
/// A reply goes to one member and carries only what the sync would send them (FarmVisibility, worked out as the
/// reply is answered, so after the operation's own writes): an operation writes rows its sender may not see (a
/// sale books a transaction and moves an account's balance, a day row counts the whole farm), and those stay on
/// the server.
class Reply
{
public:
    /// The reply to the sender of `access` on its farm.
    explicit Reply(const FarmAccess &access);
    /// The reply to the user whose tokens carry `recipientId` ("_id") on `farmId`, for a route that has no
    /// membership to read yet (the farm's creation makes its sender the owner).
    Reply(DevServer &server, FarmStore &store, qint64 farmId, const QString &recipientId);
    /// A reply of no single farm (its "entitySyncs" are left out): it carries farm rows only, which every member
    /// of them may see.
    static Reply ofNoFarm(DevServer &server, FarmStore &store);

    /// Writes `rows` of the table through the store (which notifies the farm's sessions) and carries them. The
    /// table's key is in the reply also when `rows` is empty.
    Reply &write(const std::string &tableKey, const std::vector<const google::protobuf::Message *> &rows);
    /// Removes rows by key through the store and carries their ids (`ids`: the keys as the client names them).
    Reply &remove(const std::string &tableKey, const std::vector<std::string> &rowKeys, const nlohmann::json &ids);
    /// One table's part of commit(): rows to write and rows to remove, with the ids the client names them by.
    struct Change {
        std::string tableKey;
        std::vector<const google::protobuf::Message *> rows;
        std::vector<std::string> removedKeys;
        nlohmann::json removedIds = nlohmann::json::array();
    };
    /// Writes and removes the rows of several tables through the store in one transaction and carries them.
    Reply &commit(const std::vector<Change> &changes);
    /// Carries rows without writing them (rows read back, or of other farms).
    Reply &carry(const std::string &tableKey, const std::vector<const google::protobuf::Message *> &rows);
    /// Carries ids the client is to delete, without touching the store.
    Reply &carryDeleted(const std::string &tableKey, const nlohmann::json &ids);
    /// Any other reply field.
    Reply &set(const char *key, nlohmann::json value);
    Reply &count(qint64 count);

    Response response(const QString &message, Status status = Status::Ok) const;

private:
    void markChanged(const std::string &tableKey);

    DevServer &m_server;
    FarmStore &m_store;
    qint64 m_farmId;
    QString m_recipientId;
    nlohmann::json m_body = nlohmann::json::object();
    std::vector<std::string> m_changed;
    /// The rows carried of each table, encoded, in the order carried.
    std::vector<std::pair<std::string, std::vector<QByteArray>>> m_rows;
    /// The ids carried to delete of each table.
    std::vector<std::pair<std::string, nlohmann::json>> m_deleted;
    std::optional<qint64> m_count;
};

} // namespace ops
} // namespace tolvane::devserver
