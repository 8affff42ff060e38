/*
 * Defines the logging category through which the applier reports its failures.
 */
#include "sync/syncresultlogging.h"

namespace tolvane::sync {

Q_LOGGING_CATEGORY(lcSyncResults, "tolvane.sync.results")

} // namespace tolvane::sync
