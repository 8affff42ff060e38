// The farm dashboard's figures: today against yesterday on the farm's calendar, money in cents through each
// account's own factor, deleted rows left out, and a limited worker seeing only its places.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/farmday.h"
#include "dashboard/data/farmdashboard.h"
#include "database/daynumbers.h"
#include "support/server/generatedfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

// The change is (today - yesterday) / yesterday in percent, with the two cases where yesterday is
// 0 settled by rule, since the division has no answer there.
TEST(FarmDashboard, ChangeInPercent)
{
    struct Case {
        double today, yesterday, change;
    };
    // With yesterday at 0, something today counts as 100 whatever its size, so 5 and 0.5 give the
    // same, and nothing on both days gives 0. The last case divides by the signed figure: (-120 +
    // 100) / -100 is +20, so a negative amount that grows away from 0 reads as a rise.
    for (const Case &c : {Case{0, 0, 0}, Case{5, 0, 100}, Case{0.5, 0, 100}, Case{5, 10, -50}, Case{15, 10, 50},
                          Case{0, 10, -100}, Case{-120, -100, 20}}) {
        SCOPED_TRACE(std::to_string(c.today) + " vs " + std::to_string(c.yesterday));
        EXPECT_DOUBLE_EQ(percentageChange(c.today, c.yesterday), c.change);
    }
}

// A zone may be stored as a region name or as a UTC offset. Both forms must give the same day
// number and offset, because every "today" on the dashboard is counted from them.
TEST(FarmDashboard, TheFarmDayFollowsEitherFormOfTheFarmsZone)
{
    // 20:00 UTC on 13 March 2026 is 23:00 in Nairobi and 01:30 the next day in Kolkata.
    const QDateTime now(QDate(2026, 3, 13), QTime(20, 0), Qt::UTC);
    // Day numbers count from 1 January 2020 as day 0, so 13 March 2026 is day 2263.
    const qint64 day13 = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 13));
    struct Case {
        const char *zone;
        qint64 today;
        qint64 offset;
    };
    // The pairs put the same offset in both forms, once with whole hours and once with the half
    // hour of 19800 seconds that carries 20:00 over midnight. At UTC-05:00 it is 15:00, still the
    // 13th. An empty or unknown zone falls back to UTC with offset 0 instead of failing.
    for (const Case &c : {Case{"Africa/Nairobi", day13, 3 * 3600}, Case{"UTC+03:00", day13, 3 * 3600},
                          Case{"UTC+3", day13, 3 * 3600}, Case{"Asia/Kolkata", day13 + 1, 19800},
                          Case{"UTC+05:30", day13 + 1, 19800}, Case{"UTC-05:00", day13, -5 * 3600},
                          Case{"", day13, 0}, Case{"Nowhere/Else", day13, 0}}) {
        SCOPED_TRACE(c.zone);
        const FarmDay day = FarmDay::at(QString::fromLatin1(c.zone), now);
        EXPECT_EQ(day.today, c.today);
        EXPECT_EQ(day.yesterday(), c.today - 1);
        EXPECT_EQ(day.offsetSeconds, c.offset);
        // The start of a day is an instant, so adding the farm's offset must land on midnight of
        // the farm's clock. In Nairobi the day starts at 21:00 UTC of the evening before, and 3
        // hours more make 00:00.
        EXPECT_EQ(day.dayStart(day.today).addSecs(day.offsetSeconds).time(), QTime(0, 0));
    }
}

namespace {

// Builds an account of farm 7. An empty `rate` stands for an account with no multiplier stored,
// which differs from a stored multiplier that is not usable.
db::Account account(qint64 id, const char *currency, std::optional<double> rate, bool active = true,
                    bool isDefault = false, double balance = 0, bool excluded = false)
{
    db::Account a;
    a.accountId = id;
    a.currency = QString::fromLatin1(currency);
    a.rateMultiplier = rate;
    a.isActive = active;
    a.isDefault = isDefault;
    a.balance = balance;
    a.excludeFromStats = excluded;
    a.farmId = 7;
    return a;
}

} // namespace

