#pragma once

#include "farm/farmsummaries.h"
#include "net/authstates.h"

#include <optional>
#include <vector>

namespace tolvane::farm {

/// The scope of the signed-in user over a farm's staff list: none when nobody is signed in, for farm owners,
/// for users without a staff row in the farm and for staff assigned to the whole farm; otherwise the staff
/// row's id, finance flag and assigned ids.
std::optional<StaffScope> staffScopeFor(const net::AuthState &auth, const std::vector<StaffSummary> &staff);

} // namespace tolvane::farm
