#pragma once

#include "reports/screens/reportsteps.h"

namespace tolvane::app {

class AppServices;
class AppSession;

/// What the reporting hub and wizard of a signed-in session work with. The session must hold the farm data
/// store.
reports::ReportScreenServices reportScreenServices(AppServices &services, AppSession &session);

} // namespace tolvane::app
