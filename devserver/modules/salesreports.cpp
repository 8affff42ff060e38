// Farm visits and produce sales of the data-report API, and the stock and sales the demo farms start with. Each
// is a data report of its own (see reportkit.h); a sale books its income in the farm's accounts.
#include "devserver/reportkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using namespace reportkit;

/// The moment (seconds since 1970) of the report's own day and time of day, read in this server's time zone,
/// which is the zone of the devices it serves; now for a report that names neither.
qint64 reportMoment(const Report &report)
{
    // Either key alone is enough to use the report's own day and time; the clock is read only when
    // both are absent.
    if (!report.body.has("reportDate") && !report.body.has("reportTime"))
        return QDateTime::currentSecsSinceEpoch();
    // The day counts from 1 January 2020, so day 0 is that date and day 366 is 1 January 2021, as
    // 2020 was a leap year. The time is seconds after midnight: 34200 gives 09:30.
    const QDate date = QDate(2020, 1, 1).addDays(report.day);
    return QDateTime(date, QTime(0, 0).addSecs(int(report.time))).toSecsSinceEpoch();
}

/// A visit's arrival and departure are moments (seconds since 1970): those the report names, so that a visit
/// sent later from the queue keeps the time it was recorded at.
Response visit(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const QString mode = report.body.text("visitorMode", 50).value_or(QString());
    const qint64 now = reportMoment(report);
    // Signing out changes an existing row and returns from this block; every other mode goes on
    // below to create a new visit.
    if (mode == u"signout_admitted"_s) {
        const qint64 visitId = report.body.requiredId("visitId");
        // The lookup is keyed by the report's farm as well as the id, so an id that this farm
        // doesn't hold ends in the refusal below. Refusing leaves the function, which is why the
        // row is dereferenced afterwards without another check.
        std::optional<FarmVisit> visit =
            ops::readRow<FarmVisit>(report.store(), report.farmId(), "farm_visits", std::to_string(visitId));
        if (!visit)
            Body::refuse(u"Visit %1 is no visit of this farm"_s.arg(visitId));
        report.requireRowInScope("farm_visits", visitId, u"Visit %1"_s.arg(visitId));
        // A departure time of 0 means the visitor is still on the farm. Refusing anything else
        // keeps the first recorded departure from being overwritten by a repeated sign-out.
        if (visit->departure_time() != 0)
            Body::refuse(u"The visitor of visit %1 has already left"_s.arg(visitId));
        visit->set_departure_time(now);
        visit->set_updated_at(ops::rowStamp());
        // The check above proved that the departure was 0, so that constant is the earlier value
        // to put back. The row existed before this report, so it is listed as a change here and
        // not through createdRow.
        report.undo.push_back({{"table", "farm_visits"}, {"id", visitId}, {"departure", 0}});
        reply.write("farm_visits", {&*visit});
        return finish(report, reply, u"Visitor signed out"_s);
    }
    // Admitting a scheduled visitor completes that visit's schedule.
    std::optional<ActivityCompletion> completion;
    // Only this mode fills the optional, and the code further down tests the optional to decide
    // whether there is a completion to write.
    if (mode == u"admit_scheduled"_s) {
        const qint64 activityId = report.body.requiredId("activityId");
        const std::optional<ActivityMaster> master = ops::readRow<ActivityMaster>(
            report.store(), report.farmId(), "activities_master", std::to_string(activityId));
        // The activity's type must match on id, category and name together. A missing activity
        // short-circuits to false, so the master row is never dereferenced when it is empty, and
        // both cases share one refusal.
        const bool isVisit = master && std::any_of(report.types.begin(), report.types.end(), [&](const Type &t) {
            return t.type_id() == master->activity_type_id() && t.type_type() == "activity_type"
                   && t.type_name() == "Visitation";
        });
        if (!isVisit)
            Body::refuse(u"Activity %1 is no scheduled visit of this farm"_s.arg(activityId));
        report.requireRowInScope("activities_master", activityId, u"Activity %1"_s.arg(activityId));
        completion.emplace();
        // The completion is prepared before the visit but written after it, so a refusal over the
        // visitor's details below comes before either row reaches the reply.
        const qint64 completionId = report.nextId("activity_completions");
        completion->set_completion_id(completionId);
        completion->set_parent_activity_id(activityId);
        // The completion stores the day number and the seconds of the day as two fields, unlike
        // the visit's arrival, which is a single moment in seconds since 1970.
        completion->set_completion_date(report.day);
        completion->set_completion_time(report.time);
        completion->set_reported_by(report.reportedBy);
        completion->set_completion_percentage(100);
        completion->set_farm_id(report.farmId());
        completion->set_created_at(ops::rowStamp());
        completion->set_updated_at(ops::rowStamp());
        report.createdRow("activity_completions", completionId);
    }
    FarmVisit visit;
    const qint64 id = report.nextId("farm_visits");
    visit.set_visit_id(id);
    visit.set_visit_date(report.day);
    // A report that names no visitor type stores 0, while the visitor's name further down is
    // required and must have 1 to 100 characters.
    visit.set_visitor_type_id(report.typeId("visitorTypeId").value_or(0));
    visit.set_visitor_name(report.body.requiredText("visitorName", 1, 100).toStdString());
    visit.set_visitor_contact(report.body.text("visitorContact", 100).value_or(QString()).toStdString());
    visit.set_purpose(report.body.text("visitPurpose", MaxText).value_or(QString()).toStdString());
    visit.set_scope_type_id(report.scopeTypeId());
    // A scope id of 0 means no particular row was chosen; the list then stays empty instead of
    // holding a 0.
    if (report.scopeId() > 0)
        visit.add_scope_ids(report.scopeId());
    visit.set_arrival_time(now);
    // This 0 marks the visitor as still present, and the sign-out branch depends on it to accept
    // the visit later.
    visit.set_departure_time(0);
    visit.set_authorized_by(report.reportedBy);
    visit.set_farm_id(report.farmId());
    visit.set_created_at(ops::rowStamp());
    visit.set_updated_at(ops::rowStamp());
    reply.write("farm_visits", {&visit});
    report.createdRow("farm_visits", id);
    if (completion)
        reply.write("activity_completions", {&*completion});
    return finish(report, reply, mode == u"admit_scheduled"_s ? u"Scheduled visitor admitted"_s : u"Farm visit created"_s);
}

