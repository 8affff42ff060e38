/*
 * Carries a farm request from its raw form to its reply: the caller is authenticated, their
 * membership and role on the farm are looked up, the JSON body is read field by field, and rows
 * are stored and sent back. A check that fails throws Refusal, which the wrapper set up by
 * addRoute turns into the response, so handlers can call checks one after another without testing
 * results. Reply gathers rows, deleted ids and changed tables as the operation runs. Its
 * response() then filters them by what the recipient may see and reads the sync marks, so it has
 * to be called after the writes.
 */
#include "devserver/operationkit.h"

#include "devserver/accounts.h"
#include "devserver/devserver.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmvisibility.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/staff.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::ops {

// Day 0 is 2020-01-01, so 2020-02-01 gives 31 and 2019-12-31 gives -1. packedLocalTime counts its
// days from the same date.
qint64 dayNumberOf(const QDate &date)
{
    return date.toJulianDay() - QDate(2020, 1, 1).toJulianDay();
}

// Halves round away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// Only the lowest bit of the status decides: 1 and 3 are alive, 0 and 2 are not, whatever the
// higher bits hold.
bool isAlive(const Animal &animal)
{
    return (animal.status() & 1) != 0;
}

std::string rowKey(qint64 id)
{
    return std::to_string(id);
}

// Seconds since 2020-01-01 00:00 UTC. The server's time zone has no effect here, unlike in
// packedLocalTime.
qint64 rowStamp()
{
    constexpr qint64 StampEpoch = 1577836800;
    return QDateTime::currentSecsSinceEpoch() - StampEpoch;
}

// Takes the seconds from local midnight of 2020-01-01 to the given local time, multiplies them by
// 10000 and adds 1000. Day 1, second 60 is 86460 seconds, giving 864601000. secsTo() compares in
// UTC, so a daylight saving shift between the two moments changes the count. Days before the first
// one give 1000, not a negative value.
qint64 packedLocalTime(qint64 dayNumber, qint64 secondOfDay)
{
    const QDate first(2020, 1, 1);
    // QTime::addSecs() wraps at midnight, so without the clamp second 86400 would turn into 00:00
    // of the same day instead of staying at its end.
    const QDateTime at(first.addDays(dayNumber), QTime(0, 0).addSecs(int(std::clamp<qint64>(secondOfDay, 0, 86399))));
    return std::max<qint64>(QDateTime(first, QTime(0, 0)).secsTo(at), 0) * 10000 + 1000;
}

// The message serves twice: as what() of the exception and as the text of the failure response the
// client gets.
Refusal::Refusal(Status status, const QString &message)
    : std::runtime_error(message.toStdString()), m_response(Response::failure(status, message))
{
}

// Passes on a response that is already built, status and body unchanged; what() then says only
// "refused".
Refusal::Refusal(Response response) : std::runtime_error("refused"), m_response(std::move(response)) {}

void addRoutes(DevServer &server, std::initializer_list<RouteEntry> routes)
{
    for (const RouteEntry &route : routes) {
        // The handler is copied into the lambda because the entries of the initializer list are
        // gone once the caller's statement ends. The server is held by reference and must outlive
        // its routes.
        addRoute(server, QString::fromLatin1(route.method), route.pattern,
                 [&server, handler = route.handler](const Request &request) { return handler(server, request); });
    }
}

void addRoute(DevServer &server, const QString &method, const QString &pattern,
              std::function<Response(const Request &)> handler)
{
    // Only Refusal is caught. Another exception, such as the std::invalid_argument from
    // replyKeysOf, passes through to the server and is not presented as the client's mistake.
    server.route(method, pattern, [handler = std::move(handler)](const Request &request) {
        try {
            return handler(request);
        } catch (const Refusal &refusal) {
            return refusal.response();
        }
    });
}

accounts::Identity authenticate(DevServer &server, const Request &request)
{
    auto identity = accounts::authenticate(server.database(), request);
    // The result holds either an identity or a finished response; the response is thrown, so
    // callers receive only an identity.
    if (auto *refused = std::get_if<Response>(&identity))
        throw Refusal(std::move(*refused));
    return std::get<accounts::Identity>(std::move(identity));
}

