#include "farm/inventorybylocation.h"

#include "database/rows/tables.h"
#include "engine/background.h"
#include "farm/owndatabase.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

QVariantMap parseInventoryItem(const db::Inventory &row, const QHash<qint64, QString> &typeNames)
{
    const auto typeName = row.itemTypeId ? typeNames.constFind(*row.itemTypeId) : typeNames.constEnd();
    return QVariantMap{
        {u"inventoryId"_s, row.inventoryId},
        {u"itemName"_s, row.itemName && !row.itemName->isEmpty() ? *row.itemName : u"Unnamed Item"_s},
        {u"quantity"_s, row.quantity.value_or(0)},
        {u"location"_s, row.location && !row.location->isEmpty() ? *row.location : u"Unknown Location"_s},
        {u"unitCost"_s, row.unitCost.value_or(0.0)},
        {u"expiryDate"_s, row.expiryDate ? QVariant(*row.expiryDate) : QVariant()},
        {u"notes"_s, row.notes ? QVariant(*row.notes) : QVariant()},
        {u"itemTypeId"_s, row.itemTypeId ? QVariant(*row.itemTypeId) : QVariant()},
        {u"itemTypeName"_s, typeName != typeNames.constEnd() ? *typeName : u"Unknown"_s},
    };
}

std::optional<db::TypeRow> findType(db::FarmDatabase &database, qint64 typeId, qint64 farmId)
{
    const std::vector<db::Type> rows = database.select(database.types())
                                           .where(database.types().farmId().eq(farmId)
                                                  && database.types().typeId().eq(typeId))
                                           .get();
    if (rows.empty())
        return std::nullopt;
    return db::TypeRow::fromType(rows.front());
}

StockGroups groupInStockByType(std::vector<db::Inventory> rows, const QHash<qint64, QString> &typeNames)
{
    std::erase_if(rows, [](const db::Inventory &row) { return row.quantity.value_or(0) <= 0; });
    StockGroups groups;
    QHash<QString, std::size_t> groupOf;
    for (const db::Inventory &row : rows) {
        QVariantMap item = parseInventoryItem(row, typeNames);
        const QString group = item.value(u"itemTypeName"_s).toString();
        auto it = groupOf.constFind(group);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(group, groups.size());
            groups.emplace_back(group, QVariantList{});
        }
        groups[*it].second.append(item);
    }
    return groups;
}

StockGroups inventoryByType(db::FarmDatabase &database, qint64 farmId)
{
    QHash<qint64, QString> names;
    for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        names.insert(type.typeId, type.typeName);
    std::vector<db::Inventory> rows =
        database.select(database.inventories()).where(database.inventories().farmId().eq(farmId)).get();
    std::stable_sort(rows.begin(), rows.end(), [](const db::Inventory &a, const db::Inventory &b) {
        return a.itemName.value_or(QString()) < b.itemName.value_or(QString());
    });
    return groupInStockByType(std::move(rows), names);
}

QCoro::Task<StockGroups> loadInventoryByLocation(db::FarmDatabaseOptions options, std::optional<qint64> farmId)
{
    if (!farmId)
        co_return StockGroups{};
    auto job = [options = std::move(options), farmId = *farmId]() -> StockGroups {
        try {
            return withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return inventoryByType(db, farmId); });
        } catch (const std::exception &) {
            return {};
        }
    };
    StockGroups groups = co_await engine::runInBackground(std::move(job));
    co_return groups;
}

} // namespace tolvane::farm
