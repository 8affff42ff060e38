/*
 * Expands TOLVANE_TABLE_DEFINE for each record and partial-row pair declared in typetables.h.
 */
#include "database/rows/typetables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(Type, TypesCompanion)
TOLVANE_TABLE_DEFINE(Inventory, InventoriesCompanion)
TOLVANE_TABLE_DEFINE(ItemMovement, ItemMovementsCompanion)

} // namespace tolvane::db
