#pragma once

// What the Activity tab's figures ask for: today's four completion gauges, the staff ranking and the completion
// trend over the last 30 days, and everything due today.

#include "dashboard/cards/cardrequests.h"

#include <vector>

namespace tolvane::dashboard {

/// The four requests, each only when its feature is allowed (the due list has none of its own); nothing when
/// the farm data is not loaded with a selected farm. `store` is the store's context the inputs are made from.
std::vector<DashboardRequest> activityFigureRequests(const CardRequestContext &context, const RequestContext &store);

/// The scheduled activities card: the first five activities due today, under feature 702.
std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store);

} // namespace tolvane::dashboard
