/*
 * Lists a farm's produce sales whose payment is still pending, one map per sale.
 * pendingProduceSales first reads the farm's types, which supply the pending statuses, the
 * currency code and the produce names; it then reads the sales and filters and sorts them in
 * memory. loadPendingSales runs it in a background job and turns a missing farm or a failed read
 * into an empty list.
 */
#include "reports/producesales.h"

#include "database/rows/tables.h"
#include "engine/background.h"
#include "farm/owndatabase.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

// Rounds to two decimals. The balance rounds both amounts and then their difference, because
// subtracting rounded doubles can leave a tail: 0.3 - 0.1 gives 0.19999999999999998, which comes
// back as 0.2.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// Keeps absent apart from empty: no text gives a null value, an empty text stays a string.
QVariant textOrNullValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

std::vector<QVariantMap> pendingProduceSales(db::FarmDatabase &database, qint64 farmId)
{
    const std::vector<db::Type> types = database.select(database.types()).where(database.types().farmId().eq(farmId)).get();
    QHash<qint64, QString> names;
    QHash<qint64, QString> pendingStatuses;
    for (const db::Type &type : types) {
        // Types of every kind are kept by name, since currencies and produce types are looked up
        // here too.
        names.insert(type.typeId, type.typeName);
        if (type.typeType == u"payment_status"_s && type.typeName != u"free"_s && type.typeName != u"fully_paid"_s)
            pendingStatuses.insert(type.typeId, type.typeName);
    }
    if (pendingStatuses.isEmpty())
        return {};
    QString currency = u"USD"_s;
    const std::vector<db::Farm> farms = database.select(database.farms()).where(database.farms().farmId().eq(farmId)).get();
    // A currency id that is not among the farm's types leaves the default in place.
    if (!farms.empty() && farms.front().currencyId && names.contains(*farms.front().currencyId))
        currency = names.value(*farms.front().currencyId);

    std::vector<db::ProduceSale> sales =
        database.select(database.produceSales()).where(database.produceSales().farmId().eq(farmId)).get();
    // After this each sale has a status id found in pendingStatuses, so the map building below can
    // dereference it and look it up unchecked.
    std::erase_if(sales, [&](const db::ProduceSale &sale) {
        return !sale.paymentStatusId || !pendingStatuses.contains(*sale.paymentStatusId) || sale.deletedAt.has_value();
    });
    // Time decides only between equal dates; sales equal in both keep the order the query gave
    // them.
    std::stable_sort(sales.begin(), sales.end(), [](const db::ProduceSale &a, const db::ProduceSale &b) {
        return a.saleDate != b.saleDate ? a.saleDate > b.saleDate : a.saleTime > b.saleTime;
    });
    std::vector<QVariantMap> list;
    list.reserve(sales.size());
    for (const db::ProduceSale &sale : sales) {
        const bool known = sale.produceTypeId && names.contains(*sale.produceTypeId);
        list.push_back(QVariantMap{
            {u"sale_id"_s, sale.saleId},
            {u"produce_type_id"_s, sale.produceTypeId ? QVariant(*sale.produceTypeId) : QVariant()},
            {u"produce_type_name"_s, known ? QVariant(names.value(*sale.produceTypeId)) : QVariant()},
            {u"quantity"_s, sale.saleQuantity},
            {u"total_amount"_s, sale.totalAmount},
            {u"paid_amount"_s, sale.paidAmount},
            {u"balance"_s, cents(cents(sale.totalAmount) - cents(sale.paidAmount))},
            {u"currency_code"_s, currency},
            {u"payment_status"_s, pendingStatuses.value(*sale.paymentStatusId)},
            {u"buyer_name"_s, textOrNullValue(sale.buyerName)},
            {u"buyer_contact"_s, textOrNullValue(sale.buyerContact)},
            {u"sale_date"_s, sale.saleDate},
        });
    }
    return list;
}

QCoro::Task<std::vector<QVariantMap>> loadPendingSales(db::FarmDatabaseOptions options, std::optional<qint64> farmId)
{
    if (!farmId)
        co_return std::vector<QVariantMap>{};
    auto job = [options = std::move(options), farmId = *farmId]() -> std::vector<QVariantMap> {
        try {
            return farm::withOwnDatabase(options, [farmId](db::FarmDatabase &db) { return pendingProduceSales(db, farmId); });
        } catch (const std::exception &) {
            // An unreadable copy lists nothing; the next sync repairs it.
            return {};
        }
    };
    std::vector<QVariantMap> sales = co_await engine::runInBackground(std::move(job));
    co_return sales;
}

} // namespace tolvane::reports
