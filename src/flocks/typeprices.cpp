/*
 * Turns typed price text into whole hundredths and back, sorts the price list and builds the body
 * that changes a price. Typed text goes through readPrice, which works on digits and integers only
 * and says why a text is no price; priceToCents drops that reason. A stored price may hold a
 * fraction of a cent, so formatCents takes a double and rounds it for display.
 */
#include "flocks/typeprices.h"

#include "flocks/typebody.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

PriceReading readPrice(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {PriceReading::Kind::Empty, 0};
    // Both digit groups may be empty so that "5." and ".5" pass; the check after the match then
    // turns away a lone "." or "-".
    static const QRegularExpression decimal(u"^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"_s);
    const QRegularExpressionMatch match = decimal.match(trimmed);
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (!match.hasMatch() || (whole.isEmpty() && fraction.isEmpty()))
        return {PriceReading::Kind::NotANumber, 0};
    const bool negative = match.captured(1) == u"-"_s;
    // Leading zeros say nothing; more than the largest price's digits is too large whatever follows.
    QString digits = whole;
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // Stopping at 10 digits keeps the multiplication by 100 within qint64.
    if (digits.size() > 10)
        return {negative ? PriceReading::Kind::Negative : PriceReading::Kind::TooLarge, 0};
    qint64 cents = digits.isEmpty() ? 0 : digits.toLongLong() * 100;
    // Padding guarantees three digits to read: "5" becomes "500", which is 50 cents; "125" gives
    // 12 cents, and its third digit lifts that to 13.
    const QString padded = QString(fraction + u"000"_s).left(3);
    cents += padded.left(2).toLongLong();
    if (padded.at(2) >= u'5')
        ++cents;
    // "-0.004" has rounded to 0 cents by now and counts as a price of 0.
    if (negative && cents > 0)
        return {PriceReading::Kind::Negative, 0};
    // Checked after rounding, so 999999999.995 just reaches the limit and passes.
    if (cents > MaxPriceCents)
        return {PriceReading::Kind::TooLarge, 0};
    return {PriceReading::Kind::Cents, cents};
}

std::optional<qint64> priceToCents(const QString &text)
{
    const PriceReading reading = readPrice(text);
    if (reading.kind != PriceReading::Kind::Cents)
        return std::nullopt;
    return reading.cents;
}

QString formatCents(double cents)
{
    if (!std::isfinite(cents))
        cents = 0;
    // The sign is taken from the rounded value, so -0.4 gives "0.00" without a minus.
    const qint64 whole = qint64(std::llround(cents));
    const qint64 magnitude = whole < 0 ? -whole : whole;
    return (whole < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.'
           + u"%1"_s.arg(magnitude % 100, 2, 10, QChar(u'0'));
}

bool hasPrice(const db::TypeRow &type)
{
    return type.secondaryDetail.value_or(0) / 100 > 0;
}

bool matchesTypeSearch(const db::TypeRow &type, const QString &lowerSearch)
{
    if (lowerSearch.isEmpty())
        return true;
    return type.typeName.toLower().contains(lowerSearch) || type.detail.value_or(QString()).toLower().contains(lowerSearch);
}

std::vector<db::TypeRow> priceListTypes(std::span<const db::TypeRow> types, const QString &category,
                                        const QString &lowerSearch)
{
    std::vector<db::TypeRow> listed;
    for (const db::TypeRow &type : types) {
        if (type.typeType == category && matchesTypeSearch(type, lowerSearch))
            listed.push_back(type);
    }
    // Equal names within a group keep their order from `types`.
    std::stable_sort(listed.begin(), listed.end(), [](const db::TypeRow &a, const db::TypeRow &b) {
        if (hasPrice(a) != hasPrice(b))
            return hasPrice(a);
        return a.typeName < b.typeName;
    });
    return listed;
}

nlohmann::json priceChange(const db::TypeRow &type, double cents)
{
    // A type without a detail sends the key as null instead of leaving it out.
    return nlohmann::json{
        {"typeId", type.typeId},
        {"typeName", type.typeName.toStdString()},
        {"typeType", type.typeType.toStdString()},
        {"detail", type.detail ? nlohmann::json(type.detail->toStdString()) : nlohmann::json()},
        {"secondaryDetail", sentPrice(cents)},
        {"isSystem", type.isSystem},
    };
}

} // namespace tolvane::flocks
