// The finance figures: net cash flow on the farm's calendar, this month's totals, the balance projection rebuilt
// from the accounts that count, and the income and cost breakdowns cut to ten items; money in cents through each
// account's own factor, deleted bookings nowhere.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/cards/financecharts.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/financebreakdowns.h"
#include "dashboard/data/financefigures.h"
#include "dashboard/data/transactiontotals.h"
#include "locale/translations.h"
#include "support/server/generatedfarm.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

/// Farm 7 with a USD main account (default, balance 1000), a EUR account at 1.08 (balance 200), a closed KES
/// till at 0.0077 and a USD reserve left out of the statistics (balance 500). Today is 2026-03-14.
struct FinanceFarm : ReportsFixture {
    qint64 today = dayOf(QDate(2026, 3, 14));
    // Gives each booking its own id, also across accounts and farms, so the tests never have to
    // choose one.
    qint64 nextId = 1;

    FinanceFarm()
    {
        // Account 1 exists on farm 7 and on farm 8, so an account is identified only by its id
        // together with the farm. The factors turn amounts into dollars: 50 EUR x 1.08 is 54.00,
        // and 1000 KES x 0.0077 is 7.70.
        exec(u"INSERT INTO accounts (account_id, account_name, currency, balance, exclude_from_stats, is_active, "
             "is_default, rate_multiplier, color, account_type_id, farm_id) VALUES "
             "(1, 'Main', 'USD', 1000, 0, 1, 1, 1.0, 'ff4caf50', 5, 7), "
             "(2, 'Euro', 'EUR', 200, 0, 1, 0, 1.08, NULL, NULL, 7), "
             "(3, 'Old till', 'KES', 0, 0, 0, 0, 0.0077, NULL, NULL, 7), "
             "(4, 'Reserve', 'USD', 500, 1, 1, 0, 1.0, NULL, NULL, 7), "
             "(1, 'Other farm', 'USD', 0, 0, 1, 1, 1.0, NULL, NULL, 8)"_s);
    }
    void exec(const QString &sql, std::vector<db::sql::Value> args = {}) { database->customStatement(sql, args); }
    /// Books `amount` (expenses negative) and returns its id.
    qint64 book(qint64 account, const char *type, double amount, qint64 day, std::optional<qint64> subcategory = {},
                std::optional<qint64> label = {}, std::optional<qint64> toAccount = {}, bool deleted = false,
                qint64 farm = 7)
    {
        const qint64 id = nextId++;
        // A deleted booking stays in the table with deleted_at set, so each figure has to filter
        // it out itself. A subcategory left out is stored as NULL, which is a different row from
        // one booked with subcategory 0.
        exec(u"INSERT INTO transactions (transaction_id, account_id, to_account_id, record_type, amount, subcategory, "
             "label_id, date, farm_id, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {id, account, toAccount, QString::fromLatin1(type), amount, subcategory, label, day, farm,
              deleted ? db::sql::Value(qint64(99)) : db::sql::Value()});
        return id;
    }
};

double pointAmount(const json &chart, std::size_t i)
{
    return chart["dailyData"][i]["amount"].get<double>();
}

} // namespace

