#pragma once

// The standard request of each card: the events it sends, with their limits, sources and windows. A builder
// sends nothing when the card's feature is denied or the farm data is not loaded with a selected farm.

#include "dashboard/data/requestspec.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <functional>
#include <vector>

namespace tolvane::dashboard {

/// What a builder reads when the card asks.
struct CardRequestContext {
    const farm::FarmDataState &farmData;
    std::function<bool(qint64)> hasFeature;
    QDateTime now;
    /// Whether the signed-in user sees the farm's money (the store's RequestContext::financeRight).
    bool financeRight = true;
};

/// A card's standard request as a value, for a card whose request comes from elsewhere.
using CardRequestBuilder = std::function<std::vector<DashboardRequest>(const CardRequestContext &context)>;

/// The farm summary strip: RequestFarmDashboardData (feature 601).
std::vector<DashboardRequest> farmSummaryRequests(const CardRequestContext &context);
/// The data reports card: RequestDataReportsData, limit 5, source "data_reports_widget" (feature 907).
std::vector<DashboardRequest> dataReportsCardRequests(const CardRequestContext &context);

/// The farm visit card: RequestFarmVisitData, limit 6, source "farm_visit_info_widget" (feature 906).
std::vector<DashboardRequest> farmVisitCardRequests(const CardRequestContext &context);
/// The inventory card: RequestInventoryInfoData, limit 50, source "inventory_info_widget" (feature 904).
std::vector<DashboardRequest> inventoryCardRequests(const CardRequestContext &context);
/// The finance header: RequestFinanceDashboardData, source "finance_dashboard", and RequestFarmDashboardData for
/// today's figures (feature 801).
std::vector<DashboardRequest> financeHeaderRequests(const CardRequestContext &context);
/// The recent transactions card: RequestRecentTransactionsData, limit 6 (feature 806).
std::vector<DashboardRequest> recentTransactionsCardRequests(const CardRequestContext &context);
/// The balance projection card: RequestBalanceProjectionChartData (feature 804).
std::vector<DashboardRequest> balanceProjectionCardRequests(const CardRequestContext &context);
/// The cash flow card: RequestCashFlowChartData of each chart type ("current_month", "quarterly") with `source`
/// (feature 802).
std::vector<DashboardRequest> cashFlowCardRequests(const CardRequestContext &context, const QStringList &chartTypes,
                                                   const QString &source);
/// The operating-costs (feature 803) or source-of-income (feature 805) card: its breakdown of the range by
/// "categories" or "labels".
enum class BreakdownCardKind { operatingCosts, sourceOfIncome };
std::vector<DashboardRequest> breakdownCardRequests(const CardRequestContext &context, BreakdownCardKind kind,
                                                    const QDateTime &start, const QDateTime &end, bool labels);
/// The produce sales card: RequestProduceSalesData, limit 5 from offset 0, no produce type, no dates, source
/// "produce_sales_widget" (feature 908).
std::vector<DashboardRequest> produceSalesCardRequests(const CardRequestContext &context);
/// The inputs the sales card's list is kept under (its request's, less the page; the member's scope and finance
/// right too): the card reads only a list of these, whatever else a full view with filters stored under the
/// same key.
RequestInputs produceSalesCardInputs(qint64 farmId, const CardRequestContext &context);

/// What the feed and weight and the production cards ask for: the period tab (0 the last 30 days, else the
/// last 12 months), the scope ("Farm" for the whole farm) and, for production, the produce type picked.
struct TrendSelection {
    int periodIndex = 0;
    QString scopeType = QStringLiteral("Farm");
    std::optional<qint64> scopeId{};
    std::optional<qint64> produceTypeId{};
    bool operator==(const TrendSelection &) const = default;
};
/// RequestFeedWeightTrendData, source "feed_weight_trend_widget" (feature 905); no scope filter for the farm.
std::vector<DashboardRequest> feedWeightTrendCardRequests(const CardRequestContext &context,
                                                          const TrendSelection &selection);
/// RequestProductionTrendChartData, source "production_trend_widget" (feature 903); no produce type picked lets
/// the store chart the farm's primary produce.
std::vector<DashboardRequest> productionTrendCardRequests(const CardRequestContext &context,
                                                          const TrendSelection &selection);

/// What the health card shows: a period tab, or a picked range of calendar days (both days counted).
struct HealthSelection {
    int periodIndex = 0;
    bool customActive = false;
    QDate customStart{};
    QDate customEnd{};
    bool operator==(const HealthSelection &) const = default;
};
/// RequestHealthTrendChartData for what the card shows (feature 902): "custom_range" with the range's days while
/// one is picked, else the tab's period.
std::vector<DashboardRequest> healthTrendCardRequests(const CardRequestContext &context,
                                                      const HealthSelection &selection, const QString &source);

struct DateWindow;
/// Builds the staff completion request of one period ("current_month" over the last 30 days, "last_60_days"
/// over the last 60) for a farm; the store row that computes it is handed in by whoever owns it.
using StaffCompletionRequestFn = std::function<std::optional<DashboardRequest>(
    qint64 farmId, const DateWindow &window, const QString &period, const RequestContext &context)>;
/// The staff comparison's requests for `periods` (feature 705); nothing without a builder.
std::vector<DashboardRequest> staffComparisonRequests(const CardRequestContext &context,
                                                      const StaffCompletionRequestFn &build, const QStringList &periods);

/// A window of `days` calendar days ending today in `zone`: from local midnight `days - 1` days ago to today's
/// local midnight. Counted in calendar days, so summer time never moves the start off midnight.
struct DateWindow {
    QDateTime start;
    QDateTime end;
};
DateWindow trailingDays(const QDateTime &now, int days, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace tolvane::dashboard
