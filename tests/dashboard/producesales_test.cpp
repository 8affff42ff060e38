// The produce-sales pages: newest first with stable ties, filters by type and calendar days, currencies and
// names from this farm only, the report of a sale matched by its "saleId" value, amounts in cents, and a
// fixed number of statements whatever the page's size.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/data/producesales.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/farmdashboard.h"
#include "database/daynumbers.h"
#include "support/server/generatedfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Id of the status row the constructor inserts for farm 7. The literal 70 in that statement must
// stay equal to it, or sales 12 and 14 lose their status name.
constexpr qint64 kPartlyPaid = 70;

/// The fixture farm with a euro account, transactions (one of another farm) and sales on two days.
struct SalesFarm : ReportsFixture {
    SalesFarm()
    {
        db::FarmDatabase &db = *database;
        db.customStatement(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES "
                           "(70, 'partially_paid', 'payment_status', 1, 7)"_s);
        // The currency is stored in lower case so that the expected "EUR" proves a conversion.
        // Farm 8's account holds KES, a code no test expects, so a lookup that crosses farms shows
        // up at once.
        db.customStatement(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, farm_id) "
                           "VALUES (2, 'Euro till', 'eur', 0, 7), (3, 'Lowland cash', 'KES', 0, 8)"_s);
        // Transactions 5 and 6 lead to the euro account of farm 7, transaction 9 to the account of
        // farm 8.
        db.customStatement(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) "
                           "VALUES (5, 2, 'I', 10, 1, 7), (6, 2, 'I', 1, 1, 7), (9, 3, 'I', 1, 1, 8)"_s);
        // Must be set before the first addSale, because each sale's day is counted back from it.
        today = db::dayNumberFromDate(now);
        // id, day, seconds into the day, type, status, seller, total, paid, transactions, farm, deleted
        addSale(12, today, 9 * 3600, kEggs, kPartlyPaid, 3, 10.125, 5.0, u"5, 6"_s);
        // Id 123 begins with 12, so matching sale ids as text would mix up the two sales. At 15:00
        // it sorts above sale 12, sold at 9:00 the same day.
        addSale(123, today, 15 * 3600, kMilk, std::nullopt, 3, 16.0, 0.0, std::nullopt);
        // Type 99 has no row in the farm. The transaction text starts with a piece that is no
        // number; skipping on to the 5 would give EUR, while the tests expect the USD fallback.
        // Day and time equal those of sale 14, which makes the tie that the order tests rely on.
        addSale(13, today - 1, 9 * 3600, 99, std::nullopt, 3, 7.5, 7.5, u"abc,5"_s);
        addSale(14, today - 1, 9 * 3600, kEggs, kPartlyPaid, 4, 3.0, 1.0, u"9"_s); // a transaction of farm 8
        // Sales 15 (deleted) and 16 (farm 8) fall at 10:00 and 11:00 today, so if either filter
        // failed they would appear between sales 123 and 12.
        addSale(15, today, 10 * 3600, kEggs, std::nullopt, 3, 1.0, 1.0, std::nullopt, kFarm, true);
        addSale(16, today, 11 * 3600, kEggs, std::nullopt, 4, 1.0, 1.0, std::nullopt, 8);
        // Three days back, which puts it outside the range from yesterday to today and last in
        // every unfiltered list.
        addSale(17, today - 3, 8 * 3600, kEggs, std::nullopt, 3, 2.0, 2.0, std::nullopt);
    }

    // Stores one sale; quantity and buyer are the same for all of them. An empty optional is
    // stored as NULL, and so is deleted_at unless the sale is deleted.
    void addSale(qint64 id, qint64 day, qint64 secondOfDay, std::optional<qint64> type, std::optional<qint64> status,
                 qint64 seller, double total, double paid, std::optional<QString> transactions, qint64 farm = kFarm,
                 bool deleted = false)
    {
        // Day 0 is 1 January 2020. QTime::addSecs wraps at midnight, so secondOfDay has to stay
        // below 86400 or the time would land early on the same day.
        const QDateTime local(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(secondOfDay)));
        const qint64 packed = db::packTime(local, 0);
        database->customStatement(
            u"INSERT INTO produce_sales (sale_id, sale_date, sale_time, produce_type_id, sale_quantity, "
            "seller_staff_id, payment_status_id, paid_amount, total_amount, buyer_name, transaction_ids, farm_id, "
            "created_at, deleted_at) VALUES (?, ?, ?, ?, 30, ?, ?, ?, ?, 'Hotel Kivu', ?, ?, ?, ?)"_s,
            {id, day, packed, type, seller, status, paid, total, transactions, farm, db::secondsSince2020(local),
             deleted ? db::sql::Value(1) : db::sql::Value()});
    }

    // Runs the query against farm 7 at the fixture's fixed time, whatever farm or time the caller
    // put in it. Tests that need another farm have to call listProduceSales themselves.
    json page(ProduceSalesQuery query = {})
    {
        query.farmId = kFarm;
        // A limit of 5 is taken to mean that the case chose none, and is raised so that sales
        // beyond the fifth would show. A case therefore cannot ask for exactly five through this
        // helper.
        if (query.limit == 5)
            query.limit = 20;
        query.now = now;
        return listProduceSales(*database, query);
    }

    // Keeps the order of the list, so comparing the result checks the sorting as well as which
    // sales are there.
    static std::vector<qint64> ids(const json &list)
    {
        std::vector<qint64> out;
        for (const json &e : list)
            out.push_back(e["sale_id"].get<qint64>());
        return out;
    }

    qint64 today = 0;
};

} // namespace

