#pragma once

#include "dashboard/screens/dashboardcontext.h"

namespace tolvane::app {

class AppServices;
class AppSession;

/// The one dashboard context of a signed-in session, made at the first call and shared by every card of its
/// dashboards; null when the session has no farm data store or no dashboard data store.
dashboard::DashboardContextPtr dashboardContext(AppServices &services, AppSession &session);

} // namespace tolvane::app
