#pragma once

#include "overview/screens/overviewmenuservices.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tolvane::overview {

/// What "Delete Farm" does. With a signed-in user, a selected farm and its loaded row it asks for
/// confirmation; once confirmed it shows a progress dialog, deletes the farm and waits for that deletion's own
/// outcome. A deletion that takes longer than the progress limit gives way to a notice and is still followed
/// to its end. Then it selects the first remaining farm of the session's list (the outcome is told once the
/// selection has answered), signs out when none is left, or says what failed. A second tap while a farm's
/// deletion is being confirmed or runs does nothing. Completes when the flow is done.
QCoro::Task<> confirmFarmDeletion(QWidget *context, MenuServicesPtr services);

} // namespace tolvane::overview
