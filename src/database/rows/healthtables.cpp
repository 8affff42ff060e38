/*
 * Supplies the definitions for the four health tables, pairing each row type with the companion
 * its header names.
 */
#include "database/rows/healthtables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(DailyHealthStatus, DailyHealthStatusesCompanion)
TOLVANE_TABLE_DEFINE(MedicationApplication, MedicationApplicationsCompanion)
TOLVANE_TABLE_DEFINE(DailySanitationStatus, DailySanitationStatusesCompanion)
TOLVANE_TABLE_DEFINE(MortalityReport, MortalityReportsCompanion)

} // namespace tolvane::db