/// The farm's "payment_status" type of `name`; Refusal 400 when the farm has none.
qint64 paymentStatusId(const Report &report, const QString &name)
{
    // The name is compared exactly, including case, unlike the category names in salesCategoryOf.
    // Requiring the category as well keeps a type of another kind with the same name from
    // matching.
    for (const Type &t : report.types)
        if (t.type_type() == "payment_status" && QString::fromStdString(t.type_name()) == name)
            return t.type_id();
    Body::refuse(u"\"paymentStatus\" names no payment status of this farm"_s);
}

/// The produce's stock row (the inventory row whose item type is the produce type), if any.
std::optional<Inventory> stockOf(const Report &report, qint64 produceTypeId)
{
    // The first matching row wins and is returned as a copy, so a caller that changes the quantity
    // must write the row back through its reply.
    for (Inventory &row : ops::readRows<Inventory>(report.store(), report.farmId(), "inventory"))
        if (row.item_type_id() == produceTypeId)
            return row;
    return std::nullopt;
}

/// Books `amount` as income on the farm's default account (the first active one without a default) and gives
/// the transaction's id; nothing when the farm keeps no account.
/// The farm's category for the sale of `produceTypeId`: its produce's own ("Egg Sales" for "Eggs"), else
/// "Produce Sales", else the general "Sales"; none when the farm keeps none of them.
std::optional<qint64> salesCategoryOf(const Report &report, qint64 produceTypeId)
{
    // Stays empty when the id belongs to no produce type of the farm, and then only the two
    // general names below are tried.
    QString produce;
    for (const Type &t : report.types)
        if (t.type_id() == produceTypeId && t.type_type() == "produce_type")
            produce = QString::fromStdString(t.type_name()).trimmed().toLower();
    QStringList wanted;
    if (!produce.isEmpty()) {
        // For "Eggs" the list becomes "eggs sales", "egg sales", "produce sales", "sales"; for
        // "Milk" there is no final s to drop, so it is "milk sales", "produce sales", "sales".
        wanted << produce + u" sales"_s;
        if (produce.endsWith(u's'))
            wanted << produce.chopped(1) + u" sales"_s;
    }
    wanted << u"produce sales"_s << u"sales"_s;
    // The names form the outer loop so that their order decides: a farm with both "Sales" and "Egg
    // Sales" gets the latter for eggs, whichever type comes first in its list.
    for (const QString &name : std::as_const(wanted))
        for (const Type &t : report.types)
            if (t.type_type() == "transaction_category" && QString::fromStdString(t.type_name()).trimmed().toLower() == name)
                return t.type_id();
    return std::nullopt;
}

