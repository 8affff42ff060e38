#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The Finance tab's content: the finance settings menu over the session's farm data store and finance
/// controller, until the finance dashboard exists. Null when the session has no store.
QWidget *makeFinanceTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
