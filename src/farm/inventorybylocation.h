#pragma once

// The farm's stock as every stock page reads it (the report wizard's inventory steps, the activity wizard's
// transfer pages): the items in stock, grouped by their type's name, each with the category its quantities are
// counted in. One loader for all of them, so a page never shows stock another page would not.

#include "database/farmdatabase.h"
#include "database/rows/typerow.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <span>
#include <vector>

namespace tolvane::farm {

struct StockItem {
    qint64 inventoryId = 0;
    /// As stored; empty without one (`shownItemName` gives the text a page shows).
    QString itemName;
    /// Base units: grams, millilitres or counts.
    qint64 quantity = 0;
    /// As stored; empty without one (`shownLocation`).
    QString location;
    std::optional<qint64> itemTypeId;
    /// The item type's name, "Unknown" when the farm has no such type.
    QString itemTypeName;
    /// What the category rules read for it (`stockItemCategory`).
    QString category;
    double unitCost = 0;
    std::optional<qint64> expiryDate;
    std::optional<QString> notes;

    friend bool operator==(const StockItem &, const StockItem &) = default;
};

struct StockGroup {
    /// The item type's name shared by the group.
    QString typeName;
    std::vector<StockItem> items;

    friend bool operator==(const StockGroup &, const StockGroup &) = default;
};

/// "Unnamed Item" for an item without a name, else its name.
QString shownItemName(const StockItem &item);
/// "Unknown Location" for an item without a place, else its place.
QString shownLocation(const StockItem &item);

/// The words of the stock categories, one list per category in the order feed, medicine, equipment, animals,
/// products, supplies: a category text names the category whose list holds it lower-cased and whole.
std::span<const QStringList> stockCategoryWords();

/// The category text of a stock item: its type's name when that names a stock category ("Feed"), else the
/// category key of its type ("feed_type" for an item typed "Layer Mash"), so a named feed still counts as feed.
QString stockItemCategory(const QString &typeName, const QString &typeCategory);

/// What one category row says.
struct InventoryCategoryRule {
    /// "weight", "volume" or the fixed unit ("units", "animals").
    QString unitKind;
    /// 0xAARRGGBB.
    quint32 colour;
    /// The Material icon's name.
    QString icon;
    QString quantityLabelKey;
};

/// The row of a category text: the text is lower-cased and compared whole (no trimming, no part words);
/// the last row ("units", grey) when none matches. "product", "products" and "produce" all count as
/// produce: the add flow's drop-down names the category "Product", and its quantities are weights.
const InventoryCategoryRule &inventoryCategoryRule(const QString &category);

/// The category a stored inventory report's quantity was entered in, read back from what the report carries:
/// the type typed for a custom item when there is one; else the farm's item category ("item_type") whose detail
/// is the kind of the item's type ("Feed" for a "feed_type", "Product" for a "produce_type"), as the add flow
/// picks it; else the item type's own category text (`stockItemCategory`); else "item".
QString reportedItemCategory(const db::TypeRow *itemType, std::span<const db::TypeRow> farmTypes,
                             const QString &customItemType = {});

/// The rows with stock above 0, in their order, grouped by the name of their item type among `types` (the
/// farm's own), groups in the order their first item comes.
std::vector<StockGroup> groupInStock(std::span<const db::Inventory> rows, std::span<const db::TypeRow> types);

/// The farm's stock above 0 by item type, items by name: two reads (stock and types), no lookup per row.
/// Throws when the database cannot be read.
std::vector<StockGroup> stockByType(db::FarmDatabase &database, qint64 farmId);
/// The same in a background job on a database object of its own.
QCoro::Task<std::vector<StockGroup>> loadStockByType(db::FarmDatabaseOptions options, qint64 farmId);

/// The farm's type of `typeId`; none when it is another farm's or absent.
std::optional<db::TypeRow> findType(db::FarmDatabase &database, qint64 typeId, qint64 farmId);

} // namespace tolvane::farm
