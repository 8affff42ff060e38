// What the demo farm's sales, visits and stock lists show, kept current: three weeks of egg and milk sales in
// every payment state, each paid one booked on an account (one of them in euros) and recorded by its sale
// report; a visitor now and then and one yesterday, one on the farm today who has not left yet and one expected
// tomorrow; and stock of feed, a vaccine, gloves and syringes with expiry dates, in grams, millilitres and
// pieces. At each start the days since the last start are added (idempotent by day: a day already added is
// never added again, and no row a user entered is rewritten). Sorts after visitstockdemo.cpp, whose visitor
// and item types it uses.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
/// The last day whose sales and visits were added.
const QString SalesLastDayKey = u"visit_stock_sales_demo_last_day"_s;
/// Raise it when the stock below changes.
constexpr int StockVersion = 1;
const QString StockVersionKey = u"visit_stock_sales_demo_stock_version"_s;
/// How many days a first start fills: three weeks up to today.
constexpr qint64 SalesFirstDays = 21;
constexpr qint64 SalesSecondsPerDay = 86400;

using demo::FarmTypes;

/// Feed, a vaccine, gloves and syringes, each once (by item name), with expiry days from the day they are added.
void addStock(FarmStore &store, accounts::AccountsStore &settings, FarmTypes &types, qint64 today)
{
    if (settings.setting(StockVersionKey) == QString::number(StockVersion))
        return;
    struct Item {
        const char *category, *type, *name;
        qint64 quantity; ///< grams, millilitres or pieces
        const char *place;
        int expiresInDays; ///< 0: does not expire
        double unitCost;
    } items[] = {
        {"feed_type", "Chick Starter", "Chick Starter", 25000, "Feed Store", 90, 0.06},
        {"medication_type", "Gumboro Vaccine", "Gumboro Vaccine", 1500, "Vet cabinet", 45, 12.5},
        {"equipment_type", "Gloves", "Nitrile gloves (pairs)", 36, "Poultry house", 0, 0.4},
        {"equipment_type", "Syringes", "Syringes", 6, "Vet cabinet", 540, 0.3},
    };
    std::set<std::string> held;
    for (const Inventory &row : ops::readRows<Inventory>(store, DemoFarmId, "inventory"))
        held.insert(row.item_name());
    for (const Item &item : items) {
        if (held.contains(item.name))
            continue;
        Inventory row;
        row.set_inventory_id(store.nextId(DemoFarmId, "inventory"));
        row.set_item_type_id(types.ensure(item.category, item.type));
        row.set_item_name(item.name);
        row.set_quantity(item.quantity);
        row.set_location(item.place);
        if (item.expiresInDays)
            row.set_expiry_date(today + item.expiresInDays);
        row.set_unit_cost(item.unitCost);
        row.set_farm_id(DemoFarmId);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(row.created_at());
        store.putRow(DemoFarmId, "inventory", row);
    }
    settings.setSetting(StockVersionKey, QString::number(StockVersion));
}

struct Visitor {
    const char *type, *name, *contact, *purpose;
};
const Visitor Visitors[] = {
    {"Veterinarian", "Dr. Wambui Kariuki", "+254 712 345 678", "Routine health check of the layers"},
    {"Supplier", "Joseph Mutua", "+254 722 111 222", "Feed delivery"},
    {"Inspector", "Grace Achieng", "+254 733 987 654", "County livestock inspection"},
    {"Supplier", "Unga Feeds driver", "+254 700 222 444", "Collecting empty feed bags"},
};

