#include "dashboard/cards/activityfigurerequests.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

std::vector<DashboardRequest> activityFigureRequests(const CardRequestContext &context, const RequestContext &store)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    if (!loaded || !loaded->selectedFarmId)
        return {};
    const qint64 farmId = *loaded->selectedFarmId;
    const auto allowed = [&](qint64 code) { return !context.hasFeature || context.hasFeature(code); };
    const DateWindow month = trailingDays(context.now, 30);
    std::vector<DashboardRequest> out;
    if (allowed(701))
        out.push_back(toRequest(RequestActivityDashboardData{farmId, context.now}, store));
    if (allowed(705))
        out.push_back(
            toRequest(RequestStaffCompletionChartData{farmId, month.start, month.end, u"current_month"_s}, store));
    if (allowed(704)) {
        RequestActivityCompletionChartData trend{farmId, month.start, month.end};
        trend.chartType = u"trend"_s;
        out.push_back(toRequest(trend, store));
    }
    out.push_back(toRequest(RequestAllScheduledActivitiesData{farmId, context.now}, store));
    return out;
}

std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    if (!loaded || !loaded->selectedFarmId || (context.hasFeature && !context.hasFeature(702)))
        return {};
    return {toRequest(RequestScheduledActivitiesData{*loaded->selectedFarmId, context.now, 5}, store)};
}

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
        const DateWindow window = trailingDays(context.now, chartType == u"trend"_s ? 30 : 60);
        RequestActivityCompletionChartData event{*loaded->selectedFarmId, window.start, window.end};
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
