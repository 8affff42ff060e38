/*
 * Turns stored inventory JSON into typed stock items and derives the wording, icons and colours
 * that describe them. A stored list passes through inventoryItems, which hands each entry to
 * InventoryItem::fromMap; keepSelection then picks the item to show from the result. The other
 * functions are stateless rules over a name, a quantity, a status or an expiry date. Dates are
 * compared with a day the caller passes in, so no function here reads the clock.
 */
#include "dashboard/cards/inventoryrules.h"

#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/listcardrules.h"
#include "locale/dateforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// One row of the category table. The key is a translation key, so a Category holds no text in any
// language; `inventoryCategoryOf` translates it.
struct Category {
    const char16_t *key;
    quint32 colour;
    const char16_t *icon;
};

/// The category by item name, first match wins; the last row is every other name.
const Category &categoryOf(const QString &itemName)
{
    static const Category feed{u"itemTypes.feed", ListGreen, u"grass"},
        medicine{u"itemTypes.medicine", ListRed, u"medication"},
        equipment{u"itemTypes.equipment", ListBlue, u"build"},
        produce{u"inventory.categories.produce", ListOrange, u"egg"},
        general{u"inventory.categories.general", ListGrey, u"inventory_2"};
    // Lowering the name once makes the substring tests below ignore case.
    const QString name = itemName.toLower();
    // The order of these tests decides names that fit several categories: "Vaccine equipment" is
    // medicine because that test comes before equipment, and "Feed tool" is feed.
    if (name.contains(u"feed") || name.contains(u"grain"))
        return feed;
    if (name.contains(u"medicine") || name.contains(u"vaccine"))
        return medicine;
    if (name.contains(u"tool") || name.contains(u"equipment"))
        return equipment;
    if (name.contains(u"egg") || name.contains(u"produce"))
        return produce;
    return general;
}

} // namespace

InventoryItem InventoryItem::fromMap(const nlohmann::json &item, int number)
{
    InventoryItem out;
    out.number = number;
    // Returning here leaves the member defaults in place, but the number is already set, so an
    // unreadable entry still keeps its place in the list.
    if (!item.is_object())
        return out;
    out.inventoryId = jsonInteger(item, "inventoryId").value_or(0);
    out.itemTypeName = jsonText(item, "itemTypeName");
    out.itemName = jsonText(item, "itemName").value_or(QString());
    out.quantity = jsonInteger(item, "quantity").value_or(0);
    // Without a formatted text the plain quantity stands in: 40 becomes "40", which
    // `shownQuantity` reads back as 40.
    out.quantityFormatted = jsonText(item, "quantityFormatted").value_or(QString::number(out.quantity));
    out.location = jsonText(item, "location");
    if (const std::optional<QDateTime> expiry = isoMoment(item, "expiryDate"))
        out.expiryDate = expiry->date();
    out.unitCost = jsonNumber(item, "unitCost");
    out.notes = jsonText(item, "notes");
    // The fallback is the member's own default, so an item without a status stays "Medium".
    out.status = jsonText(item, "status").value_or(out.status);
    return out;
}

double InventoryItem::shownQuantity() const
{
    // Matches an optional minus, digits and one decimal part after a point or comma, and ignores
    // the unit that follows: "25.0 kg" captures "25.0". Being static, the pattern is built once.
    static const QRegularExpression leading(uR"(^\s*(-?\d+(?:[.,]\d+)?))"_s);
    const QRegularExpressionMatch m = leading.match(quantityFormatted);
    if (!m.hasMatch())
        return double(quantity);
    bool ok = false;
    const double value = m.captured(1).replace(u',', u'.').toDouble(&ok);
    return ok ? value : double(quantity);
}

QString InventoryItem::shownStatus() const
{
    // The store's level rule, applied to what the user sees rather than to grams and millilitres.
    return stockLevel(qint64(std::ceil(shownQuantity())));
}