qint64 pathId(const Request &request, const QString &name)
{
    // Digits only: toLongLong() would also take "+12" or " 12", which name no row either.
    static const QRegularExpression digits(u"^[0-9]{1,18}$"_s);
    const QString text = request.param(name);
    // At most 18 digits always fit in a qint64, so the conversion cannot overflow. Text that does
    // not match becomes 0 and meets the same refusal as a literal "0".
    const qint64 id = digits.match(text).hasMatch() ? text.toLongLong() : 0;
    if (id <= 0)
        throw Refusal(Status::BadRequest, u"The %1 in the path must be a positive whole number"_s.arg(name));
    return id;
}

// Case, spaces, underscores and hyphens do not count: "Farm Owner", "farm_owner" and "FARM-OWNER"
// all become "farmowner". An unknown or empty role falls to Staff, the one role that ScopeCheck
// limits, so a new role name gains no extra rights by accident.
FarmRole farmRoleOf(const QString &role)
{
    QString key = role.trimmed().toLower();
    key.remove(u' ').remove(u'_').remove(u'-');
    if (key == u"farmowner"_s || key == u"owner"_s)
        return FarmRole::Owner;
    if (key == u"farmmanager"_s || key == u"manager"_s || key == u"farmadmin"_s)
        return FarmRole::Manager;
    return FarmRole::Staff;
}

// Gives the role text to store. Every spelling of manager becomes "FarmManager", other roles keep
// their own trimmed wording, so "Feeder" stays "Feeder", and blank text becomes "Worker".
QString staffRoleText(const QString &role, const char *field)
{
    switch (farmRoleOf(role)) {
    case FarmRole::Owner:
        // Body::refuse() throws, so this case does not run on into the next one.
        Body::refuse(u"\"%1\" cannot be the farm owner's role: a farm has one owner"_s.arg(QString::fromUtf8(field)));
    case FarmRole::Manager:
        return u"FarmManager"_s;
    case FarmRole::Staff:
        break;
    }
    const QString text = role.trimmed();
    return text.isEmpty() ? u"Worker"_s : text;
}

FarmStore &farmStore(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        throw Refusal(Status::ServiceUnavailable, u"This server keeps no farm data"_s);
    return *store;
}

// Searches the caller's own memberships only, so a farm that does not exist gets the same answer
// as one they do not belong to. The store is fetched first: a server without farm data answers
// ServiceUnavailable before membership is looked at.
FarmAccess requireMember(DevServer &server, accounts::Identity caller, qint64 farmId)
{
    FarmStore &store = farmStore(server);
    for (accounts::FarmMembership &membership : accounts::AccountsStore(server.database()).farmsOf(caller.user.id)) {
        if (membership.farmId == farmId) {
            if (membership.suspended)
                throw Refusal(Status::Forbidden, u"Your access to this farm is suspended until the farm owner or a"
                                                 " manager reactivates you"_s);
            const FarmRole role = farmRoleOf(membership.role);
            // The caller and the membership are moved into the result, so the role has to be
            // worked out from the membership before this point.
            return FarmAccess{store, std::move(caller), std::move(membership), role, farmId, server};
        }
    }
    throw Refusal(Status::Forbidden, u"You do not have access to this farm"_s);
}

// An empty m_view means no limits, and the require methods then return at once. It stays empty for
// owners and managers, and for staff whose view covers the whole farm.
ScopeCheck::ScopeCheck(const FarmAccess &access)
{
    if (access.role != FarmRole::Staff)
        return;
    std::optional<FarmVisibility> view =
        FarmVisibility::of(access.server, access.store, access.caller.user.publicId, access.farmId);
    if (!view || !view->seesWholeFarm())
        m_view = std::move(view);
}

namespace {

// The kinds that can be tested against a person's assigned places. Any other kind is not limited
// by scope: requirePlace accepts it, and it satisfies requireAnyPlace.
const QStringList ScopeKinds{u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};

[[noreturn]] void refuseOutsideScope(const QString &what)
{
    throw Refusal(Status::Forbidden,
                  u"%1: outside the places assigned to you on this farm; ask the farm owner or a manager"_s.arg(what));
}

} // namespace

