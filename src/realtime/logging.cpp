/*
 * Defines the logging category under which the realtime code writes its messages.
 */
#include "realtime/logging.h"

namespace tolvane::realtime {

Q_LOGGING_CATEGORY(lcRealtime, "tolvane.realtime")

} // namespace tolvane::realtime
