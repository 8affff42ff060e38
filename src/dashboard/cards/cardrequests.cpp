/*
 * Builds the requests that dashboard cards send, each with a fixed limit and source. Every card
 * builder first passes through askingFarm, which checks the feature and then the selected farm,
 * and returns an empty vector when either is lacking. Builders whose request depends on the farm
 * data or the time hand over a RequestContext made from the card's own context. Two helpers stand
 * apart from that gate: one gives the produce sales inputs without paging, the other a window of
 * calendar days.
 */
#include "dashboard/cards/cardrequests.h"

#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/financefigures.h"
#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/transactionpages.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

/// The selected farm of a loaded state when the feature is granted; none otherwise (nothing is sent).
std::optional<qint64> askingFarm(const CardRequestContext &context, qint64 featureCode)
{
    // An empty hasFeature function counts as granted; only a function that answers false holds the
    // request back.
    if (context.hasFeature && !context.hasFeature(featureCode))
        return std::nullopt;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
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
    return {toRequest(RequestFarmDashboardData{*farmId}, RequestContext{context.farmData, context.now})};
}

std::vector<DashboardRequest> dataReportsCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 907);
    if (!farmId)
        return {};
    return {toRequest(RequestDataReportsData{*farmId, 5, u"data_reports_widget"_s})};
}

std::vector<DashboardRequest> farmVisitCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 906);
    if (!farmId)
        return {};
    return {toRequest(RequestFarmVisitData{*farmId, 6, u"farm_visit_info_widget"_s},
                      RequestContext{context.farmData, context.now})};
}

std::vector<DashboardRequest> inventoryCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 904);
    if (!farmId)
        return {};
    return {toRequest(RequestInventoryInfoData{*farmId, 50, u"inventory_info_widget"_s})};
}

namespace {

RequestProduceSalesData produceSalesCardEvent(qint64 farmId)
{
    // Both the card's request and produceSalesCardInputs are made from this one event, so a
    // changed limit or source cannot make them drift apart.
    return RequestProduceSalesData{.farmId = farmId, .limit = 5, .offset = 0, .source = u"produce_sales_widget"_s};
}

} // namespace

std::vector<DashboardRequest> produceSalesCardRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 908);
    if (!farmId)
        return {};
    return {toRequest(produceSalesCardEvent(*farmId))};
}

std::vector<DashboardRequest> financeHeaderRequests(const CardRequestContext &context)
{
    const std::optional<qint64> farmId = askingFarm(context, 801);
    if (!farmId)
        return {};
    // One context serves both requests, so they are built for the same moment and the same farm
    // data.
    const RequestContext now{context.farmData, context.now};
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

RequestInputs produceSalesCardInputs(qint64 farmId)
{
    // The inputs are taken from a real request and stripped of offset and limit, so what remains
    // does not depend on the page asked for. Neither the feature nor the farm state is checked
    // here; the caller brings the farm id.
    const DashboardRequest request = toRequest(produceSalesCardEvent(farmId));
    return request.inputs.without({request.spec->offsetInput, request.spec->limitInput});
}

DateWindow trailingDays(const QDateTime &now, int days, const QTimeZone &zone)
{
    // The current day is decided in `zone`, not in the zone `now` carries: 23:30 UTC is already
    // tomorrow in a zone two hours ahead.
    const QDate today = now.toTimeZone(zone).date();
    // Today counts as one of the days, hence days - 1: with 7 days and today the 10th, the window
    // runs from midnight on the 4th to the midnight that begins the 10th. One day gives equal
    // start and end.
    return {QDateTime(today.addDays(-(days - 1)), QTime(0, 0), zone), QDateTime(today, QTime(0, 0), zone)};
}

} // namespace tolvane::dashboard
