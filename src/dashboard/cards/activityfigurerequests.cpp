#include "dashboard/cards/activityfigurerequests.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData);
    if (!loaded || !loaded->selectedFarmId || (context.hasFeature && !context.hasFeature(702)))
        return {};
    return {toRequest(RequestScheduledActivitiesData{*loaded->selectedFarmId, context.now, 5}, store)};
}

} // namespace tolvane::dashboard
