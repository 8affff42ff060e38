#pragma once

// The farm dashboard's eight figures, each today against yesterday on the farm's calendar: income and
// expenses, production and sold produce, feed used and feed stock, illness and mortality.

#include "dashboard/data/farmday.h"
#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"
#include "farm/farmsummaries.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::dashboard {

/// The eight data keys in their order, with the feature code that gates each (602 finance, 603 produce,
/// 604 feed, 605 health).
const std::vector<DataKeyRule> &farmDashboardKeys();

struct FarmDashboardQuery {
    qint64 farmId = 0;
    /// The keys to compute (others of the eight are left out of the result).
    QStringList keys{};
    /// The signed-in member's scope; none for the whole farm.
    std::optional<farm::StaffScope> scope{};
    QDateTime now{};
};

/// The result map: each asked key with its figures (see farmdashboard.cpp for the fields). A key whose rows
/// cannot be read gets its zero result; query errors of the whole job reach the caller.
nlohmann::json computeFarmDashboard(db::FarmDatabase &database, const FarmDashboardQuery &query);

/// The change from `yesterday` to `today` in percent, (today - yesterday) / yesterday x 100: 0 when both are 0,
/// 100 when only yesterday is 0.
double percentageChange(double today, double yesterday);

/// The request of the farm dashboard card. It waits for the loaded farm data (the member's scope is part of it);
/// a request for another farm than the selected one is dropped.
struct RequestFarmDashboardData {
    qint64 farmId = 0;
};
/// Its row: key "farm_dashboard" + farm id, the farm's day and the signed-in member's scope (both read from the
/// farm data, so a new day or a changed assignment is a new value); 2 s throttle, no bypass word; per-key
/// features; the finance keys are left out for a member without the finance right.
const RequestSpec &farmDashboardSpec();
DashboardRequest toRequest(const RequestFarmDashboardData &event, const RequestContext &context);

/// A scope as a request input (null for none) and back.
nlohmann::json scopeInput(const std::optional<farm::StaffScope> &scope);
std::optional<farm::StaffScope> scopeFromInput(const nlohmann::json &input);
/// The signed-in member's scope of the loaded farm data; none for the whole farm and before it is loaded.
std::optional<farm::StaffScope> memberScope(const RequestContext &context);

} // namespace tolvane::dashboard
