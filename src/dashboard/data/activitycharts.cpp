/*
 * Works out how far planned activities were completed: per staff member, per day of a window, and
 * per activity type on one day. Each toRequest turns an event into plain inputs and a spec; the
 * spec's job later reads the masters, completions and types for those inputs and passes them to a
 * calculation that does not touch the database. The two charts carry their window as milliseconds
 * and rebuild its days in the job, while the dashboard figures carry one day number. Throughout, a
 * due activity without a completion record counts as 0 percent. The chart results are typed values
 * with toJson forms, and the dashboard job builds its JSON directly.
 */
#include "dashboard/data/activitycharts.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/farmday.h"
#include "dashboard/data/storedtypenames.h"
#include "database/daynumbers.h"
#include "farm/activitycalendar.h"
#include "locale/translations.h"

#include <QtCore/QSet>

#include <algorithm>
#include <tuple>
#include <unordered_map>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// Uses the English table whatever language is set, so the JSON reads the same for every user.
std::string englishText(const char16_t *key)
{
    return locale::Translations::english()->translate(QString::fromUtf16(key)).toStdString();
}

double clampPercent(double v)
{
    return std::clamp(v, 0.0, 100.0);
}

/// The inputs of a chart request's window, read back in the device's zone (where the cards drew it).
ActivityWindow windowOf(const RequestInputs &inputs)
{
    // Without both ends the window stays empty, and the chart jobs then skip reading completions.
    const auto start = inputs.integer(u"start");
    const auto end = inputs.integer(u"end");
    if (!start || !end)
        return {};
    return walkDays(QDateTime::fromMSecsSinceEpoch(*start), QDateTime::fromMSecsSinceEpoch(*end));
}

} // namespace

// A value that is not a string, such as the null of an unset filter, comes back as no value and so
// sets no filter.
std::optional<QString> textInputOf(const RequestInputs &inputs, QStringView name)
{
    const json &v = inputs.value(name);
    return v.is_string() ? std::optional<QString>(QString::fromStdString(v.get<std::string>())) : std::nullopt;
}

// The inputs common to the three requests; each toRequest adds its own to them. The worker is part
// of the inputs because the job sees only these and must limit its reading to the same viewer.
RequestInputs activityRequestInputs(qint64 farmId, const RequestContext &context)
{
    return RequestInputs{{u"farmId"_s, farmId}, {u"worker"_s, viewerInput(context)}};
}

// While no farm is selected the answer is false, so a request made before the selection still goes
// through.
bool asksOtherFarm(qint64 farmId, const RequestContext &context)
{
    const std::optional<qint64> selected = farm::farmData(context.farmData).selectedFarmId;
    return selected && *selected != farmId;
}

// One list for the three specs, built on first use and returned by reference. A table newly read
// by one of the jobs belongs here too.
const QStringList &activityTables()
{
    static const QStringList tables{u"activity_masters"_s, u"activity_completions"_s, u"staffs"_s, u"types"_s,
                                    u"buildings"_s,        u"sections"_s,             u"coops"_s,  u"flocks"_s,
                                    u"animals"_s};
    return tables;
}

// Writes a missing worker as an explicit null, so the input is there in both cases; viewerOf is
// its counterpart on the job's side.
json viewerInput(const RequestContext &context)
{
    return context.workerStaffId ? json(*context.workerStaffId) : json(nullptr);
}

ActivityViewer viewerOf(const RequestInputs &inputs)
{
    return {inputs.integer(u"worker")};
}

QString farmZoneOf(const RequestContext &context)
{
    // Without a loaded farm row the zone is UTC, so the day can still be worked out.
    const farm::FarmDataFields &fields = farm::farmData(context.farmData);
    return fields.farm ? fields.farm->timezone : u"UTC"_s;
}

// The times and day numbers are pushed in pairs, so the same index means the same day in both,
// which activityCompletionChart relies on. The end counts when the stepping time reaches it: March
// 1 00:00 to March 3 00:00 gives three days, but from March 1 12:00 to the same end only two. A
// start after the end gives none.
ActivityWindow walkDays(const QDateTime &start, const QDateTime &end)
{
    ActivityWindow window;
    if (!start.isValid() || !end.isValid())
        return window;
    // Capped at ten years of days: a window is never longer than a card asks, and a wrong one must not hang.
    for (QDateTime day = start; day <= end && window.days.size() < 3660; day = day.addDays(1)) {
        window.times.push_back(day);
        // Days are counted from 2020-01-01 as 0, so 2020-03-01 is 60. The date is taken in the
        // zone of the given time.
        window.days.push_back(QDate(2020, 1, 1).daysTo(day.date()));
    }
    return window;
}

