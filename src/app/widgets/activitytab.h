#pragma once

#include "activities/screens/schedulingservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The scheduling screens' services over the session's farm data store; null without one.
activities::SchedulingServicesPtr schedulingServices(AppServices &services, AppSession &session);
/// Opens the scheduling hub over `context` (the Activity tab's entry and the farm menu's Schedule).
void openSchedulingHub(AppServices &services, AppSession &session, QWidget *context);

/// The Activity tab's content until its dashboard comes: a short page with one entry per activity and
/// reporting screen built (the reporting hub, the scheduling hub). Null when the session has no farm data store.
QWidget *makeActivityTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
