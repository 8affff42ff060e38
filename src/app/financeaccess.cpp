/*
 * Answers three questions about the signed-in member from the session's auth state and the farm
 * data's staff rows: may they see finance, is that answer final, and are they suspended. The two
 * finance answers share one gate that waits for loaded farm data; the suspension check goes around
 * it, so the session's own flag counts at once. Nothing is cached: each call reads both inputs
 * afresh.
 */
#include "app/financeaccess.h"

#include "access/roles.h"
#include "app/farmdatasource.h"
#include "farm/staffscope.h"

#include <optional>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::app {

namespace {

/// The signed-in user, once the farm data is loaded; none before.
const net::Authenticated *loadedUser(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    return signedIn && farmData.phase() == FarmDataPhase::Loaded ? signedIn : nullptr;
}

bool isFarmOwner(const net::Authenticated &user)
{
    // A session without a farm role is tested as an empty role name.
    return access::isOwnerRole(user.farmRole.value_or(QString()));
}

/// The user's own staff row, the first when there are several.
std::optional<FinanceStaffRow> ownStaffRow(const net::Authenticated &user, const FarmDataSource &farmData)
{
    for (const FinanceStaffRow &row : farmData.staff()) {
        if (row.userId == user.userId)
            return row;
    }
    return std::nullopt;
}

} // namespace

bool canAccessFinance(const net::AuthState &auth, const FarmDataSource &farmData)
{
    if (!loadedUser(auth, farmData))
        return false;
    // The dashboards' rule, so that the Finance tab and the money on the dashboards never disagree.
    std::vector<farm::StaffSummary> staff;
    for (const FinanceStaffRow &row : farmData.staff())
        staff.push_back({.staffId = row.staffId,
                         .userId = row.userId,
                         .role = row.role,
                         .isActive = row.isActive,
                         .hasFinanceAccess = row.hasFinanceAccess});
    return farm::hasFinanceRight(auth, staff);
}

bool memberSuspended(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const auto *user = std::get_if<net::Authenticated>(&auth);
    if (!user || isFarmOwner(*user))
        return false;
    // The object check comes first because value() throws on any other JSON type. Only the boolean
    // true suspends; the string "true" or the number 1 does not.
    if (const std::optional<nlohmann::json> &details = user->selectedFarmDetails;
        details && details->is_object() && details->value("isSuspended", json(false)) == json(true))
        return true;
    const std::optional<FinanceStaffRow> row = ownStaffRow(*user, farmData);
    // Neither a missing row nor one with a staff id of 0 or less suspends: staff id 0 and inactive
    // still gives false.
    return row && row->staffId > 0 && !row->isActive;
}

bool financeAccessKnown(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const net::Authenticated *user = loadedUser(auth, farmData);
    return user && (isFarmOwner(*user) || ownStaffRow(*user, farmData).has_value());
}

} // namespace tolvane::app
