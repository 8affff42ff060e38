#pragma once

#include "sync/syncresult.h"
#include "sync/syncresultmaps.h"

#include "database/farmdatabase.h"

#include <nlohmann/json.hpp>

#include <span>

namespace tolvane::sync {

/// Writes an operation result into the local database: entity lists as upserts, deleted keys as deletions
/// with their dependent rows, and the reply's change marks only for the tables that were written. Stateless;
/// no operation raises: a kind that failed is false in the returned map. Runs its statements on the calling
/// thread, one after another.
class SyncResultApplier {
public:
    /// The entity lists in write order. A kind whose list the reply carried but could not decode is false.
    /// Then the change marks, for the kinds of this map that are true ("entitySyncs": whether any was stored).
    static KindResults applyEntities(db::FarmDatabase &db, const SyncResult &result);

    /// The deleted keys in their order, within `farmId` (a deleted farm is the farm the key names); then the
    /// change marks for the kinds of this map that are true.
    static KindResults applyDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);

    /// Entities, then deletions, then the change marks once, for the kinds true in both steps: the form for a
    /// reply that writes and deletes rows of one kind, whose mark must not advance past either failing.
    static KindResults apply(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);

    /// Stores the marks of `rows` whose table maps to a kind that is true in `results`. False when nothing was
    /// stored or the write failed.
    static bool saveAppliedEntitySyncs(db::FarmDatabase &db, std::span<const db::EntitySyncsCompanion> rows,
                                       const KindResults &results);

    /// Deletes the rows of integer ids of one kind. False for an unknown kind, or at the first value that is not
    /// an integer or fails (the ids before it stay deleted).
    static bool deleteRowsById(const QString &kind, const nlohmann::json &ids, db::FarmDatabase &db, qint64 farmId);
    /// The same for the kinds addressed by day number or by an object key.
    static bool deleteRowsByKey(const QString &kind, const nlohmann::json &keys, db::FarmDatabase &db, qint64 farmId);

    /// Whether `kind` is one deleteRowsByKey handles.
    static bool isKeyAddressedKind(const QString &kind);
    /// The kind key of a server table name ("item_movements" -> "itemMovements"); empty when it has none.
    static QString kindOfServerTable(const QString &serverTable);

private:
    static KindResults writeEntities(db::FarmDatabase &db, const SyncResult &result);
    static KindResults runDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);
};

} // namespace tolvane::sync
