// The overview's production batch, for the whole farm only: the profit-margin class, the runway of cash and
// feed, and the primary produce's revenue against the operating expenses. The weight reports of both windows
// (the 31 days to the range's end and the week to today) are read once, the operating expenses in one grouped
// statement; every figure is derived from those sums.

#include "dashboard/data/overviewmetrics.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/money.h"
#include "dashboard/data/trendrules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// The sums of one day window.
struct WindowSums {
    // The two days come first because the windows are built by position, as in {from, to}; the
    // sums then start at zero.
    qint64 from = 0, to = 0;
    double revenue = 0;  ///< primary produce at its price
    double feedCost = 0; ///< each feed at its price
    double feedUsed = 0; ///< every feed's quantity
    double expenses = 0; ///< operating expenses in the default currency
    bool holds(qint64 day) const { return day >= from && day <= to; }
    // Both ends count, as in holds(): the window from day 100 to day 107 has 8 days. The daily
    // averages divide by this number.
    qint64 days() const { return to - from + 1; }
};

using Prices = OverviewPrices;

// One read covers the span of both windows. A day inside both is added to both, and a day in the
// gap between them is read but added to neither.
void addReports(db::FarmDatabase &database, qint64 farmId, qint64 produce, const Prices &prices,
                std::array<WindowSums *, 2> windows)
{
    const qint64 from = std::min(windows[0]->from, windows[1]->from);
    const qint64 to = std::max(windows[0]->to, windows[1]->to);
    streamRows(database,
               u"SELECT report_date, feed_quantities, produce_quantities FROM feed_produce_weight_reports WHERE "
               "farm_id = ? AND report_date BETWEEN ? AND ?"_s,
               {farmId, from, to}, [&](sqlite3_stmt *s) {
                   const qint64 day = sqlite3_column_int64(s, 0);
                   double revenue = 0, cost = 0, used = 0;
                   // The view points into memory SQLite owns for the current row, so it must be
                   // parsed before the callback returns. A null column gives an empty view.
                   const auto text = [&](int column) {
                       const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
                       return t ? std::string_view(t, std::size_t(sqlite3_column_bytes(s, column))) : std::string_view();
                   };
                   parseQuantityMap(text(1), [&](qint64 type, double q) {
                       cost += prices.feedCost(type, q);
                       used += q;
                   });
                   parseQuantityMap(text(2), [&](qint64 type, double q) {
                       // Revenue counts the primary produce alone, while cost and quantity above
                       // take in each feed of the report.
                       if (type == produce)
                           revenue += prices.produceValue(type, q);
                   });
                   for (WindowSums *w : windows) {
                       if (w->holds(day)) {
                           w->revenue += revenue;
                           w->feedCost += cost;
                           w->feedUsed += used;
                       }
                   }
               });
}

/// Operating expenses of each window: per account the absolute sum in cents, converted by its own factor.
void addExpenses(db::FarmDatabase &database, qint64 farmId, const Prices &prices, const CurrencyContext &currency,
                 std::array<WindowSums *, 2> windows)
{
    // Without operating categories the IN list would match nothing, so the query is skipped and
    // the expenses stay 0.
    if (prices.operatingCategories.isEmpty())
        return;
    const qint64 from = std::min(windows[0]->from, windows[1]->from);
    const qint64 to = std::max(windows[0]->to, windows[1]->to);
    // Each amount is rounded to whole cents before summing, which keeps the sums exact integers.
    // Grouping by day as well as account lets the same rows be split over both windows.
    const auto rows =
        database
            .customSelect(u"SELECT date, account_id, SUM(CAST(ROUND(amount * 100) AS INTEGER)) FROM transactions "
                          "WHERE farm_id = ? AND deleted_at IS NULL AND record_type = 'E' AND date BETWEEN ? AND ? "
                          "AND subcategory IN (SELECT value FROM json_each(?)) GROUP BY date, account_id"_s,
                          {farmId, from, to, idListParameter(prices.operatingCategories)})
            .get();
    for (WindowSums *w : windows) {
        // The sign is dropped only after an account's days are summed, so opposite entries offset
        // each other: -1000 and 200 cents give 800, not 1200. Each window needs its own map for
        // this.
        QHash<qint64, Cents> perAccount;
        for (const db::sql::Row &row : rows) {
            const std::optional<qint64> day = rowInteger(row, 0), account = rowInteger(row, 1);
            if (day && account && w->holds(*day))
                perAccount[*account] += rowInteger(row, 2).value_or(0);
        }
        Cents total = 0;
        for (auto it = perAccount.cbegin(); it != perAccount.cend(); ++it) {
            // An account without a conversion factor is left out of the total, as its cents cannot
            // be added to another currency's.
            if (const std::optional<double> factor = currency.factorFor(it.key()))
                total += convertCents(std::abs(it.value()), *factor);
        }
        w->expenses = fromCents(total);
    }
}

