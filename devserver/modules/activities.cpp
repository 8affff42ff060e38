// The activity API: scheduling an activity on a place of the farm and deleting a schedule with its completions.
// A schedule is checked as the farm server checks it (known type, scope, priority and staff of this farm, dates in
// range) before it is stored; every write goes through the farm store, so the farm's other sessions hear of it.
#include "devserver/activitycatalogue.h"
#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/staff.pb.h"

#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using ops::Body;
using ops::Refusal;

/// Day numbers count from 2020-01-01; a schedule lies within a hundred years of it either way.
constexpr qint64 MaxDayDistance = 36525;
// 2^53: up to here a double holds whole numbers exactly, and the casts to qint64 below cannot
// overflow.
constexpr double MaxActivityQuantity = 9007199254740992.0;
constexpr int MaxNotesLength = 2000;
constexpr std::size_t MaxStaff = 200;

const QStringList ActivityTypes{u"Feeding"_s,    u"Cleaning"_s,   u"HealthCheck"_s, u"Medication"_s,
                                u"ProductionCollection"_s, u"Visitation"_s, u"Transfer"_s, u"Miscellaneous"_s};
const QStringList Priorities{u"Low"_s, u"Normal"_s, u"High"_s, u"Urgent"_s};

/// The store's table of each scope kind; the farm itself has none.
const std::map<QString, std::string> ScopeTables{{u"Building"_s, "buildings"}, {u"Section"_s, "sections"},
                                                 {u"Coop"_s, "coops"},         {u"Flock"_s, "flocks"},
                                                 {u"Animal"_s, "animals"}};

/// The schedules made per farm and client request id, so a request the client sent twice creates one schedule.
using MadeByRequest = std::map<std::pair<qint64, std::string>, qint64>;

// A missing optional day comes back as 0, which is also a real day, so callers must ask the body
// whether the key was given. Both limits are allowed: 36525 passes, 36526 is refused.
qint64 dayNumber(const Body &body, const char *key, bool required)
{
    const std::optional<qint64> day = body.integer(key);
    if (!day) {
        if (required)
            Body::refuse(u"\"%1\" is required"_s.arg(QString::fromUtf8(key)));
        return 0;
    }
    if (*day < -MaxDayDistance || *day > MaxDayDistance)
        Body::refuse(u"\"%1\" is out of range"_s.arg(QString::fromUtf8(key)));
    return *day;
}

// A missing time counts as midnight. The largest value, 86399, is 23:59:59.
qint64 secondsOfDay(const Body &body, const char *key)
{
    const qint64 seconds = body.integer(key).value_or(0);
    if (seconds < 0 || seconds > 86399)
        Body::refuse(u"\"%1\" is no time of day"_s.arg(QString::fromUtf8(key)));
    return seconds;
}

/// The staff ids of the body, each a staff member of this farm.
std::vector<qint64> staffIdsOf(const Body &body, const std::vector<Staff> &staff)
{
    std::vector<qint64> ids;
    const json *list = body.array("staffIds", MaxStaff);
    if (!list)
        return ids;
    // Repeated ids are dropped and the first order kept: [7, 3, 7] gives 7, 3. One id that is not
    // on the staff refuses the whole request.
    std::set<qint64> seen;
    for (const json &id : *list) {
        if (!id.is_number_integer())
            Body::refuse(u"\"staffIds\" holds an id that is no whole number"_s);
        const qint64 staffId = id.get<qint64>();
        const bool member =
            std::any_of(staff.begin(), staff.end(), [staffId](const Staff &s) { return s.staff_id() == staffId; });
        if (!member)
            Body::refuse(u"Staff %1 is no staff member of this farm"_s.arg(staffId));
        if (seen.insert(staffId).second)
            ids.push_back(staffId);
    }
    return ids;
}

