#pragma once

#include "activities/screens/schedulingservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The scheduling screens' services over the session's farm data store; null without one.
activities::SchedulingServicesPtr schedulingServices(AppServices &services, AppSession &session);
/// Opens the scheduling hub over `context` (the activity dashboard's first item and the farm menu's Schedule).
void openSchedulingHub(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
