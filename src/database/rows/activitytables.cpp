/*
 * Invokes the definition macro once for each activity table declared in the header.
 */
#include "database/rows/activitytables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(ActivityMaster, ActivityMastersCompanion)
TOLVANE_TABLE_DEFINE(ActivityCompletion, ActivityCompletionsCompanion)

} // namespace tolvane::db
