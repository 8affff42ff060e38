#pragma once

#include "finance/screens/financescreenservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The Finance tab's content: the finance settings menu over the session's farm data store and finance
/// controller, until the finance dashboard exists. Null when the session has no store.
QWidget *makeFinanceTab(AppServices &services, AppSession &session);

/// What the finance screens share over the session's farm data store and finance controller; null when the
/// session has no store. The Finance tab and the farm menu's finance entries open their screens with it.
finance::FinanceServicesPtr financeScreenServices(AppServices &services, AppSession &session);

} // namespace tolvane::app