// Goes through each day and master, gives the level reached to each member assigned, and then
// averages per member. The row list follows the staff list and not the tallies: a member with
// nothing due still gets a row with 0, and an assigned id missing from the staff list gets none.
StaffCompletionChart staffCompletionChart(const std::vector<ActivityMasterEntry> &masters,
                                          const ActivityCompletions &completions,
                                          const std::vector<ActivityStaff> &staff, const ActivityWindow &window,
                                          const ActivityViewer &viewer)
{
    struct Tally {
        qint64 total = 0;
        qint64 completed = 0;
        double sum = 0;
    };
    std::unordered_map<qint64, Tally> tallies;
    QSet<qint64> seen;
    for (const qint64 day : window.days) {
        for (const ActivityMasterEntry &master : masters) {
            if (master.staffIds.isEmpty() || !farm::masterFallsOn(master.row, day))
                continue;
            const DayCompletion *done = completions.find(master.row.activityId, day);
            // An activity that was due but not recorded adds 0 to the sum and 1 to the count, so
            // it lowers the average.
            const double level = done ? done->level() : 0.0;
            // The set is emptied for each master and day, because the same member may well count
            // again for the next one.
            seen.clear();
            for (const qint64 id : master.staffIds) {
                if (seen.contains(id))
                    continue; // a member named twice is still one person with one activity
                seen.insert(id);
                Tally &t = tallies[id];
                ++t.total;
                t.sum += level;
                // Completed means a level of 80 or more, while the average uses the exact level.
                // Levels 100, 80 and no record give 60 percent with 2 of 3 completed.
                if (done && level >= 80.0)
                    ++t.completed;
            }
        }
    }
    StaffCompletionChart chart;
    for (const ActivityStaff &member : staff) {
        // A worker sees only their own row; without a worker id the whole staff is listed.
        if (viewer.workerStaffId && member.staffId != *viewer.workerStaffId)
            continue;
        // Looked up with find, as operator[] would add an entry for each member without
        // activities.
        const auto it = tallies.find(member.staffId);
        const Tally t = it == tallies.end() ? Tally{} : it->second;
        chart.staff.push_back({member.staffId, member.name, t.total < 1 ? 0.0 : clampPercent(t.sum / double(t.total)),
                               t.total, t.completed,
                               member.role && !member.role->isEmpty() ? *member.role : u"Staff"_s});
    }
    // The stable sort keeps members with equal percentages in the order of the staff list, so rows
    // do not change places between runs.
    std::stable_sort(chart.staff.begin(), chart.staff.end(), [](const StaffCompletion &a, const StaffCompletion &b) {
        return a.completionPercentage > b.completionPercentage;
    });
    return chart;
}

json toJson(const StaffCompletionChart &chart)
{
    json out = json::array();
    for (const StaffCompletion &s : chart.staff) {
        out.push_back({{"staffId", s.staffId},
                       {"name", s.name.toStdString()},
                       {"completionPercentage", s.completionPercentage},
                       {"totalActivities", s.totalActivities},
                       {"completedActivities", s.completedActivities},
                       {"role", s.role.toStdString()}});
    }
    return out;
}

std::pair<double, double> completionAxis(const std::vector<double> &values)
{
    if (values.empty())
        return {0.0, 100.0};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // Equal values would give an axis of no height, so it is widened by 5 on each side within 0 to
    // 100: all 50 gives 45 to 55, all 100 gives 95 to 100. All zeros get 0 to 10, which leaves the
    // line on the bottom edge.
    if (*lo == *hi) {
        if (*lo == 0.0)
            return {0.0, 10.0};
        return {std::max(0.0, *lo - 5.0), std::min(100.0, *lo + 5.0)};
    }
    return {*lo, *hi};
}

