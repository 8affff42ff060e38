/*
 * Builds the activity lists of the dashboard: the schedules, newest first, and the activities due
 * on one day, each in a full form and a card of at most five. A toRequest overload turns a
 * screen's event into inputs and the spec of its list, whose job then runs schedulesJob or dueJob.
 * Both jobs read the masters and types, filter, and only then read the names that the remaining
 * masters need. Schedules stay as masters plus shared lookups and are worded when asked for, while
 * due activities are worded in full by the job. The toJson overloads write either result for the
 * wire.
 */
#include "dashboard/data/activitylists.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/farmday.h"
#include "dashboard/data/jobreads.h"
#include "database/daynumbers.h"
#include "farm/activitycalendar.h"
#include "locale/translations.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// The type name of an activity whose type row is missing: the English table's word (the list job has no
/// language's table), which the screens word as the type "unknown".
const QString &unknownTypeName()
{
    // Translated once, on the first call; being static, the string outlives the call, so returning
    // a reference to it is valid.
    static const QString name = locale::Translations::english()->translate(u"common.unknown"_s);
    return name;
}

/// The names for the wire, an id the farm has no staff row of as "#5" (no language's word).
QString joinedStaffNames(const ActivitySchedule &s)
{
    QStringList names = s.staffNames;
    // Names and ids are paired by position, so the loop stops at the shorter list. Ids 5 and 7
    // with the names "" and "Kim" give "#5, Kim".
    for (qsizetype i = 0; i < names.size() && i < s.staffIds.size(); ++i)
        if (names[i].isEmpty())
            names[i] = u"#"_s + QString::number(s.staffIds[i]);
    return names.join(u", "_s);
}

// No scope type and the exact text "All" both mean no filtering. The comparison is case-sensitive,
// so "all" would be taken as the name of a scope type.
bool filtersScope(const std::optional<QString> &scopeType)
{
    return scopeType && *scopeType != u"All"_s;
}

/// The indexes of the schedules the filters keep, newest first (undated ones last), at most `limit`.
std::vector<std::size_t> selectSchedules(const std::vector<ActivityMasterEntry> &masters, const ActivityLookups &types,
                                         const ScheduleFilters &filters, bool worker)
{
    // Stays empty for a name that matches none of the farm's scope types, and the test in the loop
    // then lets every scope through. dueMasters differs: it compares names, so there such a name
    // does filter.
    std::optional<qint64> scopeType;
    if (filtersScope(filters.scopeType))
        scopeType = types.scopeTypeIdNamed(*filters.scopeType);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < masters.size(); ++i) {
        const ActivityMasterEntry &master = masters[i];
        if (scopeType && master.row.scopeTypeId != scopeType)
            continue;
        // Works without a scope type too: an id alone keeps the masters of every scope type that
        // carry that id.
        if (filters.scopeId && master.row.scopeId != *filters.scopeId)
            continue;
        // A worker's own restriction stands in for the staff filter.
        if (!worker && filters.staffId && !master.staffIds.contains(*filters.staffId))
            continue;
        // Indexes rather than copies are kept, so that the caller can move the chosen masters out
        // of its vector.
        kept.push_back(i);
    }
    // Creation times 50, none and 80 come out as 80, 50, none. Two undated masters compare as
    // equal, which the sort needs for a consistent order, and equal ones keep the order of the
    // masters read.
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        const std::optional<qint64> &x = masters[a].row.createdAt, &y = masters[b].row.createdAt;
        if (x.has_value() != y.has_value())
            return x.has_value();
        return x && *x > *y;
    });
    // The cut comes after the sort, so the oldest and undated schedules are the ones dropped. A
    // negative limit counts as 0 and empties the list.
    if (filters.limit && qint64(kept.size()) > std::max<qint64>(*filters.limit, 0))
        kept.resize(std::size_t(std::max<qint64>(*filters.limit, 0)));
    return kept;
}