/// The weekday byte of "repeatFrequency" ([bits] with bit 0 Sunday); none for null.
std::optional<char> repeatByteOf(const Body &body)
{
    const json *list = body.array("repeatFrequency", 1);
    if (!list)
        return std::nullopt;
    if (list->size() != 1 || !list->front().is_number_integer())
        Body::refuse(u"\"repeatFrequency\" must hold one whole number"_s);
    const qint64 bits = list->front().get<qint64>();
    // Seven bits, one per weekday: Monday and Wednesday are 2 + 8 = 10, the whole week is 127.
    // Zero would repeat on no day, and 128 lies beyond Saturday.
    if (bits < 1 || bits > 127)
        Body::refuse(u"\"repeatFrequency\" names no weekdays"_s);
    return char(bits);
}

/// The labelled lines the activity lists read back out of the notes, then the notes as typed.
std::string notesOf(const Body &body, const QString &activityType)
{
    QStringList lines;
    const auto line = [&](const QString &label, const char *key) {
        const std::optional<QString> value = body.text(key, 200);
        if (value && !value->isEmpty())
            lines.append(label + *value);
    };
    if (activityType == u"Visitation"_s) {
        line(u"Visitor: "_s, "visitorName");
    } else if (activityType == u"Transfer"_s) {
        line(u"Item: "_s, "itemName");
        line(u"Reason: "_s, "transferReason");
        line(u"From: "_s, "fromScopeType");
        // The external name counts only when the transfer is flagged external and the name is not
        // empty; otherwise the target's scope type is used, so at most one "To:" line appears.
        const std::optional<QString> external = body.text("externalDestinationName", 200);
        if (body.boolean("isExternalTransfer").value_or(false) && external && !external->isEmpty())
            lines.append(u"To: "_s + *external);
        else
            line(u"To: "_s, "toScopeType");
        // Whole units only: 12.9 becomes "Quantity: 12".
        if (const std::optional<double> quantity = body.number("transferQuantity", 0, MaxActivityQuantity))
            lines.append(u"Quantity: "_s + QString::number(qint64(*quantity)));
    } else if (activityType == u"Medication"_s) {
        line(u"Administration: "_s, "administrationMethod");
    }
    if (const std::optional<QString> notes = body.text("notes", MaxNotesLength); notes && !notes->isEmpty())
        lines.append(*notes);
    // A transfer of Eggs from a Coop with the note "fragile" gives the three lines "Item: Eggs",
    // "From: Coop" and "fragile"; with nothing given the result is empty and the caller sets no
    // notes.
    return lines.join(u'\n').toStdString();
}

