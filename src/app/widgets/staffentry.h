#pragma once

#include "staff/screens/staffscreenservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The staff and employment screens' services over the signed-in session; null when the session holds no farm
/// data store (a stand-in).
staff::StaffServicesPtr staffScreenServices(AppServices &services, AppSession &session);

/// Pushes the signed-in user's own employment screen (offers, applications, farm search) over `context`.
void openMyEmployment(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