// Each booking here is either one that counts or a near miss just beyond a rule: the day before
// the window, the day after it, a transfer, a deleted row, another farm.
TEST(CashFlow, DailyPointsAreTheNetOfEachFarmDay)
{
    FinanceFarm f;
    const qint64 t = f.today;
    f.book(1, "I", 100, t);
    f.book(1, "E", -40, t);
    f.book(2, "I", 50, t);                        // 54.00 dollars
    f.book(3, "I", 1000, t - 1);                  // the closed till still counts at its rate: 7.70
    f.book(1, "T", 300, t, {}, {}, 2);            // a transfer is no cash flow
    f.book(1, "I", 5000, t, {}, {}, {}, true);    // deleted
    f.book(99, "I", 70, t);                       // an account the farm does not have, on a farm of several currencies
    f.book(1, "I", 11, t - 29);                   // the first point
    f.book(1, "I", 13, t - 30);                   // before it
    f.book(1, "I", 17, t + 1);                    // tomorrow
    f.book(1, "I", 19, t, {}, {}, {}, false, 8);  // another farm

    // Today is the last of the 30 points, so the first is 29 days back: 14 March less 29 is 13
    // February.
    const CashFlow flow = computeCashFlow(*f.database, 7, t, CashFlowPeriod::past30Days);
    const json chart = flow.toJson();
    ASSERT_EQ(chart["dailyData"].size(), 30u);
    EXPECT_EQ(pointAmount(chart, 29), 114.0) << "100 - 40 + 54";
    EXPECT_EQ(pointAmount(chart, 28), 7.7);
    EXPECT_EQ(pointAmount(chart, 0), 11.0);
    // 114.00 + 7.70 + 11.00. The sum also shows that the 70 booked on the unknown account went
    // nowhere: with several currencies on the farm there is no rate to apply to it.
    EXPECT_EQ(chart["totalCashFlow"], 132.7);
    EXPECT_EQ(chart["currency"], "$");
    EXPECT_EQ(chart["period"], "past_30_days");
    EXPECT_EQ(chart["dailyData"][29]["dateKey"], "2026-03-14");
    EXPECT_EQ(chart["dailyData"][29]["label"], "14");
    EXPECT_EQ(chart["dailyData"][0]["dateKey"], "2026-02-13");
    EXPECT_EQ(chart["startDate"], "2026-02-13T00:00:00.000");
    // The end is exclusive, the midnight after today; the chart takes it back by a day for its
    // subtitle.
    EXPECT_EQ(chart["endDate"], "2026-03-15T00:00:00.000");
}

// Twelve calendar months with the current one last. The bookings sit on the first and last days of
// months, where a wrong boundary would move them to the neighbouring point.
TEST(CashFlow, MonthlyPointsEndWithTheCurrentMonth)
{
    FinanceFarm f;
    f.book(1, "I", 100, dayOf(QDate(2026, 3, 1)));
    f.book(1, "E", -40, dayOf(QDate(2026, 2, 28)));   // February's last day
    f.book(1, "I", 25, dayOf(QDate(2025, 4, 1)));     // the first month's first day
    f.book(1, "I", 999, dayOf(QDate(2025, 3, 31)));   // the month before it
    const json chart = computeCashFlow(*f.database, 7, f.today, CashFlowPeriod::past12Months).toJson();
    ASSERT_EQ(chart["dailyData"].size(), 12u);
    EXPECT_EQ(chart["dailyData"][0]["monthKey"], "2025-04");
    EXPECT_EQ(chart["dailyData"][0]["label"], "Apr");
    EXPECT_EQ(pointAmount(chart, 0), 25.0);
    EXPECT_EQ(pointAmount(chart, 10), -40.0);
    EXPECT_EQ(chart["dailyData"][11]["monthKey"], "2026-03");
    EXPECT_EQ(pointAmount(chart, 11), 100.0);
    // 100 - 40 + 25; the 999 of 31 March 2025 falls one day before the first month.
    EXPECT_EQ(chart["totalCashFlow"], 85.0);
    EXPECT_EQ(chart["startDate"], "2025-04-01T00:00:00.000");
    // Unlike the daily form, this end is the last day of the month itself and not the day after
    // it.
    EXPECT_EQ(chart["endDate"], "2026-03-31T00:00:00.000");
}

// Joins the computed result to the chart that draws it. The two periods mark their end
// differently, one by the next midnight and one by the month's last day, and this catches either
// side changing alone.
TEST(CashFlow, TheChartNamesTheDaysAndMonthsItShows)
{
    FinanceFarm f;
    f.book(1, "I", 100, f.today);
    const auto identity = locale::Translations::identity();
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 0));
    struct Case {
        CashFlowPeriod period;
        const char16_t *subtitle;
    };
    for (const Case &c : {Case{CashFlowPeriod::past30Days, u"cashFlowWidget.subtitlePast30Days - Feb 13 common.to Mar 14"},
                          Case{CashFlowPeriod::past12Months,
                               u"cashFlowWidget.subtitlePast12Months - Apr 2025 common.to Mar 2026"}}) {
        const json result = computeCashFlow(*f.database, 7, f.today, c.period).toJson();
        const LineChartData chart = cashFlowChartData(&result, *identity, now);
        EXPECT_EQ(chart.subtitle, QString::fromUtf16(c.subtitle));
        EXPECT_EQ(chart.labels.size(), c.period == CashFlowPeriod::past30Days ? 30 : 12);
    }
}

