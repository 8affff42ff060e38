#pragma once

#include "farm/operationoutcome.h"
#include "reports/reportmap.h"

#include <qcoro/qcorotask.h>

namespace tolvane::reports {

class DataReportOperationsController;

/// Adds the create event of `request` (as the user's, with request id `id`) to the controller and waits for
/// that event's own outcome.
QCoro::Task<farm::OperationOutcome> sendReport(DataReportOperationsController &operations, ReportRequest request,
                                               farm::RequestId id);

} // namespace tolvane::reports
