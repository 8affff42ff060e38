#pragma once

#include "farm/farmdatastates.h"
#include "farm/farmsummaries.h"
#include "farm/scopeaccess.h"
#include "net/authstates.h"

#include <optional>
#include <vector>

namespace tolvane::farm {

/// The scope of the signed-in user over a farm's staff list: none when nobody is signed in, for farm owners
/// and for staff assigned to the whole farm; otherwise the staff row's id, finance flag and assigned ids. A
/// member of the farm (a role other than owner) without a staff row of their own gets an empty scope: they see
/// nothing until the farm lists them.
std::optional<StaffScope> staffScopeFor(const net::AuthState &auth, const std::vector<StaffSummary> &staff);

/// Whether the signed-in user sees the whole farm: a farm owner always; anyone else by the whole-farm flag of
/// their own staff row in the loaded farm data (false while it is not loaded or they have none).
bool hasWholeFarmAccess(const net::AuthState &auth, const FarmDataState &farmData);

/// Whether the signed-in user sees the farm's money (sales amounts, payments, bookings and the scores made of
/// them): a farm owner always, a manager by the finance flag of their own staff row (the first with their user
/// id; a staff id of 0 or less counts as none), whatever their places. A flag on a row of another role grants
/// nothing. The Finance tab follows the same rule (app::canAccessFinance).
bool hasFinanceRight(const net::AuthState &auth, const std::vector<StaffSummary> &staff);

/// The view of the loaded farm that every figure, card, list, picker, the overview and the scanner follow: the
/// farm data's staff scope over its paths and the places its flocks stand in.
ScopeAccess scopeAccessOf(const FarmDataFields &data);
/// The same rule for another scope over the loaded farm (a staff member's assignment being edited or shown).
ScopeAccess scopeAccessOf(const FarmDataFields &data, const std::optional<StaffScope> &scope);

} // namespace tolvane::farm
