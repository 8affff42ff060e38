#include "dashboard/cards/salerules.h"

#include "activities/scheduleform.h"
#include "dashboard/cards/listcardrules.h"
#include "dashboard/data/jobreads.h"
#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

quint32 paymentStatusColour(const QString &status)
{
    const QString s = status.toLower();
    if (s == u"fully_paid" || s == u"paid_and_verified")
        return ListGreen;
    if (s == u"partially_paid")
        return ListOrange;
    if (s == u"unpaid")
        return ListRed;
    if (s == u"free")
        return ListBlue;
    return ListGrey;
}

SaleRow saleRowOf(const nlohmann::json &sale, const farm::FarmDataFields *farm, const locale::Translations &t)
{
    SaleRow row;
    if (!sale.is_object())
        return row;
    const std::optional<qint64> produceTypeId = jsonInteger(sale, "produce_type_id");
    std::optional<QString> produce = farm ? farmTypeName(*farm, produceTypeId, t) : std::nullopt;
    if (!produce)
        produce = jsonText(sale, "produce_type_name");
    row.produceName = produce && !produce->isEmpty() ? *produce : t.translate(u"common.unknown"_s);
    if (const std::optional<QDateTime> time = isoMoment(sale, "sale_time"))
        row.time = activities::formatClockTime(time->time());
    row.paymentStatus = jsonText(sale, "payment_status").value_or(QString());
    row.statusColour = paymentStatusColour(row.paymentStatus);
    if (!row.paymentStatus.isEmpty())
        row.statusLabel =
            textOrDefault(t, QStringLiteral("produceSales") + u".paymentStatus", row.paymentStatus.toLower(), row.paymentStatus);
    if (const std::optional<double> quantity = jsonNumber(sale, "quantity"))
        row.quantity = QString::number(*quantity, 'f', 1);
    if (const std::optional<double> total = amountOf(sale, "total_amount")) {
        QString currency = jsonText(sale, "currency_code").value_or(QString());
        if (currency.isEmpty())
            currency = u"USD"_s;
        row.total = currency + u' ' + twoDecimals(*total);
        if (const std::optional<double> paid = amountOf(sale, "paid_amount"); paid && *paid < *total)
            row.paidPart = u'(' + twoDecimals(*paid) + u')';
    }
    std::optional<QString> party = jsonText(sale, "buyer_name");
    if (!party || party->isEmpty())
        party = jsonText(sale, "seller_name");
    row.party = party.value_or(QString());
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
                           {partial, t.translate(u"produceSales.insight.partial"_s)}});
}

} // namespace tolvane::dashboard
