/*
 * Turns a stored sale into the texts and colours of its row, and a list of sales into one summary
 * line. saleRowOf reads each field on its own and falls back step by step, so a sale with gaps
 * still yields a row. The payment colour and icon come from one lookup that paymentStatusColour
 * also uses, which keeps every view of a status in the same colour. Nothing here changes the sale
 * or keeps state between calls.
 */
#include "dashboard/cards/salerules.h"

#include "dashboard/data/chartcarddata.h"
#include "dashboard/data/currencycontext.h"

#include "farm/activityitems.h"
#include "dashboard/data/listcardrules.h"
#include "dashboard/data/jobreads.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Colour and icon travel together, so a status cannot get one without the other. `icon` points at
// a string literal and therefore stays valid for the whole run.
struct PaymentLook {
    quint32 colour;
    const char16_t *icon;
};

// The status is trimmed and lower-cased before matching, so " Unpaid" is red too. An empty or
// unlisted status ends in the grey question mark.
PaymentLook paymentLook(const QString &status)
{
    const QString s = status.trimmed().toLower();
    if (s == u"fully_paid" || s == u"paid_and_verified")
        return {ListGreen, u"check_circle"};
    if (s == u"partially_paid")
        return {ListOrange, u"hourglass_top"};
    if (s == u"unpaid")
        return {ListRed, u"error_outline"};
    if (s == u"free")
        return {ListBlue, u"card_giftcard"};
    return {ListGrey, u"help_outline"};
}

// Rounds to two decimals: 39.999 becomes 3999.9, then 4000, then 40.0. Both sides of a comparison
// must pass through here, or a tiny remainder would count as money still owed.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

} // namespace

quint32 paymentStatusColour(const QString &status)
{
    return paymentLook(status).colour;
}

// A sale that is no JSON object gives the default row. `farm` may be null: the produce is then
// named from the sale alone, and the quantity uses a default ChartUnit.
SaleRow saleRowOf(const nlohmann::json &sale, const farm::FarmDataFields *farm, const locale::Translations &t)
{
    SaleRow row;
    if (!sale.is_object())
        return row;
    row.saleId = jsonInteger(sale, "sale_id").value_or(0);
    std::optional<QString> produce;
    const std::optional<qint64> typeId = jsonInteger(sale, "produce_type_id");
    if (farm && typeId) {
        // Type ids are per category: a feed type with the same id names no produce.
        if (const db::TypeRow *type = farmTypeRow(*farm, *typeId); type && type->typeType == u"produce_type")
            produce = locale::localizedTypeName(*type, t);
    }
    if (!produce)
        produce = jsonText(sale, "produce_type_name");
    // An empty name counts as a missing one, so the row always names something.
    row.produceName = produce && !produce->isEmpty() ? *produce : t.translate(u"common.unknown"_s);
    if (const std::optional<QDateTime> time = isoMoment(sale, "sale_time"))
        row.time = farm::formatClockTime(time->time());
    row.paymentStatus = jsonText(sale, "payment_status").value_or(QString());
    const PaymentLook look = paymentLook(row.paymentStatus);
    row.statusColour = look.colour;
    row.statusIcon = QString::fromUtf16(look.icon);
    if (!row.paymentStatus.isEmpty())
        row.statusLabel =
            textOrDefault(t, QStringLiteral("produceSales") + u".paymentStatus", row.paymentStatus.toLower(), row.paymentStatus);
    if (const std::optional<double> quantity = jsonNumber(sale, "quantity")) {
        // Stored in base units (millilitres, grams): shown in the farm's unit of the produce, with its symbol.
        const ChartUnit unit = farm && typeId ? produceUnit(*farm, *typeId) : ChartUnit{};
        // Counted produce (eggs) is a whole number of things; weighed and measured produce keeps one decimal.
        row.quantity = locale::quantityText(unit.fromBase(*quantity), unit.symbol.isEmpty() ? 0 : 1, unit.symbol);
    }
    if (const std::optional<double> total = amountOf(sale, "total_amount")) {
        // A blank currency code is treated like a missing one, hence the trim before the test.
        QString currency = jsonText(sale, "currency_code").value_or(QString()).trimmed();
        if (currency.isEmpty())
            currency = u"USD"_s;
        // By its symbol, as the data reports and the finance screens write the same amount ("$7.50").
        row.total = locale::amountText(*total, currencySymbolFor(currency));
        // In cents (money is compared rounded): 39.999 paid of 40.00 is paid in full.
        if (const std::optional<double> paid = amountOf(sale, "paid_amount"); paid && cents(*paid) < cents(*total))
            row.paidPart = u'(' + locale::amountText(*paid, QString()) + u')';
    }
    // A buyer with a non-blank name wins over the seller. Otherwise partyIsBuyer turns false as
    // soon as a seller or the "unknown" text stands in the row, and stays true when there is no
    // party at all.
    if (std::optional<QString> buyer = jsonText(sale, "buyer_name"); buyer && !buyer->trimmed().isEmpty()) {
        row.party = *buyer;
    } else {
        row.party = jsonText(sale, "seller_name").value_or(QString());
        // A seller the farm has no staff row of comes as an empty name.
        if (row.party.isEmpty() && sale.contains("seller_name"))
            row.party = t.translate(u"common.unknown"_s);
        row.partyIsBuyer = row.party.isEmpty();
    }
    // Both a report id and at least one remaining hour are needed. Missing hours count as 0, so
    // such a sale offers no deletion.
    const std::optional<qint64> report = jsonInteger(sale, "data_report_id");
    if (report && jsonInteger(sale, "hours_remaining").value_or(0) >= 1)
        row.deletableReportId = report;
    return row;
}

QString produceSalesSummary(const nlohmann::json &sales, const locale::Translations &t)
{
    if (!sales.is_array() || sales.empty())
        return {};
    int paid = 0, unpaid = 0, partial = 0;
    // Each entry raises exactly one counter, so the three always add up to the list's size:
    // fully_paid, unpaid and free give 1, 1 and 1. An entry that is no object counts as partial.
    for (const nlohmann::json &sale : sales) {
        const QString status = sale.is_object() ? jsonText(sale, "payment_status").value_or(QString()).toLower() : QString();
        if (status == u"fully_paid" || status == u"paid_and_verified")
            ++paid;
        else if (status == u"unpaid")
            ++unpaid;
        else
            ++partial;
    }
    return countedSummary(qint64(sales.size()), t.translate(u"produceSales.insight.sale"_s),
                          t.translate(u"produceSales.insight.sales"_s),
                          {{paid, t.translate(u"produceSales.insight.paid"_s)},
                           {unpaid, t.translate(u"produceSales.insight.unpaid"_s)},
                           {partial, t.translate(u"produceSales.insight.partial"_s)}},
                          locale::listSeparator(t));
}

// Built in two steps: the sale phrase is translated first, then placed in the general deletion
// question as its report type.
QString saleDeletionQuestion(const QString &produceName, const locale::Translations &t)
{
    const QString kind = t.translate(u"dataReports.saleOf"_s, {{u"product"_s, locale::isolated(produceName)}});
    return t.translate(u"dataReports.deleteConfirmation"_s, {{u"reportType"_s, kind}});
}

} // namespace tolvane::dashboard
