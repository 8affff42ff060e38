#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// Pushes the QR management screen over `context`; its saved codes belong to the session.
void showQrManagement(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
