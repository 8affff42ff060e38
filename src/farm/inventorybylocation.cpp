/*
 * Turns a farm's inventory rows into stock items grouped by type name, and maps a category text to
 * the rule that says how its quantities are shown. The background loader runs the same read as the
 * direct call: types and rows are fetched once each, then joined in memory. The category text
 * chosen for each item is the one the rule lookup expects, and both match against one set of word
 * lists, so a change to those words affects grouping data and display together.
 */
#include "farm/inventorybylocation.h"

#include "database/rowqueries.h"
#include "database/rows/tables.h"
#include "engine/background.h"
#include "farm/owndatabase.h"
#include "locale/translations.h"

#include <QtCore/QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

// The stock lists are read off the UI thread and without a language's table: their fallbacks are the English
// table's words.

QString shownItemName(const StockItem &item)
{
    // Only an empty name is replaced; one made of spaces is shown as it stands.
    return item.itemName.isEmpty() ? locale::Translations::english()->translate(u"inventory.unnamedItem"_s)
                                   : item.itemName;
}

QString shownLocation(const StockItem &item)
{
    return item.location.isEmpty() ? locale::Translations::english()->translate(u"inventory.unknownLocation"_s)
                                   : item.location;
}

std::span<const QStringList> stockCategoryWords()
{
    // The position of each list matters: categoryRows pairs list i with rule i, so a list inserted
    // or moved here needs the same change there. The words must be lower case, because callers
    // lower-case their text before looking it up.
    static const std::array<QStringList, 6> words{{
        {u"feed"_s, u"feed_type"_s},
        {u"medicine"_s, u"medication_type"_s},
        {u"equipment"_s, u"tool"_s, u"equipment_type"_s},
        {u"animals"_s, u"animal"_s},
        {u"products"_s, u"product"_s, u"produce"_s},
        {u"supplies"_s},
    }};
    return words;
}

QString stockItemCategory(const QString &typeName, const QString &typeCategory)
{
    // The lower-cased copy is only for matching; the name is returned in its own case. A type
    // named "Layer Mash" without a category text yields "Layer Mash", which no list holds, so its
    // quantities later get the last rule.
    const QString lower = typeName.toLower();
    for (const QStringList &words : stockCategoryWords())
        if (words.contains(lower))
            return typeName;
    return typeCategory.isEmpty() ? typeName : typeCategory;
}

std::vector<StockGroup> groupInStock(std::span<const db::Inventory> rows, std::span<const db::TypeRow> types)
{
    // The map points into the caller's types, which must stay in place during this call. The
    // groups returned hold copies and don't depend on them.
    QHash<qint64, const db::TypeRow *> typeOf;
    for (const db::TypeRow &type : types)
        typeOf.insert(type.typeId, &type);
    std::vector<StockGroup> groups;
    QHash<QString, std::size_t> byName;
    for (const db::Inventory &row : rows) {
        // A row without a quantity counts as 0 and is left out, as is a negative one.
        if (row.quantity.value_or(0) <= 0)
            continue;
        // A row without a type id and a row whose id is not among the types both end with a null
        // type, and so share the "Unknown" group.
        const db::TypeRow *type = row.itemTypeId ? typeOf.value(*row.itemTypeId) : nullptr;
        // The values are positional and must follow the field order of StockItem. The empty braces
        // hold the place of the category, which is worked out below from the finished type name.
        StockItem item{row.inventoryId,
                       row.itemName.value_or(QString()),
                       row.quantity.value_or(0),
                       row.location.value_or(QString()),
                       row.itemTypeId,
                       type ? type->typeName : locale::Translations::english()->translate(u"common.unknown"_s),
                       {},
                       row.unitCost.value_or(0.0),
                       row.expiryDate,
                       row.notes};
        item.category = stockItemCategory(item.itemTypeName, type ? type->typeType : QString());
        // Groups are keyed by name, not by type id: two types with the same name share one group,
        // and their items still differ in itemTypeId.
        const auto at = byName.constFind(item.itemTypeName);
        if (at == byName.constEnd()) {
            // Stores the index the new group is about to get, 0 for the first. An index stays
            // right when the vector grows and moves its groups, where a pointer would not. This
            // must come before the next line, which moves the item and would add 1 to the size.
            byName.insert(item.itemTypeName, groups.size());
            // Braced values are evaluated left to right, so the name is copied before the item is
            // moved from.
            groups.push_back(StockGroup{item.itemTypeName, {std::move(item)}});
        } else {
            groups[*at].items.push_back(std::move(item));
        }
    }
    return groups;
}

