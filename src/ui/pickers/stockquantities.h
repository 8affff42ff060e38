#pragma once

#include "database/farmdatabase.h"

#include <QtCore/QHash>

#include <qcoro/qcorotask.h>

#include <span>

namespace tolvane::ui {

/// Quantity in stock per item type id.
using StockByType = QHash<qint64, double>;

/// The summed "quantity" of the inventory rows by item type over every location; rows without a quantity,
/// without a type id or with one below 1 are left out.
StockByType sumStockByType(std::span<const db::Inventory> rows);
/// The sums over the farm's inventory rows of the local database, read in a background job on a database
/// object of its own. Throws when the database cannot be read.
QCoro::Task<StockByType> loadStockQuantities(db::FarmDatabaseOptions options, qint64 farmId);

} // namespace tolvane::ui
