// What keeps the analytics list cards of the demo farms telling their story at any start: Hillside Plot's three
// produce sales (paid, unpaid, paid in part), each with the report that recorded it, dated today, yesterday and
// the day before, so the latest may still be deleted, and a report of a death waiting for its deletion; and on
// Green Valley Farm a vaccine kit that expires within
// the week, egg trays, fence wire without a place and a dewormer past its date.
//
// The rows are added once. At each later start the rows this module wrote and nobody changed since (their
// update time is still the one written here) move with the calendar: the sales keep their distance from today,
// the expiry dates theirs. A row a user edited or deleted is left as it is. Sorts after demofarm.cpp and
// visitstocksalesdemo.cpp, whose farms and types it uses.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/producesale.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
constexpr qint64 HillsideFarmId = 9002;
/// "saleId:reportId" of each sale written here, in plan order.
const QString SalesKey = u"list_cards_demo_sales"_s;
/// The inventory ids written here, in plan order.
const QString StockKey = u"list_cards_demo_stock"_s;
/// The id of Hillside Plot's report that waits for its deletion.
const QString PendingKey = u"list_cards_demo_pending"_s;

struct PlannedSale {
    const char *produce;
    double quantity, total, paid;
    const char *status;
    const char *buyer;
    int daysAgo;
    int secondOfDay;
};
const PlannedSale Sales[] = {
    {"Eggs", 45, 11.25, 11.25, "fully_paid", "Limuru Grocers", 2, 9 * 3600},
    {"Milk", 12000, 9.6, 0.0, "unpaid", "Tigoni Dairy", 1, 15 * 3600},
    {"Eggs", 30, 7.5, 3.0, "partially_paid", "Kiambu Hotel", 0, 8 * 3600},
};

struct PlannedStock {
    const char *category, *type, *name;
    qint64 quantity;
    const char *place; ///< null: no place
    std::optional<int> expiresInDays;
    double unitCost;
};
const PlannedStock Stock[] = {
    {"medication_type", "Vaccine", "Vaccine kit", 800, "Vet cabinet", 5, 4.2}, // millilitres
    {"equipment_type", "Egg trays", "Egg trays", 60, "Egg store", std::nullopt, 0.15},
    {"equipment_type", "Fencing", "Fence wire", 3, nullptr, std::nullopt, 12.0},
    {"medication_type", "Dewormer", "Dewormer", 2, "Vet cabinet", -3, 6.5},
};

/// A local moment of day `day` as seconds since 2020, never after now (today's rows happen before now).
qint64 stampOf(qint64 day, qint64 secondOfDay, qint64 now)
{
    const QDateTime local(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(secondOfDay)));
    return std::min(local.toSecsSinceEpoch() - 1577836800, now - 600);
}

std::vector<qint64> idsIn(const QString &text)
{
    std::vector<qint64> ids;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        for (const QString &id : part.split(u':'))
            ids.push_back(id.toLongLong());
    return ids;
}

/// The row written here before, when nobody changed it since (its update time is still the one written here);
/// none when it was deleted or edited: the user's word stands.
template<typename Record>
std::optional<Record> untouchedRow(FarmStore &store, qint64 farmId, const char *table, qint64 id)
{
    std::optional<Record> row = ops::readRow<Record>(store, farmId, table, std::to_string(id));
    if (!row || row->updated_at() != row->created_at())
        return std::nullopt;
    return row;
}

void writeSale(FarmStore &store, demo::FarmTypes &types, const PlannedSale &plan, ProduceSale &sale,
               DataReport &report, qint64 today, qint64 now)
{
    const qint64 day = today - plan.daysAgo;
    // Today's sale happened a little before now when its planned hour is still to come.
    const qint64 nowSecond = QTime(0, 0).secsTo(QTime::currentTime());
    const qint64 second =
        plan.daysAgo > 0 ? plan.secondOfDay : std::clamp<qint64>(std::min<qint64>(plan.secondOfDay, nowSecond - 600), 0, 86399);
    const qint64 stamp = stampOf(day, second, now);
    sale.set_sale_date(day);
    sale.set_sale_time(ops::packedLocalTime(day, second));
    sale.set_produce_type_id(types.ensure("produce_type", plan.produce));
    sale.set_sale_quantity(plan.quantity);
    sale.set_seller_staff_id(1);
    sale.set_payment_status_id(types.ensure("payment_status", plan.status));
    sale.set_paid_amount(plan.paid);
    sale.set_total_amount(plan.total);
    sale.set_buyer_name(plan.buyer);
    sale.set_farm_id(HillsideFarmId);
    sale.set_created_at(stamp);
    sale.set_updated_at(stamp);
    report.set_report_type_id(0);
    report.set_reported_by_staff_id(1);
    report.set_raw_data_json(json{{"farmId", HillsideFarmId}, {"reportType", "ProduceSale"}, {"saleId", sale.sale_id()},
                                  {"productTypeId", sale.produce_type_id()}, {"produceReportType", "sales"},
                                  {"paymentStatus", plan.status}, {"buyerName", plan.buyer},
                                  {"totalAmount", plan.total}, {"paidAmount", plan.paid}}
                                 .dump());
    report.set_affected_rows_json(json{{"produce_sales", {sale.sale_id()}}}.dump());
    report.set_report_date(day);
    report.set_report_time(second);
    report.set_farm_id(HillsideFarmId);
    report.set_created_at(stamp);
    report.set_updated_at(stamp);
    store.putRows(HillsideFarmId, "produce_sales", {&sale});
    store.putRows(HillsideFarmId, "data_reports", {&report});
}

