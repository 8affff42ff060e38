#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The Activity tab's entry page: the screens of the activity and reporting features built so far, each
/// behind a button of its own. Null when the session has no farm data store.
QWidget *makeActivityTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
