#pragma once

#include "net/authstates.h"

namespace tolvane::app {

class FarmDataSource;

/// Whether the signed-in user may see finance: never while signed out or before the farm data is loaded; an
/// owner's farm role always; anyone else only when their own staff row is a manager's with the finance flag (a
/// row with a staff id of 0 or less counts as none): other roles never see finance, whatever a flag says.
bool canAccessFinance(const net::AuthState &auth, const FarmDataSource &farmData);

/// Whether the loaded farm data can already answer `canAccessFinance` for good: for the farm owner always,
/// for anyone else once their own staff row is there. The staff rows may arrive with the sync after the
/// farm itself; until then the answer is a provisional no.
bool financeAccessKnown(const net::AuthState &auth, const FarmDataSource &farmData);

/// Whether the signed-in member's access to the selected farm is suspended: the session's farm details say so
/// ("isSuspended", as the server signs them) or their own staff row is inactive. The server refuses their
/// requests for the farm meanwhile, so the shell says why.
bool memberSuspended(const net::AuthState &auth, const FarmDataSource &farmData);

} // namespace tolvane::app