void ScopeCheck::requirePlace(const QString &kind, qint64 id) const
{
    if (m_view && ScopeKinds.contains(kind) && !m_view->placeInScope(kind.toStdString(), id))
        refuseOutsideScope(u"%1 %2"_s.arg(kind).arg(id));
}

// One place in scope is enough. With Coop 4 outside and Flock 9 inside the call passes; with both
// outside the refusal names "Coop 4 and Flock 9". An empty list has nothing to check and passes.
void ScopeCheck::requireAnyPlace(const std::vector<std::pair<QString, qint64>> &places) const
{
    if (!m_view || places.empty())
        return;
    QStringList named;
    for (const auto &[kind, id] : places) {
        if (!ScopeKinds.contains(kind) || m_view->placeInScope(kind.toStdString(), id))
            return;
        named.append(u"%1 %2"_s.arg(kind).arg(id));
    }
    refuseOutsideScope(named.join(u" and "_s));
}

// Judges the row by its encoded content rather than by an id, so a row can be tested before it is
// stored.
void ScopeCheck::requireRow(const std::string &tableKey, const QByteArray &payload, const QString &what) const
{
    if (m_view && !m_view->visiblePayload(tableKey, payload))
        refuseOutsideScope(what);
}

std::optional<QString> clientRequestId(const Request &request)
{
    std::optional<QString> id;
    // A JSON object decides alone: if it lacks the id, the query string is not consulted. The
    // query serves requests without such a body. Both ways trim the text and allow 100 characters.
    if (request.hasJson() && request.json.is_object()) {
        id = Body(request).text("clientRequestId", 100);
    } else if (request.query.hasQueryItem(u"clientRequestId"_s)) {
        id = request.queryValue(u"clientRequestId"_s).trimmed();
        if (id->size() > 100)
            Body::refuse(u"\"clientRequestId\" must be at most 100 characters"_s);
    }
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

// Links the account to its staff row through the public user id; the first match wins. A member
// without a staff row gives nullopt, which callers must handle.
std::optional<qint64> callerStaffId(const FarmAccess &access, const std::vector<Staff> &staff)
{
    const std::string userId = access.caller.user.publicId.toStdString();
    for (const Staff &member : staff)
        if (member.user_id() == userId)
            return member.staff_id();
    return std::nullopt;
}

// Updates the five assignment lists in place. The whole-farm flag is read but not set here, so the
// caller must set it on the staff row beforehand. A refusal can come after some lists have
// changed, so the row must not be stored once this throws.
void assignScope(const Body &body, FarmStore &store, qint64 farmId, Staff &staff)
{
    const auto replace = [&](const char *key, const std::string &table, auto clear, auto add) {
        const json *list = body.array(key, 20000);
        // A missing or null list keeps the present assignments, while an empty list clears them.
        if (!list)
            return;
        (staff.*clear)();
        for (const json &item : *list) {
            // An unsigned number too large for qint64 turns negative in the conversion and is
            // refused here with zero and real negatives.
            if (!item.is_number_integer() || item.get<qint64>() <= 0)
                Body::refuse(u"\"%1\" must hold ids"_s.arg(QString::fromLatin1(key)));
            const qint64 id = item.get<qint64>();
            if (!store.rowPayload(farmId, table, std::to_string(id)))
                Body::refuse(u"\"%1\" names %2, which is not on this farm"_s.arg(QString::fromLatin1(key)).arg(id));
            (staff.*add)(id);
        }
    };
    replace("assignedBuildingIds", "buildings", &Staff::clear_assigned_building_ids, &Staff::add_assigned_building_ids);
    replace("assignedSectionIds", "sections", &Staff::clear_assigned_section_ids, &Staff::add_assigned_section_ids);
    replace("assignedCoopIds", "coops", &Staff::clear_assigned_coop_ids, &Staff::add_assigned_coop_ids);
    replace("assignedFlockIds", "flocks", &Staff::clear_assigned_flock_ids, &Staff::add_assigned_flock_ids);
    replace("assignedAnimalIds", "animals", &Staff::clear_assigned_animal_ids, &Staff::add_assigned_animal_ids);
    // Counts what remains after the replacements, including lists the body did not mention:
    // clearing the coops passes while one flock is still assigned.
    const int assigned = staff.assigned_building_ids_size() + staff.assigned_section_ids_size()
        + staff.assigned_coop_ids_size() + staff.assigned_flock_ids_size() + staff.assigned_animal_ids_size();
    if (!staff.is_whole_farm_assigned() && assigned == 0)
        Body::refuse(u"Assign the whole farm or at least one place, flock or animal"_s);
}

// Makes a repeated request harmless: the first successful reply is kept under farm, user and
// request id, and a repeat gets that reply without running apply() again. Two users may use the
// same request id without meeting each other's replies. A request without an id runs apply() every
// time.
Response answerOnce(DevServer &server, qint64 farmId, const accounts::Identity &caller, const Request &request,
                    const std::function<Response()> &apply)
{
    const std::optional<QString> requestId = clientRequestId(request);
    if (!requestId)
        return apply();
    StateDatabase &db = server.database();
    db.exec("CREATE TABLE IF NOT EXISTS operation_replies (farm_id INTEGER NOT NULL, user_id TEXT NOT NULL,"
            " request_id TEXT NOT NULL, status INTEGER NOT NULL, body BLOB NOT NULL, created_at INTEGER NOT NULL,"
            " PRIMARY KEY (farm_id, user_id, request_id))");
    const QString &userId = caller.user.publicId;
    // The kept bytes go back as they were, so the repeat shows the state at the time of the first
    // call, not the present one. Only status and body are kept; the content type is taken to be
    // JSON.
    if (const std::optional<SqlRow> kept = db.queryOne(
            "SELECT status, body FROM operation_replies WHERE farm_id = ? AND user_id = ? AND request_id = ?",
            {farmId, userId, *requestId}))
        return Response::bytes((*kept)[u"body"_s].toBlob(), "application/json; charset=UTF-8",
                               Status((*kept)[u"status"_s].toInt()));
    Response response = apply();
    const int status = int(response.status());
    // Failures are not kept, so the client may correct the cause and send the same id again. A
    // Refusal thrown by apply() leaves here before this point and is not kept either.
    if (status >= 200 && status < 300) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        db.exec("INSERT OR REPLACE INTO operation_replies (farm_id, user_id, request_id, status, body, created_at)"
                " VALUES (?, ?, ?, ?, ?, ?)",
                {farmId, userId, *requestId, status, response.body(), now});
        // A client keeps a report it could not send for 7 days; its answers are kept a day longer.
        db.exec("DELETE FROM operation_replies WHERE created_at < ?", {now - 8 * 24 * 3600});
    }
    return response;
}

