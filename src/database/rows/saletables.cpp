/*
 * Supplies the definitions for the produce sale and farm visit tables.
 */
#include "database/rows/saletables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(ProduceSale, ProduceSalesCompanion)
TOLVANE_TABLE_DEFINE(FarmVisit, FarmVisitsCompanion)

} // namespace tolvane::db