// Checks the rules in three layers: which currency and factors a set of accounts gives, which
// symbol a code is shown by, and how the balances add up with those factors.
TEST(FarmDashboard, TheCurrencyContextConvertsEachAccountByItsOwnFactor)
{
    // A farm with no accounts still needs a currency to show its zeros in, so it gets dollars and
    // an empty rate table.
    const CurrencyContext none = currencyContextOf({});
    EXPECT_EQ(none.defaultCurrency, u"USD"_s);
    EXPECT_EQ(none.currencySymbol, u"$"_s);
    EXPECT_TRUE(none.accountRates.isEmpty());

    // Each account stands for one rule: 5 has a usable rate, 2 is the default with a rate that
    // must not apply, 3 is inactive, 4 has no rate and 6 has a negative one. The codes "usd" and
    // "eur " also come in lower case, the latter with a trailing space.
    const CurrencyContext c = currencyContextOf({account(5, "EUR", 1.08), account(2, "usd", 1.5, true, true),
                                                 account(3, "KES", 0.0077, false), account(4, "GBP", std::nullopt),
                                                 account(6, "eur ", -2)});
    EXPECT_EQ(c.defaultCurrency, u"USD"_s) << "the default-flagged account's currency, upper-cased";
    EXPECT_EQ(c.currencySymbol, u"$"_s);
    EXPECT_TRUE(c.hasMultipleCurrencies);
    EXPECT_EQ(c.accountRates.value(2), 1.0) << "the default currency's own rate is ignored";
    EXPECT_EQ(c.accountRates.value(5), 1.08);
    EXPECT_EQ(c.accountRates.value(4), 1.0) << "no multiplier";
    EXPECT_EQ(c.accountRates.value(6), 1.0) << "a multiplier that is not above 0";
    EXPECT_FALSE(c.accountRates.contains(3)) << "inactive";
    // `factorFor` reaches further than `accountRates`: account 3 is absent from the table of
    // active accounts, yet its own rate is still found.
    EXPECT_EQ(c.factorFor(3), 0.0077) << "an inactive account's old bookings still count at its own rate";
    EXPECT_EQ(c.factorFor(99), std::nullopt) << "an unknown account on a farm of several currencies";
    // With a single currency on the farm there is nothing to convert, so even an unknown account
    // gets the factor 1. The sole account's own 2.0 has no bearing on it.
    EXPECT_EQ(currencyContextOf({account(1, "EUR", 2.0)}).factorFor(99), 1.0);
    // Neither account is flagged as default and each currency occurs once. Account 8 is listed
    // second but has the lower id, so its NGN wins over the KES of account 9.
    EXPECT_EQ(currencyContextOf({account(9, "KES", 1), account(8, "NGN", 1)}).defaultCurrency, u"NGN"_s)
        << "ties by ascending id";

    // The lookup ignores case for codes that have a symbol, as "ngn" shows. A code without one
    // comes back exactly as written, so "CHF" and "chf" stay different.
    for (const auto &[code, symbol] : {std::pair{"ngn", "₦"}, std::pair{"KES", "KSh"}, std::pair{"CHF", "CHF"},
                                       std::pair{"chf", "chf"}})
        EXPECT_EQ(currencySymbolFor(QString::fromUtf8(code)), QString::fromUtf8(symbol)) << code;

    // Returns the inner object by value, so it outlives the temporary result it is taken from.
    const auto total = [](const std::vector<db::Account> &accounts) {
        return computeBalanceData(accounts)["balanceData"];
    };
    // 100 dollars and 50 euros at 1.1 make 100 + 55 = 155.
    EXPECT_EQ(total({account(1, "USD", 1, true, true, 100), account(2, "EUR", 1.1, true, false, 50)}),
              (json{{"totalBalance", 155.0}, {"defaultCurrency", "USD"}}));
    // The second account is excluded from the statistics, so its 50 is left out although it is
    // active and in the same currency.
    EXPECT_EQ(total({account(1, "USD", 1, true, true, 100), account(2, "USD", 1, true, false, 50, true)})["totalBalance"],
              100.0);
    EXPECT_EQ(total({account(1, "EUR", 1, true, false, 20.004, true)}),
              (json{{"totalBalance", 20.0}, {"defaultCurrency", "EUR"}}))
        << "the only account counts even when excluded, in cents";
    EXPECT_EQ(total({}), (json{{"totalBalance", 0.0}, {"defaultCurrency", "USD"}}));
}

