#pragma once

// The farm's newest stock items for the inventory card: each with its stock level, its type, its quantity in
// the farm's display unit, where it is, when it expires and what it cost.

#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"

#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>

namespace tolvane::dashboard {

/// How many items the card is given, whatever it asks.
inline constexpr qint64 kInventoryItemsShown = 50;

/// The unit category an item name suggests: "weight_unit" for feeds ("feed", "grain", "starter", "grower",
/// "finisher", "layer", "mash", "pellet"), "volume_unit" for liquids ("water", "milk", "medicine", "vaccine",
/// "liquid", "oil", "syrup", "solution"), else "count_unit". Plain substring tests of the lower-cased name.
QString guessUnitCategory(const QString &itemName);

/// The stock level of a stored quantity (base units): above 50 "High", above 10 "Medium", else "Low".
QString stockLevel(qint64 quantity);

/// The newest `limit` items (at most kInventoryItemsShown) of a stored farm, newest first; an empty list for a
/// farm that is not stored. Expiry days are written as midnight in `zone`. Query errors reach the caller.
nlohmann::json computeInventoryInfo(db::FarmDatabase &database, qint64 farmId, qint64 limit = kInventoryItemsShown,
                                    const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The inventory card's request: its list under "inventoryInfoData".
struct RequestInventoryInfoData {
    qint64 farmId = 0;
    qint64 limit = kInventoryItemsShown;
    QString source{};
};
/// Its row: feature 904, 2 s throttle lifted by "data_refresh" or "refresh", fresh skip.
const RequestSpec &inventoryInfoSpec();
DashboardRequest toRequest(const RequestInventoryInfoData &event);

} // namespace tolvane::dashboard
