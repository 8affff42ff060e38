/*
 * Turns a farm's in-stock inventory rows into JSON items grouped by type name, and picks the unit
 * and quantity label for an item's category. The loader checks the farm state, reads the rows in a
 * background job, then groups them with the types already in memory. The category words written
 * into the items are the ones the unit and label functions compare with, so these places must
 * change together.
 */
#include "activities/stockloader.h"

#include "database/jsonform.h"
#include "database/rowqueries.h"
#include "engine/background.h"
#include "farm/inventorybylocation.h"
#include "farm/owndatabase.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

namespace {

/// The category word the unit and label rules read ("feed", "medicine", ...): the farm's stock category, with
/// a type's category key read as its word ("feed_type" -> "feed"), as the report wizard reads stock.
QString categoryWord(QString category)
{
    // "medication_type" loses its five-character ending and becomes "medicine"; "produce_type"
    // becomes "product". A key without the ending is returned as it is, even a plain "medication".
    if (category.endsWith(u"_type"_s)) {
        category.chop(5);
        if (category == u"medication"_s)
            category = u"medicine"_s;
        else if (category == u"produce"_s)
            category = u"product"_s;
    }
    return category;
}

// The braces form a JSON object because each entry is a pair starting with a text key; an entry of
// another shape would turn the whole into an array.
StockItem itemJson(const farm::StockItem &item)
{
    return json{{"inventoryId", item.inventoryId},
                {"itemName", farm::shownItemName(item).toStdString()},
                {"quantity", item.quantity},
                {"location", farm::shownLocation(item).toStdString()},
                {"unitCost", item.unitCost},
                {"expiryDate", db::orNull(item.expiryDate)},
                {"notes", db::orNull(item.notes)},
                {"itemTypeId", db::orNull(item.itemTypeId)},
                {"itemTypeName", item.itemTypeName.toStdString()},
                {"category", categoryWord(item.category).toStdString()}};
}

} // namespace

// Keeps the order in which groupInStock() returns groups and items; a vector of pairs preserves it
// where a map would sort by name.
StockGroups groupStock(std::span<const db::Inventory> rows, std::span<const db::TypeRow> types)
{
    StockGroups groups;
    for (const farm::StockGroup &group : farm::groupInStock(rows, types)) {
        std::vector<StockItem> items;
        items.reserve(group.items.size());
        for (const farm::StockItem &item : group.items)
            items.push_back(itemJson(item));
        groups.emplace_back(group.typeName, std::move(items));
    }
    return groups;
}

// Both parameters are taken by value so that they live in the coroutine across the co_await; the
// loaded state is read again afterwards for its types.
QCoro::Task<StockGroups> loadInventoryByLocation(farm::FarmDataState state, db::FarmDatabaseOptions database)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->selectedFarmId)
        co_return StockGroups{};
    const qint64 farmId = *loaded->selectedFarmId;
    // The job carries just the database options and the farm id, so the background work does not
    // reach into the farm state.
    auto job = [database = std::move(database), farmId]() {
        try {
            return farm::withOwnDatabase(database, [farmId](db::FarmDatabase &db) { return db::inStockInventories(db, farmId); });
        } catch (const std::exception &e) {
            throw farm::DatabaseJobError(QString::fromUtf8(e.what()));
        }
    };
    const std::vector<db::Inventory> rows = co_await engine::runInBackground(std::move(job));
    co_return groupStock(rows, *loaded->types);
}

// Ignores case. "Feed" without a loaded weight unit gives "kg"; a missing category compares as
// empty text and gives "units".
QString itemCategoryUnit(const std::optional<QString> &category, const FarmUnits &units)
{
    const QString lower = category.value_or(QString()).toLower();
    if (lower == u"feed"_s || lower == u"product"_s || lower == u"waste"_s)
        return units.weight.value_or(u"kg"_s);
    if (lower == u"medicine"_s)
        return units.volume.value_or(u"mL"_s);
    return u"units"_s;
}

QString itemCategoryQuantityLabel(const std::optional<QString> &category)
{
    // Built once, on the first call. Keys are lower case to match the lowered category; an
    // unlisted or missing one falls back to "labels.quantity".
    static const QHash<QString, QString> labels{
        {u"feed"_s, u"labels.feedWeight"_s},           {u"medicine"_s, u"labels.medicineVolume"_s},
        {u"equipment"_s, u"labels.equipmentCount"_s},  {u"product"_s, u"labels.productWeight"_s},
        {u"animal"_s, u"labels.numberOfAnimals"_s},    {u"waste"_s, u"labels.wasteWeight"_s},
    };
    return labels.value(category.value_or(QString()).toLower(), u"labels.quantity"_s);
}

} // namespace tolvane::activities
