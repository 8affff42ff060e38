#pragma once

#include "flocks/screens/flockmanagementservices.h"
#include "flocks/screens/flockscreenservices.h"

#include <functional>

class QWidget;

namespace tolvane::farm { class FarmDataStore; }
namespace tolvane::app {

class AppServices;
class AppSession;

/// The flock creation wizard's and adding animals' services over the session's store.
flocks::FlockServicesPtr flockScreenServices(AppServices &services, AppSession &session, farm::FarmDataStore &store);

/// The flock management and farm catalogue screens' services over the session's store. The flock creation
/// wizard and adding animals open with `flockServices`; a mortality report in place of a deletion opens the
/// reporting hub.
flocks::FlockManagementServicesPtr flockManagementServices(AppServices &services, AppSession &session,
                                                           farm::FarmDataStore &store,
                                                           flocks::FlockServicesPtr flockServices);

/// The Farm tab's row of entries to the flock screens, above the farm overview until its menu opens them.
QWidget *makeFlockEntryRow(flocks::FlockManagementServicesPtr services, QWidget *parent = nullptr);

} // namespace tolvane::app
