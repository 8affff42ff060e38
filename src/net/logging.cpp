/*
 * Defines the logging category behind lcNet, which filter rules address as "tolvane.net".
 */
#include "net/logging.h"

namespace tolvane::net {

Q_LOGGING_CATEGORY(lcNet, "tolvane.net")

} // namespace tolvane::net
