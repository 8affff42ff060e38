#pragma once

// The three trend charts: average feed per animal and average weight, production of one produce type, and
// deaths and illnesses, per day over the last 30 days or per month over the last 12 months (health also over a
// custom range). Each window is one set-based read per table; the quantity maps are parsed as they stream.

#include "dashboard/data/requestspec.h"
#include "dashboard/data/trendrules.h"

#include <nlohmann/json.hpp>

namespace tolvane::dashboard {

struct TrendQuery {
    qint64 farmId = 0;
    /// "past_30_days" or "past_12_months"; health also "custom_range".
    QString chartType;
    TrendScope scope{};
    /// Production: the produce type charted.
    qint64 produceTypeId = 1;
    /// Health's custom range.
    std::optional<QDateTime> customStart{}, customEnd{};
    /// Today's day number and the job's "now" (the end of the 30-day window), in `zone`.
    qint64 today = 0;
    QDateTime now{};
    QTimeZone zone = QTimeZone::systemTimeZone();
};

/// {"dailyData": points with "avgFeedPerAnimal" and "avgWeight", "startDate", "endDate", "period", "scopeFilter",
/// "scopeIdFilter"}. A day's feed: the reports' feed over their fed animals, merged (a plain mean) with the
/// per-animal records' mean; its weight: `scopeWeightsByDay`; a month's: the mean of its days with figures.
nlohmann::json computeFeedWeightTrend(db::FarmDatabase &database, const TrendQuery &query);
/// {"dailyData": points with "productionCount", ..., "produceTypeName"}: the produced quantities of the type,
/// from the reports and the per-animal records, summed per day or month.
nlohmann::json computeProductionTrend(db::FarmDatabase &database, const TrendQuery &query);
/// {"dailyData": points with "mortalityCount" and "illnessCount", "startDate", "endDate", "period"}; a custom
/// range counts only its own days.
nlohmann::json computeHealthTrend(db::FarmDatabase &database, const TrendQuery &query);

/// The name of a produce type: the farm's own "produce_type" name, else the usual name of the ids 1 to 8
/// ("Eggs", "Milk", ...), else "Produce".
QString produceTypeName(db::FarmDatabase &database, qint64 farmId, qint64 produceTypeId);

/// The feed-and-weight chart. The scope is part of the request (a filtered chart is its own value).
struct RequestFeedWeightTrendData {
    qint64 farmId = 0;
    QString chartType = QStringLiteral("past_30_days");
    std::optional<QString> scopeFilter{};
    std::optional<qint64> scopeIdFilter{};
    QString source{};
};
/// Its row: feature 905, 2 s throttle lifted by "data_refresh" or "refresh", fresh skip; data key
/// "feedWeightTrendPast30DaysData" or "feedWeightTrendPast12MonthsData" (any other chart type is the first).
const RequestSpec &feedWeightTrendSpec();
DashboardRequest toRequest(const RequestFeedWeightTrendData &event, const RequestContext &context);

/// The production chart of one produce type (none: the farm's primary produce, else 1).
struct RequestProductionTrendChartData {
    qint64 farmId = 0;
    QString chartType = QStringLiteral("past_30_days");
    std::optional<QString> scopeFilter{};
    std::optional<qint64> scopeIdFilter{};
    std::optional<qint64> produceTypeId{};
    QString source{};
};
/// Its row: feature 903, as above; data key "productionTrendPast30DaysData_<type>" or
/// "productionTrendPast12MonthsData_<type>".
const RequestSpec &productionTrendSpec();
DashboardRequest toRequest(const RequestProductionTrendChartData &event, const RequestContext &context);

/// The health chart: the last 30 days, the last 12 months or a custom range of the whole farm.
struct RequestHealthTrendChartData {
    qint64 farmId = 0;
    QString chartType = QStringLiteral("past_30_days");
    std::optional<QDateTime> customStartDate{};
    std::optional<QDateTime> customEndDate{};
    QString source{};
};
/// Its row: feature 902, as above; data key "healthTrendPast30DaysData", "healthTrendPast12MonthsData" or
/// "healthTrendCustomRangeData".
const RequestSpec &healthTrendSpec();
DashboardRequest toRequest(const RequestHealthTrendChartData &event, const RequestContext &context);

} // namespace tolvane::dashboard
