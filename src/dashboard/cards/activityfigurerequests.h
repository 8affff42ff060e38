#pragma once

// What the Activity tab's cards ask for through the store's own request context.

#include "dashboard/data/cardrequests.h"

#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The scheduled activities card: the first five activities due today (feature 702), asked with the store's
/// context so the worker's own restriction is part of the request.
std::vector<DashboardRequest> scheduledActivitiesCardRequests(const CardRequestContext &context,
                                                              const RequestContext &store);

/// What the completion chart card asks with: a scope type ("All" for every scope) with one place of it, and a
/// staff member.
struct CompletionChartSelection {
    QString scopeFilter = QStringLiteral("All");
    std::optional<qint64> scopeId{};
    std::optional<qint64> staffId{};
    bool operator==(const CompletionChartSelection &) const = default;
};
/// The completion chart's requests for `chartTypes` ("trend" over the last 30 days, "cumulative" over the last
/// 60), in that order (feature 704), with the store's context so the worker's restriction is an input.
std::vector<DashboardRequest> completionChartCardRequests(const CardRequestContext &context,
                                                          const RequestContext &store,
                                                          const CompletionChartSelection &selection,
                                                          const QStringList &chartTypes);

} // namespace tolvane::dashboard
