// Changing and removing a farm's staff members. A change sets only the fields its body carries; a removal ends
// the member's membership too. The farm's rules hold here whatever the client checked: only the owner changes
// a manager, a farm has one active manager, nobody changes the owner's row or their own, and a suspended member
// (whose membership says so) is refused everything of the farm until reactivated.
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

/// What the member of a staff row is on the farm. The owner's entry is the row of the user whose membership owns
/// the farm; a row that only says "owner" (stored before owner roles were refused) is staff like any other.
FarmRole memberRole(DevServer &server, qint64 farmId, const Staff &staff)
{
    accounts::AccountsStore accounts(server.database());
    if (const auto user = accounts.userByPublicId(QString::fromStdString(staff.user_id()))) {
        for (const accounts::FarmMembership &membership : accounts.farmsOf(user->id))
            if (membership.farmId == farmId && ops::farmRoleOf(membership.role) == FarmRole::Owner)
                return FarmRole::Owner;
    }
    const FarmRole stated = ops::farmRoleOf(QString::fromStdString(staff.role()));
    return stated == FarmRole::Owner ? FarmRole::Staff : stated;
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
    const FarmRole role = memberRole(server, farmId, *staff);
    if (role == FarmRole::Owner)
        throw Refusal(Status::Conflict, u"The farm owner's own staff entry cannot be changed"_s);
    if (staff->user_id() == access.caller.user.publicId.toStdString())
        throw Refusal(Status::Conflict, u"You cannot change your own staff entry"_s);
    if (role == FarmRole::Manager && access.role != FarmRole::Owner)
        throw Refusal(Status::Conflict, u"Only the farm owner can change a manager"_s);
    return StaffChange{std::move(access), std::move(*staff)};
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
        const QString stored = ops::staffRoleText(*role, "role");
        if (ops::farmRoleOf(stored) == FarmRole::Manager && access.role != FarmRole::Owner)
            throw Refusal(Status::Conflict, u"Only the farm owner can make a manager"_s);
        staff.set_role(stored.toStdString());
        // Finance access goes with the manager role: a demoted manager loses it, and a later promotion does not
        // bring it back unasked.
        if (ops::farmRoleOf(stored) != FarmRole::Manager)
            staff.set_has_finance_access(false);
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
    // A change of the scope must leave one, as an admission must; other changes leave the scope as it is.
    const bool scopeChange = body.has("isWholeFarmAssigned") || body.has("assignedBuildingIds")
        || body.has("assignedSectionIds") || body.has("assignedCoopIds") || body.has("assignedFlockIds")
        || body.has("assignedAnimalIds");
    if (scopeChange)
        ops::assignScope(body, access.store, access.farmId, staff);
    // One active manager per farm.
    if (ops::farmRoleOf(QString::fromStdString(staff.role())) == FarmRole::Manager && isActive(staff)) {
        for (const Staff &other : ops::readRows<Staff>(access.store, access.farmId, "staff"))
            if (other.staff_id() != staff.staff_id() && isActive(other)
                && ops::farmRoleOf(QString::fromStdString(other.role())) == FarmRole::Manager)
                throw Refusal(Status::Conflict, u"The farm already has an active manager"_s);
    }
    staff.set_updated_at(ops::rowStamp());
    ops::Reply reply(access);
    reply.write("staff", {&staff});
    // The member signs in with the role of the membership: keep it in step with the row.
    accounts::AccountsStore accounts(server.database());
    if (const auto user = accounts.userByPublicId(QString::fromStdString(staff.user_id()))) {
        for (accounts::FarmMembership membership : accounts.farmsOf(user->id))
            if (membership.farmId == access.farmId) {
                membership.role = ops::farmRoleOf(QString::fromStdString(staff.role())) == FarmRole::Manager
                    ? u"FarmManager"_s
                    : u"Worker"_s;
                membership.suspended = !isActive(staff);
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
        ops::Reply reply(access);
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
