#pragma once

// The stock the inventory pages list: the farm's items in stock, grouped by their type's name, each with the
// category its quantities are counted in.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::reports {

struct StockItem {
    qint64 inventoryId = 0;
    QString itemName;
    /// Base units: grams, millilitres or counts.
    qint64 quantity = 0;
    QString location;
    std::optional<qint64> itemTypeId;
    /// The item type's name, "Unknown" when the farm has no such type.
    QString itemTypeName;
    /// What the category rules read for it (`stockItemCategory`).
    QString category;

    friend bool operator==(const StockItem &, const StockItem &) = default;
};

struct StockGroup {
    /// The item type's name shared by the group.
    QString typeName;
    std::vector<StockItem> items;

    friend bool operator==(const StockGroup &, const StockGroup &) = default;
};

/// The farm's items with stock above 0, grouped by type name in the order the names first come (items by
/// name). Throws when the database cannot be read.
std::vector<StockGroup> stockListing(db::FarmDatabase &database, qint64 farmId);
/// The same in a background job on a database object of its own.
QCoro::Task<std::vector<StockGroup>> loadStockListing(db::FarmDatabaseOptions options, qint64 farmId);

} // namespace tolvane::reports
