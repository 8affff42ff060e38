#pragma once

// The standard request of each card: the events it sends, with their limits, sources and windows. A builder
// sends nothing when the card's feature is denied or the farm data is not loaded with a selected farm.

#include "dashboard/data/requestspec.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <functional>
#include <vector>

namespace tolvane::dashboard {

/// What a builder reads when the card asks.
struct CardRequestContext {
    const farm::FarmDataState &farmData;
    std::function<bool(qint64)> hasFeature;
    QDateTime now;
};

/// The farm summary strip: RequestFarmDashboardData (feature 601).
std::vector<DashboardRequest> farmSummaryRequests(const CardRequestContext &context);
/// The data reports card: RequestDataReportsData, limit 5, source "data_reports_widget" (feature 907).
std::vector<DashboardRequest> dataReportsCardRequests(const CardRequestContext &context);

/// A window of `days` calendar days ending today in `zone`: from local midnight `days - 1` days ago to today's
/// local midnight. Counted in calendar days, so summer time never moves the start off midnight.
struct DateWindow {
    QDateTime start;
    QDateTime end;
};
DateWindow trailingDays(const QDateTime &now, int days, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace tolvane::dashboard
