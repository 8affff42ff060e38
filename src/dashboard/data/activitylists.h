#pragma once

// The activity lists: the farm's schedules (every master, newest first, with its labels) and the activities
// due on a day (with how far each was done that day and the values its notes carry). Both are typed lists built
// from one masters read, one completions read of the day and one read per lookup table.

#include "dashboard/data/activityframe.h"
#include "dashboard/data/requestspec.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace tolvane::dashboard {

// ---- Schedules ----

struct ActivitySchedule {
    qint64 activityId = 0;
    QString activityType;
    std::optional<qint64> scopeType;
    qint64 scopeId = 0;
    QString scopeName;
    /// The scope is the whole farm (its label is then the word "Farm", which a screen writes in its language).
    bool farmWide = false;
    /// One name per entry of `staffIds`, empty where the farm has no such staff row.
    QStringList staffNames;
    /// Day numbers and seconds of the day as stored.
    std::optional<qint64> expectedExecutionDate;
    std::optional<qint64> expectedExecutionTime;
    std::optional<qint64> expectedCompletionTime;
    QString priority;
    int priorityRank = 4;
    std::optional<double> reportedValue;
    std::optional<qint64> secondaryValue;
    std::optional<qint64> valueType;
    std::optional<QString> valueTypeName;
    QString primaryValueLabel;
    QString secondaryValueLabel;
    std::optional<QByteArray> repeatFrequency;
    std::optional<qint64> repeatEndDate;
    std::optional<QString> notes;
    /// Seconds since 2020-01-01 00:00 UTC.
    std::optional<qint64> createdAt;
    QList<qint64> staffIds;
    bool operator==(const ActivitySchedule &) const = default;
};

/// The schedules a list holds, in list order: the masters as read and the names they are labelled with. An
/// item's texts are made when it is read, so a list of thousands costs only the screenful shown.
struct ActivitySchedules {
    std::vector<ActivityMasterEntry> masters;
    std::shared_ptr<const ActivityLookups> lookups;

    std::size_t size() const { return masters.size(); }
    ActivitySchedule at(std::size_t index) const;
    bool operator==(const ActivitySchedules &other) const { return masters == other.masters; }
};
nlohmann::json toJson(const ActivitySchedules &schedules);

/// Which schedules a list holds; the worker restriction is applied before (and overrides the staff filter).
struct ScheduleFilters {
    /// A scope type's name, any case; none or "All" lists every scope, as does a name the farm has no type of.
    std::optional<QString> scopeType{};
    std::optional<qint64> scopeId{};
    std::optional<qint64> staffId{};
    /// At most this many (the card's five); none for all.
    std::optional<qint64> limit{};
};

// ---- Due on a day ----

struct DueActivity {
    qint64 activityId = 0;
    QString activityType;
    std::optional<qint64> scopeType;
    qint64 scopeId = 0;
    QString scopeName;
    /// The mean of the day's completion percentages as stored; 0 without completions.
    double completionPercentage = 0;
    /// The expected execution day and second of the day (the full list's to the minute); kept as numbers and
    /// made a date-time only when read, since a list of hundreds converts few of them.
    std::optional<qint64> expectedExecutionDay;
    std::optional<qint64> expectedExecutionSeconds;
    /// The latest packed completion time of the day; 0 for none.
    qint64 latestCompletionTime = 0;
    /// The local date-time of the expected execution; none unless both its date and time are stored.
    std::optional<QDateTime> expectedExecutionTime() const;
    /// The local date-time of the latest completion of the day; none when none has a time.
    std::optional<QDateTime> actualCompletionTime() const;
    std::optional<QString> staffName;
    QString priority;
    int priorityRank = 4;
    std::optional<QString> notes;
    std::optional<double> reportedValue;
    std::optional<qint64> secondaryValue;
    std::optional<qint64> valueType;
    std::optional<QString> valueTypeName;
    std::optional<double> waterVolume;
    NoteFields noteFields;
    bool operator==(const DueActivity &) const = default;
};

struct DueActivities {
    qint64 day = 0;
    std::vector<DueActivity> items;
    /// The card's list carries the zone label it used; the full list none.
    std::optional<QString> farmTimezone;
    bool operator==(const DueActivities &) const = default;
};
nlohmann::json toJson(const DueActivities &due);

struct DueFilters {
    std::optional<QString> scopeType{};
    std::optional<qint64> scopeId{};
    /// The card: the first this many in due order, unsorted. None: the full list, by priority then least done.
    std::optional<qint64> limit{};
};

/// The masters due on `day` that pass the filters. A scope filter naming no scope type of the farm keeps only
/// activities without one.
std::vector<const ActivityMasterEntry *> dueMasters(const std::vector<ActivityMasterEntry> &masters,
                                                    const ActivityLookups &lookups, qint64 day,
                                                    const DueFilters &filters);
DueActivities dueActivities(const std::vector<const ActivityMasterEntry *> &due,
                            const ActivityCompletions &completions, const ActivityLookups &lookups, qint64 day,
                            const DueFilters &filters);

// ---- Requests ----

/// Every schedule that passes the filters, under "allActiveActivitySchedulesData". Feature 707, 2 s throttle;
/// the filters are inputs, so a new filter is never dropped as a repeat of the old one.
struct RequestAllActiveActivitySchedulesData {
    qint64 farmId = 0;
    std::optional<QString> scopeFilter{};
    std::optional<qint64> scopeIdFilter{};
    std::optional<qint64> staffIdFilter{};
    /// The full view's lists, under their own key (kAllActiveSchedulesFullViewKey): a filter it asks with never
    /// replaces the whole list the cards read.
    bool fullView = false;
};
inline constexpr char16_t kAllActiveSchedulesFullViewKey[] = u"allActiveActivitySchedulesData_full_view";
const RequestSpec &allActiveSchedulesSpec();
DashboardRequest toRequest(const RequestAllActiveActivitySchedulesData &event, const RequestContext &context);

/// The five newest schedules, under "activeActivitySchedulesData" (any limit asked lists five).
struct RequestActiveActivityScheduleData {
    qint64 farmId = 0;
    qint64 limit = 5;
};
const RequestSpec &activeSchedulesSpec();
DashboardRequest toRequest(const RequestActiveActivityScheduleData &event, const RequestContext &context);

/// Every activity due on the farm day of `targetDate` that passes the filters, most pressing and least done
/// first, under "allScheduledActivitiesData". No feature of its own (the senders check theirs).
struct RequestAllScheduledActivitiesData {
    qint64 farmId = 0;
    QDateTime targetDate;
    std::optional<QString> scopeFilter{};
    std::optional<qint64> scopeIdFilter{};
    /// The "Today's activities" full view's list, under its own key (kAllScheduledActivitiesFullViewKey).
    bool fullView = false;
};
inline constexpr char16_t kAllScheduledActivitiesFullViewKey[] = u"allScheduledActivitiesData_full_view";
const RequestSpec &allScheduledActivitiesSpec();
DashboardRequest toRequest(const RequestAllScheduledActivitiesData &event, const RequestContext &context);

/// The first five activities due on the farm day of `targetDate`, under "scheduledActivitiesData".
struct RequestScheduledActivitiesData {
    qint64 farmId = 0;
    QDateTime targetDate;
    qint64 limit = 5;
};
const RequestSpec &scheduledActivitiesSpec();
DashboardRequest toRequest(const RequestScheduledActivitiesData &event, const RequestContext &context);

} // namespace tolvane::dashboard