TEST(ProduceSales, EachSaleCarriesItsNamesCurrencyAndRoundedAmounts)
{
    SalesFarm f;
    const json list = f.page();
    EXPECT_EQ(SalesFarm::ids(list), (std::vector<qint64>{123, 12, 14, 13, 17}))
        << "newest day first, later time first; deleted sales and other farms' sales left out";
    const json &eggs = list[1];
    EXPECT_EQ(eggs["produce_type_name"], "Eggs");
    EXPECT_EQ(eggs["payment_status"], "partially_paid");
    // "5, 6" gives transaction 5, which leads to account 2 and its "eur".
    EXPECT_EQ(eggs["currency_code"], "EUR") << "the first transaction's account, in upper case";
    EXPECT_EQ(eggs["seller_name"], "John Kamau");
    // 10.125 has an exact binary form, so this is a true tie: 1012.5 cents become 1013. Rounding
    // halves to even would give 10.12.
    EXPECT_EQ(eggs["total_amount"], 10.13) << "rounded to cents, halves away from zero";
    EXPECT_EQ(eggs["paid_amount"], 5.0);
    EXPECT_EQ(eggs["transaction_ids"], "5, 6");
    EXPECT_EQ(eggs["sale_date"], isoText(db::dateFromDayNumber(f.today)));
    // Only the clock time is compared, so the test does not depend on how the text writes the
    // zone.
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(eggs["sale_time"].get<std::string>()), Qt::ISODateWithMs).time(),
              QTime(9, 0));
    // Sale 123 has neither a payment status nor transactions, so both fallbacks show on one entry.
    EXPECT_EQ(list[0]["payment_status"], "unknown");
    EXPECT_EQ(list[0]["currency_code"], "USD") << "no transactions";
    const json &unknown = list[3];
    EXPECT_EQ(unknown["produce_type_name"], "") << "the views word a type the farm lacks";
    EXPECT_EQ(unknown["currency_code"], "USD") << "a first piece that is no id";
    // Sale 14 points at farm 8 twice, by transaction and by seller. KES or a name here would mean
    // that another farm's data leaked into the page.
    const json &foreign = list[2];
    EXPECT_EQ(foreign["currency_code"], "USD") << "transaction 9 belongs to farm 8";
    EXPECT_EQ(foreign["seller_name"], "") << "staff member 4 belongs to farm 8";
    // Adding or dropping a key of a sale entry changes this count, so the number has to move with
    // the entry.
    EXPECT_EQ(eggs.size(), 20u);
}

