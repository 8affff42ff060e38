#pragma once

// What the Activity tab's cards ask for through the store's own request context.

#include "dashboard/cards/cardrequests.h"

#include <vector>

namespace tolvane::dashboard {

/// The scheduled activities card: the first five activities due today (feature 702), asked with the store's
/// context so the worker's own restriction is part of the request.
std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store);

} // namespace tolvane::dashboard