ActivitySchedule scheduleOf(const ActivityMasterEntry &master, const ActivityLookups &lookups)
{
    const db::ActivityMaster &m = master.row;
    ActivitySchedule s;
    s.activityId = m.activityId;
    s.activityType = lookups.typeName(m.activityTypeId, u"activity_type"_s, unknownTypeName());
    s.scopeType = m.scopeTypeId;
    s.scopeId = m.scopeId;
    s.scopeName = lookups.scopeLabel(m.scopeTypeId, m.scopeId);
    // Decided by the name of the scope type, not by a fixed id; scopeTypeName gives it in lower
    // case, hence the lower-case literal.
    s.farmWide = lookups.scopeTypeName(m.scopeTypeId) == u"farm"_s;
    s.staffNames = lookups.staffNames(master.staffIds);
    s.expectedExecutionDate = m.expectedExecutionDate;
    s.expectedExecutionTime = m.expectedExecutionTime;
    s.expectedCompletionTime = m.expectedCompletionTime;
    // A missing or unknown priority is "Normal" here but "Medium" in the due lists. The rank is
    // worked out from the resulting name, so the fallback word also decides the rank.
    s.priority = lookups.priorityName(m.priorityId, u"Normal"_s);
    s.priorityRank = farm::priorityRank(s.priority);
    s.reportedValue = m.reportedValue;
    s.secondaryValue = m.secondaryValue;
    s.valueType = m.valueType;
    s.valueTypeName = lookups.valueTypeName(m.valueType);
    // Needs the activity type and value type names set above, because the measure texts are chosen
    // by those names and not by ids.
    const MeasureLabels labels =
        activityMeasureDescription(s.activityType, m.reportedValue, m.secondaryValue, s.valueTypeName);
    s.primaryValueLabel = labels.primary;
    s.secondaryValueLabel = labels.secondary;
    s.repeatFrequency = m.repeatFrequency;
    s.repeatEndDate = m.repeatEndDate;
    s.notes = m.notes;
    s.createdAt = m.createdAt;
    s.staffIds = master.staffIds;
    return s;
}

} // namespace

// Words the schedule afresh at each call, so a caller that needs several fields should keep the
// result. The lookups must be set first, as schedulesJob does; they are used without a null check.
ActivitySchedule ActivitySchedules::at(std::size_t index) const
{
    return scheduleOf(masters.at(index), *lookups);
}

json toJson(const ActivitySchedules &schedules)
{
    json out = json::array();
    for (std::size_t i = 0; i < schedules.size(); ++i) {
        const ActivitySchedule s = schedules.at(i);
        // An absent frequency is written as null and an empty one as an empty array. Each byte
        // goes out as a number from 0 to 255: without the quint8 cast, a byte of 200 would become
        // -56 where char is signed.
        json repeat = nullptr;
        if (s.repeatFrequency) {
            repeat = json::array();
            for (const char byte : *s.repeatFrequency)
                repeat.push_back(int(quint8(byte)));
        }
        // The expected date is stored as days from 1 January 2020 and written as midnight of that
        // date: 0 is 1 January 2020 and 31 is 1 February 2020.
        out.push_back({
            {"activityId", s.activityId},
            {"activityType", s.activityType.toStdString()},
            {"scopeType", orNull(s.scopeType)},
            {"scopeId", s.scopeId},
            {"scopeName", s.scopeName.toStdString()},
            {"staffNames", joinedStaffNames(s).toStdString()},
            {"expectedExecutionDate",
             s.expectedExecutionDate
                 ? isoText(QDateTime(QDate(2020, 1, 1).addDays(*s.expectedExecutionDate), QTime(0, 0)))
                 : json(nullptr)},
            {"expectedExecutionTime", orNull(s.expectedExecutionTime)},
            {"expectedCompletionTime", orNull(s.expectedCompletionTime)},
            {"priority", s.priority.toStdString()},
            {"reportedValue", orNull(s.reportedValue)},
            {"secondaryValue", orNull(s.secondaryValue)},
            {"valueType", orNull(s.valueType)},
            {"valueTypeName", orNull(s.valueTypeName)},
            {"primaryValueLabel", s.primaryValueLabel.toStdString()},
            {"secondaryValueLabel", s.secondaryValueLabel.toStdString()},
            {"repeatFrequency", std::move(repeat)},
            {"repeatEndDate", orNull(s.repeatEndDate)},
            {"notes", orNull(s.notes)},
            {"createdAt", s.createdAt ? isoText(db::dateFromSecondsSince2020(*s.createdAt)) : json(nullptr)},
        });
    }
    return out;
}