namespace {

/// Farm 7 of the fixture with two buildings (coop 101 in building 1, coop 202 in building 2), eggs as its
/// produce, three accounts, and today's and yesterday's bookings, weights, health and deaths.
struct DashboardFarm : ReportsFixture {
    // The day number of the fixture's `now`. Tests write their own rows relative to it, with
    // `today - 1` as yesterday.
    qint64 today = 0;

    // The base fixture is built first, so farm 7 and the rows it brings, such as coop 101, are
    // there before this adds to them. Nearly every figure gets one row that counts and one that
    // must not, so a lost filter shows as a wrong number.
    DashboardFarm()
    {
        today = QDate(2020, 1, 1).daysTo(now.date());
        // Runs one statement with `args` bound to its question marks in order.
        const auto exec = [&](const QString &sql, std::vector<db::sql::Value> args = {}) {
            database->customStatement(sql, args);
        };
        // Produce 40 becomes the one that the produce and sold figures count, so rows of produce
        // 41 must drop out. The UTC zone keeps the farm's calendar free of any offset from `now`.
        exec(u"UPDATE farms SET primary_produce_id = 40, timezone = 'UTC' WHERE farm_id = 7"_s);
        // The ids 70 and 71 are what the weight reports and item movements below use to say
        // whether a place is a coop or a building.
        exec(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES (70, 'Coop', "
             "'scope_type', 1, 7), (71, 'Building', 'scope_type', 1, 7)"_s);
        exec(u"INSERT INTO buildings (building_id, building_name, primary_caretaker, farm_id) VALUES (2, 'East shed', "
             "3, 7)"_s);
        exec(u"INSERT INTO coops (coop_id, coop_name, farm_id, path_id) VALUES (202, 'Pen 2A1', 7, 12)"_s);
        // Paths tie a coop to its building: 11 is coop 101 in building 1 and 12 is coop 202 in
        // building 2. Animals point at a path, so this is how a worker limited to a building is
        // matched to animals and coops.
        exec(u"INSERT INTO paths (path_id, building_id, section_id, coop_id, farm_id) VALUES (1, 1, NULL, NULL, 7), "
             "(11, 1, 11, 101, 7), (12, 2, NULL, 202, 7)"_s);
        // The till is inactive and still has a rate, so its old bookings can be converted. Main is
        // the default account, which makes dollars the currency of the totals.
        exec(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, is_active, is_default, "
             "rate_multiplier, farm_id) VALUES (1, 'Main', 'USD', 0, 1, 1, 1.0, 7), (2, 'Euro', 'EUR', 0, 1, 0, 1.08, 7), "
             "(3, 'Old till', 'KES', 0, 0, 0, 0.0077, 7)"_s);
        // A deleted booking keeps its row and has `deleted_at` set. A live one holds NULL there,
        // not 0.
        const auto booking = [&](qint64 id, qint64 accountId, const char *type, double amount, qint64 day,
                                 bool deleted = false) {
            exec(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id, deleted_at) "
                 "VALUES (?, ?, ?, ?, ?, 7, ?)"_s,
                 {id, accountId, QString::fromLatin1(type), amount, day,
                  deleted ? db::sql::Value(qint64(1)) : db::sql::Value()});
        };
        // Today's income comes to 100 + 54 + 7.70 = 161.70. Bookings 4 and 5 would add 500 and
        // 1000 if they slipped in, far too much to be taken for rounding.
        booking(1, 1, "I", 100.0, today);
        booking(2, 2, "I", 50.0, today);             // 54.00 dollars
        booking(3, 3, "I", 1000.0, today);           // the closed till: 7.70 dollars
        booking(4, 99, "I", 500.0, today);           // an account the farm does not have: left out
        booking(5, 1, "I", 1000.0, today, true);     // deleted
        booking(6, 1, "I", 80.0, today - 1);
        // Expenses are booked negative. The odd 0.004 checks that the shown amount is rounded to
        // cents: 20.00.
        booking(7, 1, "E", -20.004, today);
        // Guards the lower edge of yesterday: a range one day too wide would give 150 for
        // yesterday's income instead of 80.
        booking(8, 1, "I", 70.0, today - 2);         // the day before yesterday
        // Feed and produce are stored as JSON text that maps a type id to a quantity, so one
        // report can carry several feeds or kinds of produce.
        const auto weights = [&](qint64 id, qint64 day, qint64 scopeType, qint64 scope, const char *feed,
                                 const char *produce) {
            exec(u"INSERT INTO feed_produce_weight_reports (report_id, report_date, scope_type_id, scope_id, "
                 "feed_quantities, produce_quantities, farm_id) VALUES (?, ?, ?, ?, ?, ?, 7)"_s,
                 {id, day, scopeType, scope, QString::fromLatin1(feed), QString::fromLatin1(produce)});
        };
        weights(1, today, 70, 101, R"({"31": 5000})", R"({"40": 30})");
        // Feed adds 3000 and the text "500", which together with the 5000 of coop 101 makes 8500.
        // Of the produce, the 20 of type 40 count and the 7 of type 41 do not.
        weights(2, today, 70, 202, R"({"31": 3000, "32": "500"})", R"({"40": 20, "41": 7})");
        weights(3, today - 1, 70, 101, R"({"31": 4000})", R"({"40": 25})");
        weights(4, today, 70, 202, "not a map", "[1, 2]"); // counts 0, the others stay
        // Animals 1 and 2 stand in coop 101, 3 and 4 in coop 202, and 5 is dead in coop 202. That
        // leaves four living, split evenly between the buildings.
        exec(u"INSERT INTO animals (animal_id, flock_id, path_id, is_alive, farm_id) VALUES (1, 1, 11, 1, 7), "
             "(2, 1, 11, 1, 7), (3, NULL, 12, 1, 7), (4, NULL, 12, 1, 7), (5, NULL, 12, 0, 7)"_s);
        // Today's two ill animals are one from each coop, so a worker limited to one building must
        // get 1 by looking at the ids, not the stored count of 2.
        exec(u"INSERT INTO daily_health_statuses (report_date, ill_animal_count, affected_animals_ids, farm_id) "
             "VALUES (?, 2, '1,3', 7), (?, 1, '4', 7)"_s,
             {today, today - 1});
        exec(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, affected_animals_ids, farm_id) "
             "VALUES (?, 1, '5', 7)"_s,
             {today});
        // Sale 2 is deleted and sale 3 is of another produce, which leaves 12 sold today and 6
        // yesterday.
        exec(u"INSERT INTO produce_sales (sale_id, sale_date, sale_time, produce_type_id, sale_quantity, "
             "seller_staff_id, total_amount, farm_id, deleted_at) VALUES (1, ?, 1, 40, 12, 3, 6, 7, NULL), "
             "(2, ?, 1, 40, 100, 3, 6, 7, 1), (3, ?, 1, 41, 5, 3, 6, 7, NULL), (4, ?, 1, 40, 6, 3, 3, 7, NULL)"_s,
             {today, today, today, today - 1});
        exec(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES (32, 'Grower Mash', "
             "'feed_type', 1, 7)"_s);
        // The two feeds hold 20000 + 5000 = 25000. The 300 eggs share the table but are not feed,
        // so they must stay out of the stock.
        exec(u"INSERT INTO inventories (inventory_id, item_type_id, item_name, quantity, farm_id) VALUES "
             "(1, 31, 'Layer Mash', 20000, 7), (2, 32, 'Grower Mash', 5000, 7), (3, 40, 'Eggs', 300, 7)"_s);
        // A NULL place means outside the farm: 10000 came in from there and 2000 went out to it.
        // The 700 went from a building to a coop, so the farm's stock did not change.
        exec(u"INSERT INTO item_movements (movement_id, movement_date, item_type_id, quantity, from_scope_type_id, "
             "to_scope_type_id, farm_id) VALUES (1, ?, 31, 10000, NULL, 71, 7), (2, ?, 31, 2000, 71, NULL, 7), "
             "(3, ?, 31, 700, 71, 70, 7)"_s,
             {today, today, today});
    }

