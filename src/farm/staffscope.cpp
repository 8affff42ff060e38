/*
 * Decides how much of a farm the signed-in user sees and whether that includes its money. Farm
 * owners pass on their role alone; for others the first staff row with their user id decides.
 * staffScopeFor answers with no scope where there is no staff limit to apply, and scopeAccessOf
 * turns that into a default ScopeAccess, or joins a limited scope with the farm's paths and
 * flocks.
 */
#include "farm/staffscope.h"

#include "access/roles.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

std::optional<StaffScope> staffScopeFor(const net::AuthState &auth, const std::vector<StaffSummary> &staff)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn)
        return std::nullopt;
    const QString role = signedIn->farmRole.value_or(QString());
    if (access::isOwnerRole(role))
        return std::nullopt;
    const auto own = std::find_if(staff.cbegin(), staff.cend(),
                                  [&](const StaffSummary &s) { return s.userId == signedIn->userId; });
    // A row with a staff id of 0 or less is treated like a missing one. Without a usable row the
    // role decides: a user with no farm role gets no scope, one with a role gets an empty scope.
    if (own == staff.cend() || own->staffId <= 0)
        return role.isEmpty() ? std::nullopt : std::optional(StaffScope{}); // a member the farm does not list
    if (own->isWholeFarmAssigned)
        return std::nullopt;
    StaffScope scope;
    // Assigns only the inherited part, the assigned ids; the fields StaffScope adds are filled one
    // by one below.
    static_cast<AssignedIds &>(scope) = own->assigned;
    scope.staffId = own->staffId;
    scope.isWholeFarmAssigned = false;
    scope.hasFinanceAccess = own->hasFinanceAccess;
    return scope;
}

bool hasWholeFarmAccess(const net::AuthState &auth, const FarmDataState &farmData)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn)
        return false;
    if (access::isOwnerRole(signedIn->farmRole.value_or(QString())))
        return true;
    const FarmDataLoadedState *loaded = loadedFarmData(farmData);
    if (!loaded)
        return false;
    for (const StaffSummary &staff : *loaded->staff) {
        if (staff.userId == signedIn->userId)
            return staff.isWholeFarmAssigned;
    }
    return false;
}

bool hasFinanceRight(const net::AuthState &auth, const std::vector<StaffSummary> &staff)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn)
        return false;
    if (access::isOwnerRole(signedIn->farmRole.value_or(QString())))
        return true;
    const auto own = std::find_if(staff.cbegin(), staff.cend(),
                                  [&](const StaffSummary &s) { return s.userId == signedIn->userId; });
    // The same rule as the Finance tab's: a finance flag left on a row of another role than manager grants nothing.
    return own != staff.cend() && own->staffId > 0 && own->hasFinanceAccess && access::isManagerRole(own->role);
}

ScopeAccess scopeAccessOf(const FarmDataFields &data)
{
    return scopeAccessOf(data, data.staffScope);
}

ScopeAccess scopeAccessOf(const FarmDataFields &data, const std::optional<StaffScope> &scope)
{
    if (!scope || scope->isWholeFarmAssigned)
        return ScopeAccess();
    QHash<qint64, PathPlace> paths;
    for (const db::Path &p : *data.paths)
        paths.insert(p.pathId, {p.buildingId, p.sectionId, p.coopId});
    QHash<qint64, QSet<qint64>> flockPaths;
    // A flock belongs to every path one of its animals stands in: animals of flock 7 in paths 3, 3
    // and 5 give {3, 5}. Animals without a flock or a path add nothing.
    for (const AnimalSummary &a : *data.animals) {
        if (a.flockId && a.pathId)
            flockPaths[*a.flockId].insert(*a.pathId);
    }
    return ScopeAccess(scope, std::move(paths), std::move(flockPaths));
}

} // namespace tolvane::farm