std::optional<QDateTime> DueActivity::expectedExecutionTime() const
{
    // A time of day means nothing without its date, so both are needed. dueActivities sets the two
    // together or not at all.
    if (!expectedExecutionDay || !expectedExecutionSeconds)
        return std::nullopt;
    // Seconds past the end of the day run into the next: 90000 is 01:00 on the following day.
    return dateTimeFromDayAndSeconds(*expectedExecutionDay, *expectedExecutionSeconds);
}

std::optional<QDateTime> DueActivity::actualCompletionTime() const
{
    // 0 marks an activity without a completion time, as in DayCompletion::latestTime, and must not
    // be decoded as a moment.
    return latestCompletionTime > 0 ? decodeOffsetTimestamp(latestCompletionTime) : std::nullopt;
}

// Returns pointers into `masters`, in its order, so that vector must outlive the result and must
// not change while it is in use.
std::vector<const ActivityMasterEntry *> dueMasters(const std::vector<ActivityMasterEntry> &masters,
                                                    const ActivityLookups &lookups, qint64 day,
                                                    const DueFilters &filters)
{
    // A limit marks the card, which ignores both the scope type and the scope id filter.
    const bool byScope = !filters.limit && filtersScope(filters.scopeType);
    const QString wanted = byScope ? filters.scopeType->toLower() : QString();
    std::vector<const ActivityMasterEntry *> due;
    for (const ActivityMasterEntry &master : masters) {
        if (!farm::masterFallsOn(master.row, day))
            continue;
        // Both sides are in lower case, so the filter ignores case. A master whose scope type is
        // absent or unknown compares as "unknown".
        if (byScope && lookups.scopeTypeName(master.row.scopeTypeId) != wanted)
            continue;
        if (!filters.limit && filters.scopeId && master.row.scopeId != *filters.scopeId)
            continue;
        due.push_back(&master);
        // The card takes the first matches in the order of the masters, before any priority is
        // looked up, so a later activity of higher priority does not push an earlier one out.
        if (filters.limit && qint64(due.size()) >= *filters.limit)
            break;
    }
    return due;
}