    // Asks for every figure at once. Without a scope the whole farm is computed, as its owner sees
    // it.
    json compute(std::optional<farm::StaffScope> scope = std::nullopt)
    {
        QStringList keys;
        for (const DataKeyRule &rule : farmDashboardKeys())
            keys << rule.key;
        return computeFarmDashboard(*database, {.farmId = 7, .keys = keys, .scope = std::move(scope), .now = now});
    }
};

} // namespace

// Runs the farm built above without a scope, so each expected number can be followed back to the
// rows of the constructor.
TEST(FarmDashboard, TheEightFiguresOfTheWholeFarm)
{
    DashboardFarm f;
    const json r = f.compute();
    EXPECT_EQ(r["dailyIncomeData"]["todayIncome"], 161.70) << "100 + 50 x 1.08 + 1000 x 0.0077; not deleted or foreign";
    EXPECT_EQ(r["dailyIncomeData"]["yesterdayIncome"], 80.0);
    EXPECT_EQ(r["dailyIncomeData"]["currency"], "USD");
    // (161.70 - 80) / 80 is 102.125 percent. The comparison leaves room for floating point because
    // 161.70 has no exact binary form.
    EXPECT_NEAR(r["dailyIncomeData"]["percentageChange"].get<double>(), 102.125, 1e-9);
    EXPECT_EQ(r["dailyExpensesData"]["todayExpenses"], 20.0) << "the amount spent, though booked negative";
    EXPECT_EQ(r["dailyExpensesData"]["yesterdayExpenses"], 0.0);
    // 30 from coop 101 and 20 from coop 202. The unreadable report of coop 202 adds 0 and does not
    // spoil the sum.
    EXPECT_EQ(r["dailyProduceData"]["todayProduction"], 50.0);
    EXPECT_EQ(r["dailyProduceData"]["yesterdayProduction"], 25.0);
    EXPECT_EQ(r["dailyProduceData"]["produceTypeId"], 40);
    EXPECT_EQ(r["dailySoldProduceData"]["todaySoldQuantity"], 12.0);
    EXPECT_EQ(r["dailySoldProduceData"]["yesterdaySoldQuantity"], 6.0);
    EXPECT_EQ(r["dailyFeedData"]["todayFeedUsed"], 8500.0) << "a quantity written as text counts too";
    EXPECT_EQ(r["dailyFeedData"]["yesterdayFeedUsed"], 4000.0);
    EXPECT_EQ(r["feedStockData"]["currentStock"], 25000.0);
    // Yesterday's stock is worked out backwards from the current one by undoing today: 25000 +
    // 8500 - 10000 + 2000 = 25500.
    EXPECT_EQ(r["feedStockData"]["yesterdayStock"], 25000.0 + 8500 - 10000 + 2000)
        << "received feed is taken off, feed sent away added back, a move inside the farm changes nothing";
    EXPECT_EQ(r["dailyIllnessData"]["totalAnimals"], 4);
    EXPECT_EQ(r["dailyIllnessData"]["todayIllAnimals"], 2);
    // Two ill of the four living animals. Yesterday's report has one ill, so the change on the
    // next line is a doubling, +100 percent.
    EXPECT_EQ(r["dailyIllnessData"]["todayIllnessRate"], 50.0);
    EXPECT_EQ(r["dailyIllnessData"]["percentageChange"], 100.0);
    EXPECT_EQ(r["dailyMortalityData"]["totalAnimals"], 5) << "the living and today's dead";
    // One death among five. The dead are added to the living, since an animal that died today was
    // still at risk today.
    EXPECT_EQ(r["dailyMortalityData"]["todayMortalityRate"], 20.0);
    EXPECT_EQ(r["dailyMortalityData"]["hasYesterdayData"], false);
}

