#pragma once

// Change marks: per farm and server table name, the server's last change of that table as this device holds it.

#include "database/farmdatabase.h"

#include <span>

namespace tolvane::db {

/// Writes the rows into `entity_syncs` in one transaction (each replacing the mark of its table and farm), then
/// notifyChanged. Throws when a row lacks its table name, farm or stamp; nothing is written then.
void storeChangeMarks(FarmDatabase &db, std::span<const EntitySyncsCompanion> rows);

} // namespace tolvane::db