TEST(ProduceSales, ASalesReportIsFoundByItsSaleIdValue)
{
    SalesFarm f;
    // Takes the farm before the deletion status, the reverse of addReport, because more cases here
    // vary the farm.
    const auto report = [&](qint64 id, double hoursAgo, const std::string &raw, qint64 farm = ReportsFixture::kFarm,
                            std::optional<QString> deletion = std::nullopt) {
        f.addReport(id, hoursAgo, raw, deletion, farm);
    };
    // Two reports name sale 12, 80 hours and one minute old. The younger must win: 72 hours less a
    // minute is 71 h 59 min, hence 71.
    report(1, 80, R"({"reportType":"ProduceSale","saleId":12})");
    report(2, 1.0 / 60, R"({ "reportType" : "ProduceSale", "saleId" : 12 })"); // blanks a text match would miss
    report(3, 71.5, R"({"reportType":"ProduceSale","saleId":123})");
    // Sale 13 gets two near misses, one report of another type and one stored for farm 8, so it
    // must end up without a report.
    report(4, 1, R"({"reportType":"Feed","saleId":13})");
    report(5, 1, R"({"reportType":"ProduceSale","saleId":13})", 8);
    report(6, 2, R"({"reportType":"ProduceSale","saleId":14,)"); // broken JSON never fails the read
    // Younger than report 3 and with a value starting with 123, so a prefix match that also
    // overlooked the deletion below would pick it for sale 123.
    report(7, 2, R"({"reportType":"ProduceSale","saleId":1234})");
    f.database->customStatement(u"UPDATE data_reports SET deleted_at = 1 WHERE report_id = 7"_s);
    report(8, 3, R"({"reportType":"ProduceSale","saleId":17})");

    const json list = f.page();
    // Finds an entry by sale id, so these checks do not depend on the page's order. A sale that is
    // not on the page gives a null value.
    const auto entry = [&](qint64 sale) {
        for (const json &e : list)
            if (e["sale_id"] == sale)
                return e;
        return json();
    };
    EXPECT_EQ(entry(12)["data_report_id"], 2) << "the newest report of the sale";
    EXPECT_EQ(entry(12)["hours_remaining"], 71) << "a minute old";
    EXPECT_EQ(entry(123)["data_report_id"], 3) << "sale 12's reports are never taken for sale 123";
    EXPECT_EQ(entry(123)["hours_remaining"], 0) << "half an hour left, the fraction dropped";
    EXPECT_TRUE(entry(13)["data_report_id"].is_null()) << "not a sale report, or another farm's";
    EXPECT_TRUE(entry(14)["data_report_id"].is_null());
    EXPECT_EQ(entry(17)["hours_remaining"], 69);
    // The report is 3 hours old, so its deadline is 69 hours after now, in line with the 69 hours
    // remaining above.
    EXPECT_EQ(entry(17)["deletion_deadline"],
              isoText(db::dateFromSecondsSince2020(db::secondsSince2020(f.now) - 3 * 3600 + 72 * 3600)));
}

TEST(ProduceSales, TheReportsOfAPageAreLookedUpBySaleId)
{
    // Sorting or a text match would walk every report of the farm, one scan for the page or one per sale.
    SalesFarm f;
    QStringList plan;
    // Asks SQLite how it would run the statement, with the farm and a JSON list of sale ids bound
    // as on a real page. Column 3 of each plan row is the readable detail text.
    for (const db::sql::Row &row :
         f.database->customSelect(u"EXPLAIN QUERY PLAN "_s + produceSaleReportsSql(), {7, u"[12, 123]"_s}).get())
        plan << *row.at(3).text();
    const QString text = plan.join(u" | "_s);
    EXPECT_TRUE(text.contains(u"local_data_reports_by_sale"_s)) << text.toStdString();
    // SQLite reports this when it has to sort rows itself because no index delivers them in order.
    EXPECT_FALSE(text.contains(u"USE TEMP B-TREE"_s)) << text.toStdString();
}

TEST(ProduceSales, FiltersAndPagesFollowCalendarDays)
{
    SalesFarm f;
    struct Case {
        const char *name;
        ProduceSalesQuery query;
        std::vector<qint64> ids;
    };
    const qint64 today = f.today;
    // Without filters the order is 123, 12, 14, 13, 17. A range counts only when both ends are
    // given, so a lone first day still returns yesterday's sales and sale 17. Sales 14 and 13 tie
    // on day and time, and the higher id comes first; without that fixed order a sale could repeat
    // or vanish between pages.
    const std::vector<Case> cases{
        {"eggs only", {.produceTypeId = ReportsFixture::kEggs}, {12, 14, 17}},
        {"yesterday and today, both ends counted", {.firstDay = today - 1, .lastDay = today}, {123, 12, 14, 13}},
        {"only a first day: no range", {.firstDay = today}, {123, 12, 14, 13, 17}},
        {"a page of two", {.limit = 2, .offset = 0}, {123, 12}},
        {"the next page, ties kept in sale id order", {.limit = 2, .offset = 2}, {14, 13}},
        {"a negative offset reads as the first page", {.limit = 1, .offset = -4}, {123}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SalesFarm::ids(f.page(c.query)), c.ids);
    }
    // Called directly because page() would replace farm 99 with farm 7.
    EXPECT_TRUE(listProduceSales(*f.database, {.farmId = 99, .limit = 20, .now = f.now}).empty());
}