// Settles identity, membership and a possible repeat first, then checks the body while building
// the row, and writes only at the end. A refused request therefore leaves no schedule behind.
// `made` is shared by the calls of this route and lives in memory, so a repeat is recognised only
// until the server stops.
Response createActivity(DevServer &server, const Request &request, MadeByRequest &made)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    ops::FarmAccess access = ops::requireMember(server, caller, body.requiredId("farmId"));
    FarmStore &store = access.store;
    const qint64 farmId = access.farmId;

    const std::optional<QString> requestId = body.text("clientRequestId", 100);
    // An id is the sender's own: another member's request under the same id is theirs, not a repeat.
    const std::string onceKey = caller.user.publicId.toStdString() + '\x1f' + requestId.value_or(QString()).toStdString();
    // A repeat is answered before the other fields are looked at, so its body need not match the
    // first one. The separator in the key keeps user "ab" with id "c" apart from user "a" with id
    // "bc". An empty or missing id opts out.
    if (requestId && !requestId->isEmpty()) {
        const auto it = made.find({farmId, onceKey});
        if (it != made.end()) {
            // Read again from the store: if the schedule has been deleted since, no row is found
            // and the request goes on to create a new one, whose id replaces the old entry in
            // `made`.
            if (const auto master = ops::readRow<ActivityMaster>(store, farmId, "activities_master",
                                                                 std::to_string(it->second))) {
                ops::Reply reply(access);
                reply.carry("activities_master", {&*master});
                return reply.response(u"Activity master already created"_s);
            }
        }
    }

    const QString activityType = body.requiredText("activityType", 1, 50);
    if (!ActivityTypes.contains(activityType))
        Body::refuse(u"Unknown activity type \"%1\""_s.arg(activityType));
    const QString priority = body.text("priority", 20).value_or(u"Normal"_s);
    if (!Priorities.contains(priority))
        Body::refuse(u"Unknown priority \"%1\""_s.arg(priority));
    const QString scopeType = body.requiredText("scopeType", 1, 20);
    // For the farm itself the sent id is ignored. For other kinds a missing id becomes 0, which is
    // refused below.
    qint64 scopeId = body.integer("scopeId").value_or(0);
    if (scopeType == u"Farm"_s) {
        scopeId = farmId;
    } else {
        const auto table = ScopeTables.find(scopeType);
        if (table == ScopeTables.end())
            Body::refuse(u"Unknown scope type \"%1\""_s.arg(scopeType));
        // The lookup is made under this farm's id, so a place that exists only on another farm is
        // refused like an unknown one.
        if (scopeId <= 0 || !store.rowPayload(farmId, table->second, std::to_string(scopeId)))
            Body::refuse(u"%1 %2 is not part of this farm"_s.arg(scopeType).arg(scopeId));
        ops::ScopeCheck(access).requirePlace(scopeType, scopeId);
    }

    const std::vector<Staff> staff = ops::readRows<Staff>(store, farmId, "staff");
    const std::vector<qint64> staffIds = staffIdsOf(body, staff);
    if (activityType == u"Visitation"_s && !staffIds.empty())
        Body::refuse(u"A visitation has no staff"_s);
    const qint64 startDay = dayNumber(body, "expectedExecutionDate", true);
    const qint64 startTime = secondsOfDay(body, "expectedExecutionTime");
    const qint64 endDay = dayNumber(body, "expectedEndDate", false);
    const qint64 endTime = secondsOfDay(body, "expectedEndTime");
    // Compared only when an end was sent, since a missing one reads as day 0 and would lie before
    // a start on day 2000. On equal days the times decide: start 36000 with end 30000 is refused,
    // while equal times pass.
    if (body.has("expectedEndDate") && (endDay < startDay || (endDay == startDay && endTime < startTime)))
        Body::refuse(u"The end lies before the start"_s);
    const std::optional<char> repeat = repeatByteOf(body);
    const qint64 repeatEnd = dayNumber(body, "repeatEndDate", false);
    // Asks for the integer again, because a `repeatEnd` of 0 alone cannot tell a missing date from
    // day 0. The last day may equal the start.
    if (repeat && body.integer("repeatEndDate") && repeatEnd < startDay)
        Body::refuse(u"The repetition ends before the activity starts"_s);
    const std::optional<double> reported = body.number("reportedValue", 0, MaxActivityQuantity);
    const std::optional<double> secondary = body.number("secondaryValue", 0, MaxActivityQuantity);

    std::vector<Type> types = ops::readRows<Type>(store, farmId, "types");
    const std::vector<Type> added = activitycatalogue::missingTypes(store, farmId, types);
    const std::optional<qint64> valueType = body.integer("valueType");
    if (valueType && *valueType != 0
        && std::none_of(types.begin(), types.end(), [&](const Type &t) { return t.type_id() == *valueType; }))
        Body::refuse(u"\"valueType\" names no type of this farm"_s);

    ActivityMaster master;
    master.set_activity_id(store.nextId(farmId, "activities_master"));
    master.set_activity_type_id(activitycatalogue::typeIdOf(types, "activity_type", activityType.toStdString()));
    master.set_scope_type_id(activitycatalogue::typeIdOf(types, "scope_type", scopeType.toStdString()));
    master.set_scope_id(scopeId);
    for (qint64 id : staffIds)
        master.add_staff_ids(id);
    master.set_expected_execution_date(startDay);
    master.set_expected_execution_time(startTime);
    master.set_expected_completion_time(endTime);
    master.set_priority_id(activitycatalogue::typeIdOf(types, "priority_type", priority.toStdString()));
    if (reported)
        master.set_reported_value(*reported);
    // Stored as a whole number, the fraction cut off: 2.7 becomes 2.
    if (secondary)
        master.set_secondary_value(qint64(*secondary));
    if (valueType && *valueType != 0)
        master.set_value_type(*valueType);
    // The weekday bits go in as a one-byte string. An end date sent without a repetition is
    // range-checked but not stored.
    if (repeat) {
        master.set_repeat_frequency(std::string(1, *repeat));
        if (body.integer("repeatEndDate"))
            master.set_repeat_end_date(repeatEnd);
    }
    if (const std::string notes = notesOf(body, activityType); !notes.empty())
        master.set_notes(notes);
    // The creator is the caller's own staff row where they have one, else whom the request names.
    const std::optional<qint64> own = ops::callerStaffId(access, staff);
    master.set_created_by(own.value_or(body.integer("createdBy").value_or(0)));
    master.set_created_at(ops::rowStamp());
    master.set_updated_at(master.created_at());
    master.set_farm_id(farmId);

    ops::Reply reply(access);
    if (!added.empty()) {
        // These pointers refer to the elements of `added`, which must stay alive and unmoved until
        // the write. The types are written before the schedule that may refer to them.
        std::vector<const google::protobuf::Message *> rows;
        for (const Type &type : added)
            rows.push_back(&type);
        reply.write("types", rows);
    }
    reply.write("activities_master", {&master});
    // Remembered only after the write, so a request that failed on the way can be sent again and
    // still create its schedule.
    if (requestId && !requestId->isEmpty())
        made[{farmId, onceKey}] = master.activity_id();
    return reply.response(u"Activity master created successfully"_s, Status::Created);
}

