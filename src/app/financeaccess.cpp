#include "app/financeaccess.h"

#include "access/roles.h"
#include "app/farmdatasource.h"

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
    const net::Authenticated *user = loadedUser(auth, farmData);
    if (!user)
        return false;
    if (isFarmOwner(*user))
        return true;
    const std::optional<FinanceStaffRow> row = ownStaffRow(*user, farmData);
    // Finance access is a manager's only: a flag left on a row of another role grants nothing.
    return row && row->staffId > 0 && row->hasFinanceAccess && access::isManagerRole(row->role);
}

bool memberSuspended(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const auto *user = std::get_if<net::Authenticated>(&auth);
    if (!user || isFarmOwner(*user))
        return false;
    if (const std::optional<nlohmann::json> &details = user->selectedFarmDetails;
        details && details->is_object() && details->value("isSuspended", json(false)) == json(true))
        return true;
    const std::optional<FinanceStaffRow> row = ownStaffRow(*user, farmData);
    return row && row->staffId > 0 && !row->isActive;
}

bool financeAccessKnown(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const net::Authenticated *user = loadedUser(auth, farmData);
    return user && (isFarmOwner(*user) || ownStaffRow(*user, farmData).has_value());
}

} // namespace tolvane::app