Response answerOnce(DevServer &server, const FarmAccess &access, const Request &request,
                    const std::function<Response()> &apply)
{
    return answerOnce(server, access.farmId, access.caller, request, apply);
}

// Membership and suspension are checked first, then the role. The list names every role that may
// act: one holding only Owner shuts managers out.
FarmAccess requireRole(DevServer &server, accounts::Identity caller, qint64 farmId,
                       std::initializer_list<FarmRole> allowed, const QString &action)
{
    FarmAccess access = requireMember(server, std::move(caller), farmId);
    if (std::find(allowed.begin(), allowed.end(), access.role) != allowed.end())
        return access;
    // Chooses the wording only. With Owner and Manager allowed and the action "sell produce", the
    // text is "Only the farm owner or a manager may sell produce".
    const bool managers = std::find(allowed.begin(), allowed.end(), FarmRole::Manager) != allowed.end();
    throw Refusal(Status::Forbidden, u"Only %1 may %2"_s.arg(managers ? u"the farm owner or a manager"_s
                                                                      : u"the farm owner"_s,
                                                             action));
}

// --- Body ----------------------------------------------------------------------------------------------------------

Body::Body(const Request &request)
{
    if (!request.hasJson() || !request.json.is_object())
        refuse(u"The request body must be a JSON object"_s);
    m_json = request.json;
}

