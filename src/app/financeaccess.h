#pragma once

#include "net/authstates.h"

namespace tolvane::app {

class FarmDataSource;

/// Whether the signed-in user may see finance: never while signed out or before the farm data is loaded; the
/// farm role "FarmOwner" (or "farmowner") always; anyone else by the finance flag of their own staff row (a row
/// with a staff id of 0 or less counts as none). Looks at the farm role only, not the account's role.
bool canAccessFinance(const net::AuthState &auth, const FarmDataSource &farmData);

/// Whether the loaded farm data can already answer `canAccessFinance` for good: for the farm owner always,
/// for anyone else once their own staff row is there. The staff rows may arrive with the sync after the
/// farm itself; until then the answer is a provisional no.
bool financeAccessKnown(const net::AuthState &auth, const FarmDataSource &farmData);

} // namespace tolvane::app
