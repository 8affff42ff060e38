/*
 * Builds the data requests of two activity cards, each only when farm data is loaded, a farm is
 * selected and the card's feature is allowed; otherwise the list is empty.
 */
#include "dashboard/cards/activityfigurerequests.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// The time comes from the context rather than the clock, so equal contexts give equal requests. An
// unset hasFeature skips the feature check.
std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    if (!loaded || !loaded->selectedFarmId || (context.hasFeature && !context.hasFeature(702)))
        return {};
    return {toRequest(RequestScheduledActivitiesData{*loaded->selectedFarmId, context.now, 5}, store)};
}

// Makes one request per chart type, in the order given; no chart types means no requests.
std::vector<DashboardRequest> completionChartCardRequests(const CardRequestContext &context,
                                                          const RequestContext &store,
                                                          const CompletionChartSelection &selection,
                                                          const QStringList &chartTypes)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    if (!loaded || !loaded->selectedFarmId || (context.hasFeature && !context.hasFeature(704)))
        return {};
    std::vector<DashboardRequest> out;
    for (const QString &chartType : chartTypes) {
        // The window depends on the chart: trend gets 30 trailing days, any other type 60.
        const DateWindow window = trailingDays(context.now, chartType == u"trend"_s ? 30 : 60);
        RequestActivityCompletionChartData event{*loaded->selectedFarmId, window.start, window.end};
        // "All" leaves the event's scope filter at its default, while the scope and staff ids are
        // passed on regardless.
        if (selection.scopeFilter != u"All"_s)
            event.scopeFilter = selection.scopeFilter;
        event.scopeIdFilter = selection.scopeId;
        event.staffIdFilter = selection.staffId;
        event.chartType = chartType;
        out.push_back(toRequest(event, store));
    }
    return out;
}

} // namespace tolvane::dashboard
