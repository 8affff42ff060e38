/*
 * Defines the logging category that the header only declares.
 */
#include "sync/logging.h"

namespace tolvane::sync {

Q_LOGGING_CATEGORY(lcSync, "tolvane.sync")

} // namespace tolvane::sync