void Body::refuse(const QString &message)
{
    throw Refusal(Status::BadRequest, message);
}

// The body may leave the id out; only a different one is refused. Since integer() also reads
// digits sent as text, "12" agrees with path id 12.
void Body::requireSameId(const char *key, qint64 pathId, const QString &what) const
{
    if (const std::optional<qint64> named = integer(key); named && *named != pathId)
        refuse(u"\"%1\" differs from the %2 in the path"_s.arg(QString::fromUtf8(key), what));
}

void Body::wrongType(const char *key, const char *expected)
{
    refuse(u"\"%1\" must be %2"_s.arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

// Treats an explicit null like a missing key, so the readers below return nothing for both. The
// pointer leads into m_json and is valid only as long as this Body.
const nlohmann::json *Body::field(const char *key) const
{
    const auto it = m_json.find(key);
    return it == m_json.end() || it->is_null() ? nullptr : &*it;
}

// True only when the client sent the key with null or "", which typeReference takes as a wish to
// clear the value. A missing key gives false, and so does a text of spaces, because nothing is
// trimmed here.
bool Body::isEmpty(const char *key) const
{
    const auto it = m_json.find(key);
    return it != m_json.end() && (it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty()));
}

std::optional<QString> Body::text(const char *key, int maxLength) const
{
    const nlohmann::json *value = field(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "text");
    // Trimming comes before measuring, so outer spaces do not count towards the limit. size()
    // counts UTF-16 units, so an emoji outside the basic plane counts as two. Blank text gives an
    // empty string, not nullopt.
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    if (text.size() > maxLength)
        refuse(u"\"%1\" must be at most %2 characters"_s.arg(QString::fromUtf8(key)).arg(maxLength));
    return text;
}

QString Body::requiredText(const char *key, int minLength, int maxLength) const
{
    const std::optional<QString> value = text(key, maxLength);
    if (!value)
        refuse(u"\"%1\" is required"_s.arg(QString::fromUtf8(key)));
    // The text is already trimmed, so "   " has length 0 and fails a minimum of 1.
    if (value->size() < minLength)
        refuse(u"\"%1\" must be at least %2 characters"_s.arg(QString::fromUtf8(key)).arg(minLength));
    return *value;
}

std::optional<qint64> Body::integer(const char *key) const
{
    static const QRegularExpression decimal(u"^-?[0-9]{1,18}$"_s);
    const nlohmann::json *value = field(key);
    if (!value)
        return std::nullopt;
    // Such a number would wrap to a negative one in the conversion below, so it is refused first.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        wrongType(key, "a whole number");
    if (value->is_number_integer())
        return value->get<qint64>();
    // Ids may also arrive as text. The pattern allows a minus sign and up to 18 digits, which
    // always fit; " 12", "+12" and "1.0" are refused, as is the JSON number 5.0.
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        if (decimal.match(text).hasMatch())
            return text.toLongLong();
    }
    wrongType(key, "a whole number");
}

// Missing, null, zero and negative ids share one refusal; a value of the wrong type is refused
// earlier, in integer().
qint64 Body::requiredId(const char *key) const
{
    const std::optional<qint64> id = integer(key);
    if (!id || *id <= 0)
        refuse(u"\"%1\" must be a positive id"_s.arg(QString::fromUtf8(key)));
    return *id;
}

std::optional<double> Body::number(const char *key, double min, double max) const
{
    const nlohmann::json *value = field(key);
    if (!value)
        return std::nullopt;
    // Digits sent as text are refused here, unlike in integer(). Both bounds are inclusive.
    if (!value->is_number())
        wrongType(key, "a number");
    const double number = value->get<double>();
    if (!std::isfinite(number) || number < min || number > max)
        refuse(u"\"%1\" must be from %2 to %3"_s.arg(QString::fromUtf8(key)).arg(min).arg(max));
    return number;
}