// Adds a cleared transaction and raises the chosen account's balance by the same rounded amount,
// putting both rows in the caller's reply so that they travel with the sale. Both callers pass an
// amount above 0. An empty result means that nothing was written, and the sale then stands without
// a transaction.
std::optional<qint64> bookIncome(Report &report, ops::Reply &reply, double amount, const std::string &description,
                                 std::optional<qint64> category = std::nullopt)
{
    std::vector<Account> accounts = ops::readRows<Account>(report.store(), report.farmId(), "accounts");
    Account *target = nullptr;
    // The first active account is taken provisionally and an active default replaces it. With A
    // active and B active and default, B is chosen; if B is inactive, A stays. The pointer refers
    // into the vector, which must not be resized while it is in use.
    for (Account &a : accounts)
        if (a.is_active() && (a.is_default() || !target))
            target = &a;
    if (!target)
        return std::nullopt;
    Transaction t;
    const qint64 id = report.nextId("transactions");
    t.set_transaction_id(id);
    t.set_account_id(target->account_id());
    t.set_record_type("I");
    t.set_amount(ops::cents(amount));
    t.set_date(report.day);
    t.set_description(description);
    if (category)
        t.set_subcategory(*category);
    t.set_status("Cleared");
    t.set_created_by(report.reportedBy);
    t.set_farm_id(report.farmId());
    t.set_created_at(ops::rowStamp());
    t.set_updated_at(ops::rowStamp());
    // The amount is rounded before it is added and the sum is rounded again, so the balance moves
    // by exactly what the transaction shows and floating-point residue doesn't build up.
    target->set_balance(ops::cents(target->balance() + ops::cents(amount)));
    // Records the difference and not the new balance, so it stays meaningful if other bookings
    // move the same account later.
    report.changedBalance(target->account_id(), ops::cents(amount));
    target->set_updated_at(ops::rowStamp());
    reply.write("transactions", {&t});
    reply.write("accounts", {target});
    report.createdRow("transactions", id);
    return id;
}

