#pragma once

#include "database/farmdatabase.h"
#include "database/rows/typerow.h"

#include <QtCore/QHash>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace tolvane::farm {

/// Stock items grouped by the name of their item type, groups in the order their first item comes.
using StockGroups = std::vector<std::pair<QString, QVariantList>>;

/// One stock row as the stock pages read it: {"inventoryId", "itemName" ("Unnamed Item" without one),
/// "quantity" (0 without one), "location" ("Unknown Location" without one), "unitCost" (0 without one),
/// "expiryDate", "notes", "itemTypeId", "itemTypeName" ("Unknown" when the farm has no type of that id)}.
/// `typeNames` holds the names of the farm's own types by id.
QVariantMap parseInventoryItem(const db::Inventory &row, const QHash<qint64, QString> &typeNames);

/// The farm's type of `typeId`; none when it is another farm's or absent.
std::optional<db::TypeRow> findType(db::FarmDatabase &database, qint64 typeId, qint64 farmId);

/// The rows with stock above 0 by the name of their item type (`typeNames`, the farm's own types by id), items
/// and groups in the order the rows come.
StockGroups groupInStockByType(std::vector<db::Inventory> rows, const QHash<qint64, QString> &typeNames);

/// The farm's stock above 0 by item type, items by name: two reads (stock and types), no lookup per row.
StockGroups inventoryByType(db::FarmDatabase &database, qint64 farmId);

/// The same in a background job on a database object of its own; empty without a farm and on any error.
QCoro::Task<StockGroups> loadInventoryByLocation(db::FarmDatabaseOptions options, std::optional<qint64> farmId);

} // namespace tolvane::farm
