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
/// The farm's schedules (with their filters and deletion) and the activities due today, over `context`.
void openActiveSchedules(AppServices &services, AppSession &session, QWidget *context);
void openTodayActivities(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
