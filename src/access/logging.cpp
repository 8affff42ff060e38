/*
 * Defines the category object behind lcAccess, which must exist exactly once.
 */
#include "access/logging.h"

namespace tolvane::access {

Q_LOGGING_CATEGORY(lcAccess, "tolvane.access")

} // namespace tolvane::access