std::vector<InventoryItem> inventoryItems(const nlohmann::json *value)
{
    std::vector<InventoryItem> items;
    if (!value || !value->is_array())
        return items;
    items.reserve(value->size());
    // The size is read before the push, so the first item gets 1 and the numbers run without gaps,
    // unreadable entries included.
    for (const nlohmann::json &item : *value)
        items.push_back(InventoryItem::fromMap(item, int(items.size()) + 1));
    return items;
}

std::optional<InventoryItem> keepSelection(const std::vector<InventoryItem> &items, std::optional<qint64> chosenId)
{
    if (items.empty())
        return std::nullopt;
    // The returned item is a copy taken from the new list. If ids repeat, the first match wins; an
    // id that is gone falls through to the first item.
    if (chosenId) {
        for (const InventoryItem &item : items) {
            if (item.inventoryId == *chosenId)
                return item;
        }
    }
    return items.front();
}

QString inventoryItemName(const InventoryItem &item, const locale::Translations &t)
{
    return item.itemName.isEmpty() ? t.translate(u"inventory.unknownItem"_s) : item.itemName;
}

QString inventoryCategoryOf(const QString &itemName, const locale::Translations &t)
{
    return t.translate(QString::fromUtf16(categoryOf(itemName).key));
}

quint32 inventoryCategoryColour(const QString &itemName)
{
    return categoryOf(itemName).colour;
}

QString inventoryCategoryIcon(const QString &itemName)
{
    return QString::fromUtf16(categoryOf(itemName).icon);
}

// Both limits are exclusive: 50 is orange and 10 is red. `stockBarFill` uses the same limits, so
// colour and fill change together.
quint32 stockQuantityColour(double quantity)
{
    return quantity > 50 ? ListGreen : quantity > 10 ? ListOrange : ListRed;
}

double stockBarFill(double quantity)
{
    return quantity > 50 ? 1.0 : quantity > 10 ? 0.6 : 0.2;
}

quint32 stockStatusColour(const QString &status)
{
    const QString s = status.toLower();
    if (s == u"low")
        return ListRed;
    if (s == u"medium")
        return ListOrange;
    if (s == u"high")
        return ListGreen;
    return ListGrey;
}

QString stockStatusText(const QString &status, const locale::Translations &t)
{
    static constexpr std::pair<const char16_t *, const char16_t *> levels[] = {
        {u"high", u"inventory.details.levels.high"},
        {u"medium", u"inventory.details.levels.medium"},
        {u"low", u"inventory.details.levels.low"},
    };
    const QString code = status.toLower();
    for (const auto &[level, key] : levels)
        if (code == QStringView(level))
            return t.translate(QString::fromUtf16(key));
    // An unlisted code is returned with its original capitals, not the lowered copy used for
    // comparing.
    return status;
}

qint64 daysToExpiry(const QDate &expiry, const QDate &today)
{
    return today.daysTo(expiry);
}

QString expiryText(const std::optional<QDate> &expiry, const QDate &today, const locale::Translations &t)
{
    if (!expiry)
        return t.translate(u"inventory.details.values.noExpiry"_s);
    const qint64 days = daysToExpiry(*expiry, today);
    if (days < 0)
        return t.translate(u"inventory.details.values.expired"_s);
    if (days == 0)
        return t.translate(u"inventory.details.values.expirestoday"_s);
    // Zero and negative days have returned already, so this covers 1 to 7, the same week that
    // `expiryColour` paints red.
    if (days <= 7)
        return locale::translateCount(t, u"common.age.days"_s, days);
    return locale::dateText(*expiry, locale::DateForm::MonthDayYear, t);
}

quint32 expiryColour(const std::optional<QDate> &expiry, const QDate &today)
{
    if (!expiry)
        return ListGrey;
    const qint64 days = daysToExpiry(*expiry, today);
    // Past dates give negative days and so fall in here as well.
    if (days <= 7)
        return ListRed;
    return days > 30 ? ListGreen : ListOrange;
}

} // namespace tolvane::dashboard
