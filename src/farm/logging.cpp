/*
 * Defines the logging category the farm code writes to, named "tolvane.farm" for logging filter
 * rules.
 */
#include "farm/logging.h"

namespace tolvane::farm {

Q_LOGGING_CATEGORY(lcFarm, "tolvane.farm")

} // namespace tolvane::farm