TEST(CashFlow, TheRequestKeyCarriesThePeriodAndTheFarmsDay)
{
    farm::FarmDataLoadedState loaded;
    db::Farm farm;
    // 20:00 UTC on 13 March plus 5:30 is 01:30 on 14 March, so the key must carry the 14th.
    farm.timezone = u"UTC+05:30"_s;
    loaded.farm = farm;
    const farm::FarmDataState state = loaded;
    // 20:00 UTC is already the next day on the farm.
    const RequestContext context{state, QDateTime(QDate(2026, 3, 13), QTime(20, 0), Qt::UTC)};
    // The two period names asked for map to the chart's two forms: "current_month" to the past 30
    // days and "quarterly" to the past 12 months.
    const DashboardRequest daily = toRequest(RequestCashFlowChartData{7, u"current_month"_s, {}}, context);
    const DashboardRequest monthly = toRequest(RequestCashFlowChartData{7, u"quarterly"_s, {}}, context);
    EXPECT_EQ(daily.requestKey(), u"cash_flow_chart_7_past_30_days_"_s + QString::number(dayOf(QDate(2026, 3, 14))));
    // Each form is stored under its own data key, so one does not overwrite the other.
    EXPECT_EQ(daily.spec->dataKeys(daily.inputs).front().key, u"cashFlowPast30DaysData"_s);
    EXPECT_EQ(monthly.spec->dataKeys(monthly.inputs).front().key, u"cashFlowPast12MonthsData"_s);
    // A request without a period is the same as the monthly one, down to the key.
    EXPECT_EQ(toRequest(RequestCashFlowChartData{7, {}, {}}, context).requestKey(), monthly.requestKey());
}

// The whole calendar month counts, also after today: the 10.80 booked for 31 March is included
// although today is the 14th. Amounts are whole cents.
TEST(FinanceDashboard, MonthTotalsCountTheCalendarMonthsBookings)
{
    FinanceFarm f;
    f.book(1, "I", 100, dayOf(QDate(2026, 3, 1)));
    f.book(2, "I", 10, dayOf(QDate(2026, 3, 31)));           // 10.80
    // Converted to cents this is 3000; the fraction is dropped when rounding, before anything is
    // summed.
    f.book(1, "E", -30.004, f.today);
    f.book(1, "E", -5, f.today, {}, {}, {}, true);           // deleted
    f.book(1, "E", 4, f.today);                              // a refund
    f.book(1, "I", 70, dayOf(QDate(2026, 2, 28)));           // last month
    f.book(1, "I", 70, dayOf(QDate(2026, 4, 1)));            // next month
    const MonthFigures m = computeMonthFigures(*f.database, 7, f.today);
    EXPECT_EQ(m.income.amount, 11080);
    EXPECT_EQ(m.income.count, 2);
    // A positive booking of the expense type lowers the total, 3000 - 400, but still counts as a
    // booking.
    EXPECT_EQ(m.expenses.amount, 2600) << "spent 30.00, 4.00 of it refunded";
    EXPECT_EQ(m.expenses.count, 2);
    EXPECT_EQ(m.currency, u"USD"_s);

    FinanceFarm empty;
    // Farm 8 has an account and no bookings, and gets zeros and no failure.
    const MonthFigures none = computeMonthFigures(*empty.database, 8, empty.today);
    EXPECT_EQ(none.income.amount, 0);
    EXPECT_EQ(none.expenses.count, 0);
}

