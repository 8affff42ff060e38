#pragma once

// The change marks of the synchronisation: one entity_syncs row per farm and server table key.

#include "database/farmdatabase.h"

#include <vector>

namespace tolvane::db {

/// The farm's change marks in the database's order; empty when the read fails.
std::vector<EntitySync> entitySyncRowsForFarm(FarmDatabase &db, qint64 farmId);

/// Inserts each mark or updates the stored one of its table and farm, all in one transaction, then
/// notifyChanged. The number of rows given; 0 for none and when the write fails (nothing is written then).
std::size_t saveEntitySyncRows(FarmDatabase &db, const std::vector<EntitySyncsCompanion> &rows);

} // namespace tolvane::db