std::optional<bool> Body::boolean(const char *key) const
{
    const nlohmann::json *value = field(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "true or false");
    return value->get<bool>();
}

// nullptr means the list was not sent, which callers such as assignScope treat differently from an
// empty list.
const nlohmann::json *Body::array(const char *key, std::size_t maxItems) const
{
    const nlohmann::json *value = field(key);
    if (!value)
        return nullptr;
    if (!value->is_array())
        wrongType(key, "a list");
    if (value->size() > maxItems)
        refuse(u"\"%1\" may hold at most %2 items"_s.arg(QString::fromUtf8(key)).arg(qulonglong(maxItems)));
    return value;
}

const nlohmann::json *Body::object(const char *key) const
{
    const nlohmann::json *value = field(key);
    if (value && !value->is_object())
        wrongType(key, "an object");
    return value;
}

// Id and category must match in the same type: an id that exists under another category is
// refused.
void requireType(qint64 id, const QString &field, const std::vector<Type> &types, const std::string &category)
{
    const bool known = std::any_of(types.begin(), types.end(), [&](const Type &type) {
        return type.type_id() == id && type.type_type() == category;
    });
    if (!known)
        Body::refuse(u"\"%1\" names no %2 of this farm"_s.arg(field, QString::fromStdString(category)));
}

// Has three outcomes: nullopt when the key was not sent and the stored reference should stay, 0
// when it is to be cleared by null, "" or 0, and otherwise an id checked against the farm's types.
std::optional<qint64> typeReference(const Body &body, const char *key, const std::vector<Type> &types,
                                    const std::string &category)
{
    if (!body.has(key))
        return std::nullopt;
    if (body.isEmpty(key))
        return 0;
    const qint64 id = body.integer(key).value_or(0);
    if (id != 0)
        requireType(id, QString::fromUtf8(key), types, category);
    return id;
}

// --- Reply ---------------------------------------------------------------------------------------------------------

ReplyKeys replyKeysOf(const std::string &tableKey)
{
    // The server's table keys beside the keys the client's operation reply parser reads.
    struct Entry {
        const char *table;
        ReplyKeys keys;
    };
    // The reply names follow no single rule: "inventory" becomes "inventories", and some deleted
    // keys end in "Ids" while others do not. A table that is to appear in replies therefore needs
    // its own entry here.
    static const Entry entries[] = {
        {"farms", {"farms", "deletedFarmIds"}},
        {"buildings", {"buildings", "deletedBuildingIds"}},
        {"sections", {"sections", "deletedSectionIds"}},
        {"coops", {"coops", "deletedCoopIds"}},
        {"flocks", {"flocks", "deletedFlockIds"}},
        {"animals", {"animals", "deletedAnimalIds"}},
        {"accounts", {"accounts", "deletedAccountIds"}},
        {"transactions", {"transactions", "deletedTransactionIds"}},
        {"staff", {"staff", "deletedStaffIds"}},
        {"paths", {"paths", "deletedPathIds"}},
        {"inventory", {"inventories", "deletedInventoryIds"}},
        {"types", {"types", "deletedTypeIds"}},
        {"activities_master", {"activityMasters", "deletedActivityMasterIds"}},
        {"activity_completions", {"activityCompletions", "deletedActivityCompletionIds"}},
        {"feed_and_produce_weight_reports", {"feedProduceWeightReports", "deletedFeedProduceWeightReportIds"}},
        {"animal_feed_and_produce_weight_direct",
         {"animalFeedProduceWeightDirects", "deletedAnimalFeedProduceWeightDirects"}},
        {"daily_health_status", {"dailyHealthStatuses", "deletedDailyHealthStatuses"}},
        {"medication_applications", {"medicationApplications", "deletedMedicationApplicationIds"}},
        {"daily_sanitation_status", {"dailySanitationStatuses", "deletedDailySanitationStatuses"}},
        {"item_movements", {"itemMovements", "deletedItemMovementIds"}},
        {"farm_visits", {"farmVisits", "deletedFarmVisitIds"}},
        {"mortality_reports", {"mortalityReports", "deletedMortalityReports"}},
        {"produce_sales", {"produceSales", "deletedProduceSaleIds"}},
        {"data_reports", {"dataReports", "deletedDataReportIds"}},
    };
    for (const Entry &entry : entries) {
        if (tableKey == entry.table)
            return entry.keys;
    }
    // Not a Refusal, because an unlisted table is a programming error and nothing the client could
    // correct.
    throw std::invalid_argument("operation replies carry no rows of table " + tableKey);
}

