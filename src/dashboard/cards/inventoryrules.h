#pragma once

// The inventory card as data: one stock item as the card shows it, its category by name, the colours of its
// quantity, stock level and expiry, and which item stays chosen when the list changes.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

struct InventoryItem {
    /// The place in the list, from 1.
    int number = 1;
    qint64 inventoryId = 0;
    std::optional<QString> itemTypeName;
    /// Empty for an item without a name, which the card words (`inventoryItemName`).
    QString itemName;
    /// As stored, in base units (grams, millilitres) or pieces.
    qint64 quantity = 0;
    /// In the farm's unit with its symbol ("25.0 kg"); the quantity as text when the store gave none.
    QString quantityFormatted = QStringLiteral("0");
    std::optional<QString> location;
    std::optional<QDate> expiryDate;
    std::optional<double> unitCost;
    std::optional<QString> notes;
    QString status = QStringLiteral("Medium");

    /// An item map of the store; a map that cannot be read gives an item without a name, id 0, quantity 0.
    static InventoryItem fromMap(const nlohmann::json &item, int number);

    /// The amount the user sees, in the farm's unit: the number that leads `quantityFormatted` (25 for
    /// "25.0 kg"), the stored quantity when the text has none. The level rules go by it, so 60 g of feed is
    /// low stock, not 60 pieces' worth.
    double shownQuantity() const;
    /// The stock level of the shown quantity: "High" above 50, "Medium" above 10, else "Low".
    QString shownStatus() const;
};

/// The items of a stored list, numbered from 1; an empty list for anything that is not a list.
std::vector<InventoryItem> inventoryItems(const nlohmann::json *value);

/// The item to show after the list changed: the one with the chosen id when it is still there (with its new
/// figures), else the first; none for an empty list.
std::optional<InventoryItem> keepSelection(const std::vector<InventoryItem> &items, std::optional<qint64> chosenId);

/// The item's name, "Unknown Item" in the language for one without.
QString inventoryItemName(const InventoryItem &item, const locale::Translations &translations);
/// The category by item name in the language, first match: feed or grain "Feed", medicine or vaccine
/// "Medicine", tool or equipment "Equipment", egg or produce "Produce", else "General".
QString inventoryCategoryOf(const QString &itemName, const locale::Translations &translations);
/// Feed green, Medicine red, Equipment blue, Produce orange, General grey.
quint32 inventoryCategoryColour(const QString &itemName);
/// A Material Icons name for the category.
QString inventoryCategoryIcon(const QString &itemName);

/// Above 50 green, 11 to 50 orange, 10 or less red.
quint32 stockQuantityColour(double quantity);
/// The stock bar's fill: 0.2 up to 10, 0.6 up to 50, 1.0 above.
double stockBarFill(double quantity);
/// low red, medium orange, high green (any case), anything else grey.
quint32 stockStatusColour(const QString &status);
/// The stock level code ("High", "Medium", "Low") in the language; another code as it is.
QString stockStatusText(const QString &status, const locale::Translations &translations);

/// Calendar days from `today` to the expiry day: 0 on the day, negative once past.
qint64 daysToExpiry(const QDate &expiry, const QDate &today);
/// No expiry, expired, expires today, "N days" up to a week, else the date ("Mar 05, 2026").
QString expiryText(const std::optional<QDate> &expiry, const QDate &today, const locale::Translations &translations);
/// None grey; past or within 7 days red; 8 to 30 days orange; later green.
quint32 expiryColour(const std::optional<QDate> &expiry, const QDate &today);

} // namespace tolvane::dashboard