TEST(ProduceSales, ALimitedMemberSeesTheSalesOfTheirPlacesAndMoneyFollowsTheFinanceRight)
{
    SalesFarm f;
    f.database->customStatement(u"INSERT INTO coops (coop_id, coop_name, farm_id) VALUES (102, 'Pen 1A2', 7)"_s);
    // These rows place both coops in section 11 of building 1. Nothing else here ties coop 102 to
    // the section, so the section worker's view of sale 123 rests on them.
    f.database->customStatement(u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES "
                                "(1, 1, 11, 101, 7), (2, 1, 11, 102, 7)"_s);
    // A sale has no place of its own; its report supplies it. Sale 12 belongs to coop 101, 123 to
    // coop 102, 13 to the whole farm and 14 to section 11. Sale 17's report lacks its closing
    // brace, so it gives no place and no limited member sees that sale.
    f.addReport(1, 1, R"({"reportType":"ProduceSale","saleId":12,"scopeType":"Coop","scopeId":101})");
    f.addReport(2, 1, R"({"reportType":"ProduceSale","saleId":123,"scopeType":"Coop","scopeId":102})");
    f.addReport(3, 2, R"({"reportType":"ProduceSale","saleId":13,"scopeType":"Farm","scopeId":7})");
    f.addReport(4, 2, R"({"reportType":"ProduceSale","saleId":14,"scopeType":"Section","scopeId":11})");
    f.addReport(5, 3, R"({"reportType":"ProduceSale","saleId":17,"scopeType":"Coop","scopeId":101)"); // broken
    farm::StaffScope coop;
    coop.staffId = 5;
    coop.coopIds = {101};
    farm::StaffScope section;
    section.staffId = 6;
    section.sectionIds = {11};
    struct Case {
        const char *name;
        ProduceSalesQuery query;
        std::vector<qint64> ids;
    };
    // A query without a scope is the owner's and sees everything, while a scope that is present
    // but empty sees nothing. Confusing the two would open the whole farm to a member with no
    // places.
    const std::vector<Case> cases{
        {"the owner: every sale", {}, {123, 12, 14, 13, 17}},
        {"a coop's worker: the sale reported in the coop", {.scope = coop}, {12}},
        {"a section's worker: the coops inside it too, not the farm's sale", {.scope = section}, {123, 12, 14}},
        {"paged within the member's sales", {.limit = 1, .offset = 1, .scope = section}, {12}},
        {"filtered within them", {.produceTypeId = ReportsFixture::kEggs, .scope = section}, {12, 14}},
        {"nothing assigned: nothing", {.scope = farm::StaffScope{}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SalesFarm::ids(f.page(c.query)), c.ids);
    }

    // Limiting the places does not take away the money: this query leaves the finance right at its
    // default and still gets the amounts.
    const json withMoney = f.page({.scope = coop});
    ASSERT_EQ(withMoney.size(), 1u);
    EXPECT_EQ(withMoney[0]["total_amount"], 10.13);
    // Without the finance right all five sales stay listed. The money keys are missing altogether
    // rather than null, so a reader has to test for the key.
    const json noMoney = f.page({.finance = false});
    ASSERT_EQ(noMoney.size(), 5u);
    for (const json &sale : noMoney) {
        for (const char *key : {"total_amount", "paid_amount", "currency_code", "transaction_ids"})
            EXPECT_FALSE(sale.contains(key)) << key;
        EXPECT_TRUE(sale.contains("quantity") && sale.contains("payment_status"));
    }
}

TEST(ProduceSales, TheRequestCarriesTheMembersScopeAndFinanceRight)
{
    farm::FarmDataLoadedState limited;
    limited.selectedFarmId = 7;
    farm::StaffScope scope;
    scope.staffId = 5;
    scope.coopIds = {101};
    limited.staffScope = scope;
    const farm::FarmDataState state = limited;
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    // The last value of the context is the finance right, turned off here; the owner's request
    // below leaves it at its default.
    const DashboardRequest asked = toRequest(RequestProduceSalesData{.farmId = 7}, RequestContext{state, now, {}, false});
    EXPECT_EQ(asked.inputs.value(u"scope"), scopeInput(scope));
    EXPECT_EQ(asked.inputs.value(u"finance"), false);
    // With no farm data loaded there is no staff scope to pass on, and the scope input becomes
    // null, which reads as the owner.
    const farm::FarmDataState none;
    const DashboardRequest owner = toRequest(RequestProduceSalesData{.farmId = 7}, RequestContext{none, now});
    EXPECT_TRUE(owner.inputs.value(u"scope").is_null());
    EXPECT_NE(asked.requestKey(), owner.requestKey()) << "a member's list is never the owner's";
}

TEST(ProduceSales, TheRequestKeyCarriesEveryInputAndPagesShareOneDataKey)
{
    // The 999 milliseconds show that the key keeps the full precision of the dates; a key cut to
    // seconds would not match.
    const QDateTime start(QDate(2026, 3, 1), QTime(12, 0, 0, 999), Qt::UTC);
    const farm::FarmDataState none;
    const RequestContext context{none, start};
    const DashboardRequest card = toRequest(RequestProduceSalesData{.farmId = 7}, context);
    // The parts are farm, limit, offset, produce type, start, end, scope and finance right, with
    // "null" for an input not given. An input left out of the key would let two different lists
    // answer for each other.
    EXPECT_EQ(card.requestKey(), u"produce_sales_7_5_0_null_null_null_null_true"_s) << "the owner's scope and right";
    const DashboardRequest page = toRequest(RequestProduceSalesData{
        .farmId = 7, .limit = 20, .offset = 40, .produceTypeId = 40, .startDate = start, .endDate = start}, context);
    EXPECT_EQ(page.requestKey(), u"produce_sales_7_20_40_40_"_s + QString::number(start.toMSecsSinceEpoch()) + u'_' +
                                     QString::number(start.toMSecsSinceEpoch()) + u"_null_true"_s);
    // The data key holds neither limit, offset nor filters, so the pages of one list are found
    // under one key.
    EXPECT_EQ(page.spec->dataKeys(page.inputs).front().key, u"produce_sales_7"_s);
    EXPECT_EQ(page.spec->paging, Paging::offset);
    // The full view's pages never replace the card's five, nor the card its pages.
    const DashboardRequest full =
        toRequest(RequestProduceSalesData{.farmId = 7, .limit = 20, .fullView = true}, context);
    EXPECT_EQ(full.spec->dataKeys(full.inputs).front().key, u"produce_sales_full_view_7"_s);
    EXPECT_NE(full.requestKey(), toRequest(RequestProduceSalesData{.farmId = 7, .limit = 20}, context).requestKey());
}

TEST(ProduceSales, APageRunsAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<int> counts;
    // The pages hold 3 and 18 sales, so one extra statement per sale would make the counts differ
    // by 15.
    for (const int buildings : {1, 6}) {
        // Declared before the database so that it is destroyed after it; the folder must not go
        // while the database file is in use.
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", smallFarm(buildings, 14), 5));
        const QDateTime now(QDate(2026, 3, 14), QTime(23, 0), Qt::UTC);
        json list;
        // Only the read runs inside the counted call. Storing the farm happens before it, as that
        // work grows with the farm.
        counts.push_back(statementsOf(database, [&] {
            list = listProduceSales(database, {.farmId = 1, .limit = buildings * 3, .now = now});
        }));
        EXPECT_EQ(list.size(), std::size_t(buildings * 3));
        EXPECT_FALSE(list.front()["data_report_id"].is_null()) << "the generated sales have their reports";
        database.close();
    }
    EXPECT_EQ(counts[0], counts[1]) << "no statement per sale";
    // An upper bound on the whole page. Equal counts alone would also pass if both pages ran
    // needlessly many statements.
    EXPECT_LE(counts[0], 6);
}

} // namespace tolvane::dashboard::test
