#pragma once

// The rules every inventory page speaks in: an item type name, a category key or an item category's name
// decides the unit its quantities are entered and shown in, its icon, colour and quantity label.

#include "database/rows/typerow.h"
#include "farm/inventorybylocation.h"

#include <QtCore/QString>

#include <optional>
#include <span>

namespace tolvane::reports {

/// The farm's display units as the wizard loaded them; empty while not loaded.
struct InventoryUnits {
    QString weightUnit;
    QString volumeUnit;
};

/// The rules of a category row and the category of a stored report's item are the farm's, which the dashboard's
/// figures read too.
using farm::InventoryCategoryRule;
using farm::inventoryCategoryRule;
using farm::reportedItemCategory;
using farm::stockItemCategory;

/// The unit quantities of `category` are entered and shown in: the weight unit ("kg" when not loaded) for
/// feed and produce, the volume unit ("mL" when not loaded) for medicine, else "units" or "animals".
QString unitForInventoryCategory(const QString &category, const InventoryUnits &units);
QString inventoryCategoryIcon(const QString &category);
quint32 inventoryCategoryColour(const QString &category);
QString quantityLabelKeyForInventoryCategory(const QString &category);

/// Whether quantities in `unit` may have decimals: not for counted units ("units", "animals").
bool allowsDecimalInventoryQuantity(const QString &unit);

/// An entered quantity in `unit` as the whole base units the server stores; none when it is not finite,
/// not above 0, too large to be exact, or in a unit outside the conversion table.
std::optional<qint64> inventoryQuantityToBase(double quantity, const QString &unit);

/// The icon and colour of an item category in the add flow's drop-down, by its exact name ("Feed",
/// "Medicine", "Equipment", "Product", "Waste", anything else).
QString itemCategoryMenuIcon(const QString &name);
quint32 itemCategoryMenuColour(const QString &name);

/// The picker heading and question keys of an item category's detail ("feed_type", ...).
struct TypePickerKeys {
    QString titleKey;
    QString questionKey;
};
TypePickerKeys typePickerKeysForItemCategory(const QString &detail);

struct DataReportWizardState;
/// The unit the wizard's inventory quantity is entered, reviewed and sent in: by the chosen item category
/// when adding, else by the chosen stock item's category.
QString inventoryUnitOf(const DataReportWizardState &state);

} // namespace tolvane::reports
