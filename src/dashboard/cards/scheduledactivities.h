#pragma once

// The scheduled activities card as data: the activities due today as the card lists them, read from the
// store's due list, with each row's detail line, completion and priority colours and the day's summary line.
//
// The due list is the value of `ScheduledActivitiesKey`: a list of activity maps with the keys "activityId",
// "activityType", "scopeName", "completionPercentage", "expectedExecutionTime", "actualCompletionTime",
// "staffName", "priority", "reportedValue", "valueTypeName", "waterVolume", "administrationMethod",
// "visitorName", "fromScopeName", "toScopeName", "itemName", "transferQuantity". `readScheduledActivities` is
// the one place that reads it, so the card depends on nothing else of how the due-list job keeps it.

#include "dashboard/data/dashboarddatastate.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// The data key of the card's due list (the first five activities due on the target day).
inline constexpr char16_t ScheduledActivitiesKey[] = u"scheduledActivitiesData";

/// One activity due today.
struct ScheduledActivityItem {
    /// The place in the list, from 1.
    int number = 1;
    qint64 activityId = 0;
    QString activityType;
    QString scopeName;
    /// The day's completion in percent, as stored (drawn limited to 0..100).
    double completionPercentage = 0;
    std::optional<QDateTime> expectedExecutionTime;
    std::optional<QDateTime> actualCompletionTime;
    std::optional<QString> staffName;
    QString priority = QStringLiteral("Normal");
    /// Base units: grams or millilitres.
    std::optional<double> reportedValue;
    std::optional<QString> valueTypeName;
    /// Millilitres.
    std::optional<double> waterVolume;
    std::optional<QString> administrationMethod;
    std::optional<QString> visitorName;
    std::optional<QString> fromScopeName;
    std::optional<QString> toScopeName;
    std::optional<QString> itemName;
    std::optional<qint64> transferQuantity;

    /// An activity map of the due list; absent values take the defaults above. Times may be ISO-8601 texts or
    /// milliseconds since 1970 (local time); a transfer quantity may be a number or a numeric text.
    static ScheduledActivityItem fromMap(const nlohmann::json &activity, int number);
};

/// The activities of a due-list value, numbered from 1; an empty list for anything that is not a list.
std::vector<ScheduledActivityItem> scheduledActivityItems(const nlohmann::json *value);

/// The card's due list as the store holds it for `farmId` now; empty while nothing is stored, whatever the
/// key's status (the card has no loading or error view).
std::vector<ScheduledActivityItem> readScheduledActivities(const DashboardDataState &state,
                                                           std::optional<qint64> farmId);

/// "3 activities, 1 in progress (47%), 1 pending, 1 complete": over every item, the average completion taken
/// over all of them to the nearest whole number. Empty without items.
QString scheduledActivitiesSummary(const std::vector<ScheduledActivityItem> &items,
                                   const locale::Translations &translations);

/// The detail line of a row by the activity's type ("feeding": feed type, weight, "+ 500.0 mL water"; ...).
/// Quantities are written in the farm's units when the farm row and its types are loaded, else in kg and L.
QString scheduledActivityDetail(const ScheduledActivityItem &item, const farm::FarmDataFields *farm,
                                const locale::Translations &translations);

/// Grams and millilitres in the farm's units when its row and types are loaded; else kg and L with 1 decimal.
QString scheduleWeightText(double grams, const farm::FarmDataFields *farm);
QString scheduleVolumeText(double millilitres, const farm::FarmDataFields *farm);

/// The completion colour: red to orange up to 25 %, to pale yellow up to 50, to yellow up to 75, then light to
/// dark green at 100 (limited to 0..100).
quint32 completionColour(double percentage);

/// critical or urgent red, high orange, medium blue, low green, else the theme's text colour.
quint32 priorityColour(const QString &priority);

/// The text of "activityTypes.<type in lower case>", the type itself without one.
QString translatedActivityType(const QString &activityType, const locale::Translations &translations);
/// The icon and colour of an activity type (feeding green, watering blue, cleaning purple, health red, ...).
QString activityTypeIcon(const QString &activityType);
quint32 activityTypeColour(const QString &activityType);

} // namespace tolvane::dashboard