// A limited scope works in two ways: it narrows each figure to the worker's places, and it drops
// the finance figures from the list of keys before anything is computed.
TEST(FarmDashboard, ALimitedWorkerSeesOnlyTheirPlacesAndNoMoney)
{
    DashboardFarm f;
    farm::StaffScope scope;
    scope.staffId = 4;
    scope.buildingIds = {1}; // coop 101 through its building, not coop 202
    const json r = f.compute(scope);
    EXPECT_EQ(r["dailyProduceData"]["todayProduction"], 30.0);
    EXPECT_EQ(r["dailyFeedData"]["todayFeedUsed"], 5000.0);
    EXPECT_EQ(r["dailyIllnessData"]["totalAnimals"], 2) << "animals 1 and 2 stand in coop 101";
    // Of the ill animals 1 and 3, number 1 stands in coop 101. Today's death is animal 5 of coop
    // 202, so the worker sees 0 dead.
    EXPECT_EQ(r["dailyIllnessData"]["todayIllAnimals"], 1);
    EXPECT_EQ(r["dailyMortalityData"]["todayDeadAnimals"], 0);

    // Goes through the request inputs, as a dashboard request would, to learn which keys a given
    // scope may ask for.
    const auto keysFor = [](const std::optional<farm::StaffScope> &s) {
        QStringList keys;
        for (const DataKeyRule &rule : farmDashboardSpec().dataKeys(RequestInputs{{u"farmId"_s, 7}, {u"scope"_s, scopeInput(s)}}))
            keys << rule.key;
        return keys;
    };
    EXPECT_FALSE(keysFor(scope).contains(u"dailyIncomeData"_s));
    // Two of the eight keys are about money. Finance access brings both back without widening the
    // places.
    EXPECT_EQ(keysFor(scope).size(), 6);
    scope.hasFinanceAccess = true;
    EXPECT_EQ(keysFor(scope).size(), 8);
    EXPECT_EQ(keysFor(std::nullopt).size(), 8);
    // The scope travels as a request input, so turning it into one and back must lose nothing.
    EXPECT_EQ(scopeFromInput(scopeInput(scope)), scope);
}

