#pragma once

// The activity dashboard's completion figures: staff ranked by how completely their activities were done over a
// window, the farm's daily and running completion, and the four completion gauges of one day. Each is computed
// from one read of the masters and one windowed read of the completions; an activity due and not done counts 0
// everywhere (the charts and the gauges agree), so undone work pulls every figure down.

#include "dashboard/data/activityframe.h"
#include "dashboard/data/requestspec.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The days a chart walks: the start's date and the same local time on each next date while not after `end`.
/// The day numbers are those dates' calendar days; a start after the end walks nothing.
struct ActivityWindow {
    std::vector<QDateTime> times;
    std::vector<qint64> days;
};
ActivityWindow walkDays(const QDateTime &start, const QDateTime &end);

// ---- Staff chart ----

struct StaffCompletion {
    qint64 staffId = 0;
    QString name;
    /// 0 to 100: the completion levels of the due activity-days over their number.
    double completionPercentage = 0;
    /// Due activity-days naming the staff member, and those of them completed to at least 80.
    qint64 totalActivities = 0;
    qint64 completedActivities = 0;
    QString role;
    bool operator==(const StaffCompletion &) const = default;
};

/// Highest completion first; equal ones by staff id.
struct StaffCompletionChart {
    std::vector<StaffCompletion> staff;
    bool operator==(const StaffCompletionChart &) const = default;
};
nlohmann::json toJson(const StaffCompletionChart &chart);

StaffCompletionChart staffCompletionChart(const std::vector<ActivityMasterEntry> &masters,
                                          const ActivityCompletions &completions,
                                          const std::vector<ActivityStaff> &staff, const ActivityWindow &window,
                                          const ActivityViewer &viewer);

// ---- Activity completion chart ----

/// Which activities the completion chart counts besides the viewer's own restriction.
struct ActivityFilters {
    /// A scope type's name ("Coop"); none or "All" for every scope. A name the farm has no type of narrows nothing.
    std::optional<QString> scopeType{};
    std::optional<qint64> scopeId{};
    std::optional<qint64> staffId{};
};

struct CompletionPoint {
    QDateTime date;
    qint64 day = 0;
    /// The completion levels of the day's due activities over their number (undone ones count 0), 0 to 100.
    double dailyAverage = 0;
    /// The mean of the daily averages up to this day.
    double cumulativeAverage = 0;
    qint64 activitiesCount = 0;
    bool operator==(const CompletionPoint &) const = default;
};

struct CompletionChart {
    bool cumulative = false;
    std::vector<CompletionPoint> points;
    double minY = 0;
    double maxY = 100;
    bool operator==(const CompletionChart &) const = default;
};
nlohmann::json toJson(const CompletionChart &chart);

/// The axis bounds of a series: 0/100 without values, 0/10 for all zeros, v ± 5 (within 0..100) for one value.
std::pair<double, double> completionAxis(const std::vector<double> &values);

CompletionChart activityCompletionChart(const std::vector<ActivityMasterEntry> &masters,
                                        const ActivityCompletions &completions, const ActivityLookups &lookups,
                                        const ActivityWindow &window, const ActivityFilters &filters,
                                        bool cumulative);

// ---- Activity dashboard gauges ----

/// The seven figure keys in request order, with the feature code of each and the activity type names counted.
struct ActivityFigureKey {
    const char *key;
    qint64 feature;
    std::vector<const char *> typeNames;
};
const std::vector<ActivityFigureKey> &activityFigureKeys();

/// The completion of the masters of `typeNames` (any case) due on `day`: their levels over their number.
double activityTypeCompletion(const std::vector<ActivityMasterEntry> &masters, const ActivityCompletions &completions,
                              const std::vector<db::TypeRow> &types, qint64 day,
                              const std::vector<const char *> &typeNames);

// ---- Requests ----

/// The staff comparison chart: under "staffCompletionCurrentMonthData" for "current_month", else
/// "staffCompletionLast60DaysData". Feature 705, 2 s throttle.
struct RequestStaffCompletionChartData {
    qint64 farmId = 0;
    QDateTime start;
    QDateTime end;
    QString chartType = QStringLiteral("current_month");
};
const RequestSpec &staffCompletionChartSpec();
DashboardRequest toRequest(const RequestStaffCompletionChartData &event, const RequestContext &context);

/// The completion chart: under "activityCompletionTrendData" for "trend", else "activityCompletionCumulativeData".
/// Feature 704, 2 s throttle; the filters are inputs, so the last request asked is the one shown.
struct RequestActivityCompletionChartData {
    qint64 farmId = 0;
    QDateTime start;
    QDateTime end;
    std::optional<QString> scopeFilter{};
    std::optional<qint64> scopeIdFilter{};
    std::optional<qint64> staffIdFilter{};
    QString chartType = QStringLiteral("trend");
};
const RequestSpec &activityCompletionChartSpec();
DashboardRequest toRequest(const RequestActivityCompletionChartData &event, const RequestContext &context);

/// The activity dashboard's gauges for the farm day of `targetDate`: one key per figure, each gated by its own
/// feature (the request by 701); the day is an input, so a value never answers for another day.
struct RequestActivityDashboardData {
    qint64 farmId = 0;
    QDateTime targetDate;
};
const RequestSpec &activityDashboardSpec();
DashboardRequest toRequest(const RequestActivityDashboardData &event, const RequestContext &context);

/// The tables every activity figure reads.
const QStringList &activityTables();
/// The viewer input of a request ("worker": null, or the worker's staff id) and back.
nlohmann::json viewerInput(const RequestContext &context);
ActivityViewer viewerOf(const RequestInputs &inputs);
/// The first inputs of every activity request: the farm and the viewer.
RequestInputs activityRequestInputs(qint64 farmId, const RequestContext &context);
/// Whether the event names another farm than the selected one (it then computes nothing).
bool asksOtherFarm(qint64 farmId, const RequestContext &context);
/// A text input; none when it is null or not a text.
std::optional<QString> textInputOf(const RequestInputs &inputs, QStringView name);
/// The farm's zone label as the farm data holds it ("UTC" without a farm row).
QString farmZoneOf(const RequestContext &context);

} // namespace tolvane::dashboard