void keepSales(DevServer &server, accounts::AccountsStore &settings, qint64 today, qint64 now)
{
    FarmStore *store = demo::demoFarmStore(server, HillsideFarmId);
    if (!store)
        return;
    demo::FarmTypes types(*store, HillsideFarmId);
    const std::vector<qint64> ids = idsIn(settings.setting(SalesKey));
    QStringList written;
    for (std::size_t i = 0; i < std::size(Sales); ++i) {
        ProduceSale sale;
        DataReport report;
        if (ids.size() == 2 * std::size(Sales)) {
            const qint64 saleId = ids[2 * i], reportId = ids[2 * i + 1];
            const auto storedSale = untouchedRow<ProduceSale>(*store, HillsideFarmId, "produce_sales", saleId);
            const auto storedReport = untouchedRow<DataReport>(*store, HillsideFarmId, "data_reports", reportId);
            written << u"%1:%2"_s.arg(saleId).arg(reportId);
            if (!storedSale || !storedReport)
                continue;
            sale = *storedSale;
            report = *storedReport;
        } else {
            sale.set_sale_id(store->nextId(HillsideFarmId, "produce_sales"));
            report.set_report_id(store->nextId(HillsideFarmId, "data_reports"));
            written << u"%1:%2"_s.arg(sale.sale_id()).arg(report.report_id());
        }
        writeSale(*store, types, Sales[i], sale, report, today, now);
    }
    settings.setSetting(SalesKey, written.join(u','));
}

/// A death reported yesterday on Hillside Plot that someone asked to delete: it waits out its window.
void keepPendingReport(DevServer &server, accounts::AccountsStore &settings, qint64 today, qint64 now)
{
    FarmStore *store = demo::demoFarmStore(server, HillsideFarmId);
    if (!store)
        return;
    DataReport report;
    const QString stored = settings.setting(PendingKey);
    if (!stored.isEmpty()) {
        const auto row = untouchedRow<DataReport>(*store, HillsideFarmId, "data_reports", stored.toLongLong());
        if (!row)
            return;
        report = *row;
    } else {
        report.set_report_id(store->nextId(HillsideFarmId, "data_reports"));
        report.set_report_type_id(0);
        report.set_reported_by_staff_id(1);
        report.set_raw_data_json(json{{"farmId", HillsideFarmId}, {"reportType", "Mortality"}, {"mortalityCount", 1},
                                      {"affectedAnimalCount", 1}}
                                     .dump());
        report.set_affected_rows_json(json::object().dump());
        report.set_deletion_status("pending_deletion");
        report.set_farm_id(HillsideFarmId);
    }
    const qint64 stamp = stampOf(today - 1, 17 * 3600, now);
    report.set_report_date(today - 1);
    report.set_report_time(17 * 3600);
    report.set_created_at(stamp);
    report.set_updated_at(stamp);
    store->putRows(HillsideFarmId, "data_reports", {&report});
    settings.setSetting(PendingKey, QString::number(report.report_id()));
}

void keepStock(DevServer &server, accounts::AccountsStore &settings, qint64 today, qint64 now)
{
    FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
    if (!store)
        return;
    demo::FarmTypes types(*store, DemoFarmId);
    const std::vector<qint64> ids = idsIn(settings.setting(StockKey));
    QStringList written;
    std::vector<Inventory> rows;
    for (std::size_t i = 0; i < std::size(Stock); ++i) {
        const PlannedStock &plan = Stock[i];
        Inventory row;
        if (ids.size() == std::size(Stock)) {
            written << QString::number(ids[i]);
            const auto stored = untouchedRow<Inventory>(*store, DemoFarmId, "inventory", ids[i]);
            if (!stored)
                continue;
            row = *stored;
        } else {
            row.set_inventory_id(store->nextId(DemoFarmId, "inventory") + qint64(rows.size()));
            row.set_item_type_id(types.ensure(plan.category, plan.type));
            row.set_item_name(plan.name);
            row.set_quantity(plan.quantity);
            if (plan.place)
                row.set_location(plan.place);
            row.set_unit_cost(plan.unitCost);
            row.set_farm_id(DemoFarmId);
            written << QString::number(row.inventory_id());
        }
        if (plan.expiresInDays)
            row.set_expiry_date(today + *plan.expiresInDays);
        row.set_created_at(now - qint64(i) * 60);
        row.set_updated_at(row.created_at());
        rows.push_back(row);
    }
    demo::putBatch(*store, DemoFarmId, "inventory", rows);
    settings.setSetting(StockKey, written.join(u','));
}

} // namespace

void listcardsdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) {
        accounts::AccountsStore settings(server.database());
        const qint64 today = demo::today();
        const qint64 now = ops::rowStamp();
        keepSales(server, settings, today, now);
        keepPendingReport(server, settings, today, now);
        keepStock(server, settings, today, now);
        qCInfo(lcDevServer) << "demo list-card rows kept current for day" << today;
    });
}

} // namespace tolvane::devserver::modules
