/*
 * Connects the dashboard's request events to the store and defines the row for the latest data
 * reports. An incoming event goes through its toRequest, which returns the row's address, the
 * inputs and the event's source. The store then runs its protocol with that row. The row's key
 * function and its job see only those inputs, looked up by name, so a name changed in toRequest
 * must change in both.
 */
#include "dashboard/data/dashboardrequests.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/financebreakdowns.h"
#include "dashboard/data/financefigures.h"
#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/overviewrequests.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/recentdatareports.h"
#include "dashboard/data/transactionpages.h"
#include "dashboard/data/trends.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// Each registration instantiates a template that looks up toRequest beside the event type, so the
// header declaring an event must be included above.
void registerRequestEvents(DashboardDataStore &store)
{
    // This event's toRequest takes a context, so the store calls requestContext() anew for each
    // event, not once at registration.
    store.registerRequestEvent<RequestDataReportsData>();
    store.registerRequestEvent<RequestFarmDashboardData>();
    store.registerRequestEvent<RequestProduceSalesData>();
    store.registerRequestEvent<RequestFarmVisitData>();
    store.registerRequestEvent<RequestAllFarmVisitData>();
    store.registerRequestEvent<RequestInventoryInfoData>();
    store.registerRequestEvent<RequestFeedWeightTrendData>();
    store.registerRequestEvent<RequestProductionTrendChartData>();
    store.registerRequestEvent<RequestHealthTrendChartData>();
    store.registerRequestEvent<RequestCashFlowChartData>();
    store.registerRequestEvent<RequestFinanceDashboardData>();
    store.registerRequestEvent<RequestBalanceProjectionChartData>();
    store.registerRequestEvent<RequestSourceOfIncomeData>();
    store.registerRequestEvent<RequestOperatingCostsData>();
    store.registerRequestEvent<RequestPaginatedTransactionsData>();
    store.registerRequestEvent<RequestRecentTransactionsData>();
    store.registerRequestEvent<RequestStaffCompletionChartData>();
    store.registerRequestEvent<RequestActivityCompletionChartData>();
    store.registerRequestEvent<RequestActivityDashboardData>();
    store.registerRequestEvent<RequestAllActiveActivitySchedulesData>();
    store.registerRequestEvent<RequestActiveActivityScheduleData>();
    store.registerRequestEvent<RequestAllScheduledActivitiesData>();
    store.registerRequestEvent<RequestScheduledActivitiesData>();
    registerOverviewRequests(store);
}

// Built on the first call and kept for the life of the process, since requests carry a pointer to
// it.
const RequestSpec &dataReportsSpec()
{
    static const RequestSpec spec{
        .prefix = QStringLiteral("data_reports"),
        .feature = 907,
        .throttle = Throttle::short500ms,
        .bypassWords = {QStringLiteral("data_refresh")},
        .dependsOn = {QStringLiteral("data_reports"), QStringLiteral("types"), QStringLiteral("staffs"),
                      QStringLiteral("buildings"), QStringLiteral("sections"), QStringLiteral("coops"),
                      QStringLiteral("flocks"), QStringLiteral("farms")},
        .dataKeys =
            [](const RequestInputs &inputs) {
                const QString farm = QString::number(inputs.farmId().value_or(0));
                // With farm 7, limit 5 gives data_reports_7 and limit 1000 gives
                // data_reports_all_7, so the full list never replaces the card's. Limits 5 and 20
                // share a key, and the later result replaces the earlier.
                const bool card = inputs.integer(u"limit").value_or(0) <= 50;
                return std::vector<DataKeyRule>{
                    {card ? u"data_reports_"_s + farm : u"data_reports_all_"_s + farm}};
            },
        // Kept typed: the list of all reports makes JSON of the rows it shows only, the card of its five.
        .typedJob =
            [](JobContext &context) {
                // Runs on a pool thread, so member scope and finance right come from the inputs
                // and not from live state. Finance is off only when its input is exactly false.
                return TypedValue::of(
                    readRecentDataReports(context.database,
                                          {.farmId = context.inputs.farmId().value_or(0),
                                           .limit = context.inputs.integer(u"limit").value_or(5),
                                           .offset = 0,
                                           .now = context.now,
                                           .scope = scopeFromInput(context.inputs.value(u"scope")),
                                           .finance = context.inputs.value(u"finance") != false}));
            },
    };
    return spec;
}

// Scope and finance right are inputs because freshness compares inputs: when a member's rights
// change, a value stored under the old ones no longer matches and the figure is computed again.
DashboardRequest toRequest(const RequestDataReportsData &event, const RequestContext &context)
{
    // Clamped before it becomes an input, so 0 runs as 1, and 5000 counts as the same request as
    // 1000.
    const qint64 limit = std::clamp<qint64>(event.limit, 1, 1000);
    return {&dataReportsSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"limit"_s, limit},
                          {u"scope"_s, scopeInput(memberScope(context))},
                          {u"finance"_s, context.financeRight}},
            event.source};
}

} // namespace tolvane::dashboard
