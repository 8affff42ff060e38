/*
 * Defines the logging category that the server's debug and info messages use.
 */
#include "devserver/logging.h"

namespace tolvane::devserver {

Q_LOGGING_CATEGORY(lcDevServer, "tolvane.devserver")

} // namespace tolvane::devserver
