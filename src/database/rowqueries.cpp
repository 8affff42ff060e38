/*
 * Builds the conditions that address related rows across the farm's tables, and runs the few
 * lookups made from them. The filters only describe rows; the caller decides whether to select or
 * delete with them. Since no foreign keys are enforced, deleting a parent row removes nothing
 * else, and the dependentRowsFilter overloads are how its dependants are found.
 */
#include "database/rowqueries.h"

#include "database/rowkeys.h"

using namespace Qt::StringLiterals;

namespace tolvane::db {

sql::Expr entitySyncFilter(const EntitySyncsTable &table, const QString &entityKey, qint64 farmId)
{
    return table.entityTable().eq(entityKey) && table.farmId().eq(farmId);
}

sql::Expr dependentRowsFilter(const ActivityCompletionsTable &table, qint64 activityId, qint64 farmId)
{
    return table.parentActivityId().eq(activityId) && table.farmId().eq(farmId);
}

// The parentheses matter, as && binds tighter than ||: without them, account 3 of farm 1 would
// also match farm 2's transactions whose account_id is 3.
sql::Expr dependentRowsFilter(const TransactionsTable &table, qint64 accountId, qint64 farmId)
{
    // A transfer names the receiving account in `to_account_id`; left behind it would point at nothing.
    return (table.accountId().eq(accountId) || table.toAccountId().eq(accountId)) && table.farmId().eq(farmId);
}

// An id is not enough here: animal 7 and flock 7 share scope_id 7 and differ only in
// scope_type_id.
sql::Expr dependentRowsFilter(const ActivityMastersTable &table, qint64 scopeTypeId, qint64 scopeId, qint64 farmId)
{
    return table.scopeTypeId().eq(scopeTypeId) && table.scopeId().eq(scopeId) && table.farmId().eq(farmId);
}

sql::Expr dependentRowsFilter(const AnimalFeedProduceWeightDirectsTable &table, qint64 animalId, qint64 farmId)
{
    return table.animalId().eq(animalId) && table.farmId().eq(farmId);
}

sql::Expr dependentRowsFilter(const AnimalsTable &table, qint64 flockId, qint64 farmId)
{
    return table.flockId().eq(flockId) && table.farmId().eq(farmId);
}

sql::Expr scopeTypeByNameFilter(const TypesTable &table, const QString &typeName, qint64 farmId)
{
    return table.farmId().eq(farmId) && table.typeType().eq(u"scope_type"_s) && table.typeName().eq(typeName);
}

sql::Expr farmsOfOwnerFilter(const FarmsTable &table, const QString &owner)
{
    return table.farmOwner().eq(owner);
}

// A quantity of 0.5 passes; zero and negative ones do not, and neither would a null, since SQL
// comparisons with null are not true.
sql::Expr inStockInventoryFilter(const InventoriesTable &table, qint64 farmId)
{
    return table.farmId().eq(farmId) && table.quantity().gt(0);
}

std::optional<Farm> selectFarmById(FarmDatabase &db, qint64 farmId)
{
    return db.select(db.farms()).where(rowKeyFilter(db.farms(), farmId)).limit(1).getSingleOrNull();
}

std::optional<qint64> scopeTypeIdByName(FarmDatabase &db, const QString &typeName, qint64 farmId)
{
    // Should a name be stored twice, limit(1) yields one of the rows, and no ordering says which.
    const auto type =
        db.select(db.types()).where(scopeTypeByNameFilter(db.types(), typeName, farmId)).limit(1).getSingleOrNull();
    if (!type)
        return std::nullopt;
    return type->typeId;
}

std::vector<qint64> farmIdsOfOwner(FarmDatabase &db, const QString &owner)
{
    std::vector<qint64> ids;
    // The query sets no order, so callers cannot rely on the sequence of the ids.
    for (const Farm &farm : db.select(db.farms()).where(farmsOfOwnerFilter(db.farms(), owner)).get())
        ids.push_back(farm.farmId);
    return ids;
}

std::vector<Inventory> inStockInventories(FarmDatabase &db, qint64 farmId)
{
    return db.select(db.inventories())
        .where(inStockInventoryFilter(db.inventories(), farmId))
        .orderBy({db.inventories().itemName().asc()})
        .get();
}

} // namespace tolvane::db
