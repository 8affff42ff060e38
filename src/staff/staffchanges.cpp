/*
 * Builds the JSON maps that describe a change to one staff member, and answers two questions about
 * roles from the arguments alone, without touching any stored state.
 */
#include "staff/staffchanges.h"

#include "staff/sessionfarm.h"

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace {

nlohmann::json idList(const QList<qint64> &ids)
{
    // Starts as an explicit array so that an empty list is sent as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return list;
}

} // namespace

nlohmann::json scopeChange(qint64 staffId, qint64 farmId, bool wholeFarm, const ScopeIds &ids)
{
    const ScopeIds none;
    // With the whole farm assigned, all five lists go out empty whatever ids holds, so the map
    // never claims both kinds of assignment.
    const ScopeIds &sent = wholeFarm ? none : ids;
    return {{"staffId", staffId},
            {"farmId", farmId},
            {"isWholeFarmAssigned", wholeFarm},
            {"assignedBuildingIds", idList(sent.buildings)},
            {"assignedSectionIds", idList(sent.sections)},
            {"assignedCoopIds", idList(sent.coops)},
            {"assignedFlockIds", idList(sent.flocks)},
            {"assignedAnimalIds", idList(sent.animals)}};
}

nlohmann::json fieldChange(qint64 staffId, qint64 farmId, const char *key, nlohmann::json value)
{
    return {{"staffId", staffId}, {"farmId", farmId}, {key, std::move(value)}};
}

bool farmHasOtherActiveManager(const std::vector<farm::StaffSummary> &staff, qint64 staffId)
{
    return std::any_of(staff.begin(), staff.end(), [staffId](const farm::StaffSummary &member) {
        // The member being changed is left out, and suspended managers do not count; an empty
        // staff list gives false.
        return member.staffId != staffId && member.isActive && isManagerRole(member.role);
    });
}

QStringList roleOptions(bool viewerIsOwner)
{
    return viewerIsOwner ? QStringList{u"FarmManager"_s, u"Worker"_s} : QStringList{u"Worker"_s};
}

} // namespace tolvane::staff