// Filters the masters once and then walks the window, making one point per day even when nothing
// is due. Both averages are kept in each point; the cumulative flag decides which of them sets the
// axis and how toJson names them.
CompletionChart activityCompletionChart(const std::vector<ActivityMasterEntry> &masters,
                                        const ActivityCompletions &completions, const ActivityLookups &lookups,
                                        const ActivityWindow &window, const ActivityFilters &filters, bool cumulative)
{
    std::optional<qint64> scopeType;
    // "All" is the filter's word for no restriction and is treated like a missing filter; the
    // comparison is exact, capitals included.
    if (filters.scopeType && *filters.scopeType != u"All"_s)
        scopeType = lookups.scopeTypeIdNamed(*filters.scopeType);
    std::vector<const ActivityMasterEntry *> counted;
    for (const ActivityMasterEntry &master : masters) {
        if (scopeType && master.row.scopeTypeId != scopeType)
            continue;
        if (filters.scopeId && master.row.scopeId != *filters.scopeId)
            continue;
        if (filters.staffId && !master.staffIds.contains(*filters.staffId))
            continue;
        // Pointers into the caller's list avoid copying the entries; they hold because the list is
        // not changed during the call.
        counted.push_back(&master);
    }
    CompletionChart chart;
    chart.cumulative = cumulative;
    double runningSum = 0;
    std::vector<double> series;
    for (std::size_t i = 0; i < window.days.size(); ++i) {
        const qint64 day = window.days[i];
        qint64 due = 0;
        double sum = 0;
        for (const ActivityMasterEntry *master : counted) {
            if (!farm::masterFallsOn(master->row, day))
                continue;
            ++due;
            if (const DayCompletion *done = completions.find(master->row.activityId, day))
                sum += done->level();
        }
        CompletionPoint point;
        point.date = window.times[i];
        point.day = day;
        // A day with nothing due is given 0, which also avoids a division by zero.
        point.dailyAverage = due > 0 ? clampPercent(sum / double(due)) : 0.0;
        runningSum += point.dailyAverage;
        // This is the mean of the daily averages and not of the activities, so a day with one
        // activity weighs as much as a day with ten. Days without activities count as 0: daily
        // values 100, 0 and 50 give 100, 50 and 50.
        point.cumulativeAverage = runningSum / double(i + 1);
        point.activitiesCount = due;
        series.push_back(cumulative ? point.cumulativeAverage : point.dailyAverage);
        chart.points.push_back(std::move(point));
    }
    // The axis follows the series that is drawn, so it differs between the two kinds of chart for
    // the same points.
    std::tie(chart.minY, chart.maxY) = completionAxis(series);
    return chart;
}

json toJson(const CompletionChart &chart)
{
    json points = json::array();
    json categories = json::array();
    for (const CompletionPoint &p : chart.points) {
        // The JSON form keeps its English day labels ("Mar 01"); the screens word the day from its date.
        const std::string dayLabel = p.date.date().toString(u"MMM dd"_s).toStdString();
        json point{{"date", isoText(p.date)},
                   {"dayLabel", dayLabel},
                   {"activitiesCount", p.activitiesCount}};
        // The daily average goes by two names: "dailyAverage" beside the cumulative value, and
        // "averageCompletion" when it stands alone. A reader must pick the name by the kind of
        // chart.
        if (chart.cumulative) {
            point["cumulativeAverage"] = p.cumulativeAverage;
            point["dailyAverage"] = p.dailyAverage;
        } else {
            point["averageCompletion"] = p.dailyAverage;
        }
        points.push_back(std::move(point));
        // The labels are pushed together with the points, so both arrays have the same length and
        // order.
        categories.push_back(dayLabel);
    }
    return {{"chartData", std::move(points)},
            {"categories", std::move(categories)},
            {"minY", chart.minY},
            {"maxY", chart.maxY},
            // For readers of the JSON, in the English table's words; the chart card has its own titles.
            {"title", englishText(chart.cumulative ? u"activity.completion.chart.cumulativeTitle"
                                                   : u"activity.completion.chart.trendTitle")},
            {"subtitle", englishText(chart.cumulative ? u"activity.completion.chart.cumulativeSubtitle"
                                                      : u"activity.completion.chart.trendSubtitle")}};
}

const std::vector<ActivityFigureKey> &activityFigureKeys()
{
    const auto names = [](const auto &list) { return std::vector<const char *>(list.begin(), list.end()); };
    // The one list of the dashboard's figures: the spec takes its data keys from it and the job
    // its calculations, so a figure added here reaches both. An entry without type names has no
    // calculation and is answered with 0.
    static const std::vector<ActivityFigureKey> keys{
        {"activityProduceCollectionCompletion", 711, names(kProduceCollectionActivityTypes)},
        {"activityFeedingCompletion", 712, names(kFeedingActivityTypes)},
        {"activitySanitationCompletion", 713, names(kSanitationActivityTypes)},
        {"activityHealthCheckCompletion", 714, names(kHealthCheckActivityTypes)},
        {"activityCompletionTrend", 701, {}},
        {"staffPerformanceMetrics", 701, {}},
        {"activityEfficiencyScore", 701, {}},
    };
    return keys;
}

