#pragma once

// The finance dashboard's figures over time: the cash flow of the last 30 days or 12 months, this month's
// income and expenses beside the total balance, and the balance of the last 30 days projected 30 days ahead.
// Every figure is in cents in the farm's default currency, on the farm's calendar, deleted bookings left out.

#include "dashboard/data/farmday.h"
#include "dashboard/data/money.h"
#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"

#include <QtCore/QDate>

#include <nlohmann/json.hpp>

#include <array>
#include <random>
#include <vector>

namespace tolvane::dashboard {

// --- cash flow ---------------------------------------------------------------------------------------------------

enum class CashFlowPeriod { past30Days, past12Months };

/// One point of a cash flow chart: a day or a month with the net of its bookings (income less expenses).
struct CashFlowPoint {
    /// The day, or the month's first day.
    QDate date;
    Cents net = 0;
};

struct CashFlow {
    CashFlowPeriod period = CashFlowPeriod::past30Days;
    /// Oldest first: 30 days ending on the farm's today, or 12 months ending with its current month.
    std::vector<CashFlowPoint> points;
    Cents total = 0;
    QString currencySymbol = QStringLiteral("$");

    /// The chart map: "dailyData" (the points), "totalCashFlow", "currency", "startDate", "endDate", "period".
    nlohmann::json toJson() const;
};

/// The cash flow ending on `today` (a day number of the farm's calendar): one grouped read.
CashFlow computeCashFlow(db::FarmDatabase &database, qint64 farmId, qint64 today, CashFlowPeriod period);

/// The cash flow card's chart, daily for the chart type "current_month" and monthly for any other, under
/// "cashFlowPast30DaysData" or "cashFlowPast12MonthsData".
struct RequestCashFlowChartData {
    qint64 farmId = 0;
    QString chartType{};
    QString source{};
};
/// Its row: feature 802, 2 s throttle lifted by a source that holds "refresh"; keyed by farm, period and the
/// farm's today (a new day is a new chart).
const RequestSpec &cashFlowSpec();
DashboardRequest toRequest(const RequestCashFlowChartData &event, const RequestContext &context);

// --- finance dashboard -------------------------------------------------------------------------------------------

/// This month's income or expenses (the amount spent, positive), its booking count.
struct MonthTotal {
    Cents amount = 0;
    qint64 count = 0;
};

struct MonthFigures {
    MonthTotal income, expenses;
    QString currency = QStringLiteral("USD");
};

/// The bookings of the calendar month that holds `today`, each account by its own factor.
MonthFigures computeMonthFigures(db::FarmDatabase &database, qint64 farmId, qint64 today);

/// The finance dashboard's three figures: "balanceData", "monthlyIncomeData", "monthlyExpensesData".
struct RequestFinanceDashboardData {
    qint64 farmId = 0;
    QString source{};
};
/// Its row: feature 801, 2 s throttle lifted by "data_fully_loaded", keyed by farm and the farm's today.
const RequestSpec &financeDashboardSpec();
DashboardRequest toRequest(const RequestFinanceDashboardData &event, const RequestContext &context);

// --- balance projection ------------------------------------------------------------------------------------------

/// The trend of a run of balances (oldest first), in currency units.
struct BalanceTrend {
    double avgChange = 0;
    double confidence = 0;
    QString summary = QStringLiteral("Insufficient data");
    double activityRatio = 0;
    double recentActivityRatio = 0;
    qint64 activeDays = 0;
    qint64 dormantDays = 0;
    /// False for fewer than 7 balances: only the first three fields mean something.
    bool full = false;
};

BalanceTrend analyzeBalanceTrend(const std::vector<double> &balances);

/// 30 balances after `current`, nearest first, drawn from `random` where the trend's class varies; never below 0.
std::vector<double> projectBalance30Days(const BalanceTrend &trend, double current, std::mt19937_64 &random);

struct BalanceProjection {
    /// The balance at the start of each of the last 30 days (today's included), oldest first: not clamped.
    std::vector<Cents> past;
    Cents current = 0;
    std::vector<double> projected;
    BalanceTrend trend;
    qint64 today = 0;
    QString currencySymbol = QStringLiteral("$");

    /// The result map: "balances" (61), "categories" (61 labels), "currency", "currentBalance", "balance30Ago",
    /// "balance15Ago", "balanceIn15", "balanceIn30", "trendSummary", "trendConfidence".
    nlohmann::json toJson() const;
};

/// The accounts that count (active, not excluded from statistics): their balances now, less each day's changes
/// back to the start of each of the last 30 days, in one grouped read; then the trend and the projection.
BalanceProjection computeBalanceProjection(db::FarmDatabase &database, qint64 farmId, qint64 today,
                                           std::mt19937_64 &random);

/// The balance projection card: "balanceProjectionChartData".
struct RequestBalanceProjectionChartData {
    qint64 farmId = 0;
};
/// Its row: feature 804, 2 s throttle, no bypass; keyed by farm and the farm's today.
const RequestSpec &balanceProjectionSpec();
DashboardRequest toRequest(const RequestBalanceProjectionChartData &event, const RequestContext &context);

/// The farm's today from the loaded farm data (its zone) at the context's "now".
qint64 farmTodayOf(const RequestContext &context);

} // namespace tolvane::dashboard
