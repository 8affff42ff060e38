#pragma once

// The request events of the dashboard data store and their rows. A figure adds here: its event (the fields a
// card sends), its `toRequest` (the row and the inputs) and one line in registerRequestEvents.

#include "dashboard/data/requestspec.h"

#include <QtCore/QString>

namespace tolvane::dashboard {

class DashboardDataStore;

/// Registers every request event below on `store` (the store's constructor calls it).
void registerRequestEvents(DashboardDataStore &store);

/// The latest data reports (the last 72 hours, newest first). The card asks 5, the full view 1000; limits of
/// 50 and less keep their list under "data_reports_<farm>", larger ones under "data_reports_all_<farm>".
struct RequestDataReportsData {
    qint64 farmId = 0;
    qint64 limit = 5;
    QString source{};
};
/// Its row: feature 907, 500 ms throttle lifted by "data_refresh", fresh skip. The limit is clamped to 1..1000.
const RequestSpec &dataReportsSpec();
DashboardRequest toRequest(const RequestDataReportsData &event, const RequestContext &context);

/// Removes the "paginatedTransactionsData_" + keySuffix entry; computes nothing and is not gated.
struct ClearPaginatedTransactionsData {
    QString keySuffix{};
};

} // namespace tolvane::dashboard
