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
    if (access::isOwnerRole(signedIn->farmRole.value_or(QString())))
        return std::nullopt;
    const auto own = std::find_if(staff.cbegin(), staff.cend(),
                                  [&](const StaffSummary &s) { return s.userId == signedIn->userId; });
    if (own == staff.cend() || own->staffId <= 0 || own->isWholeFarmAssigned)
        return std::nullopt;
    StaffScope scope;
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

} // namespace tolvane::farm