TEST(FarmDashboard, FeedAddedOrTakenAwayThroughTheInventoryReportMovesYesterdaysStock)
{
    DashboardFarm f;
    // The inventory report's movements name no place: their action says which way the feed went.
    f.database->customStatement(u"INSERT INTO item_movements (movement_id, movement_date, item_type_id, quantity, "
                                "from_scope_type_id, to_scope_type_id, notes, farm_id) VALUES (4, ?, 31, 1500, 0, 0, "
                                "'add', 7), (5, ?, 32, 300, 0, 0, 'remove', 7), (6, ?, 31, 900, 0, 0, 'add', 7)"_s,
                                {f.today, f.today, f.today - 1});
    const json r = f.compute();
    // The result is 24300: today's added 1500 is taken off the earlier 25500 and today's removed
    // 300 put back. Movement 6 is dated yesterday, so undoing it too would wrongly lower the
    // figure by 900.
    EXPECT_EQ(r["feedStockData"]["yesterdayStock"], 25000.0 + 8500 - 10000 + 2000 - 1500 + 300)
        << "yesterday's added feed is in both days' stock";
}

// Deaths reach the dashboard as animal ids or as a bare count for a flock. Ids are placed by the
// animal's path, and counts by where the flock's animals stand.
TEST(FarmDashboard, ALimitedWorkersDeathsAreTheDeadOfTheirPlacesAndTheirFlocksLossesByCount)
{
    DashboardFarm f;
    const auto exec = [&](const QString &sql, std::vector<db::sql::Value> args = {}) {
        f.database->customStatement(sql, args);
    };
    // Animal 6 of coop 101 died today with animal 5 of coop 202; flock 1 stands in coop 101 (its animals 1 and 2
    // do) and lost 3 hens yesterday, reported by count; flock 3 of animals 3 and 4 in coop 202 lost 4 today, and
    // a report by count was deleted.
    exec(u"INSERT INTO animals (animal_id, flock_id, path_id, is_alive, farm_id) VALUES (6, NULL, 11, 0, 7)"_s);
    // Gives flock 3 a place: through animals 3 and 4 it now stands in coop 202, outside building
    // 1.
    exec(u"UPDATE animals SET flock_id = 3 WHERE animal_id IN (3, 4)"_s);
    // The day's total of 6 is the two named animals plus the 4 that flock 3 lost by count.
    exec(u"UPDATE mortality_reports SET total_mortality_count = 6, affected_animals_ids = '5,6' WHERE farm_id = 7"_s);
    exec(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, farm_id) VALUES (?, 3, 7)"_s,
         {f.today - 1});
    exec(u"INSERT INTO flocks (flock_id, flock_name, initial_animal_count, farm_id) VALUES (3, 'Broilers', 30, 7)"_s);
    f.addReport(41, 30, R"({"reportType":"Health","realReportType":"Mortality","scopeType":"Flock","scopeId":1,)"
                        R"("affectedAnimalIds":[],"mortalityCount":3})");
    f.addReport(42, 2, R"({"reportType":"Health","realReportType":"Mortality","scopeType":"Flock","scopeId":3,)"
                       R"("affectedAnimalIds":[],"mortalityCount":4})");
    // If this deleted report still counted, flock 1 would bring the worker's deaths of today to 10
    // instead of 1.
    f.addReport(43, 1, R"({"reportType":"Mortality","scopeType":"Flock","scopeId":1,"mortalityCount":9})");
    // The dates are set here so that the reports fall exactly on yesterday and today.
    exec(u"UPDATE data_reports SET report_date = ? WHERE report_id = 41"_s, {f.today - 1});
    exec(u"UPDATE data_reports SET report_date = ? WHERE report_id IN (42, 43)"_s, {f.today});
    exec(u"UPDATE data_reports SET deleted_at = 1 WHERE report_id = 43"_s);

    farm::StaffScope scope;
    scope.staffId = 4;
    scope.buildingIds = {1};
    const json worker = f.compute(scope)["dailyMortalityData"];
    // By hand: the animals of building 1 alive now (1, 2) and its dead of today (6).
    const auto one = [&](const QString &sql, std::vector<db::sql::Value> args = {}) {
        // Takes the first column of the first row, so the query must return a row with a number in
        // it.
        return *f.database->customSelect(sql, args).get().front().at(0).integer();
    };
    const qint64 living = one(u"SELECT COUNT(*) FROM animals a JOIN paths p ON p.path_id = a.path_id AND p.farm_id = "
                              "a.farm_id WHERE a.farm_id = 7 AND p.building_id = 1 AND a.is_alive = 1"_s);
    EXPECT_EQ(worker["todayDeadAnimals"], 1) << "animal 6; not animal 5 nor flock 3 of building 2";
    EXPECT_EQ(worker["yesterdayDeadAnimals"], 3) << "flock 1's loss by count, in the flock's place";
    EXPECT_EQ(worker["totalAnimals"], living + 1);
    // Animals 1 and 2 are alive and animal 6 died today, so the rate is 1 in 3.
    EXPECT_DOUBLE_EQ(worker["todayMortalityRate"].get<double>(), 100.0 / double(living + 1));
    EXPECT_EQ(worker["hasTodayData"], true);
    EXPECT_EQ(worker["hasYesterdayData"], true);

    // This scope names no building, so the 4 can come from nothing but the flock assignment.
    // Animals 5 and 6 belong to no flock and stay out.
    farm::StaffScope flockOnly;
    flockOnly.staffId = 5;
    flockOnly.flockIds = {3};
    EXPECT_EQ(f.compute(flockOnly)["dailyMortalityData"]["todayDeadAnimals"], 4) << "an assigned flock's own losses";

    // The whole farm reads the day's stored total, here 6, and needs no placing of animals or
    // flocks.
    const json owner = f.compute()["dailyMortalityData"];
    EXPECT_EQ(owner["todayDeadAnimals"], one(u"SELECT total_mortality_count FROM mortality_reports WHERE "
                                             "mortality_date = ?"_s, {f.today}));
    EXPECT_EQ(owner["yesterdayDeadAnimals"], 3);
}

