#pragma once

#include "ui/cards/dashboardcontext.h"

class QWidget;

namespace tolvane::dashboard { class DashboardSettingsNotifier; }
namespace tolvane::app {

class AppServices;
class AppSession;

/// The one dashboard context of a signed-in session, made at the first call and shared by every card of its
/// dashboards; null when the session has no farm data store or no dashboard data store.
ui::DashboardContextPtr dashboardContext(AppServices &services, AppSession &session);

/// The process's card settings notifier (the settings screens tell it after each write).
dashboard::DashboardSettingsNotifier &dashboardSettingsNotifier(AppServices &services);

} // namespace tolvane::app
