#pragma once

#include "sync/syncresult.h"
#include "sync/syncresultmaps.h"

#include "database/farmdatabase.h"

#include <nlohmann/json.hpp>

#include <span>

namespace tolvane::sync {

/// Writes an operation result into the local database: entity lists as upserts, deleted keys as deletions
/// with their dependent rows. The reply's change marks are never stored: a mark says "this device has every
/// change of the table up to here", which only a sync can say. An operation's reply carries its own rows, not
/// the changes other devices made before it, so its mark would hide those from the next sync. Stateless; no
/// operation raises: a kind that failed is false in the returned map. Runs its statements on the calling
/// thread, one after another.
class SyncResultApplier {
public:
    /// The entity lists in write order. A kind whose list the reply carried but could not decode is false.
    static KindResults applyEntities(db::FarmDatabase &db, const SyncResult &result);

    /// The deleted keys in their order, within `farmId` (a deleted farm is the farm the key names).
    static KindResults applyDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);

    /// Entities, then deletions: the form for a reply that writes and deletes rows of one kind.
    static KindResults apply(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);

    /// Deletes the rows of integer ids of one kind. False for an unknown kind, or at the first value that is not
    /// an integer or fails (the ids before it stay deleted).
    static bool deleteRowsById(const QString &kind, const nlohmann::json &ids, db::FarmDatabase &db, qint64 farmId);
    /// The same for the kinds addressed by day number or by an object key.
    static bool deleteRowsByKey(const QString &kind, const nlohmann::json &keys, db::FarmDatabase &db, qint64 farmId);

    /// Whether `kind` is one deleteRowsByKey handles.
    static bool isKeyAddressedKind(const QString &kind);

private:
    static KindResults writeEntities(db::FarmDatabase &db, const SyncResult &result);
    static KindResults runDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId);
};

} // namespace tolvane::sync
