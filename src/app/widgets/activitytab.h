#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The Activity tab's content until its dashboard comes: a short page with one entry per activity and
/// reporting screen built (the reporting hub, the scheduling hub). Null when the session has no farm data store.
QWidget *makeActivityTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
