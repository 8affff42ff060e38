/*
 * Builds the requests that the dashboard cards send. Each function returning a request list first
 * passes `askingFarm` with its card's feature code, and gives an empty list when that yields no
 * farm. Otherwise it fills an event with the farm, the card's limits or the user's selection, and
 * `toRequest` turns it into a request. Nothing is sent or remembered here: the farm state and the
 * time come in with the context, so the caller decides when to ask.
 */
#include "dashboard/data/cardrequests.h"

#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/financebreakdowns.h"
#include "dashboard/data/financefigures.h"
#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/trends.h"
#include "dashboard/data/transactionpages.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

/// The selected farm of a loaded state when the feature is granted; none otherwise (nothing is sent).
std::optional<qint64> askingFarm(const CardRequestContext &context, qint64 featureCode)
{
    // A context without a `hasFeature` function counts as granted; only a function that answers
    // false stops the request.
    if (context.hasFeature && !context.hasFeature(featureCode))
        return std::nullopt;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    // Loaded farm data can still have no farm selected, and that too yields no request.
    if (!loaded || !loaded->selectedFarmId)
        return std::nullopt;
    return loaded->selectedFarmId;
}

} // namespace

std::vector<DashboardRequest> farmSummaryRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 601);
    if (!farmId)
        return {};
    return {toRequest(RequestFarmDashboardData{*farmId},
                      RequestContext{context.farmData, context.now, {}, context.financeRight})};
}

std::vector<DashboardRequest> dataReportsCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 907);
    if (!farmId)
        return {};
    return {toRequest(RequestDataReportsData{*farmId, 5, u"data_reports_widget"_s},
                      RequestContext{context.farmData, context.now, {}, context.financeRight})};
}

std::vector<DashboardRequest> farmVisitCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 906);
    if (!farmId)
        return {};
    return {toRequest(RequestFarmVisitData{*farmId, 6, u"farm_visit_info_widget"_s},
                      RequestContext{context.farmData, context.now})};
}

// The request is built without a context, so it depends on nothing but the farm id and the fixed
// values given here.
std::vector<DashboardRequest> inventoryCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 904);
    if (!farmId)
        return {};
    return {toRequest(RequestInventoryInfoData{*farmId, 50, u"inventory_info_widget"_s})};
}

namespace {

// The one definition of the card's event, shared by the request it sends and by
// `produceSalesCardInputs`, so the inputs compared are those of the request really made.
RequestProduceSalesData produceSalesCardEvent(qint64 farmId)
{
    return RequestProduceSalesData{.farmId = farmId, .limit = 5, .offset = 0, .source = u"produce_sales_widget"_s};
}

} // namespace

namespace {

// The scope type "Farm" means no filter, so it becomes none; other names pass through unchanged.
// The comparison is case-sensitive, so "farm" would be passed on as a filter.
std::optional<QString> scopeFilterOf(const TrendSelection &selection)
{
    return selection.scopeType == u"Farm"_s ? std::nullopt : std::optional<QString>(selection.scopeType);
}

// Index 0 is the 30-day period; any other index, negative ones included, gives the 12 months.
QString trendPeriod(int periodIndex)
{
    return periodIndex != 0 ? u"past_12_months"_s : u"past_30_days"_s;
}

} // namespace

std::vector<DashboardRequest> produceSalesCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 908);
    if (!farmId)
        return {};
    return {toRequest(produceSalesCardEvent(*farmId),
                      RequestContext{context.farmData, context.now, {}, context.financeRight})};
}

std::vector<DashboardRequest> financeHeaderRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 801);
    if (!farmId)
        return {};
    const RequestContext now{context.farmData, context.now};
    // Both requests go out under the single feature code checked above, and share one context so
    // that they see the same farm state and time.
    return {toRequest(RequestFinanceDashboardData{*farmId, u"finance_dashboard"_s}, now),
            toRequest(RequestFarmDashboardData{*farmId}, now)};
}

std::vector<DashboardRequest> recentTransactionsCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 806);
    if (!farmId)
        return {};
    return {toRequest(RequestRecentTransactionsData{*farmId, 6})};
}

std::vector<DashboardRequest> balanceProjectionCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 804);
    if (!farmId)
        return {};
    return {toRequest(RequestBalanceProjectionChartData{*farmId}, RequestContext{context.farmData, context.now})};
}

// Gives one request per chart type, in the order of `chartTypes`; an empty list gives none, and a
// type listed twice is requested twice.
std::vector<DashboardRequest> cashFlowCardRequests(const CardRequestContext &context, const QStringList &chartTypes,
                                                   const QString &source)
{
    const std::optional<qint64> farmId = askingFarm(context, 802);
    if (!farmId)
        return {};
    const RequestContext now{context.farmData, context.now};
    std::vector<DashboardRequest> requests;
    for (const QString &type : chartTypes)
        requests.push_back(toRequest(RequestCashFlowChartData{*farmId, type, source}, now));
    return requests;
}

