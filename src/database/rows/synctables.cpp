/*
 * Expands TOLVANE_TABLE_DEFINE for the two sync tables and builds the partial row that stamps one
 * entity key.
 */
#include "database/rows/synctables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(EntitySync, EntitySyncsCompanion)
TOLVANE_TABLE_DEFINE(FarmWidgetInsight, FarmWidgetInsightsCompanion)

EntitySyncsCompanion EntitySyncsCompanion::withValues(const QString &entityTable, qint64 lastModified,
                                                      qint64 farmId, sql::ColumnValue<bool> isHighVolume)
{
    // Designated initializers must follow member order, so farmId comes last although it is the
    // third parameter.
    return {.entityTable = entityTable,
            .lastModified = lastModified,
            .isHighVolume = std::move(isHighVolume),
            .farmId = farmId};
}

} // namespace tolvane::db
