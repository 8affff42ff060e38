/*
 * Hands the rows unchanged to the shared batch upsert, aimed at `entitySyncs()`.
 */
#include "database/changemarks.h"

#include "database/upsertbatch.h"

namespace tolvane::db {

void storeChangeMarks(FarmDatabase &db, std::span<const EntitySyncsCompanion> rows)
{
    upsertRows(db, db.entitySyncs(), rows);
}

} // namespace tolvane::db
