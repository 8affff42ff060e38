#include "app/financeaccess.h"

#include "app/farmdatasource.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::app {

bool canAccessFinance(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn || farmData.phase() != FarmDataPhase::Loaded)
        return false;
    const QString farmRole = signedIn->farmRole.value_or(QString());
    if (farmRole == u"FarmOwner"_s || farmRole == u"farmowner"_s)
        return true;
    for (const FinanceStaffRow &row : farmData.staff()) {
        if (row.userId == signedIn->userId)
            return row.staffId > 0 && row.hasFinanceAccess;
    }
    return false;
}

bool financeAccessKnown(const net::AuthState &auth, const FarmDataSource &farmData)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn || farmData.phase() != FarmDataPhase::Loaded)
        return false;
    const QString farmRole = signedIn->farmRole.value_or(QString());
    if (farmRole == u"FarmOwner"_s || farmRole == u"farmowner"_s)
        return true;
    const std::vector<FinanceStaffRow> rows = farmData.staff();
    return std::any_of(rows.begin(), rows.end(), [&](const FinanceStaffRow &row) { return row.userId == signedIn->userId; });
}

} // namespace tolvane::app