/// A sale from stock, a remittance on an earlier sale, or a collection into stock.
Response produceSales(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const QString kind = report.body.text("produceReportType", 50).value_or(QString());
    // A report that leaves this out books nothing in the accounts, though the sale or remittance
    // itself is still recorded.
    const bool booking = report.body.boolean("createFinanceTransaction").value_or(false);
    constexpr double MaxMoney = 1e12;
    if (kind == u"remit_payment"_s) {
        const qint64 saleId = report.body.requiredId("selectedPendingSaleId");
        std::optional<ProduceSale> sale =
            ops::readRow<ProduceSale>(report.store(), report.farmId(), "produce_sales", std::to_string(saleId));
        if (!sale)
            Body::refuse(u"Sale %1 is no sale of this farm"_s.arg(saleId));
        const double paid = ops::cents(report.body.number("paidAmount", 0, MaxMoney).value_or(0));
        // What is still owed is derived from the two stored amounts and not kept in a field. A
        // sale of 15.00 with 5.00 paid leaves 10.00: a remittance of 10.00 settles it, 4.00 makes
        // it 9.00 paid and still partial, and 10.01 is refused.
        const double balance = ops::cents(sale->total_amount() - sale->paid_amount());
        if (paid <= 0)
            Body::refuse(u"\"paidAmount\" must be above 0"_s);
        if (paid > balance)
            Body::refuse(u"Only %1 is still owed on sale %2"_s.arg(balance, 0, 'f', 2).arg(saleId));
        // Must stay above the setters: it is handed the row while that still holds the earlier
        // paid amount and payment status.
        report.changedSale(*sale);
        sale->set_paid_amount(ops::cents(sale->paid_amount() + paid));
        // Both sides are rounded to cents, so a tiny binary fraction can't leave a fully settled
        // sale marked as partly paid.
        const bool settled = sale->paid_amount() >= ops::cents(sale->total_amount());
        sale->set_payment_status_id(paymentStatusId(report, settled ? u"fully_paid"_s : u"partially_paid"_s));
        sale->set_updated_at(ops::rowStamp());
        reply.write("produce_sales", {&*sale});
        // Only the money received now is booked, not the running total, since earlier payments
        // were separate reports with their own booking choice.
        if (booking)
            bookIncome(report, reply, paid, "Remittance on produce sale " + std::to_string(saleId),
                       salesCategoryOf(report, sale->produce_type_id()));
        reply.set("flowType", "remit_payment");
        return finish(report, reply, u"Remittance recorded"_s, json{{"saleId", saleId}});
    }

    const std::optional<qint64> produce = report.typeId("productTypeId");
    if (!produce)
        Body::refuse(u"\"productTypeId\" is required"_s);
    const double quantity = report.quantity("produceQuantity");
    // Looked up once for both paths below: a collection may start without a row, while a sale
    // treats a missing row as a stock of 0.
    std::optional<Inventory> stock = stockOf(report, *produce);
    // Every kind other than a sale or a remittance lands here, including a report that names no
    // kind at all.
    if (kind != u"sales"_s) {
        // A collection adds to the produce's stock.
        if (!stock) {
            // The first collection of a produce creates its row with quantity 0, so the addition
            // below works alike for new and existing rows.
            stock.emplace();
            const qint64 id = report.nextId("inventory");
            stock->set_inventory_id(id);
            stock->set_item_type_id(*produce);
            for (const Type &t : report.types)
                if (t.type_id() == *produce)
                    stock->set_item_name(t.type_name());
            stock->set_location("Store");
            stock->set_quantity(0);
            stock->set_farm_id(report.farmId());
            stock->set_created_at(ops::rowStamp());
        }
        stock->set_quantity(stock->quantity() + qint64(quantity));
        // Receives the same whole number that was added to the row, so the recorded change and the
        // stored stock agree.
        report.changedStock(*stock, qint64(quantity));
        stock->set_updated_at(ops::rowStamp());
        reply.write("inventory", {&*stock});
        reply.set("flowType", "collection");
        return finish(report, reply, u"Collection recorded"_s);
    }

    if (quantity <= 0)
        Body::refuse(u"\"produceQuantity\" must be above 0"_s);
    // With 240 pieces in stock a sale of 240 passes and one of 241 is refused. This check also
    // guarantees that the row exists for the subtraction further down.
    if (!stock || double(stock->quantity()) < quantity)
        Body::refuse(u"Only %1 in stock"_s.arg(stock ? stock->quantity() : 0));
    const QString status = report.body.requiredText("paymentStatus", 1, 50);
    const double total = ops::cents(report.body.number("totalAmount", 0, MaxMoney).value_or(0));
    // The status outranks the amount sent. With a total of 15.00 and 5.00 sent as paid,
    // "fully_paid" stores 15.00, "unpaid" and "free" store 0, and another status keeps the 5.00.
    double paid = ops::cents(report.body.number("paidAmount", 0, MaxMoney).value_or(0));
    if (status == u"fully_paid"_s)
        paid = total;
    if (status == u"unpaid"_s || status == u"free"_s)
        paid = 0;
    // Tested after the status has been applied, so a surplus amount sent with "fully_paid",
    // "unpaid" or "free" has already been replaced and isn't refused.
    if (paid > total)
        Body::refuse(u"The amount paid is more than the total"_s);
    ProduceSale sale;
    const qint64 saleId = report.nextId("produce_sales");
    sale.set_sale_id(saleId);
    sale.set_sale_date(report.day);
    sale.set_sale_time(ops::packedLocalTime(report.day, report.time)); // the client stores a packed local time
    sale.set_produce_type_id(*produce);
    sale.set_sale_quantity(quantity);
    sale.set_seller_staff_id(report.reportedBy);
    // The status must also exist among the farm's types. A refusal here comes before any row is
    // written to the reply or any stock is changed.
    sale.set_payment_status_id(paymentStatusId(report, status));
    sale.set_paid_amount(paid);
    sale.set_total_amount(total);
    sale.set_buyer_name(report.body.text("buyerName", 100).value_or(QString()).toStdString());
    sale.set_buyer_contact(report.body.text("buyerContact", 100).value_or(QString()).toStdString());
    sale.set_farm_id(report.farmId());
    sale.set_created_at(ops::rowStamp());
    sale.set_updated_at(ops::rowStamp());
    // Stock is kept in whole units, so a fractional sale is rounded to the nearest one. The stock
    // can't drop below 0 by this: a whole number that is at least 2.5 is at least 3, which is what
    // 2.5 rounds to.
    stock->set_quantity(stock->quantity() - qint64(std::llround(quantity)));
    // The change is negative here and positive for a collection, and uses the same rounding as the
    // row.
    report.changedStock(*stock, -qint64(std::llround(quantity)));
    stock->set_updated_at(ops::rowStamp());
    // The booking comes first, so that the sale names its transaction (its currency is that account's).
    if (booking && paid > 0) {
        // An empty result means the farm has no active account; the sale is then stored without a
        // transaction id. An unpaid sale doesn't get this far, and its income can be booked later
        // by a remittance.
        if (const std::optional<qint64> booked = bookIncome(report, reply, paid, "Produce sale " + std::to_string(saleId),
                                                            salesCategoryOf(report, *produce)))
            sale.add_transaction_ids(*booked);
    }
    reply.write("produce_sales", {&sale});
    reply.write("inventory", {&*stock});
    report.createdRow("produce_sales", saleId);
    reply.set("flowType", "sales");
    return finish(report, reply, u"Produce sale recorded"_s,
                  json{{"reportType", "ProduceSale"}, {"saleId", saleId}});
}

