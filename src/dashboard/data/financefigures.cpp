/*
 * Computes the cash-flow chart, the month's income and expenses, and the balance projection, each
 * in the farm's default currency and each with the request spec that runs it. The toRequest
 * functions fix the farm's current day as an input, and the jobs count from that day instead of
 * reading the clock. Transaction totals come per day or month and are converted by a currency
 * context built from the farm's accounts. The projection rebuilds past balances backwards from
 * today's, classifies their movement and extends it with random steps.
 */
#include "dashboard/data/financefigures.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/transactiontotals.h"
#include "locale/translations.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// Today is one of them, so a past window starts at today - 29. The projection runs the same number
// of days ahead.
constexpr int kDays = 30;
// The current, unfinished month is one of them.
constexpr int kMonths = 12;

/// Local midnight of a calendar date as the figures' ISO text (no zone: a date of the farm's calendar).
std::string midnightText(const QDate &date)
{
    return QString(date.toString(Qt::ISODate) + u"T00:00:00.000"_s).toStdString();
}

// Inactive accounts are included: the currency context is built from the whole list, and callers
// leave them out where they must not count.
std::vector<db::Account> readAccounts(db::FarmDatabase &database, qint64 farmId)
{
    return database.select(database.accounts()).where(database.accounts().farmId().eq(farmId)).get();
}

// An account whose flag is null counts as active.
std::vector<db::Account> activeOnly(const std::vector<db::Account> &accounts)
{
    std::vector<db::Account> out;
    for (const db::Account &a : accounts) {
        if (a.isActive.value_or(true))
            out.push_back(a);
    }
    return out;
}

} // namespace

// The day in the farm's own time zone, or in UTC while no farm is loaded. As a request input it
// makes a new day a different request.
qint64 farmTodayOf(const RequestContext &context)
{
    const farm::FarmDataFields &fields = farm::farmData(context.farmData);
    const QString zone = fields.farm ? fields.farm->timezone : u"UTC"_s;
    return FarmDay::at(zone, context.now).today;
}

// --- cash flow ---------------------------------------------------------------------------------------------------

CashFlow computeCashFlow(db::FarmDatabase &database, qint64 farmId, qint64 today, CashFlowPeriod period)
{
    CashFlow flow;
    flow.period = period;
    const CurrencyContext currency = loadCurrencyContext(database, farmId);
    flow.currencySymbol = currency.currencySymbol;
    const bool daily = period == CashFlowPeriod::past30Days;
    const QDate todayDate = dateOfDay(today);
    // Set to the 1st before stepping back, since a 31st would be shortened in months with fewer
    // days. From 15 March 2024 this gives 1 April 2023.
    const QDate firstMonth = QDate(todayDate.year(), todayDate.month(), 1).addMonths(-(kMonths - 1));
    const qint64 firstDay = daily ? today - (kDays - 1) : dayOf(firstMonth);
    // Month periods must count up by one a month, across the turn of the year too, for the
    // subtraction below to give an index.
    const qint64 firstPeriod = daily ? firstDay : monthPeriodOf(firstDay);
    const int count = daily ? kDays : kMonths;

    // One slot per day or month, so a period without bookings still becomes a point, with 0.
    std::vector<IncomeAndExpenses> sums(static_cast<std::size_t>(count));
    // The read ends today, so bookings dated later in the current month are not in its point.
    for (const TransactionTotal &t :
         transactionTotals(database, farmId, firstDay, today, daily ? TotalsBy::day : TotalsBy::month)) {
        const qint64 index = t.period - firstPeriod;
        if (index >= 0 && index < count)
            sums[std::size_t(index)].add(t, currency);
    }
    for (int i = 0; i < count; ++i) {
        const QDate date = daily ? dateOfDay(firstDay + i) : firstMonth.addMonths(i);
        flow.points.push_back({date, sums[std::size_t(i)].net()});
        flow.total += sums[std::size_t(i)].net();
    }
    return flow;
}

