#pragma once

#include "reports/screens/reportsteps.h"

namespace tolvane::app {

class AppServices;
class AppSession;

/// What the reporting hub and wizard of a signed-in session work with. The session must hold the farm data
/// store.
reports::ReportScreenServices reportScreenServices(AppServices &services, AppSession &session);

/// The list views over `context`: the recent reports (the hub's and the data reports card's "all reports"),
/// the farm visits (the farm visits card's "view all") and the produce sales (the sales card's "view all").
void openAllReports(AppServices &services, AppSession &session, QWidget *context);
void openFarmVisits(AppServices &services, AppSession &session, QWidget *context);
void openProduceSales(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