std::vector<DashboardRequest> breakdownCardRequests(const CardRequestContext &context, BreakdownCardKind kind,
                                                    const QDateTime &start, const QDateTime &end, bool labels)
{
    // The kind picks both the feature code and the event, and the two have to stay paired:
    // operating costs go with 803, every other kind with 805 and the income event.
    const bool costs = kind == BreakdownCardKind::operatingCosts;
    const std::optional<qint64> farmId = askingFarm(context, costs ? 803 : 805);
    if (!farmId)
        return {};
    const QString grouping = labels ? u"labels"_s : u"categories"_s;
    if (costs)
        return {toRequest(RequestOperatingCostsData{*farmId, start, end, grouping})};
    return {toRequest(RequestSourceOfIncomeData{*farmId, start, end, grouping})};
}

// Builds the card's request only to read its inputs, so neither the feature nor the loaded state
// is checked and the farm is the one passed in.
RequestInputs produceSalesCardInputs(qint64 farmId, const CardRequestContext &context)
{
    const DashboardRequest request = toRequest(produceSalesCardEvent(farmId),
                                               RequestContext{context.farmData, context.now, {}, context.financeRight});
    // Without the offset and limit, requests that differ only in the page they ask for have equal
    // inputs.
    return request.inputs.without({request.spec->offsetInput, request.spec->limitInput});
}

std::vector<DashboardRequest> feedWeightTrendCardRequests(const CardRequestContext &context,
                                                          const TrendSelection &selection)
{
    const std::optional<qint64> farmId = askingFarm(context, 905);
    if (!farmId)
        return {};
    // The scope id is passed on as selected even when `scopeFilterOf` turned the scope type into
    // none.
    const RequestFeedWeightTrendData event{*farmId, trendPeriod(selection.periodIndex), scopeFilterOf(selection),
                                           selection.scopeId, u"feed_weight_trend_widget"_s};
    return {toRequest(event, RequestContext{context.farmData, context.now})};
}

std::vector<DashboardRequest> productionTrendCardRequests(const CardRequestContext &context,
                                                          const TrendSelection &selection)
{
    const std::optional<qint64> farmId = askingFarm(context, 903);
    if (!farmId)
        return {};
    const RequestProductionTrendChartData event{*farmId, trendPeriod(selection.periodIndex), scopeFilterOf(selection),
                                                selection.scopeId, selection.produceTypeId,
                                                u"production_trend_widget"_s};
    return {toRequest(event, RequestContext{context.farmData, context.now})};
}

std::vector<DashboardRequest> healthTrendCardRequests(const CardRequestContext &context,
                                                      const HealthSelection &selection, const QString &source)
{
    const std::optional<qint64> farmId = askingFarm(context, 902);
    if (!farmId)
        return {};
    RequestHealthTrendChartData event{*farmId, trendPeriod(selection.periodIndex), std::nullopt, std::nullopt, source};
    // The custom range replaces the preset only when it is active and both dates are valid. With
    // an invalid end date and period index 0 the event keeps "past_30_days" and carries no custom
    // dates.
    if (selection.customActive && selection.customStart.isValid() && selection.customEnd.isValid()) {
        // The range's days from their local midnights: the job counts calendar days, both ends included.
        event.chartType = u"custom_range"_s;
        event.customStartDate = QDateTime(selection.customStart, QTime(0, 0));
        event.customEndDate = QDateTime(selection.customEnd, QTime(0, 0));
    }
    return {toRequest(event, RequestContext{context.farmData, context.now})};
}

std::vector<DashboardRequest> staffComparisonRequests(const CardRequestContext &context,
                                                      const StaffCompletionRequestFn &build, const QStringList &periods)
{
    const std::optional<qint64> farmId = askingFarm(context, 705);
    // An empty `build` function would throw when called, so it is treated like a missing farm.
    if (!farmId || !build)
        return {};
    std::vector<DashboardRequest> requests;
    for (const QString &period : periods) {
        // "current_month" is a trailing window of 30 days, not the calendar month; any other
        // period name gets 60 days. Both windows end today, so the longer one contains the
        // shorter.
        const DateWindow window = trailingDays(context.now, period == u"current_month"_s ? 30 : 60);
        // `build` may return none for a period, which is then left out, so the result can be
        // shorter than `periods` and is not matched to it by index.
        if (std::optional<DashboardRequest> request = build(*farmId, window, period, {context.farmData, context.now}))
            requests.push_back(std::move(*request));
    }
    return requests;
}

DateWindow trailingDays(const QDateTime &now, int days, const QTimeZone &zone)
{
    // The day is taken in `zone`, not in the zone `now` carries: 23:30 UTC on 4 March is already 5
    // March at UTC+2.
    const QDate today = now.toTimeZone(zone).date();
    // Both ends are midnights and both days count, hence `days - 1`: for 30 days on 30 June the
    // window runs from 1 June to 30 June, and for 1 day both ends are equal. The end names the
    // last day by its start, so compare by date to include the hours of today.
    return {QDateTime(today.addDays(-(days - 1)), QTime(0, 0), zone), QDateTime(today, QTime(0, 0), zone)};
}

} // namespace tolvane::dashboard
