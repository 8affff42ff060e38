#pragma once

// How a schedule looks wherever it is listed (the active schedules card, the full list of schedules and the
// deletion question): its type's icon and colour, its priority badge's colour and name, its dates and the two
// measures it names. Colours are 0xAARRGGBB, so the rules stay free of any display.

#include "dashboard/data/activitylists.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// The icon name and colour of a schedule's activity type (feeding green, watering blue, ... other grey).
QString scheduleTypeIcon(const QString &activityType);
quint32 scheduleTypeColour(const QString &activityType);
/// The priority badge's colour: critical or urgent red, high orange, medium blue, low green, anything else grey.
quint32 priorityBadgeColour(const QString &priority);
/// The text of "priorityTypes.<priority in lower case>", the priority itself without one.
QString localizedPriorityName(const QString &priority, const locale::Translations &translations);
/// A schedule's day as the language writes a whole date ("Mar 5, 2025"); "--" for none.
QString scheduleDateText(const std::optional<QDate> &date, const locale::Translations &t);

/// What a schedule card shows under its scope and staff: two captions with their values. Quantities stored in
/// grams or millilitres are written in the farm's units.
struct ScheduleMeasures {
    QString primaryCaption, primaryText, secondaryCaption, secondaryText;
    bool operator==(const ScheduleMeasures &) const = default;
};
ScheduleMeasures scheduleMeasures(const ActivitySchedule &schedule, const farm::FarmDataFields *farm,
                                  const locale::Translations &t);

/// The schedule's day of execution and of creation as calendar dates.
std::optional<QDate> scheduleExecutionDate(const ActivitySchedule &schedule);
std::optional<QDate> scheduleCreatedDate(const ActivitySchedule &schedule);

} // namespace tolvane::dashboard