// `completions` must cover `day`, and `filters` should be those that chose `due`: the limit
// decides here too whether the card's form is built.
DueActivities dueActivities(const std::vector<const ActivityMasterEntry *> &due,
                            const ActivityCompletions &completions, const ActivityLookups &lookups, qint64 day,
                            const DueFilters &filters)
{
    const bool card = filters.limit.has_value();
    DueActivities out;
    out.day = day;
    for (const ActivityMasterEntry *master : due) {
        const db::ActivityMaster &m = master->row;
        DueActivity a;
        a.activityId = m.activityId;
        a.activityType = lookups.typeName(m.activityTypeId, u"activity_type"_s, unknownTypeName());
        a.scopeType = m.scopeTypeId;
        a.scopeId = m.scopeId;
        a.scopeName = lookups.dueScopeLabel(m.scopeTypeId, m.scopeId);
        // An activity without a completion that day keeps the item's initial values. Otherwise the
        // percentage is the plain mean: stored values of 100 and 40 give 70, and the result can
        // pass 100.
        if (const DayCompletion *done = completions.find(m.activityId, day)) {
            a.completionPercentage = done->mean();
            a.latestCompletionTime = done->latestTime;
        }
        if (m.expectedExecutionDate && m.expectedExecutionTime) {
            // The full list shows the time to the minute; the card keeps its seconds.
            a.expectedExecutionDay = m.expectedExecutionDate;
            // Integer division drops the seconds: 27045 (07:30:45) becomes 27000 (07:30:00).
            a.expectedExecutionSeconds = card ? *m.expectedExecutionTime : *m.expectedExecutionTime / 60 * 60;
        }
        a.staffName = lookups.firstStaffName(master->staffIds);
        a.priority = lookups.priorityName(m.priorityId, u"Medium"_s);
        a.priorityRank = farm::priorityRank(a.priority);
        a.notes = m.notes;
        a.reportedValue = m.reportedValue;
        a.secondaryValue = m.secondaryValue;
        a.valueType = m.valueType;
        a.valueTypeName = lookups.valueTypeName(m.valueType);
        // Only a feeding's secondary value is a water volume. The type is recognised by its name,
        // ignoring case, so other activities keep this unset even when they have a secondary
        // value.
        if (a.activityType.toLower() == u"feeding"_s && m.secondaryValue)
            a.waterVolume = double(*m.secondaryValue);
        a.noteFields = readNoteFields(m.notes);
        out.items.push_back(std::move(a));
    }
    if (!card) {
        // The lowest rank comes first and, within a rank, the least completed. Rank 1 at 80%, rank
        // 2 at 0% and rank 1 at 20% are listed as 20%, 80%, 0%. Ties keep the order of the
        // masters, and the card skips the sort altogether.
        std::stable_sort(out.items.begin(), out.items.end(), [](const DueActivity &x, const DueActivity &y) {
            if (x.priorityRank != y.priorityRank)
                return x.priorityRank < y.priorityRank;
            return x.completionPercentage < y.completionPercentage;
        });
    }
    return out;
}

