#pragma once

#include "overview/farmswitch.h"
#include "overview/screens/farmswitchtile.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// Notices on the application on screen when they are shown: a farm switch replaces the application that
/// asked for it, so the notice finds the one that is shown by then.
overview::Notify onScreenNotices();

/// The switch-farm dialog's services over the signed-in session: its farm data store, the root's auth
/// controller, the farm operations controller for the farm list, and the on-screen notices.
overview::FarmSwitchServices farmSwitchServices(AppServices &services, AppSession &session);

/// Opens the switch-farm dialog over `context`.
void openFarmSwitcher(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
