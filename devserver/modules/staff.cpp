// Changing and removing a farm's staff members. A change sets only the fields its body carries; a removal ends
// the member's membership too. The farm's rules hold here whatever the client checked: only the owner changes
// a manager, a farm has one active manager, and nobody changes the owner's row or their own.
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/staff.pb.h"

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using ops::FarmRole;
using ops::Refusal;

bool isActive(const Staff &staff)
{
    return !staff.has_is_active() || staff.is_active();
}

/// The member a change or removal names, with the checks every such request passes.
struct StaffChange {
    ops::FarmAccess access;
    Staff staff;
};

StaffChange staffChange(DevServer &server, const Request &request, const QString &action)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 staffId = ops::pathId(request, u"staffId"_s);
    ops::FarmAccess access =
        ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager}, action);
    std::optional<Staff> staff = ops::readRow<Staff>(access.store, farmId, "staff", std::to_string(staffId));
    if (!staff)
        throw Refusal(Status::NotFound, u"Staff member not found"_s);
    const FarmRole role = ops::farmRoleOf(QString::fromStdString(staff->role()));
    if (role == FarmRole::Owner)
        throw Refusal(Status::Conflict, u"The farm owner's own staff entry cannot be changed"_s);
    if (staff->user_id() == access.caller.user.publicId.toStdString())
        throw Refusal(Status::Conflict, u"You cannot change your own staff entry"_s);
    if (role == FarmRole::Manager && access.role != FarmRole::Owner)
        throw Refusal(Status::Conflict, u"Only the farm owner can change a manager"_s);
    return StaffChange{std::move(access), std::move(*staff)};
}

/// The ids of a body list; each must name a row of the farm's table.
std::optional<std::vector<qint64>> idList(const ops::Body &body, const char *key, FarmStore &store, qint64 farmId,
                                          const std::string &table)
{
    const json *list = body.array(key, 20000);
    if (!list)
        return std::nullopt;
    std::vector<qint64> ids;
    for (const json &item : *list) {
        if (!item.is_number_integer() || item.get<qint64>() <= 0)
            ops::Body::refuse(u"\"%1\" must hold ids"_s.arg(QString::fromLatin1(key)));
        if (!store.rowPayload(farmId, table, std::to_string(item.get<qint64>())))
            ops::Body::refuse(u"\"%1\" names %2, which is not on this farm"_s.arg(QString::fromLatin1(key)).arg(item.get<qint64>()));
        ids.push_back(item.get<qint64>());
    }
    return ids;
}

template<typename Add>
void replaceIds(const std::optional<std::vector<qint64>> &ids, Staff &staff, void (Staff::*clear)(), Add add)
{
    if (!ids)
        return;
    (staff.*clear)();
    for (const qint64 id : *ids)
        (staff.*add)(id);
}