// Both periods put their points under "dailyData"; the fields of a point tell days from months.
json CashFlow::toJson() const
{
    const bool daily = period == CashFlowPeriod::past30Days;
    json points = json::array();
    for (std::size_t i = 0; i < this->points.size(); ++i) {
        const CashFlowPoint &p = this->points[i];
        if (daily) {
            points.push_back({{"day", p.date.day()},
                              {"amount", fromCents(p.net)},
                              {"label", std::to_string(p.date.day())},
                              {"date", midnightText(p.date)},
                              {"dayIndex", i},
                              {"dateKey", p.date.toString(u"yyyy-MM-dd"_s).toStdString()}});
        } else {
            // The month label is always English, whatever the system's language.
            points.push_back({{"month", p.date.month()},
                              {"year", p.date.year()},
                              {"amount", fromCents(p.net)},
                              {"label", QLocale(QLocale::English).toString(p.date, u"MMM"_s).toStdString()},
                              {"date", midnightText(p.date)},
                              {"monthKey", p.date.toString(u"yyyy-MM"_s).toStdString()},
                              {"monthIndex", i}});
        }
    }
    const QDate first = this->points.empty() ? QDate() : this->points.front().date;
    const QDate last = this->points.empty() ? QDate() : this->points.back().date;
    // The daily chart ends where tomorrow starts; the monthly one on the current month's last day.
    const QDate end = daily ? last.addDays(1) : last.addMonths(1).addDays(-1);
    // For a last monthly point of 1 March the end is 31 March. Without points both dates are
    // invalid and become null.
    return {{"dailyData", std::move(points)},
            {"totalCashFlow", fromCents(total)},
            {"currency", currencySymbol.toStdString()},
            {"startDate", first.isValid() ? json(midnightText(first)) : json(nullptr)},
            {"endDate", end.isValid() ? json(midnightText(end)) : json(nullptr)},
            {"period", daily ? "past_30_days" : "past_12_months"}};
}

const RequestSpec &cashFlowSpec()
{
    static const RequestSpec spec{
        .prefix = u"cash_flow_chart"_s,
        .feature = 802,
        .throttle = Throttle::long2s,
        .bypassWords = {u"refresh"_s},
        .dependsOn = {u"transactions"_s, u"accounts"_s},
        .dataKeys =
            [](const RequestInputs &inputs) {
                const bool daily = inputs.value(u"period") == "past_30_days";
                return std::vector<DataKeyRule>{{daily ? u"cashFlowPast30DaysData"_s : u"cashFlowPast12MonthsData"_s}};
            },
        .job =
            [](JobContext &context) {
                const RequestInputs &in = context.inputs;
                // Any period text other than "past_30_days" means twelve months; toRequest writes
                // only these two.
                const CashFlowPeriod period = in.value(u"period") == "past_30_days" ? CashFlowPeriod::past30Days
                                                                                     : CashFlowPeriod::past12Months;
                return computeCashFlow(context.database, in.farmId().value_or(0), in.integer(u"day").value_or(0),
                                       period)
                    .toJson();
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestCashFlowChartData &event, const RequestContext &context)
{
    // The chart type "current_month" stands for the last 30 days, not for the calendar month.
    const bool daily = event.chartType == u"current_month"_s;
    return {&cashFlowSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"period"_s, daily ? "past_30_days" : "past_12_months"},
                          {u"day"_s, farmTodayOf(context)}},
            event.source};
}

// --- finance dashboard -------------------------------------------------------------------------------------------

namespace {

// Takes the currency context from the caller, so the dashboard job can use the accounts it has
// already read.
MonthFigures monthFiguresOf(db::FarmDatabase &database, qint64 farmId, qint64 today, const CurrencyContext &currency)
{
    MonthFigures figures;
    figures.currency = currency.defaultCurrency;
    const QDate date = dateOfDay(today);
    const QDate first(date.year(), date.month(), 1);
    IncomeAndExpenses sums;
    // Runs to the month's last day, not to today: for 10 February 2024 it reads the 1st to the
    // 29th, so bookings dated ahead in the month count.
    for (const TransactionTotal &t :
         transactionTotals(database, farmId, dayOf(first), dayOf(first.addMonths(1)) - 1, TotalsBy::day))
        sums.add(t, currency);
    figures.income = {sums.income, sums.incomeCount};
    figures.expenses = {sums.spent(), sums.expenseCount};
    return figures;
}

} // namespace

// For callers without a currency context: loads one and passes it on.
MonthFigures computeMonthFigures(db::FarmDatabase &database, qint64 farmId, qint64 today)
{
    return monthFiguresOf(database, farmId, today, loadCurrencyContext(database, farmId));
}

