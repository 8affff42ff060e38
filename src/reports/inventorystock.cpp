/*
 * Reads a farm's types and in-stock items and arranges the items in groups by type name.
 * stockListing works on the caller's database; loadStockListing runs the same function in a
 * background job through withOwnDatabase. Groups and the items in them follow the order in which
 * inStockInventories returns the rows.
 */
#include "reports/inventorystock.h"

#include "database/rowqueries.h"
#include "engine/background.h"
#include "farm/owndatabase.h"
#include "reports/inventorycategories.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

std::vector<StockGroup> stockListing(db::FarmDatabase &database, qint64 farmId)
{
    // One read of the farm's types for every row, not one query per item.
    QHash<qint64, db::Type> types;
    for (db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        types.insert(type.typeId, std::move(type));
    std::vector<StockGroup> groups;
    QHash<QString, std::size_t> byName;
    for (const db::Inventory &row : db::inStockInventories(database, farmId)) {
        // An item without a type id and one whose id is not among the farm's types end up alike:
        // named "Unknown", with an empty type text for the category rule.
        const auto type = row.itemTypeId ? types.constFind(*row.itemTypeId) : types.constEnd();
        const bool known = type != types.constEnd();
        StockItem item{row.inventoryId,
                       row.itemName.value_or(QString()),
                       row.quantity.value_or(0),
                       row.location.value_or(QString()),
                       row.itemTypeId,
                       known ? type->typeName : u"Unknown"_s,
                       {}};
        item.category = stockItemCategory(item.itemTypeName, known ? type->typeType : QString());
        const auto at = byName.constFind(item.itemTypeName);
        if (at == byName.constEnd()) {
            // The size before the push is the index the new group gets. Indexes stay right when
            // the vector grows, where pointers would not.
            byName.insert(item.itemTypeName, groups.size());
            groups.push_back(StockGroup{item.itemTypeName, {std::move(item)}});
        } else {
            groups[*at].items.push_back(std::move(item));
        }
    }
    return groups;
}

QCoro::Task<std::vector<StockGroup>> loadStockListing(db::FarmDatabaseOptions options, qint64 farmId)
{
    auto job = [options = std::move(options), farmId]() {
        return farm::withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return stockListing(db, farmId); });
    };
    co_return co_await engine::runInBackground(std::move(job));
}

} // namespace tolvane::reports
