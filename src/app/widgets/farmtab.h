#pragma once

#include "farmdesign/screens/createfarmservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// What the farm creation wizard of the signed-in session works with.
farmdesign::CreateFarmServices createFarmServices(AppServices &services, AppSession &session);
/// Opens the farm creation wizard of the signed-in session over the navigator of `context`.
void showCreateFarm(AppServices &services, AppSession &session, QWidget *context);

/// Opens structure management of the signed-in session's farm over the navigator of `context`; its way to
/// flock management opens the flock management screen.
void showStructureManagement(AppServices &services, AppSession &session, QWidget *context);

/// The Farm tab's content: the farm overview panel over the session's farm data store, with the scanner and
/// the coming-soon sheet behind the screens that are not built yet. Null when the session has no store.
QWidget *makeFarmTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