Reply::Reply(const FarmAccess &access)
    : Reply(access.server, access.store, access.farmId, access.caller.user.publicId)
{
}

// The recipient is passed separately from any caller, and response() filters the rows for that
// user.
Reply::Reply(DevServer &server, FarmStore &store, qint64 farmId, const QString &recipientId)
    : m_server(server), m_store(store), m_farmId(farmId), m_recipientId(recipientId)
{
}

// Farm id 0 switches off the visibility filter and the sync marks in response(), so what is
// carried goes out in full.
Reply Reply::ofNoFarm(DevServer &server, FarmStore &store)
{
    return Reply(server, store, 0, QString());
}

// Each table is kept once, in order of first change, so that response() sends a single mark for
// it.
void Reply::markChanged(const std::string &tableKey)
{
    if (std::find(m_changed.begin(), m_changed.end(), tableKey) == m_changed.end())
        m_changed.push_back(tableKey);
}

Reply &Reply::write(const std::string &tableKey, const std::vector<const google::protobuf::Message *> &rows)
{
    // With no rows nothing is stored or marked, yet carry() still puts the table into the reply as
    // an empty list.
    if (!rows.empty()) {
        m_store.putRows(m_farmId, tableKey, rows);
        markChanged(tableKey);
    }
    return carry(tableKey, rows);
}

// rowKeys are the store's text keys to delete, while ids are the values the client is told about;
// the caller has to keep the two in step.
Reply &Reply::remove(const std::string &tableKey, const std::vector<std::string> &rowKeys, const nlohmann::json &ids)
{
    for (const std::string &key : rowKeys)
        m_store.deleteRow(m_farmId, tableKey, key);
    if (!rowKeys.empty())
        markChanged(tableKey);
    return carryDeleted(tableKey, ids);
}

Reply &Reply::commit(const std::vector<Change> &changes)
{
    std::vector<TableChange> store;
    for (const Change &change : changes)
        store.push_back(TableChange{change.tableKey, change.rows, change.removedKeys});
    // The changes of all tables reach the store in one call, before anything is carried or marked.
    // If it throws, this Reply does not claim rows that were not written.
    m_store.apply(m_farmId, store);
    for (const Change &change : changes) {
        if (!change.rows.empty() || !change.removedKeys.empty())
            markChanged(change.tableKey);
        // A table with removals only gets no row list in the reply, unlike in write().
        if (!change.rows.empty())
            carry(change.tableKey, change.rows);
        carryDeleted(change.tableKey, change.removedIds);
    }
    return *this;
}

namespace {

// Finds the table's entry or adds an empty one, keeping the order of first use. The reference may
// dangle after the next addition, so it must not be held across calls.
template<typename Entry>
Entry &entryOf(std::vector<std::pair<std::string, Entry>> &entries, const std::string &tableKey)
{
    for (auto &[table, entry] : entries)
        if (table == tableKey)
            return entry;
    return entries.emplace_back(tableKey, Entry{}).second;
}

} // namespace

// Only queues rows for the reply: nothing is stored and no table is marked as changed. Rows are
// serialized at once, so later edits to a message do not show, and repeated calls for a table add
// to the same list.
Reply &Reply::carry(const std::string &tableKey, const std::vector<const google::protobuf::Message *> &rows)
{
    replyKeysOf(tableKey); // a table the client reads no reply list of is a fault of the route, found at once
    std::vector<QByteArray> &carried = entryOf(m_rows, tableKey);
    for (const google::protobuf::Message *row : rows) {
        const std::string bytes = row->SerializeAsString();
        carried.emplace_back(bytes.data(), qsizetype(bytes.size()));
    }
    return *this;
}

