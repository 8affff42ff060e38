/*
 * Suspends the coroutine on a timer, which leaves the event loop free meanwhile.
 */
#include "app/financesettingsrefresh.h"

#include <qcoro/qcorotimer.h>

namespace tolvane::app {

QCoro::Task<> refreshFinanceSettingsMenu(FinanceSettingsMenuTimings timings)
{
    co_await QCoro::sleepFor(timings.refresh);
}

} // namespace tolvane::app
