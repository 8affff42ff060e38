#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// Opens the guide centre of the signed-in session over the navigator of `context`; its back button closes it.
void openGuide(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