void seedSalesDays(DevServer &server)
{
    FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    const qint64 today = demo::today();
    FarmTypes types(*store, DemoFarmId);
    addStock(*store, settings, types, today);

    const qint64 last = settings.setting(SalesLastDayKey, QString::number(today - SalesFirstDays)).toLongLong();
    if (last >= today)
        return;
    const qint64 first = std::max(last + 1, today - SalesFirstDays + 1);

    qint64 seller = 1;
    for (const Staff &s : ops::readRows<Staff>(*store, DemoFarmId, "staff")) {
        if (s.role() == "SalesPersonnel")
            seller = s.staff_id();
    }
    qint64 usd = 0, eur = 0;
    std::map<qint64, Account> touched; // the accounts the payments go to, their balances kept as the API keeps them
    for (const Account &account : ops::readRows<Account>(*store, DemoFarmId, "accounts")) {
        qint64 &slot = account.currency() == "EUR" ? eur : usd;
        if (!account.is_active() || slot || (account.currency() != "USD" && account.currency() != "EUR"))
            continue;
        slot = account.account_id();
        touched[slot] = account;
    }
    const qint64 eggs = types.id("produce_type", "Eggs");
    const qint64 milk = types.id("produce_type", "Milk");
    // The eggs sold are a part of what the farm's hens lay (about 0.8 a hen a day): the shop takes half of a day's
    // eggs, the hotel a third of three days' every third day.
    qint64 layers = 0;
    for (const auto &[coop, hens] : demo::layersByCoop(*store, DemoFarmId))
        layers += hens;
    const double laid = std::max(0.8 * double(layers), 10.0);
    const qint64 salesCategory = types.id("transaction_category", "Sales");
    const auto paymentStatus = [&](const char *name) { return types.id("payment_status", name); };

    qint64 saleId = store->nextId(DemoFarmId, "produce_sales");
    qint64 transactionId = store->nextId(DemoFarmId, "transactions");
    qint64 reportId = store->nextId(DemoFarmId, "data_reports");
    qint64 visitId = store->nextId(DemoFarmId, "farm_visits");
    std::vector<ProduceSale> sales;
    std::vector<Transaction> transactions;
    std::vector<DataReport> reports;
    std::vector<FarmVisit> visits;
    const qint64 stampNow = ops::rowStamp();
    const auto stampOf = [](qint64 day, qint64 secondOfDay) {
        return QDateTime(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(secondOfDay))).toSecsSinceEpoch() -
               1577836800;
    };
    // Today's rows happen before now: a planned hour still to come moves to a little before now.
    const qint64 nowSecond = QTime(0, 0).secsTo(QTime::currentTime());
    const auto happened = [&](qint64 day, qint64 secondOfDay, int order) {
        return day < today ? secondOfDay : std::clamp<qint64>(std::min(secondOfDay, nowSecond - 600 * (order + 1)), 0, 86399);
    };

    for (qint64 day = first; day <= today; ++day) {
        const int wave = int(day % 7);
        const struct {
            qint64 produce;
            double quantity, price;
            const char *status;
            const char *buyer, *contact;
            qint64 secondOfDay;
            bool euros;
        } daySales[] = {
            {eggs, std::round(laid * 0.5) + double(wave % 3), 0.25, wave == 3 ? "partially_paid" : "fully_paid",
             "Mama Njeri's shop",
             "+254 712 000 111", 9 * 3600 + 600 * wave, false},
            {milk, 20.0 + 2 * wave, 0.8, wave == 5 ? "unpaid" : "fully_paid", "Nakuru Dairy Co-op", "+254 733 000 222",
             15 * 3600, false},
            {eggs, std::round(laid), 0.3, "fully_paid", "Hotel Kivu", "+254 722 000 333", 11 * 3600, true},
        };
        int order = 0;
        for (const auto &planned : daySales) {
            auto s = planned;
            if (!s.produce || (s.euros && (wave % 3 != 0 || !eur)))
                continue; // the hotel buys every third day, and pays in euros
            s.secondOfDay = happened(day, s.secondOfDay, order++);
            const double total = std::round(s.quantity * s.price * 100) / 100;
            const std::string status = s.status;
            const double paid = status == "fully_paid" ? total : status == "partially_paid" ? std::round(total * 40) / 100 : 0.0;
            const qint64 stamp = std::min(stampOf(day, s.secondOfDay), stampNow);
            ProduceSale &sale = sales.emplace_back();
            sale.set_sale_id(saleId++);
            sale.set_sale_date(day);
            sale.set_sale_time(ops::packedLocalTime(day, s.secondOfDay));
            sale.set_produce_type_id(s.produce);
            // Sold in litres, stored in the base unit (millilitres) as every volume is.
            sale.set_sale_quantity(s.produce == milk ? s.quantity * 1000 : s.quantity);
            sale.set_seller_staff_id(seller);
            sale.set_payment_status_id(paymentStatus(s.status));
            sale.set_paid_amount(paid);
            sale.set_total_amount(total);
            sale.set_buyer_name(s.buyer);
            sale.set_buyer_contact(s.contact);
            sale.set_farm_id(DemoFarmId);
            sale.set_created_at(stamp);
            sale.set_updated_at(stamp);
            const qint64 account = s.euros ? eur : usd;
            if (paid > 0 && account) {
                Transaction &t = transactions.emplace_back();
                t.set_transaction_id(transactionId++);
                t.set_account_id(account);
                t.set_record_type("I");
                t.set_amount(paid);
                t.set_subcategory(salesCategory);
                t.set_date(day);
                t.set_description("Produce sale " + std::to_string(sale.sale_id()));
                t.add_produce_sales_ids(sale.sale_id());
                t.set_status("Cleared");
                t.set_created_by(seller);
                t.set_farm_id(DemoFarmId);
                t.set_created_at(stamp);
                t.set_updated_at(stamp);
                sale.add_transaction_ids(t.transaction_id());
                Account &booked = touched[account];
                booked.set_balance(std::round((booked.balance() + paid) * 100) / 100);
            }
            DataReport &report = reports.emplace_back();
            report.set_report_id(reportId++);
            report.set_report_type_id(0);
            report.set_reported_by_staff_id(seller);
            report.set_raw_data_json(json{{"farmId", DemoFarmId}, {"reportType", "ProduceSale"},
                                          {"saleId", sale.sale_id()}, {"productTypeId", s.produce},
                                          {"produceReportType", "sales"}, {"paymentStatus", s.status},
                                          {"buyerName", s.buyer}, {"totalAmount", total}, {"paidAmount", paid}}
                                         .dump());
            report.set_affected_rows_json(json{{"produce_sales", {sale.sale_id()}}}.dump());
            report.set_report_date(day);
            report.set_report_time(s.secondOfDay);
            report.set_farm_id(DemoFarmId);
            report.set_created_at(stamp);
            report.set_updated_at(stamp);
        }

        // A visitor every fourth day and yesterday, who came and went; today one who has not left yet; and one
        // expected tomorrow.
        const auto visit = [&](qint64 visitDay, const Visitor &who, int arrivalHour, int stayMinutes) {
            const qint64 second = visitDay == today ? happened(visitDay, arrivalHour * 3600, 3) : arrivalHour * 3600;
            const qint64 arrival =
                QDateTime(QDate(2020, 1, 1).addDays(visitDay), QTime(0, 0).addSecs(int(second))).toSecsSinceEpoch();
            FarmVisit &row = visits.emplace_back();
            row.set_visit_id(visitId++);
            row.set_visit_date(visitDay);
            row.set_visitor_type_id(types.id("visitor_type", who.type));
            row.set_visitor_name(who.name);
            row.set_visitor_contact(who.contact);
            row.set_purpose(who.purpose);
            if (visitDay <= today)
                row.set_arrival_time(arrival);
            if (stayMinutes > 0)
                row.set_departure_time(arrival + stayMinutes * 60);
            row.set_authorized_by(1);
            row.set_farm_id(DemoFarmId);
            row.set_created_at(std::min(stampOf(visitDay, second), stampNow));
            row.set_updated_at(row.created_at());
        };
        const Visitor &who = Visitors[std::size_t(day) % std::size(Visitors)];
        if (day < today && (day % 4 == 0 || day == today - 1))
            visit(day, who, 9 + wave % 4, 45 + 15 * wave);
        if (day == today) {
            visit(day, Visitors[1], 8, 0);
            visit(day + 1, Visitors[0], 10, 0);
        }
    }

    demo::putBatch(*store, DemoFarmId, "transactions", transactions);
    demo::putBatch(*store, DemoFarmId, "produce_sales", sales);
    demo::putBatch(*store, DemoFarmId, "data_reports", reports);
    demo::putBatch(*store, DemoFarmId, "farm_visits", visits);
    demo::putTouchedAccounts(*store, DemoFarmId, touched, stampNow);
    settings.setSetting(SalesLastDayKey, QString::number(today));
    qCInfo(lcDevServer) << "demo sales and visits added up to day" << today;
}

} // namespace

void visitstocksalesdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedSalesDays(server); });
}

} // namespace tolvane::devserver::modules
