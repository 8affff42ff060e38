#pragma once

// The shared conditions and lookups over the farm's tables that the synchronisation, local edits and the
// loaders all address rows through.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::db {

/// The sync row of one table of a farm; `entityKey` is compared unchanged.
sql::Expr entitySyncFilter(const EntitySyncsTable &table, const QString &entityKey, qint64 farmId);

/// Rows that depend on a deleted row, deleted before it:
/// the completions of activity master `activityId`;
sql::Expr dependentRowsFilter(const ActivityCompletionsTable &table, qint64 activityId, qint64 farmId);
/// the transactions of account `accountId`, including the transfers into it;
sql::Expr dependentRowsFilter(const TransactionsTable &table, qint64 accountId, qint64 farmId);
/// the activity masters scoped to entity `scopeId` of scope type `scopeTypeId`;
sql::Expr dependentRowsFilter(const ActivityMastersTable &table, qint64 scopeTypeId, qint64 scopeId, qint64 farmId);
/// an animal's direct reports, every date;
sql::Expr dependentRowsFilter(const AnimalFeedProduceWeightDirectsTable &table, qint64 animalId, qint64 farmId);
/// a flock's animals.
sql::Expr dependentRowsFilter(const AnimalsTable &table, qint64 flockId, qint64 farmId);

/// The scope type called `typeName` in a farm's type catalogue.
sql::Expr scopeTypeByNameFilter(const TypesTable &table, const QString &typeName, qint64 farmId);
/// The farms of one owner.
sql::Expr farmsOfOwnerFilter(const FarmsTable &table, const QString &owner);
/// A farm's stock items with a quantity above zero; callers order by `item_name` ascending.
sql::Expr inStockInventoryFilter(const InventoriesTable &table, qint64 farmId);

/// The stored farm with this id, none when there is none. Query errors reach the caller.
std::optional<Farm> selectFarmById(FarmDatabase &db, qint64 farmId);
/// The `type_id` of a farm's scope type named `typeName` ("Animal", "Flock", ...), none when there is none.
std::optional<qint64> scopeTypeIdByName(FarmDatabase &db, const QString &typeName, qint64 farmId);
/// The ids of the stored farms of `owner`.
std::vector<qint64> farmIdsOfOwner(FarmDatabase &db, const QString &owner);
/// A farm's stock items in stock, by item name.
std::vector<Inventory> inStockInventories(FarmDatabase &db, qint64 farmId);

} // namespace tolvane::db