// The history is not stored but worked backwards from today's account balances. past[i] is the
// balance at the start of the day 29 - i days ago, so a booking shows in the entries up to and
// including its own day.
TEST(BalanceProjection, PastBalancesAreTodaysLessEachLaterChange)
{
    FinanceFarm f;
    const qint64 t = f.today;
    f.book(1, "I", 100, t);                       // today's: every past balance is before it
    f.book(1, "E", -40, t - 10);
    f.book(1, "T", 250, t - 5, {}, {}, 2);        // between two accounts that count: no change
    // A transfer changes the total only when exactly one of its two accounts counts. This one
    // leaves the counted accounts, so the balances before it are 60.00 higher.
    f.book(1, "T", 60, t - 3, {}, {}, 4);         // into the reserve, which is left out: the total falls
    f.book(4, "I", 1000, t - 2);                  // the reserve's own income does not count
    f.book(1, "I", 5000, t - 1, {}, {}, {}, true); // deleted
    f.book(1, "I", 777, t + 1);                   // tomorrow's

    // A fixed seed, so the projected part is the same on every run.
    std::mt19937_64 random(7);
    const BalanceProjection p = computeBalanceProjection(*f.database, 7, t, random);
    EXPECT_EQ(p.current, 121600) << "1000 + 200 x 1.08; the reserve is left out";
    ASSERT_EQ(p.past.size(), 30u);
    // 121600 less today's income of 10000.
    EXPECT_EQ(p.past[29], 111600) << "today's start, before its income";
    EXPECT_EQ(p.past[27], 111600) << "the reserve's income and the deleted booking change nothing";
    EXPECT_EQ(p.past[26], 117600) << "before the move into the reserve";
    EXPECT_EQ(p.past[24], 117600) << "the move between two counted accounts changes nothing";
    // 117600 plus the 4000 spent that day; going back past an expense raises the balance.
    EXPECT_EQ(p.past[19], 121600) << "before the expense";
    EXPECT_EQ(p.past[0], p.past[19]);

    const json j = p.toJson();
    // 30 past balances, the current one at index 30, and 30 projected ones.
    ASSERT_EQ(j["balances"].size(), 61u);
    ASSERT_EQ(j["categories"].size(), 61u);
    EXPECT_EQ(j["categories"][0], "02/13");
    // 14 March appears twice in effect: index 29 is the start of the day, and index 30, named
    // "Today", is the balance now.
    EXPECT_EQ(j["categories"][29], "03/14");
    EXPECT_EQ(j["categories"][30], "Today");
    EXPECT_EQ(j["categories"][31], "03/15");
    EXPECT_EQ(j["categories"][60], "04/13");
    // The JSON holds currency units, while the struct holds cents.
    EXPECT_EQ(j["currentBalance"], 1216.0);
    EXPECT_EQ(j["balance30Ago"], j["balances"][0]);
    EXPECT_EQ(j["balanceIn30"], j["balances"][60]);
    EXPECT_EQ(j["currency"], "$");
}

// Only the projection stops at zero. Clamping the past would hide that the bookings and the
// balance lead to a negative figure.
TEST(BalanceProjection, PastBalancesAreNotClampedAtZero)
{
    FinanceFarm f;
    f.exec(u"UPDATE accounts SET balance = 20 WHERE account_id = 1 AND farm_id = 7"_s);
    // With the euro account at 0, the total is the main account's 20 alone: 2000 cents less the
    // later income of 5000 is -3000.
    f.exec(u"UPDATE accounts SET balance = 0 WHERE account_id = 2 AND farm_id = 7"_s);
    f.book(1, "I", 50, f.today - 1);
    std::mt19937_64 random(1);
    const BalanceProjection p = computeBalanceProjection(*f.database, 7, f.today, random);
    EXPECT_EQ(p.past[0], -3000) << "the books say the account stood at -30 before the income";
    for (const double v : p.projected)
        EXPECT_GE(v, 0.0);
}

