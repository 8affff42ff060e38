/*
 * Defines the category once, under the name Qt's logging rules filter by.
 */
#include "dashboard/data/logging.h"

namespace tolvane::dashboard {
Q_LOGGING_CATEGORY(lcDashboard, "tolvane.dashboard")
}