const RequestSpec &financeDashboardSpec()
{
    static const RequestSpec spec{
        .prefix = u"finance_dashboard"_s,
        .feature = 801,
        .throttle = Throttle::long2s,
        .bypassWords = {u"data_fully_loaded"_s},
        .dependsOn = {u"transactions"_s, u"accounts"_s},
        .dataKeys =
            [](const RequestInputs &) {
                return std::vector<DataKeyRule>{
                    {u"balanceData"_s}, {u"monthlyIncomeData"_s}, {u"monthlyExpensesData"_s}};
            },
        .resultPerKey = true,
        .job =
            [](JobContext &context) {
                const qint64 farmId = context.inputs.farmId().value_or(0);
                // Read once for both parts. The balance uses the active accounts only, the month's
                // figures all of them for their currencies.
                const std::vector<db::Account> accounts = readAccounts(context.database, farmId);
                json out = json::object();
                if (context.keys.contains(u"balanceData"_s))
                    out["balanceData"] = computeBalanceData(activeOnly(accounts))["balanceData"];
                // One read of the month yields both figures, so asking for either key fills both.
                if (context.keys.contains(u"monthlyIncomeData"_s) || context.keys.contains(u"monthlyExpensesData"_s)) {
                    const MonthFigures m = monthFiguresOf(context.database, farmId,
                                                          context.inputs.integer(u"day").value_or(0),
                                                          currencyContextOf(accounts));
                    const std::string currency = m.currency.toStdString();
                    out["monthlyIncomeData"] = {{"monthlyIncome", fromCents(m.income.amount)},
                                                {"currency", currency},
                                                {"transactionCount", m.income.count}};
                    out["monthlyExpensesData"] = {{"monthlyExpenses", fromCents(m.expenses.amount)},
                                                  {"currency", currency},
                                                  {"transactionCount", m.expenses.count}};
                }
                return out;
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestFinanceDashboardData &event, const RequestContext &context)
{
    return {&financeDashboardSpec(),
            RequestInputs{{u"farmId"_s, event.farmId}, {u"day"_s, farmTodayOf(context)}}, event.source};
}

// --- balance projection ------------------------------------------------------------------------------------------

BalanceTrend analyzeBalanceTrend(const std::vector<double> &b)
{
    BalanceTrend trend;
    const std::size_t n = b.size();
    // Fewer than seven balances are too few to judge: the trend goes back as constructed, with
    // `full` not set. Past this point there are at least six changes, so no division below is by
    // zero.
    if (n < 7)
        return trend;
    trend.full = true;
    std::vector<double> changes;
    // n balances give n - 1 changes, 29 for the usual 30.
    for (std::size_t i = 1; i < n; ++i)
        changes.push_back(b[i] - b[i - 1]);
    // A change of exactly 10 either way is not active.
    const auto active = [](double c) { return std::abs(c) > 10.0; };
    for (const double c : changes)
        trend.activeDays += active(c) ? 1 : 0;
    trend.dormantDays = qint64(changes.size()) - trend.activeDays;
    trend.activityRatio = double(trend.activeDays) / double(changes.size());
    // The last seven changes, or all six when there are just seven balances.
    const std::size_t recentCount = std::min<std::size_t>(7, changes.size());
    const std::vector<double> recent(changes.end() - std::ptrdiff_t(recentCount), changes.end());
    qint64 recentActive = 0;
    double recentSum = 0, allSum = 0;
    for (const double c : recent) {
        recentActive += active(c) ? 1 : 0;
        recentSum += c;
    }
    for (const double c : changes)
        allSum += c;
    trend.recentActivityRatio = double(recentActive) / double(recent.size());
    // Tested first, so a quiet month stays dormant even if its last week was busy. Of 29 changes,
    // 5 active ones (0.17) are dormant and 6 (0.21) are not.
    if (trend.activityRatio < 0.2) {
        trend.summary = u"Dormant"_s;
        trend.confidence = 0.8;
        trend.avgChange = 0;
    } else if (trend.recentActivityRatio > 0.5 && trend.activityRatio > 0.3) {
        // The recent mean decides the word and, damped to 70 %, the daily step: a mean of 80 is
        // "Growing" with 56 a day. From -50 to 50 it is "Variable".
        const double mean = recentSum / double(recent.size());
        trend.summary = mean > 50 ? u"Growing"_s : mean < -50 ? u"Declining"_s : u"Variable"_s;
        trend.confidence = 0.6;
        trend.avgChange = mean * 0.7;
    } else {
        // With no clear recent movement the mean of all changes is used, damped to 30 %: 20 a day
        // becomes 6.
        trend.summary = u"Variable"_s;
        trend.confidence = 0.4;
        trend.avgChange = allSum / double(changes.size()) * 0.3;
    }
    qint64 low = 0;
    for (const double v : b)
        low += v < 10 ? 1 : 0;
    // Comes last because it overrides whatever was chosen above; the activity figures stay as
    // measured. Of 30 balances at least 22 must lie below 10, negative ones included.
    if (double(low) > 0.7 * double(n)) {
        trend.summary = u"New Activity"_s;
        trend.confidence = 0.7;
        trend.avgChange = 0;
    }
    return trend;
}

// Each day builds on the one before, starting at `current`. The generator comes from the caller,
// so the same state gives the same path; adding or reordering draws changes every later value.
std::vector<double> projectBalance30Days(const BalanceTrend &trend, double current, std::mt19937_64 &random)
{
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double a = trend.avgChange, c = trend.confidence, p = trend.activityRatio;
    const QString &s = trend.summary;
    std::vector<double> out;
    double x = current;
    for (int i = 0; i < kDays; ++i) {
        double d = 0;
        // No drift here: on days 0, 7, 14, 21 and 28 there is a 30 % chance of a step between -50
        // and 50, and the balance otherwise stands still.
        if (s == u"Dormant"_s || s == u"New Activity"_s) {
            if (i % 7 == 0 && uniform(random) < 0.3)
                d = (uniform(random) - 0.5) * 100.0;
        } else if (s == u"Growing"_s) {
            // The step fades with time. With a = 56 and c = 0.6 it is 33.6 on the first day and
            // about 16.7 at i = 14. Farms active on more than half of the days get noise of up to
            // 10 either way.
            d = std::exp(-0.05 * i) * a * c;
            if (p > 0.5)
                d += (uniform(random) - 0.5) * 20.0;
        } else if (s == u"Declining"_s) {
            d = std::exp(-0.05 * i) * a * c;
            // A fall that would pass zero takes a tenth of what is left instead: 20 with a step of
            // -30 goes to 18.
            if (x + d < 0)
                d = -0.1 * x;
        } else {
            // A steady small step, with noise of up to 25 either way on every third day: a = 6 and
            // c = 0.4 give 1.2 a day.
            d = a * c * 0.5;
            if (i % 3 == 0)
                d += (uniform(random) - 0.5) * 50.0;
        }
        // No projected value is below 0, whatever the starting balance.
        x = std::max(0.0, x + d);
        out.push_back(x);
    }
    return out;
}

BalanceProjection computeBalanceProjection(db::FarmDatabase &database, qint64 farmId, qint64 today,
                                           std::mt19937_64 &random)
{
    BalanceProjection projection;
    projection.today = today;
    const std::vector<db::Account> accounts = readAccounts(database, farmId);
    const CurrencyContext currency = currencyContextOf(accounts);
    projection.currencySymbol = currency.currencySymbol;
    // The accounts whose balances make up `current`. The changes below must be limited to the same
    // set, or the past balances would not fit today's.
    QSet<qint64> counted;
    for (const db::Account &a : accounts) {
        if (!a.isActive.value_or(true) || a.excludeFromStats)
            continue;
        counted.insert(a.accountId);
        // A missing balance counts as 0, and an account without a factor is taken unconverted.
        projection.current += convertCents(toCents(a.balance.value_or(0.0)), currency.factorFor(a.accountId).value_or(1.0));
    }

    // Each day's change of the counted accounts. A transfer is in its source account's currency on both legs,
    // so one between two counted accounts changes nothing; one to or from an account left out does.
    const qint64 firstDay = today - (kDays - 1);
    std::array<Cents, kDays> change{};
    for (const TransactionTotal &t : transactionTotals(database, farmId, firstDay, today, TotalsBy::day)) {
        // The index is not checked: it relies on the totals staying within the days asked for,
        // firstDay to today.
        Cents &day = change[std::size_t(t.period - firstDay)];
        if (t.recordType == u"I"_s || t.recordType == u"E"_s) {
            // Added with its stored sign, so an expense, stored negative, lowers the day.
            if (counted.contains(t.accountId))
                day += convertCents(t.cents, currency.factorFor(t.accountId).value_or(1.0));
        } else if (t.recordType == u"T"_s) {
            // The source account's factor applies; the target's stands in only when the source has
            // none.
            std::optional<double> factor = currency.factorFor(t.accountId);
            if (!factor && t.toAccountId)
                factor = currency.factorFor(*t.toAccountId);
            if (!factor)
                continue;
            // The size alone is converted, as the two legs below set the sign. 100 moved from a
            // counted account to one left out gives -100; between two counted ones, -100 and +100
            // cancel out.
            const Cents moved = convertCents(std::abs(t.cents), *factor);
            if (counted.contains(t.accountId))
                day -= moved;
            if (t.toAccountId && counted.contains(*t.toAccountId))
                day += moved;
        }
    }
    // The balance at the start of day d is today's less every change from d on (a suffix sum).
    projection.past.assign(kDays, 0);
    Cents fromDayOn = 0;
    for (int i = kDays - 1; i >= 0; --i) {
        // With 1,000 now, +200 today and -50 yesterday, today started at 1,000 - 200 = 800 and
        // yesterday at 1,000 - 150 = 850.
        fromDayOn += change[std::size_t(i)];
        projection.past[std::size_t(i)] = projection.current - fromDayOn;
    }
    std::vector<double> past;
    // In currency units, not cents, because the trend's limits of 10 and 50 are in units.
    for (const Cents c : projection.past)
        past.push_back(fromCents(c));
    // These are balances at the start of each day, so today's own change is not in the trend; it
    // does reach the projection, which starts from the current balance.
    projection.trend = analyzeBalanceTrend(past);
    projection.projected = projectBalance30Days(projection.trend, fromCents(projection.current), random);
    return projection;
}

json BalanceProjection::toJson() const
{
    json balances = json::array(), categories = json::array();
    const QDate todayDate = dateOfDay(today);
    for (std::size_t i = 0; i < past.size(); ++i) {
        balances.push_back(fromCents(past[i]));
        // With 30 past values, i = 0 gives today - 29 and i = 29 gives today, so today's date
        // stands just before "Today".
        categories.push_back(todayDate.addDays(qint64(i) - qint64(past.size()) + 1).toString(u"MM/dd"_s).toStdString());
    }
    // The first label is 29 days ago, the 30th today's date; "Today" stands for the balance now, in the English
    // table's word, which the chart puts in the language.
    balances.push_back(fromCents(current));
    categories.push_back(locale::Translations::english()->translate(u"timeRelative.today"_s).toStdString());
    for (std::size_t i = 0; i < projected.size(); ++i) {
        // Passed through cents to round the projected value to two decimals.
        balances.push_back(fromCents(toCents(projected[i])));
        categories.push_back(todayDate.addDays(qint64(i) + 1).toString(u"MM/dd"_s).toStdString());
    }
    // The fixed positions below rely on 30 past values, the current one at 30 and 30 projected
    // ones. Index 14 is 15 days back, 45 is projected[14], 15 days ahead, and 60 is the last, 30
    // days ahead. A position past the end gives 0.
    const auto at = [&](std::size_t i) { return i < balances.size() ? balances[i] : json(0.0); };
    // The balances are copied, not moved, because the at() calls further down still read them.
    return {{"balances", balances},
            {"categories", std::move(categories)},
            {"currency", currencySymbol.toStdString()},
            {"currentBalance", fromCents(current)},
            {"balance30Ago", at(0)},
            {"balance15Ago", at(14)},
            {"balanceIn15", at(45)},
            {"balanceIn30", at(60)},
            {"trendSummary", trend.summary.toStdString()},
            {"trendConfidence", trend.confidence}};
}

const RequestSpec &balanceProjectionSpec()
{
    static const RequestSpec spec{
        .prefix = u"balance_projection"_s,
        .feature = 804,
        .throttle = Throttle::long2s,
        .dependsOn = {u"transactions"_s, u"accounts"_s},
        .dataKeys = singleKey(u"balanceProjectionChartData"_s),
        .job =
            [](JobContext &context) {
                // Seeded anew on each run, so the projected half can differ between runs on the
                // same data.
                std::mt19937_64 random(std::random_device{}());
                return computeBalanceProjection(context.database, context.inputs.farmId().value_or(0),
                                                context.inputs.integer(u"day").value_or(0), random)
                    .toJson();
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestBalanceProjectionChartData &event, const RequestContext &context)
{
    return {&balanceProjectionSpec(),
            RequestInputs{{u"farmId"_s, event.farmId}, {u"day"_s, farmTodayOf(context)}}, {}};
}

} // namespace tolvane::dashboard
