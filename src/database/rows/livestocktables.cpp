/*
 * Supplies the definitions for the flock and animal tables.
 */
#include "database/rows/livestocktables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(Flock, FlocksCompanion)
TOLVANE_TABLE_DEFINE(Animal, AnimalsCompanion)

} // namespace tolvane::db