Reply &Reply::carryDeleted(const std::string &tableKey, const nlohmann::json &ids)
{
    replyKeysOf(tableKey);
    if (!ids.is_array() || ids.empty())
        return *this;
    json &list = entryOf(m_deleted, tableKey);
    // A new entry starts as JSON null, and inserting a range into null would throw.
    if (!list.is_array())
        list = json::array();
    list.insert(list.end(), ids.begin(), ids.end());
    return *this;
}

// The fields response() fills in itself, such as "success", "message" and "count", replace values
// set here under the same names.
Reply &Reply::set(const char *key, json value)
{
    m_body[key] = std::move(value);
    return *this;
}

// Replaces the count that response() would otherwise work out from the rows and ids it sends.
Reply &Reply::count(qint64 count)
{
    m_count = count;
    return *this;
}

Response Reply::response(const QString &message, Status status) const
{
    // The recipient's view after the operation: what it wrote may have come into their scope (an animal added
    // to their coop) or left it. A sender who is no member of the farm now (they left it) is sent no rows of it.
    std::optional<FarmVisibility> view;
    if (m_farmId != 0)
        view = FarmVisibility::of(m_server, m_store, m_recipientId, m_farmId);
    // Without a farm there is nothing to filter by. On a farm, only a recipient who sees
    // everything skips the test of each row.
    const bool everything = m_farmId == 0 || (view && view->seesEverything());

    json body = m_body;
    qint64 items = 0;
    for (const auto &[table, rows] : m_rows) {
        std::string list;
        for (const QByteArray &row : rows) {
            // Three cases: the row unchanged for full sight, the view's version of it for limited
            // sight, and nothing when there is no view. The payload can differ from the stored
            // one, so the returned bytes are sent, not the original row.
            const std::optional<QByteArray> shown =
                everything ? std::optional<QByteArray>(row) : view ? view->visiblePayload(table, row) : std::nullopt;
            if (!shown)
                continue;
            appendListItem(list, std::string_view(shown->constData(), std::size_t(shown->size())));
            ++items;
        }
        // The table's key stays in the reply also when none of its rows may go: the client reads the list as
        // "nothing of this table changed that you hold".
        body[replyKeysOf(table).rows] = QByteArray::fromStdString(list).toBase64().toStdString();
    }
    for (const auto &[table, ids] : m_deleted) {
        // Only ids are left of deleted rows, with no payload to test, so sight of the table as a
        // whole decides.
        if (!everything && !(view && view->seesTable(table)))
            continue;
        json &list = body[replyKeysOf(table).deleted];
        if (!list.is_array())
            list = json::array();
        list.insert(list.end(), ids.begin(), ids.end());
        items += qint64(ids.size());
    }
    body["success"] = true;
    body["message"] = message.toStdString();
    // Hidden rows are not counted: three carried rows with one hidden, plus two deleted ids, give
    // 4 unless count() set a number.
    body["count"] = m_count.value_or(items);
    // Marks cover only tables this Reply wrote to or removed from, not those merely carried. They
    // are read now so that they include those writes.
    if (m_farmId != 0 && !m_changed.empty()) {
        EntitySyncList marks;
        for (const std::string &table : m_changed) {
            const std::optional<qint64> mark = m_store.lastModified(m_farmId, table);
            if (!mark)
                continue;
            EntitySync *item = marks.add_items();
            item->set_entity_table(table);
            item->set_last_modified(*mark);
            item->set_is_high_volume(false);
            item->set_farm_id(m_farmId);
        }
        QByteArray encoded = QByteArray::fromStdString(marks.SerializeAsString());
        // The marks go through the same view as the rows; a recipient without a view gets an empty
        // list.
        if (!everything)
            encoded = view ? view->visibleEncodedMarks(encoded) : QByteArray();
        body["entitySyncs"] = encoded.toBase64().toStdString();
    }
    return Response::json(body, status);
}

} // namespace tolvane::devserver::ops
