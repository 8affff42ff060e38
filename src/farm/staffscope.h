#pragma once

#include "farm/farmdatastates.h"
#include "farm/farmsummaries.h"
#include "net/authstates.h"

#include <optional>
#include <vector>

namespace tolvane::farm {

/// The scope of the signed-in user over a farm's staff list: none when nobody is signed in, for farm owners,
/// for users without a staff row in the farm and for staff assigned to the whole farm; otherwise the staff
/// row's id, finance flag and assigned ids.
std::optional<StaffScope> staffScopeFor(const net::AuthState &auth, const std::vector<StaffSummary> &staff);

/// Whether the signed-in user sees the whole farm: a farm owner always; anyone else by the whole-farm flag of
/// their own staff row in the loaded farm data (false while it is not loaded or they have none).
bool hasWholeFarmAccess(const net::AuthState &auth, const FarmDataState &farmData);

} // namespace tolvane::farm