// Each case sits right at or right beside a limit, so moving a comparison from "more than" to "at
// least" breaks one of them.
TEST(BalanceProjection, TheTrendFollowsItsThresholds)
{
    const auto flat = [](double v) { return std::vector<double>(30, v); };
    // The low days come first, so the balances change once, from 5 to 500.
    const auto withLow = [](int lowDays) {
        std::vector<double> b(30, 500.0);
        for (int i = 0; i < lowDays; ++i)
            b[std::size_t(i)] = 5.0;
        return b;
    };
    // Changes of exactly 10 are not active; 10.01 is.
    const auto steps = [](double step, int activeChanges) {
        // Thirty balances have 29 changes between them. With 10 active ones, i from 20 to 29 takes
        // the step and the earlier days stay at 1000.
        std::vector<double> b{1000.0};
        for (int i = 1; i < 30; ++i)
            b.push_back(b.back() + (i > 29 - activeChanges ? step : 0.0));
        return b;
    };
    struct Case {
        const char *name;
        std::vector<double> balances;
        const char *summary;
        double confidence;
    };
    // The order of the rules shows in the third case: a flat balance of 5 has no active changes,
    // yet is New Activity and not Dormant, so the test for low balances goes first. That limit
    // lies between 21 and 22 low days out of 30.
    const std::vector<Case> cases{
        {"fewer than seven", std::vector<double>(6, 100.0), "Insufficient data", 0.0},
        {"no change", flat(500), "Dormant", 0.8},
        {"no change below 10", flat(5), "New Activity", 0.7},
        {"22 of 30 days below 10", withLow(22), "New Activity", 0.7},
        {"21 of 30 days below 10", withLow(21), "Dormant", 0.8},
        {"steps of exactly 10", steps(10.0, 10), "Dormant", 0.8},
        {"steps of 10.01 are active, a mean of 10 is no trend", steps(10.01, 10), "Variable", 0.6},
        {"steps of 100 on 10 recent days", steps(100.0, 10), "Growing", 0.6},
        {"steps of -100 on 10 recent days", steps(-100.0, 10), "Declining", 0.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BalanceTrend trend = analyzeBalanceTrend(c.balances);
        EXPECT_EQ(trend.summary, QString::fromLatin1(c.summary));
        EXPECT_DOUBLE_EQ(trend.confidence, c.confidence);
    }
    const BalanceTrend growing = analyzeBalanceTrend(steps(100.0, 10));
    // The plain mean would be 1000 / 29, about 34.5, so the changes don't all weigh the same in
    // avgChange.
    EXPECT_DOUBLE_EQ(growing.avgChange, 70.0);
    EXPECT_EQ(growing.activeDays, 10);
    // Active and dormant days together make the 29 changes, not the 30 balances.
    EXPECT_EQ(growing.dormantDays, 19);
}

TEST(BalanceProjection, TheProjectionIsReproducibleWithItsGeneratorAndDeclinesTowardsZero)
{
    // The analysed trend is only a starting point; its summary, average and confidence are
    // overwritten to steer the projection directly.
    BalanceTrend variable = analyzeBalanceTrend(std::vector<double>(30, 500.0));
    variable.summary = u"Variable"_s;
    variable.avgChange = 10;
    variable.confidence = 0.4;
    // Two generators with one seed start in the same state, so equal results show that the
    // projection takes its chance from the generator it is given.
    std::mt19937_64 a(42), b(42);
    EXPECT_EQ(projectBalance30Days(variable, 500, a), projectBalance30Days(variable, 500, b));

    BalanceTrend declining = variable;
    declining.summary = u"Declining"_s;
    // Taking off 200 a day in full would bring 300 below zero on the second day, so this is where
    // the limit on each day's fall must take hold.
    declining.avgChange = -200;
    declining.confidence = 0.6;
    std::mt19937_64 c(1);
    const std::vector<double> down = projectBalance30Days(declining, 300, c);
    ASSERT_EQ(down.size(), 30u);
    EXPECT_GT(down.back(), 0.0) << "a tenth of what remains, never all of it";
    EXPECT_LT(down.back(), down.front());
    // Sorted when read from the end means that no day is higher than the one before it.
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
}

namespace {

/// Farm 7's finance types: top categories, two subcategories of "Feed", a produce category and labels.
void addFinanceTypes(FinanceFarm &f)
{
    // A subcategory names its parent in detail, by name and not by id. A top category has NULL
    // there, and "produce_type" marks the category that takes in bookings made on produce types.
    const struct {
        qint64 id;
        const char *name, *category, *detail;
    } types[] = {
        {200, "Feed", "transaction_category", nullptr},
        {201, "Layer Feed", "transaction_category", "Feed"},
        {202, "Broiler Feed", "transaction_category", "Feed"},
        {203, "Produce Sales", "transaction_category", "produce_type"},
        {300, "Business", "record_label", nullptr},
        {301, "Medical", "record_label", nullptr},
    };
    for (const auto &t : types) {
        f.exec(u"INSERT INTO types (type_id, type_name, type_type, detail, is_system, farm_id) VALUES (?, ?, ?, ?, 0, 7)"_s,
               {t.id, QString::fromUtf8(t.name), QString::fromUtf8(t.category),
                t.detail ? db::sql::Value(QString::fromUtf8(t.detail)) : db::sql::Value()});
    }
}

// The whole of March on farm 7, with both dates belonging to the range.
BreakdownQuery march(BreakdownKind kind, BreakdownGroup group)
{
    return {.farmId = 7, .kind = kind, .group = group, .firstDate = QDate(2026, 3, 1), .lastDate = QDate(2026, 3, 31)};
}

} // namespace

// A booking's subcategory may be a top category, a child of one, a produce type, an id without a
// type, or 0. Each has its own way into a group, and none is dropped from the total.
TEST(Breakdowns, CategoriesFallTogetherUnderTheirTopCategory)
{
    FinanceFarm f;
    addFinanceTypes(f);
    const qint64 day = f.today;
    f.book(1, "E", -30, day, 201);
    f.book(1, "E", -20, day, 202);                 // with Layer Feed under "Feed"
    f.book(2, "E", -10, day, 200);                 // 10.80, into "Feed" too
    // Subcategory 0 means none was chosen and ends under "uncategorized", while 999 in the next
    // booking points to a missing type and ends under "unknownCategory".
    f.book(1, "E", 5, day, 0);                     // stored positive: a cost counts by its size
    f.book(1, "E", -7, day, 999);                  // no such type
    f.book(1, "E", -9, day, ReportsFixture::kEggs); // a produce type: under the produce category
    f.book(1, "E", -1000, day, 201, {}, {}, true); // deleted
    f.book(1, "E", -1000, dayOf(QDate(2026, 2, 28)), 201); // outside the range
    const Breakdown costs = computeBreakdown(*f.database, march(BreakdownKind::costs, BreakdownGroup::categories));
    const json j = costs.toJson();
    ASSERT_EQ(j["items"].size(), 4u);
    // 30.00 + 20.00 + 10.80. The percentage is compared exactly, so it is written here as the same
    // division of cents, 6080 / 8180; dividing 60.8 by 81.8 might differ in the last digit.
    EXPECT_EQ(j["items"][0], (json{{"name", "Feed"}, {"amount", 60.8}, {"percentage", 6080.0 / 8180.0 * 100}}));
    EXPECT_EQ(j["items"][1]["name"], "Produce Sales");
    EXPECT_EQ(j["items"][2]["nameKey"], "financeBreakdowns.unknownCategory") << "the card words its own groups";
    EXPECT_EQ(j["items"][3],
              (json{{"nameKey", "financeBreakdowns.uncategorized"}, {"amount", 5.0}, {"percentage", 500.0 / 8180.0 * 100}}));
    // 60.80 + 9.00 + 7.00 + 5.00.
    EXPECT_EQ(j["totalAmount"], 81.8);
    EXPECT_EQ(j["itemCount"], 4);
    EXPECT_EQ(j["dataType"], "categories");
    EXPECT_EQ(j["startDate"], "2026-03-01T00:00:00.000");
    EXPECT_EQ(j["aggregationMethod"], "database");
}

// Twelve groups of 10, 20 and so on up to 120 add up to 780. Ten items are shown: the nine from
// 120 down to 40, and the rest together.
TEST(Breakdowns, PastTenGroupsTheNineLargestAndOther)
{
    FinanceFarm f;
    for (int i = 0; i < 12; ++i) {
        f.exec(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES (?, ?, "
               "'transaction_category', 0, 7)"_s,
               {400 + i, u"Income %1"_s.arg(i)});
        f.book(1, "I", 10.0 * (i + 1), f.today, 400 + i);
    }
    const json j = computeBreakdown(*f.database, march(BreakdownKind::income, BreakdownGroup::categories)).toJson();
    ASSERT_EQ(j["items"].size(), 10u);
    // The count is that of all groups before the cut, so it can be larger than the number of
    // items.
    EXPECT_EQ(j["itemCount"], 12);
    EXPECT_EQ(j["items"][0]["name"], "Income 11");
    EXPECT_EQ(j["items"][9], (json{{"nameKey", "financeBreakdowns.other"}, {"amount", 60.0}, {"percentage", 60.0 / 780.0 * 100}}))
        << "10 + 20 + 30";
    EXPECT_EQ(j["totalAmount"], 780.0);
    double percent = 0;
    // The shares must still add up to 100, which shows that the cut moved the small groups and
    // lost none.
    for (const json &item : j["items"])
        percent += item["percentage"].get<double>();
    EXPECT_NEAR(percent, 100.0, 1e-9);
}

// Unlike a missing category, a missing label leaves a booking out of the breakdown altogether,
// also out of its total.
TEST(Breakdowns, LabelsNameTheirGroupsAndEmptyRangesGiveNoItems)
{
    FinanceFarm f;
    addFinanceTypes(f);
    f.book(1, "I", 40, f.today, {}, 300);
    f.book(1, "I", 15, f.today, {}, 888);        // a label that was removed
    f.book(1, "I", 99, f.today);                 // no label: not in the label breakdown
    f.book(1, "E", -25, f.today, {}, 888);
    f.book(3, "I", 1000, f.today, {}, 301);      // the closed till: 7.70
    f.book(1, "I", -40, f.today, {}, 301);       // income that sums below zero keeps its sign
    const json income = computeBreakdown(*f.database, march(BreakdownKind::income, BreakdownGroup::labels)).toJson();
    ASSERT_EQ(income["items"].size(), 3u);
    EXPECT_EQ(income["items"][0]["name"], "Business");
    // A removed label is worded differently by kind: "label.noLabel" for income, "common.unknown"
    // for costs below.
    EXPECT_EQ(income["items"][1]["nameKey"], "label.noLabel");
    EXPECT_EQ(income["items"][2]["name"], "Medical");
    // 7.70 - 40.00. The sign is kept, so the total is 40.00 + 15.00 - 32.30 = 22.70 and this
    // item's share is about -142 %.
    EXPECT_EQ(income["items"][2]["amount"], -32.3);
    EXPECT_NEAR(income["items"][2]["percentage"].get<double>(), -32.3 / 22.7 * 100, 1e-9);
    const json costs = computeBreakdown(*f.database, march(BreakdownKind::costs, BreakdownGroup::labels)).toJson();
    EXPECT_EQ(costs["items"][0], (json{{"nameKey", "common.unknown"}, {"amount", 25.0}, {"percentage", 100.0}}));

    struct Case {
        const char *name;
        QDate first, last;
    };
    // The first two ranges touch or span days in March 2026, where the farm has bookings, so they
    // are empty because the range itself is refused. The third is a valid range that has none.
    for (const Case &c : {Case{"reversed", QDate(2026, 3, 31), QDate(2026, 3, 1)},
                          Case{"over ten years", QDate(2010, 1, 1), QDate(2026, 3, 31)},
                          Case{"no bookings", QDate(2025, 1, 1), QDate(2025, 1, 31)}}) {
        SCOPED_TRACE(c.name);
        BreakdownQuery q = march(BreakdownKind::income, BreakdownGroup::labels);
        q.firstDate = c.first;
        q.lastDate = c.last;
        const json j = computeBreakdown(*f.database, q).toJson();
        EXPECT_TRUE(j["items"].empty());
        EXPECT_EQ(j["totalAmount"], 0.0);
        // The currency is filled in even without items, so a card can still write its zero.
        EXPECT_EQ(j["currency"], "$");
    }
}

// The key uses day numbers and not timestamps, so two requests made at different hours of the same
// days share one result.
TEST(Breakdowns, TheRequestKeyHoldsTheCardsCalendarDays)
{
    // Late in the evening and at a fixed offset, so that a shift to another zone could change the
    // date. The key must keep 1 March as the card shows it; 30 days on is 31 March.
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 30), Qt::OffsetFromUTC, 3 * 3600);
    const DashboardRequest r =
        toRequest(RequestOperatingCostsData{7, start, start.addDays(30), u"labels"_s});
    EXPECT_EQ(r.requestKey(), u"operating_costs_7_labels_"_s + QString::number(dayOf(QDate(2026, 3, 1))) + u'_' +
                                  QString::number(dayOf(QDate(2026, 3, 31))));
    EXPECT_EQ(r.spec->dataKeys(r.inputs).front().key, u"operatingCostsLabelsData"_s);
    // For income, a grouping the request does not know falls back to labels.
    const DashboardRequest income = toRequest(RequestSourceOfIncomeData{7, start, start, u"whatever"_s});
    EXPECT_EQ(income.spec->dataKeys(income.inputs).front().key, u"sourceOfIncomeLabelsData"_s);
    EXPECT_EQ(*income.spec->feature, 805);
}