// Only owners and managers get past requireRole, and that check runs before answerOnce() can
// repeat an earlier answer.
Response deleteActivity(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 activityId = ops::pathId(request, u"activityId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId,
                                              {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"delete schedules"_s);
    // Resent under its client request id after its reply was lost, the deletion gets its first answer again.
    return ops::answerOnce(server, access, request, [&] {
        // The existence check belongs inside this callback: on a resent request the schedule is
        // already gone, and a check made outside would answer 404 instead of the first reply.
        FarmStore &store = access.store;
        if (!store.rowPayload(farmId, "activities_master", std::to_string(activityId)))
            throw Refusal(Status::NotFound, u"Activity master not found"_s);
        std::vector<std::string> completionKeys;
        json completionIds = json::array();
        for (const ActivityCompletion &completion :
             ops::readRows<ActivityCompletion>(store, farmId, "activity_completions")) {
            // The farm's completions are read as a whole and filtered by their parent; with no
            // match both lists stay empty and only the master goes.
            if (completion.parent_activity_id() != activityId)
                continue;
            completionKeys.push_back(std::to_string(completion.completion_id()));
            completionIds.push_back(completion.completion_id());
        }
        // The master and its completions go together or not at all: a completion left without its master would be
        // counted by every figure of the day.
        ops::Reply reply(access);
        reply.commit({{"activity_completions", {}, std::move(completionKeys), std::move(completionIds)},
                      {"activities_master", {}, {std::to_string(activityId)}, json::array({activityId})}});
        return reply.response(u"Activity master deleted successfully"_s);
    });
}

} // namespace

void activities(DevServer &server)
{
    // The route's handler holds its own reference, so the map lives as long as that handler does,
    // and each installation starts with an empty one. `server` is held by plain reference and must
    // outlive both handlers.
    auto made = std::make_shared<MadeByRequest>();
    ops::addRoute(server, u"POST"_s, u"/farm/create/activity"_s,
                  [&server, made](const Request &request) { return createActivity(server, request, *made); });
    ops::addRoute(server, u"DELETE"_s, u"/farm/delete/activity/<farmId>/<activityId>"_s,
                  [&server](const Request &request) { return deleteActivity(server, request); });
}

} // namespace tolvane::devserver::modules