// Sums the balances in cents after conversion. An account whose active flag is unset counts as
// active, a missing balance as 0 and a missing factor as 1.
double cashOf(const std::vector<db::Account> &accounts, const CurrencyContext &currency)
{
    Cents cash = 0;
    for (const db::Account &a : accounts) {
        if (!a.isActive.value_or(true) || a.excludeFromStats)
            continue;
        cash += convertCents(toCents(a.balance.value_or(0.0)), currency.factorFor(a.accountId).value_or(1.0));
    }
    return fromCents(cash);
}

} // namespace

// The tests run from the longest runway down, and what is left after the "critical" test is 14 to
// 29 days: 29 gives "bad", 13 gives "critical".
const char *financialHealthWord(qint64 days)
{
    // Codes: the screen words them.
    if (days >= 90)
        return "great";
    if (days >= 60)
        return "good";
    if (days >= 30)
        return "ok";
    if (days < 14)
        return "critical";
    return "bad";
}

// Each bound belongs to the higher class: a margin of 20 is class 4, 19.9 is class 3, and a loss
// is class 1.
int sustainabilityClass(double margin)
{
    if (margin >= 30)
        return 5;
    if (margin >= 20)
        return 4;
    if (margin >= 10)
        return 3;
    if (margin >= 0)
        return 2;
    return 1;
}

json computeOverviewProduction(db::FarmDatabase &database, const OverviewJobArgs &args)
{
    // Gives each asked key a value. It is the whole answer for other scopes, and for the farm the
    // starting point that the figures computed below overwrite.
    const auto defaults = [&] {
        json out = json::object();
        for (const QString &key : args.keys) {
            if (key == u"sustainabilityScore")
                out[key.toStdString()] = 1;
            else if (key == u"financialHealth")
                out[key.toStdString()] = "unknown";
            else
                out[key.toStdString()] = 0.0;
        }
        return out;
    };
    if (args.kind() != u"farm")
        return defaults(); // the economics exist for the whole farm only
    WindowSums month{args.endDay - 30, args.endDay};
    WindowSums week{args.today - 7, args.today};
    std::vector<db::Account> accounts;
    CurrencyContext currency;
    // The accounts have their own try, so that a failed read leaves the reports and the other
    // figures to go on; cash is then 0.
    try {
        accounts = database.select(database.accounts()).where(database.accounts().farmId().eq(args.farmId)).get();
        currency = currencyContextOf(accounts);
    } catch (const std::exception &e) {
        logJobFailure("overview accounts", e);
    }
    // The flags record how far the reads below have come. The catch uses them to name the part
    // that failed, so each must be set directly after its own read.
    bool reportsRead = false, expensesRead = false;
    double stock = 0;
    bool stockRead = false;
    try {
        ScopeSelection scope(database, args);
        const Prices prices = readOverviewPrices(database, args.farmId);
        addReports(database, args.farmId, scope.primaryProduce(), prices, {&month, &week});
        reportsRead = true;
        addExpenses(database, args.farmId, prices, currency, {&month, &week});
        expensesRead = true;
        stock = feedStockQuantity(database, args.farmId);
        stockRead = true;
    } catch (const std::exception &e) {
        if (!reportsRead)
            logJobFailure("overview production reports", e);
        else if (!expensesRead)
            logJobFailure("overview operating expenses", e);
        else
            logJobFailure("overview feed stock", e);
    }
    json out = defaults();
    for (const QString &key : args.keys) {
        const std::string k = key.toStdString();
        if (key == u"sustainabilityScore" && reportsRead) {
            const double r = month.revenue;
            // Revenue 1000 with feed 500 and expenses 300 leaves 200, a margin of 20 percent and
            // class 4. Without revenue the margin is set to -100, which avoids dividing by zero
            // and gives class 1.
            const double margin = r > 0 ? (r - month.feedCost - month.expenses) / r * 100.0 : -100.0;
            out[k] = sustainabilityClass(margin);
        } else if (key == u"operationalEfficiency" && reportsRead) {
            const double x = month.expenses;
            // Revenue as a percentage of expenses: 1500 against 1000 gives 150. No expenses count
            // as 100, and the result is held between 0 and 500.
            const double value = x <= 0 ? 100.0 : month.revenue > 0 ? month.revenue / x * 100.0 : 0.0;
            out[k] = std::clamp(value, 0.0, 500.0);
        } else if (key == u"financialHealth" && reportsRead) {
            // Costs of 800 over the window's 8 days burn 100 a day, so cash of 4500 lasts 45 days.
            // Without any burn the runway is 999, which reads as more than enough.
            const double burn = (week.feedCost + week.expenses) / double(week.days());
            const double cash = cashOf(accounts, currency);
            const qint64 runway = std::isfinite(burn) && burn > 0 ? qint64(std::floor(cash / burn)) : 999;
            const double use = week.feedUsed / double(week.days());
            // A stock that is unread or below 1 lasts 0 days, even when no feed was used.
            // Otherwise no use means 999.
            const qint64 feedDays = !stockRead || stock < 1 ? 0 : use > 0 ? qint64(std::floor(stock / use)) : 999;
            // The scarcer of the two decides: 45 days of cash but 20 days of feed give "bad".
            out[k] = financialHealthWord(std::min(runway, feedDays));
        }
    }
    return out;
}

} // namespace tolvane::dashboard