// Counts the SQL statements behind each figure on two farms of different size. Equal counts mean
// the work is done in a fixed number of queries and not in a loop over rows.
TEST(FinanceFigures, EachFigureRunsAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<std::vector<int>> counts;
    for (const int buildings : {1, 6}) {
        // Declared before the database, so the folder is removed only after the database object is
        // gone.
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        devserver::FarmShape shape = smallFarm(buildings, 2);
        // 40 bookings per account on the small farm and 240 on the large one, so a query per
        // booking would show clearly.
        shape.transactionsPerAccount = 40 * buildings;
        shape.reportDays = 60;
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", shape, 5));
        const qint64 today = *shape.lastReportDay;
        // The seed is set anew for each farm, so both projections start from the same generator
        // state.
        std::mt19937_64 random(3);
        std::vector<int> c;
        c.push_back(statementsOf(database, [&] { computeCashFlow(database, 1, today, CashFlowPeriod::past30Days); }));
        c.push_back(statementsOf(database, [&] { computeCashFlow(database, 1, today, CashFlowPeriod::past12Months); }));
        c.push_back(statementsOf(database, [&] { computeMonthFigures(database, 1, today); }));
        c.push_back(statementsOf(database, [&] { computeBalanceProjection(database, 1, today, random); }));
        c.push_back(statementsOf(database, [&] {
            computeBreakdown(database, {.farmId = 1, .kind = BreakdownKind::costs, .firstDate = dateOfDay(today - 60),
                                        .lastDate = dateOfDay(today)});
        }));
        counts.push_back(c);
        // Guards the comparison: on a farm without bookings the counts could match without proving
        // anything.
        EXPECT_NE(computeCashFlow(database, 1, today, CashFlowPeriod::past30Days).total, 0) << "the farm has bookings";
        database.close();
    }
    EXPECT_EQ(counts[0], counts[1]) << "no statement per booking, day or account";
    // Equal counts alone would allow a figure to run many statements on both farms, so the number
    // itself is limited too.
    for (const int n : counts[0])
        EXPECT_LE(n, 3);
}

} // namespace tolvane::dashboard::test

