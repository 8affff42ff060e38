/*
 * Reads and writes change marks without letting a database error reach the caller: a
 * std::exception is logged as a warning and answered with an empty list or 0. A caller therefore
 * can't tell a failed read from a farm without marks.
 */
#include "database/entitysyncrows.h"

#include "database/upsertbatch.h"

#include <span>

namespace tolvane::db {

std::vector<EntitySync> entitySyncRowsForFarm(FarmDatabase &db, qint64 farmId)
{
    try {
        return db.select(db.entitySyncs()).where(db.entitySyncs().farmId().eq(farmId)).get();
    } catch (const std::exception &e) {
        qCWarning(lcDatabase) << "reading the change marks failed:" << e.what();
        return {};
    }
}

std::size_t saveEntitySyncRows(FarmDatabase &db, const std::vector<EntitySyncsCompanion> &rows)
{
    try {
        return upsertRows(db, db.entitySyncs(), std::span(rows.data(), rows.size()));
    } catch (const std::exception &e) {
        qCWarning(lcDatabase) << "writing the change marks failed:" << e.what();
        return 0;
    }
}

} // namespace tolvane::db