// First turns the type names into ids, then averages the levels of the masters of those types that
// fall on the day. Two due activities, one at 100 and one not recorded, give 50.
double activityTypeCompletion(const std::vector<ActivityMasterEntry> &masters, const ActivityCompletions &completions,
                              const std::vector<db::TypeRow> &types, qint64 day,
                              const std::vector<const char *> &typeNames)
{
    // The farm's own types before the system ones of the same name, then by category and name, first match.
    std::vector<const db::TypeRow *> ordered;
    for (const db::TypeRow &type : types)
        ordered.push_back(&type);
    std::stable_sort(ordered.begin(), ordered.end(), [](const db::TypeRow *a, const db::TypeRow *b) {
        if (a->isSystem != b->isSystem)
            return a->isSystem;
        if (a->typeType != b->typeType)
            return a->typeType < b->typeType;
        return a->typeName < b->typeName;
    });
    QSet<qint64> ids;
    for (const char *name : typeNames) {
        const QString wanted = QString::fromLatin1(name);
        for (const db::TypeRow *type : ordered) {
            if (type->typeType == u"activity_type"_s && type->typeName.compare(wanted, Qt::CaseInsensitive) == 0) {
                ids.insert(type->typeId);
                // At most one type is taken per name. The ids are a set, so two names that lead to
                // the same type do not count it twice.
                break;
            }
        }
    }
    // With no matching type there is nothing to average, and the masters need not be walked.
    if (ids.isEmpty())
        return 0.0;
    qint64 due = 0;
    double sum = 0;
    for (const ActivityMasterEntry &master : masters) {
        // The type id is tested before it is read, since a master may have none; such a master
        // belongs to no figure.
        if (!master.row.activityTypeId || !ids.contains(*master.row.activityTypeId) ||
            !farm::masterFallsOn(master.row, day))
            continue;
        ++due;
        if (const DayCompletion *done = completions.find(master.row.activityId, day))
            sum += done->level();
    }
    return due > 0 ? clampPercent(sum / double(due)) : 0.0;
}

