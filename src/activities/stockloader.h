#pragma once

// The farm's stock as the transfer pages offer it: items in stock, grouped by item type.

#include "activities/scheduleform.h"
#include "database/farmdatabase.h"
#include "farm/farmdatastates.h"

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace tolvane::activities {

/// One stock item: {"inventoryId", "itemName" ("Unnamed Item"), "quantity" (as stored, base units), "location"
/// ("Unknown Location"), "unitCost", "expiryDate", "notes", "itemTypeId", "itemTypeName" ("Unknown"), "category"
/// (what the unit and label rules read: "feed" for an item of a feed type, ...)}.
using StockItem = nlohmann::json;
/// Groups by item type name, in the order each first occurs.
using StockGroups = std::vector<std::pair<QString, std::vector<StockItem>>>;

/// The selected farm's inventory rows with a quantity above 0, by item name, grouped by the name of their item
/// type (read from the loaded types in memory). Empty without loaded farm data or a selected farm; throws when
/// the database cannot be read.
StockGroups groupStock(std::span<const db::Inventory> rows, std::span<const db::TypeRow> types);
QCoro::Task<StockGroups> loadInventoryByLocation(farm::FarmDataState state, db::FarmDatabaseOptions database);

/// The item category's unit as the wizard shows it: the farm's weight unit for feed, product and waste, its
/// volume unit ("mL" before the units load) for medicine, "units" otherwise.
QString itemCategoryUnit(const std::optional<QString> &category, const FarmUnits &units);
/// The translation key of the quantity label of an item category ("labels.feedWeight", ...).
QString itemCategoryQuantityLabel(const std::optional<QString> &category);

} // namespace tolvane::activities