// --- demo stock and sales -----------------------------------------------------------------------------------------

const QString DemoSalesKey = u"reports_demo_sales"_s;

/// What the demo farms sell from: prices on their produce (cents in the secondary detail), stock of produce, feed
/// and a vaccine, two sales still owed and one paid, all within the last three days. Added once per data folder.
void seedDemoSales(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    // The flag lives in the settings and not in the farm's rows, so demo rows that were changed or
    // removed since aren't added again on a later run.
    if (settings.setting(DemoSalesKey) == u"1"_s)
        return;
    constexpr qint64 Farm = 9001;
    std::vector<Type> types = ops::readRows<Type>(*store, Farm, "types");
    // Returns without setting the flag, so a farm whose types don't exist yet gets its demo sales
    // on a later run.
    if (types.empty())
        return;
    // Gives a pointer into the vector above, so a price set through it changes that copy, and the
    // vector must not grow while such pointers are in use. Callers handle null for a type the farm
    // doesn't keep.
    const auto find = [&types](const char *category, const char *name) -> Type * {
        for (Type &t : types)
            if (t.type_type() == category && t.type_name() == name)
                return &t;
        return nullptr;
    };
    // Eggs are priced by the piece and milk by the litre, which fits the sales below: 60 eggs at
    // 25 cents make 15.00, and 20000 millilitres at 80 cents make 16.00.
    const std::pair<const char *, double> prices[] = {{"Eggs", 25}, {"Milk", 80}, {"Meat", 450}};
    std::vector<const google::protobuf::Message *> priced;
    for (const auto &[name, price] : prices) {
        if (Type *t = find("produce_type", name)) {
            t->set_secondary_detail(price);
            t->set_updated_at(ops::rowStamp());
            priced.push_back(t);
        }
    }
    // The new prices exist only in the local copies until this call stores the changed types.
    store->putRows(Farm, "types", priced);

    struct Stock {
        const char *category;
        const char *name;
        const char *itemName;
        qint64 quantity;
        const char *location;
    };
    const Stock stocks[] = {{"produce_type", "Eggs", "Eggs", 240, "Egg store"},
                            {"produce_type", "Milk", "Milk", 60000, "Cold room"}, // millilitres
                            {"feed_type", "Layer Mash", "Layer Mash", 150000, "Feed store"}, // grams
                            {"item_type", "Vaccine", "Newcastle vaccine", 20, "Vet cabinet"}};
    std::vector<Inventory> stockRows;
    for (const Stock &s : stocks) {
        const Type *t = find(s.category, s.name);
        if (!t)
            continue;
        Inventory &row = stockRows.emplace_back();
        row.set_inventory_id(store->nextId(Farm, "inventory"));
        row.set_item_type_id(t->type_id());
        row.set_item_name(s.itemName);
        row.set_quantity(s.quantity);
        row.set_location(s.location);
        row.set_farm_id(Farm);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
    }
    // The pointers are gathered in a second pass because adding to the row vector may move its
    // elements, which would leave pointers taken during the first loop dangling.
    std::vector<const google::protobuf::Message *> stockPointers;
    for (const Inventory &row : stockRows)
        stockPointers.push_back(&row);
    store->putRows(Farm, "inventory", stockPointers);

    const Type *eggs = find("produce_type", "Eggs");
    const Type *milk = find("produce_type", "Milk");
    struct Sale {
        const Type *produce;
        double quantity, total, paid; ///< quantity in the produce's base unit: pieces, grams, millilitres
        const char *status;
        const char *buyer;
        const char *contact;
        int daysAgo;
    };
    const Sale sales[] = {{eggs, 60, 15.0, 5.0, "partially_paid", "Mama Njeri's shop", "+254 712 000 111", 1},
                          {milk, 20000, 16.0, 0.0, "unpaid", "Nakuru Dairy Co-op", "+254 733 000 222", 2},
                          {eggs, 30, 7.5, 7.5, "fully_paid", "Hotel Kivu", "+254 722 000 333", 0}};
    // Today as a day number from the same 2020 start that the reports use, so that subtracting the
    // days ago gives a valid sale date.
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    // These rows go straight to the store, so they neither draw on the stock above nor book income
    // in an account.
    for (const Sale &s : sales) {
        const Type *status = find("payment_status", s.status);
        // A sale is left out when its produce or payment status is missing, as both ids are needed
        // below.
        if (!s.produce || !status)
            continue;
        ProduceSale sale;
        const qint64 saleId = store->nextId(Farm, "produce_sales");
        sale.set_sale_id(saleId);
        sale.set_sale_date(today - s.daysAgo);
        // The time of day shifts by half an hour for each day back: 09:00 today, 09:30 yesterday
        // and 10:00 two days ago. The data report below repeats the same day and time.
        sale.set_sale_time(ops::packedLocalTime(today - s.daysAgo, 9 * 3600 + s.daysAgo * 1800));
        sale.set_produce_type_id(s.produce->type_id());
        sale.set_sale_quantity(s.quantity);
        sale.set_seller_staff_id(1);
        sale.set_payment_status_id(status->type_id());
        sale.set_paid_amount(s.paid);
        sale.set_total_amount(s.total);
        sale.set_buyer_name(s.buyer);
        sale.set_buyer_contact(s.contact);
        sale.set_farm_id(Farm);
        // Moves the stamps back by whole days of 86400 seconds, so the row looks as old as its
        // sale date.
        sale.set_created_at(ops::rowStamp() - s.daysAgo * 86400);
        sale.set_updated_at(ops::rowStamp() - s.daysAgo * 86400);
        store->putRows(Farm, "produce_sales", {&sale});
        // Each demo sale also gets the data report that a sent sale would have, with the sale's id
        // in both the raw data and the affected rows to tie the two together.
        DataReport report;
        report.set_report_id(store->nextId(Farm, "data_reports"));
        report.set_report_type_id(0);
        report.set_reported_by_staff_id(1);
        report.set_raw_data_json(json{{"farmId", Farm}, {"reportType", "ProduceSale"}, {"saleId", saleId},
                                      {"productTypeId", s.produce->type_id()}, {"produceReportType", "sales"},
                                      {"paymentStatus", s.status}, {"totalAmount", s.total}, {"paidAmount", s.paid}}
                                     .dump());
        report.set_affected_rows_json(json{{"produce_sales", {saleId}}}.dump());
        report.set_report_date(today - s.daysAgo);
        report.set_report_time(9 * 3600 + s.daysAgo * 1800);
        report.set_farm_id(Farm);
        report.set_created_at(sale.created_at());
        report.set_updated_at(sale.created_at());
        store->putRows(Farm, "data_reports", {&report});
    }
    // Set last, so a run that stops before this point doesn't count as done.
    settings.setSetting(DemoSalesKey, u"1"_s);
}

} // namespace

namespace modules {

// Connects the two handlers to their POST paths and hands the seeding over as a database set-up
// step. The callback holds the server by reference, so the server must still exist when it runs.
void salesreports(DevServer &server)
{
    const reportkit::Route routes[] = {
        {"POST", u"/farm/create/report/produce-sales"_s, &produceSales},
        {"POST", u"/farm/create/visit"_s, &visit},
    };
    reportkit::addRoutes(server, routes);
    server.setUpDatabase([&server](StateDatabase &) { seedDemoSales(server); });
}

} // namespace modules

} // namespace tolvane::devserver
