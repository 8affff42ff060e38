#pragma once

#include "finance/screens/financescreenservices.h"

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// What the finance screens share, over the session's farm data store and finance controller; null when the
/// session has no store. The Finance tab, the farm menu's finance entries and any screen that opens a finance
/// screen (the record-transaction screen from the reporting hub, say) pass these.
finance::FinanceServicesPtr financeScreenServices(AppServices &services, AppSession &session);

} // namespace tolvane::app