Response updateStaff(DevServer &server, const Request &request)
{
    StaffChange change = staffChange(server, request, u"change staff"_s);
    ops::FarmAccess &access = change.access;
    Staff &staff = change.staff;
    const ops::Body body(request);
    body.requireSameId("farmId", access.farmId, u"farm"_s);
    body.requireSameId("staffId", staff.staff_id(), u"staff member"_s);
    if (const std::optional<QString> role = body.text("role", 50)) {
        if (role->isEmpty())
            ops::Body::refuse(u"\"role\" must not be empty"_s);
        const FarmRole newRole = ops::farmRoleOf(*role);
        if (newRole == FarmRole::Owner)
            ops::Body::refuse(u"A staff member cannot be made the farm owner"_s);
        if (newRole == FarmRole::Manager && access.role != FarmRole::Owner)
            throw Refusal(Status::Conflict, u"Only the farm owner can make a manager"_s);
        staff.set_role(role->toStdString());
    }
    if (const std::optional<bool> active = body.boolean("isActive"))
        staff.set_is_active(*active);
    if (const std::optional<bool> finance = body.boolean("hasFinanceAccess")) {
        if (*finance && ops::farmRoleOf(QString::fromStdString(staff.role())) != FarmRole::Manager)
            ops::Body::refuse(u"Only a manager may be given finance access"_s);
        if (access.role != FarmRole::Owner)
            throw Refusal(Status::Conflict, u"Only the farm owner can change finance access"_s);
        staff.set_has_finance_access(*finance);
    }
    if (const std::optional<bool> whole = body.boolean("isWholeFarmAssigned"))
        staff.set_is_whole_farm_assigned(*whole);
    replaceIds(idList(body, "assignedBuildingIds", access.store, access.farmId, "buildings"), staff,
               &Staff::clear_assigned_building_ids, &Staff::add_assigned_building_ids);
    replaceIds(idList(body, "assignedSectionIds", access.store, access.farmId, "sections"), staff,
               &Staff::clear_assigned_section_ids, &Staff::add_assigned_section_ids);
    replaceIds(idList(body, "assignedCoopIds", access.store, access.farmId, "coops"), staff,
               &Staff::clear_assigned_coop_ids, &Staff::add_assigned_coop_ids);
    replaceIds(idList(body, "assignedFlockIds", access.store, access.farmId, "flocks"), staff,
               &Staff::clear_assigned_flock_ids, &Staff::add_assigned_flock_ids);
    replaceIds(idList(body, "assignedAnimalIds", access.store, access.farmId, "animals"), staff,
               &Staff::clear_assigned_animal_ids, &Staff::add_assigned_animal_ids);
    // One active manager per farm.
    if (ops::farmRoleOf(QString::fromStdString(staff.role())) == FarmRole::Manager && isActive(staff)) {
        for (const Staff &other : ops::readRows<Staff>(access.store, access.farmId, "staff"))
            if (other.staff_id() != staff.staff_id() && isActive(other)
                && ops::farmRoleOf(QString::fromStdString(other.role())) == FarmRole::Manager)
                throw Refusal(Status::Conflict, u"The farm already has an active manager"_s);
    }
    staff.set_updated_at(ops::rowStamp());
    ops::Reply reply(access.store, access.farmId);
    reply.write("staff", {&staff});
    // The member signs in with the role of the membership: keep it in step with the row.
    accounts::AccountsStore accounts(server.database());
    if (const auto user = accounts.userByPublicId(QString::fromStdString(staff.user_id()))) {
        for (accounts::FarmMembership membership : accounts.farmsOf(user->id))
            if (membership.farmId == access.farmId) {
                membership.role = ops::farmRoleOf(QString::fromStdString(staff.role())) == FarmRole::Manager
                    ? u"FarmManager"_s
                    : u"Worker"_s;
                accounts.addFarmMember(user->id, membership);
            }
    }
    return reply.response(u"Staff updated successfully"_s);
}

Response deleteStaff(DevServer &server, const Request &request)
{
    // A removal resent under its client request id after its reply was lost gets its first answer again: the
    // caller's right is checked first, the member it named (gone by then) only when it is carried out.
    const ops::FarmAccess caller =
        ops::requireRole(server, ops::authenticate(server, request), ops::pathId(request, u"farmId"_s),
                         {FarmRole::Owner, FarmRole::Manager}, u"remove staff"_s);
    return ops::answerOnce(server, caller, request, [&] {
        StaffChange change = staffChange(server, request, u"remove staff"_s);
        ops::FarmAccess &access = change.access;
        const qint64 staffId = change.staff.staff_id();
        ops::Reply reply(access.store, access.farmId);
        reply.remove("staff", {std::to_string(staffId)}, json::array({staffId}));
        accounts::AccountsStore accounts(server.database());
        if (const auto user = accounts.userByPublicId(QString::fromStdString(change.staff.user_id())))
            accounts.removeFarmMember(user->id, access.farmId);
        return reply.response(u"Staff member deleted successfully"_s);
    });
}

} // namespace

void staff(DevServer &server)
{
    ops::addRoutes(server, {
        {"PUT", u"/farm/update/staff/<farmId>/<staffId>"_s, updateStaff},
        {"DELETE", u"/farm/update/staff/<farmId>/<staffId>"_s, deleteStaff},
    });
}

} // namespace tolvane::devserver::modules