namespace tolvane::dashboard::test {

// Runs the jobs as a whole, from request inputs to the stored JSON, where the tests above call the
// calculations directly.
TEST(FinanceDashboard, ItsJobFillsTheBalanceAndBothMonthFigures)
{
    FinanceFarm f;
    f.book(1, "I", 100, f.today);
    f.book(2, "E", -10, f.today); // 10.80
    std::atomic_bool cancelled{false};
    const RequestInputs inputs{{u"farmId"_s, 7}, {u"day"_s, f.today}};
    // The last argument lists the data keys wanted; the job fills those and, as the second run
    // shows, leaves out the month figures when they are not asked for.
    const json all = runDashboardJob(f.options(), financeDashboardSpec().job, inputs, f.now, cancelled,
                                     {u"balanceData"_s, u"monthlyIncomeData"_s, u"monthlyExpensesData"_s});
    // The balance is read from the accounts. The two bookings above don't alter it, because
    // inserting a transaction row does not touch the account's stored balance.
    EXPECT_EQ(all["balanceData"], (json{{"totalBalance", 1216.0}, {"defaultCurrency", "USD"}}))
        << "the active accounts that count: 1000 + 200 x 1.08";
    EXPECT_EQ(all["monthlyIncomeData"], (json{{"monthlyIncome", 100.0}, {"currency", "USD"}, {"transactionCount", 1}}));
    EXPECT_EQ(all["monthlyExpensesData"],
              (json{{"monthlyExpenses", 10.8}, {"currency", "USD"}, {"transactionCount", 1}}));
    const json balanceOnly =
        runDashboardJob(f.options(), financeDashboardSpec().job, inputs, f.now, cancelled, {u"balanceData"_s});
    EXPECT_FALSE(balanceOnly.contains("monthlyIncomeData"));

    // Called without a list of keys, the job returns the projection's fields at the top level and
    // not under a data key.
    const json projection = runDashboardJob(f.options(), balanceProjectionSpec().job, inputs, f.now, cancelled);
    EXPECT_EQ(projection["balances"].size(), 61u);
    EXPECT_EQ(projection["currentBalance"], 1216.0);
}

} // namespace tolvane::dashboard::test