// An unknown farm gives an empty result instead of zeros, which would look like real figures.
TEST(FarmDashboard, AFarmThatIsNotStoredGivesNoFigures)
{
    DashboardFarm f;
    EXPECT_TRUE(computeFarmDashboard(*f.database, {.farmId = 99, .keys = {u"dailyIncomeData"_s}, .now = f.now}).empty());
}

// The number of statements must not grow with the farm, or large farms would load slowly.
TEST(FarmDashboard, RunsAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<int> counts;
    for (const int buildings : {1, 4}) {
        // Each round gets its own folder. It is declared before the database, so it is removed
        // after the database object is gone.
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", smallFarm(buildings, 5, true), 5));
        QStringList keys;
        for (const DataKeyRule &rule : farmDashboardKeys())
            keys << rule.key;
        // The scope makes the run include the lookups of places, where a statement per coop or
        // animal could easily creep in.
        farm::StaffScope scope;
        scope.buildingIds = {1};
        const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
        json result;
        counts.push_back(statementsOf(database, [&] {
            result = computeFarmDashboard(database, {.farmId = 1, .keys = keys, .scope = scope, .now = now});
        }));
        // Makes sure the generated farm has feed for this day. Equal counts over empty data would
        // prove nothing.
        EXPECT_GT(result["dailyFeedData"]["todayFeedUsed"].get<double>(), 0);
        database.close();
    }
    EXPECT_EQ(counts[0], counts[1]) << "no statement per row or day";
    EXPECT_LE(counts[0], 20);
}

} // namespace tolvane::dashboard::test
