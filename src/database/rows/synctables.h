#pragma once

// What the server tells the device about its data: the last applied change stamp per farm and server entity
// key, and the texts the server computed for the dashboard cards.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// `entity_table` is the server's entity key ("staff", "inventory", ...), compared as stored.
#define TOLVANE_ENTITY_SYNCS(C)                                                                             \
    C(entityTable, "entity_table", Text, NotNull, Key, none)                                                \
    C(lastModified, "last_modified", Integer, NotNull, NoKey, none)                                         \
    C(isHighVolume, "is_high_volume", Boolean, Nullable, NoKey, none)                                       \
    C(farmId, "farm_id", Integer, NotNull, Key, none)
TOLVANE_TABLE(EntitySync, EntitySyncsCompanion, EntitySyncsTable, "entity_syncs", TOLVANE_ENTITY_SYNCS,
              ImplicitRowid,
              /** The partial row that records the sync stamp of one entity key: `isHighVolume` as passed. */
              static EntitySyncsCompanion withValues(const QString &entityTable, qint64 lastModified,
                                                     qint64 farmId, sql::ColumnValue<bool> isHighVolume = {});)

#define TOLVANE_FARM_WIDGET_INSIGHTS(C)                                                                     \
    C(insightId, "insight_id", Text, NotNull, Key, none)                                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(sessionId, "session_id", Text, Nullable, NoKey, none)                                                 \
    C(widgetKey, "widget_key", Text, NotNull, NoKey, none)                                                  \
    C(shortInsight, "short_insight", Text, NotNull, NoKey, none)                                            \
    C(longInsight, "long_insight", Text, NotNull, NoKey, none)                                              \
    C(computedData, "computed_data", Text, Nullable, NoKey, none)                                           \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(FarmWidgetInsight, FarmWidgetInsightsCompanion, FarmWidgetInsightsTable, "farm_widget_insights",
              TOLVANE_FARM_WIDGET_INSIGHTS, ImplicitRowid)

} // namespace tolvane::db
