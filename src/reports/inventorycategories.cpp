/*
 * Turns a category name into what the inventory pages show for it. The unit, icon, colour and
 * quantity label lookups all read one rule from inventoryCategoryRule, while the drop-down and
 * picker lookups match exact names listed here. inventoryUnitOf works out the category from the
 * wizard's state and then asks for its unit. An amount entered in such a unit goes through
 * inventoryQuantityToBase to become whole base units.
 */
#include "reports/inventorycategories.h"

#include "locale/unitdisplay.h"
#include "reports/reportwizardstate.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

/// Beyond 2^53 a double no longer holds every whole number.
constexpr double kLargestExact = 9007199254740992.0;

} // namespace

QString unitForInventoryCategory(const QString &category, const InventoryUnits &units)
{
    // If the rule is returned by value, binding a reference to its member extends the temporary's
    // life to the end of the function.
    const QString &kind = inventoryCategoryRule(category).unitKind;
    if (kind == u"weight"_s)
        return units.weightUnit.isEmpty() ? u"kg"_s : units.weightUnit;
    if (kind == u"volume"_s)
        return units.volumeUnit.isEmpty() ? u"mL"_s : units.volumeUnit;
    return kind;
}

QString inventoryUnitOf(const DataReportWizardState &state)
{
    QString category = u"item"_s;
    if (state.inventoryAction == u"add"_s) {
        // A chosen category wins over a chosen type; with neither, the fallback "item" stays.
        if (state.selectedItemCategory)
            category = *state.selectedItemCategory;
        else if (state.selectedItemType)
            category = stockItemCategory(state.selectedItemType->typeName, state.selectedItemType->typeType);
    } else if (state.inventoryAction == u"transfer"_s && state.useCustomItem) {
        // An item typed in counts in the unit of the type typed for it ("Feed" in the weight unit).
        category = state.customItemType.value_or(category);
    } else if (state.selectedInventoryItem) {
        const QVariantMap &item = *state.selectedInventoryItem;
        // The defaults apply only to keys the map lacks; a category stored as null becomes an
        // empty string rather than falling back to the type name.
        category = item.value(u"category"_s, item.value(u"itemTypeName"_s, category)).toString();
    }
    return unitForInventoryCategory(category, {state.units.weight, state.units.volume});
}

QString inventoryCategoryIcon(const QString &category)
{
    return inventoryCategoryRule(category).icon;
}

quint32 inventoryCategoryColour(const QString &category)
{
    return inventoryCategoryRule(category).colour;
}

QString quantityLabelKeyForInventoryCategory(const QString &category)
{
    return inventoryCategoryRule(category).quantityLabelKey;
}

// Works by exclusion: every other text, an empty or unknown unit included, allows decimals.
bool allowsDecimalInventoryQuantity(const QString &unit)
{
    return unit != u"units"_s && unit != u"animals"_s;
}

std::optional<qint64> inventoryQuantityToBase(double quantity, const QString &unit)
{
    const std::optional<double> converted = locale::UnitConversion::toBase(unit, quantity);
    if (!converted)
        return std::nullopt;
    // Rounding comes before the range check, so an amount that rounds to nothing is refused:
    // 0.0004 kg is 0.4 g, becomes 0 and gives none. The check must also come before the cast,
    // because converting a double that does not fit qint64 is undefined.
    const double base = std::round(*converted);
    if (!std::isfinite(base) || base <= 0 || base > kLargestExact)
        return std::nullopt;
    return static_cast<qint64>(base);
}

QString itemCategoryMenuIcon(const QString &name)
{
    if (name == u"Feed"_s)
        return u"grass"_s;
    if (name == u"Medicine"_s)
        return u"medication"_s;
    if (name == u"Equipment"_s)
        return u"build"_s;
    if (name == u"Product"_s)
        return u"shopping_basket"_s;
    if (name == u"Waste"_s)
        return u"delete"_s;
    return u"category"_s;
}

quint32 itemCategoryMenuColour(const QString &name)
{
    if (name == u"Feed"_s)
        return 0xff4caf50;
    if (name == u"Medicine"_s)
        return 0xfff44336;
    if (name == u"Equipment"_s)
        return 0xffff9800;
    if (name == u"Product"_s)
        return 0xff2196f3;
    if (name == u"Waste"_s)
        return 0xff795548;
    return 0xff9e9e9e;
}

TypePickerKeys typePickerKeysForItemCategory(const QString &detail)
{
    // Built on the first call and shared by later ones; value() hands out a copy, so callers
    // cannot alter the table.
    static const QHash<QString, TypePickerKeys> keys{
        {u"feed_type"_s, {u"dataReporting.titles.selectFeedType"_s, u"dataReporting.questions.whichFeedType"_s}},
        {u"medication_type"_s,
         {u"dataReporting.titles.selectMedicationType"_s, u"dataReporting.questions.whichMedicationType"_s}},
        {u"produce_type"_s, {u"dataReporting.titles.selectProduceType"_s, u"dataReporting.questions.whichProduceType"_s}},
        {u"equipment_type"_s,
         {u"dataReporting.titles.selectEquipmentType"_s, u"dataReporting.questions.whichEquipmentType"_s}},
        {u"waste_type"_s, {u"dataReporting.titles.selectWasteType"_s, u"dataReporting.questions.whichWasteType"_s}},
    };
    return keys.value(detail, {u"dataReporting.titles.selectItemType"_s, u"dataReporting.questions.whatItemTypeToAdd"_s});
}

} // namespace tolvane::reports