const RequestSpec &staffCompletionChartSpec()
{
    static const RequestSpec spec{
        .prefix = u"staff_completion_chart"_s,
        .feature = 705,
        .throttle = Throttle::long2s,
        .dependsOn = activityTables(),
        .dataKeys =
            [](const RequestInputs &inputs) {
                // Only "current_month" picks the month's key; any other chart type, or none, is
                // stored as the last 60 days.
                const bool month = inputs.value(u"chartType") == "current_month";
                return std::vector<DataKeyRule>{
                    {month ? u"staffCompletionCurrentMonthData"_s : u"staffCompletionLast60DaysData"_s}};
            },
        .typedJob =
            [](JobContext &context) {
                const qint64 farmId = context.inputs.farmId().value_or(0);
                const ActivityViewer viewer = viewerOf(context.inputs);
                const ActivityWindow window = windowOf(context.inputs);
                const std::vector<ActivityMasterEntry> masters =
                    readActivityMasters(context.database, farmId, viewer);
                // The empty window must be caught first, since front() and back() may not be
                // called on an empty list. Otherwise one read covers the first to the last day,
                // which works because the days are in rising order.
                const ActivityCompletions completions =
                    window.days.empty() ? ActivityCompletions()
                                        : ActivityCompletions::read(context.database, farmId, window.days.front(),
                                                                    window.days.back());
                return TypedValue::of(staffCompletionChart(masters, completions,
                                                           readActivityStaff(context.database, farmId), window,
                                                           viewer));
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestStaffCompletionChartData &event, const RequestContext &context)
{
    // A request for a farm other than the selected one comes back empty, without a spec, before
    // any inputs are built.
    if (asksOtherFarm(event.farmId, context))
        return {};
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    // The ends travel as milliseconds, which keep the moment but not the zone; the job reads them
    // back in the device's zone.
    inputs.add(u"start"_s, event.start.toMSecsSinceEpoch())
        .add(u"end"_s, event.end.toMSecsSinceEpoch())
        .add(u"chartType"_s, event.chartType.toStdString());
    return {&staffCompletionChartSpec(), std::move(inputs), {}};
}

const RequestSpec &activityCompletionChartSpec()
{
    static const RequestSpec spec{
        .prefix = u"activity_completion_chart"_s,
        .feature = 704,
        .throttle = Throttle::long2s,
        .dependsOn = activityTables(),
        .dataKeys =
            [](const RequestInputs &inputs) {
                // This test and the one for the cumulative flag in the job must stay alike, or a
                // trend would be stored under the cumulative key.
                const bool trend = inputs.value(u"chartType") == "trend";
                return std::vector<DataKeyRule>{
                    {trend ? u"activityCompletionTrendData"_s : u"activityCompletionCumulativeData"_s}};
            },
        .typedJob =
            [](JobContext &context) {
                const RequestInputs &in = context.inputs;
                const qint64 farmId = in.farmId().value_or(0);
                const ActivityWindow window = windowOf(in);
                const std::vector<ActivityMasterEntry> masters =
                    readActivityMasters(context.database, farmId, viewerOf(in));
                const ActivityCompletions completions =
                    window.days.empty() ? ActivityCompletions()
                                        : ActivityCompletions::read(context.database, farmId, window.days.front(),
                                                                    window.days.back());
                // The filters are applied in the calculation and not in the reading, so the
                // masters read here are limited by the farm and the viewer alone.
                const ActivityFilters filters{textInputOf(in, u"scopeFilter"), in.integer(u"scopeIdFilter"),
                                              in.integer(u"staffIdFilter")};
                // Only the scope filter needs a type name; the lookups read nothing else for no masters.
                const ActivityLookups lookups(filters.scopeType ? readFarmTypes(context.database, farmId)
                                                                : std::vector<db::TypeRow>{},
                                              {});
                return TypedValue::of(activityCompletionChart(masters, completions, lookups, window, filters,
                                                              in.value(u"chartType") != "trend"));
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestActivityCompletionChartData &event, const RequestContext &context)
{
    if (asksOtherFarm(event.farmId, context))
        return {};
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    inputs.add(u"start"_s, event.start.toMSecsSinceEpoch())
        .add(u"end"_s, event.end.toMSecsSinceEpoch())
        .add(u"chartType"_s, event.chartType.toStdString())
        .add(u"scopeFilter"_s, orNull(event.scopeFilter))
        .add(u"scopeIdFilter"_s, orNull(event.scopeIdFilter))
        .add(u"staffIdFilter"_s, orNull(event.staffIdFilter));
    return {&activityCompletionChartSpec(), std::move(inputs), {}};
}

const RequestSpec &activityDashboardSpec()
{
    static const RequestSpec spec{
        .prefix = u"activity_dashboard"_s,
        .feature = 701,
        .throttle = Throttle::long2s,
        .dependsOn = activityTables(),
        .dataKeys =
            [](const RequestInputs &) {
                // Each figure has its own data key with its own feature number, in contrast to the
                // charts with one key per request.
                std::vector<DataKeyRule> keys;
                for (const ActivityFigureKey &k : activityFigureKeys())
                    keys.push_back({QString::fromLatin1(k.key), k.feature});
                return keys;
            },
        .resultPerKey = true,
        .job =
            [](JobContext &context) {
                const qint64 farmId = context.inputs.farmId().value_or(0);
                const qint64 day = context.inputs.integer(u"day").value_or(0);
                const std::vector<ActivityMasterEntry> masters =
                    readActivityMasters(context.database, farmId, viewerOf(context.inputs));
                // The same day as first and last limits the read to that one day.
                const ActivityCompletions completions = ActivityCompletions::read(context.database, farmId, day, day);
                const std::vector<db::TypeRow> types = readFarmTypes(context.database, farmId);
                json out = json::object();
                for (const ActivityFigureKey &k : activityFigureKeys()) {
                    // Figures that were not asked for are left out of the result, so their
                    // calculation is saved; the object's names are the data keys themselves.
                    if (!context.keys.contains(QString::fromLatin1(k.key)))
                        continue;
                    out[k.key] = k.typeNames.empty()
                                     ? 0.0
                                     : activityTypeCompletion(masters, completions, types, day, k.typeNames);
                }
                return out;
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestActivityDashboardData &event, const RequestContext &context)
{
    if (asksOtherFarm(event.farmId, context))
        return {};
    // An invalid target date stands for now, taken from the context so that the request does not
    // read the clock itself.
    const QDateTime target = event.targetDate.isValid() ? event.targetDate : context.now;
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    // The day is fixed here in the farm's zone, unlike the chart windows, which follow the device.
    // The job receives only the number and needs no zone.
    inputs.add(u"day"_s, FarmDay::at(farmZoneOf(context), target).today);
    return {&activityDashboardSpec(), std::move(inputs), {}};
}

} // namespace tolvane::dashboard