json toJson(const DueActivities &due)
{
    json out = json::array();
    for (const DueActivity &a : due.items) {
        json e{
            {"activityId", a.activityId},
            {"activityType", a.activityType.toStdString()},
            {"scopeType", orNull(a.scopeType)},
            {"scopeId", a.scopeId},
            {"scopeName", a.scopeName.toStdString()},
            {"completionPercentage", a.completionPercentage},
            {"expectedExecutionTime", isoText(a.expectedExecutionTime())},
            {"actualCompletionTime", isoText(a.actualCompletionTime())},
            {"staffName", orNull(a.staffName)},
            {"priority", a.priority.toStdString()},
            {"notes", orNull(a.notes)},
            {"reportedValue", orNull(a.reportedValue)},
            {"secondaryValue", orNull(a.secondaryValue)},
            {"valueType", orNull(a.valueType)},
            {"valueTypeName", orNull(a.valueTypeName)},
            {"waterVolume", orNull(a.waterVolume)},
            {"administrationMethod", orNull(a.noteFields.administrationMethod)},
            {"visitorName", orNull(a.noteFields.visitorName)},
            {"fromScopeName", orNull(a.noteFields.fromScopeName)},
            {"toScopeName", orNull(a.noteFields.toScopeName)},
            {"itemName", orNull(a.noteFields.itemName)},
            {"transferQuantity", orNull(a.noteFields.transferQuantity)},
        };
        // The key is left out, not written as null, when no zone is set; dueJob sets one only for
        // a request with a limit.
        if (due.farmTimezone)
            e["farmTimezone"] = due.farmTimezone->toStdString();
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

TypedValue schedulesJob(JobContext &context)
{
    const RequestInputs &in = context.inputs;
    const qint64 farmId = in.farmId().value_or(0);
    const ActivityViewer viewer = viewerOf(in);
    std::vector<ActivityMasterEntry> masters = readActivityMasters(context.database, farmId, viewer);
    ScheduleFilters filters{textInputOf(in, u"scopeFilter"), in.integer(u"scopeIdFilter"), in.integer(u"staffIdFilter"),
                            in.integer(u"limit")};
    std::vector<db::TypeRow> types = readFarmTypes(context.database, farmId);
    // Filtering needs the scope types alone, so a temporary lookup over a copy of the types does,
    // with no staff. The worker flag turns the staff filter off, since the viewer has already
    // narrowed the masters.
    const std::vector<std::size_t> kept =
        selectSchedules(masters, ActivityLookups(types, {}), filters, viewer.workerStaffId.has_value());
    ActivitySchedules out;
    out.masters.reserve(kept.size());
    // `kept` names each index once, so no master is moved twice. After this loop `masters` holds
    // moved-from entries and must not be read.
    for (const std::size_t i : kept)
        out.masters.push_back(std::move(masters[i]));
    std::vector<const ActivityMasterEntry *> listed;
    // The pointers are taken once the vector is full, as a push that reallocates would leave them
    // dangling.
    for (const ActivityMasterEntry &master : out.masters)
        listed.push_back(&master);
    // Reads names just for the listed masters and reuses the types already read. The lookups are
    // held by a shared pointer to const, so copies of the result share one set of names.
    out.lookups = std::make_shared<const ActivityLookups>(
        ActivityLookups::read(context.database, farmId, listed, std::move(types)));
    return TypedValue::of(std::move(out));
}

TypedValue dueJob(JobContext &context)
{
    const RequestInputs &in = context.inputs;
    const qint64 farmId = in.farmId().value_or(0);
    const qint64 day = in.integer(u"day").value_or(0);
    // Must stay alive and unchanged until dueActivities has run, since `due` points into it.
    const std::vector<ActivityMasterEntry> masters = readActivityMasters(context.database, farmId, viewerOf(in));
    const DueFilters filters{textInputOf(in, u"scopeFilter"), in.integer(u"scopeIdFilter"), in.integer(u"limit")};
    std::vector<db::TypeRow> types = readFarmTypes(context.database, farmId);
    const std::vector<const ActivityMasterEntry *> due = dueMasters(masters, ActivityLookups(types, {}), day, filters);
    const ActivityLookups lookups = ActivityLookups::read(context.database, farmId, due, std::move(types));
    // The window is the single day asked for, the same one that dueActivities looks up.
    const ActivityCompletions completions = ActivityCompletions::read(context.database, farmId, day, day);
    DueActivities out = dueActivities(due, completions, lookups, day, filters);
    if (filters.limit)
        out.farmTimezone = textInputOf(in, u"zone").value_or(u"UTC"_s);
    return TypedValue::of(std::move(out));
}

} // namespace

namespace {

/// The row of one of the four lists: a 2 s throttle, the activity tables, one data key (a full view's own one
/// when `fullViewKey` is given and the request is the view's), a typed job.
RequestSpec listSpec(const char *prefix, std::optional<qint64> feature, const char *key, TypedJobFn job,
                     const char16_t *fullViewKey = nullptr)
{
    // Captures its own strings by value, because it is stored in the spec and runs long after this
    // call. The key is chosen per request: without the fullView input, which addFullView adds only
    // when true, or without a full view key, the ordinary key is used.
    auto keys = [key = QString::fromLatin1(key), full = fullViewKey ? QString::fromUtf16(fullViewKey) : QString()](
                    const RequestInputs &inputs) {
        const bool view = !full.isEmpty() && inputs.value(u"fullView") == true;
        return std::vector<DataKeyRule>{{view ? full : key}};
    };
    return RequestSpec{
        .prefix = QString::fromLatin1(prefix),
        .feature = feature,
        .throttle = Throttle::long2s,
        .dependsOn = activityTables(),
        .dataKeys = std::move(keys),
        .typedJob = std::move(job),
    };
}

void addFullView(RequestInputs &inputs, bool fullView)
{
    if (fullView)
        inputs.add(u"fullView"_s, true); // the cards' inputs stay as they were
}

} // namespace

// The spec is built once and lives until the program ends, which lets toRequest hand out its
// address.
const RequestSpec &allActiveSchedulesSpec()
{
    static const RequestSpec spec =
        listSpec("all_active_activity_schedules", 707, "allActiveActivitySchedulesData", schedulesJob,
                 kAllActiveSchedulesFullViewKey);
    return spec;
}

DashboardRequest toRequest(const RequestAllActiveActivitySchedulesData &event, const RequestContext &context)
{
    // An event for another farm yields an empty request, before any input is gathered.
    if (asksOtherFarm(event.farmId, context))
        return {};
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    inputs.add(u"scopeFilter"_s, orNull(event.scopeFilter))
        .add(u"scopeIdFilter"_s, orNull(event.scopeIdFilter))
        .add(u"staffIdFilter"_s, orNull(event.staffIdFilter));
    addFullView(inputs, event.fullView);
    return {&allActiveSchedulesSpec(), std::move(inputs), {}};
}

const RequestSpec &activeSchedulesSpec()
{
    static const RequestSpec spec = listSpec("active_activity_schedules", 707, "activeActivitySchedulesData", schedulesJob);
    return spec;
}

DashboardRequest toRequest(const RequestActiveActivityScheduleData &event, const RequestContext &context)
{
    if (asksOtherFarm(event.farmId, context))
        return {};
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    // The limit is what makes this the card: schedulesJob keeps the five newest. No scope or staff
    // filter is passed, though a worker still sees only their own activities.
    inputs.add(u"limit"_s, 5);
    return {&activeSchedulesSpec(), std::move(inputs), {}};
}

const RequestSpec &allScheduledActivitiesSpec()
{
    static const RequestSpec spec =
        listSpec("all_scheduled_activities", std::nullopt, "allScheduledActivitiesData", dueJob,
                 kAllScheduledActivitiesFullViewKey);
    return spec;
}

DashboardRequest toRequest(const RequestAllScheduledActivitiesData &event, const RequestContext &context)
{
    if (asksOtherFarm(event.farmId, context))
        return {};
    // An event without a valid target date means the present moment of the context.
    const QDateTime target = event.targetDate.isValid() ? event.targetDate : context.now;
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    // The day is settled here in the farm's time zone, so the job works on a plain day number and
    // needs no clock.
    inputs.add(u"day"_s, FarmDay::at(farmZoneOf(context), target).today)
        .add(u"scopeFilter"_s, orNull(event.scopeFilter))
        .add(u"scopeIdFilter"_s, orNull(event.scopeIdFilter));
    addFullView(inputs, event.fullView);
    return {&allScheduledActivitiesSpec(), std::move(inputs), {}};
}

const RequestSpec &scheduledActivitiesSpec()
{
    static const RequestSpec spec = listSpec("scheduled_activities", std::nullopt, "scheduledActivitiesData", dueJob);
    return spec;
}

DashboardRequest toRequest(const RequestScheduledActivitiesData &event, const RequestContext &context)
{
    if (asksOtherFarm(event.farmId, context))
        return {};
    const QDateTime target = event.targetDate.isValid() ? event.targetDate : context.now;
    const QString zone = farmZoneOf(context);
    RequestInputs inputs = activityRequestInputs(event.farmId, context);
    // In dueJob the limit does more than cut the list to five: it turns the scope filters and the
    // priority sort off, keeps the seconds of the expected time and adds the zone to the result.
    // The zone goes along as an input for that last step.
    inputs.add(u"day"_s, FarmDay::at(zone, target).today).add(u"limit"_s, 5).add(u"zone"_s, zone.toStdString());
    return {&scheduledActivitiesSpec(), std::move(inputs), {}};
}

} // namespace tolvane::dashboard