std::vector<StockGroup> stockByType(db::FarmDatabase &database, qint64 farmId)
{
    // One read of the farm's types for every row, not one query per item.
    std::vector<db::TypeRow> types;
    for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        types.push_back(db::TypeRow::fromType(type));
    const std::vector<db::Inventory> rows = db::inStockInventories(database, farmId);
    return groupInStock(rows, types);
}

QCoro::Task<std::vector<StockGroup>> loadStockByType(db::FarmDatabaseOptions options, qint64 farmId)
{
    // The job holds its own options and farm id, so it needs nothing from the caller's stack while
    // it runs on another thread.
    auto job = [options = std::move(options), farmId]() {
        return withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return stockByType(db, farmId); });
    };
    co_return co_await engine::runInBackground(std::move(job));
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

namespace {

// A category's words beside its display rule. A row with no words can't be matched and serves as
// the fallback.
struct CategoryRow {
    QStringList words;
    InventoryCategoryRule rule;
};

const std::array<CategoryRow, 7> &categoryRows()
{
    // The stock categories' words are the farm's; the rules here say how the pages show each.
    static const std::array<CategoryRow, 7> table = [] {
        const std::span<const QStringList> words = stockCategoryWords();
        const std::array<InventoryCategoryRule, 7> rules{{
            {u"weight"_s, 0xff4caf50, u"grass"_s, u"labels.feedQuantity"_s},
            {u"volume"_s, 0xff9c27b0, u"medication"_s, u"labels.medicineQuantity"_s},
            {u"units"_s, 0xff2196f3, u"build"_s, u"labels.equipmentCount"_s},
            {u"animals"_s, 0xff795548, u"pets"_s, u"labels.animalCount"_s},
            {u"weight"_s, 0xffff9800, u"shopping_basket"_s, u"labels.productQuantity"_s},
            {u"units"_s, 0xff009688, u"category"_s, u"labels.suppliesCount"_s},
            {u"units"_s, 0xff9e9e9e, u"inventory_2"_s, u"labels.quantity"_s},
        }};
        std::array<CategoryRow, 7> rows;
        // There are six word lists and seven rules: rows 0 to 5 pair up, and row 6 is past the end
        // of the lists, so it gets no words and the grey "units" rule.
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = CategoryRow{i < words.size() ? words[i] : QStringList{}, rules[i]};
        return rows;
    }();
    return table;
}

} // namespace

const InventoryCategoryRule &inventoryCategoryRule(const QString &category)
{
    const QString lower = category.toLower();
    // The first row holding the word wins. "Feed" becomes "feed", found in row 0, and gives
    // "weight"; "item" is in no row and gives the last rule. The reference stays valid because the
    // table is static.
    for (const CategoryRow &row : categoryRows())
        if (row.words.contains(lower))
            return row.rule;
    return categoryRows().back().rule;
}

QString reportedItemCategory(const db::TypeRow *itemType, std::span<const db::TypeRow> farmTypes,
                             const QString &customItemType)
{
    // The typed text wins even when an item type is given, so this test has to come first.
    if (!customItemType.isEmpty())
        return customItemType;
    if (!itemType)
        return u"item"_s;
    for (const db::TypeRow &category : farmTypes) {
        // Compared exactly, case included, and the first matching type of the farm decides.
        if (category.typeType == u"item_type"_s && category.detail == itemType->typeType)
            return category.typeName;
    }
    return stockItemCategory(itemType->typeName, itemType->typeType);
}

} // namespace tolvane::farm
