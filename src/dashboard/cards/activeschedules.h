#pragma once

// The active schedules card as data: its summary line, the due day of a row and the measure a row shows.

#include "dashboard/data/activitylists.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDate>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// The data keys of the card: the five newest schedules, and every schedule (for the summary).
inline constexpr char16_t ActiveSchedulesCardKey[] = u"activeActivitySchedulesData";
inline constexpr char16_t AllActiveSchedulesKey[] = u"allActiveActivitySchedulesData";
inline constexpr int ActiveSchedulesShown = 5;

/// "12 schedules, 2 high priority, mostly Feeding": the count, the high-priority count when any, and the most
/// frequent type (the first of equal counts) when it has at least two. Empty without schedules.
QString activeSchedulesSummary(const ActivitySchedules &schedules, const locale::Translations &translations);
QString activeSchedulesSummary(const std::vector<ActivitySchedule> &schedules, const locale::Translations &translations);

/// The due day relative to `today`, counted in calendar days: today, tomorrow, yesterday, "+5d", "-3d"; "--"
/// without a date.
QString relativeDayLabel(const std::optional<QDate> &date, const QDate &today, const locale::Translations &translations);

/// What a row names as the schedule's measure (the feed and its weight, the medicine and its volume, ...), with
/// quantities in the farm's units when `farm` holds its row and types.
QString scheduleMeasureText(const ActivitySchedule &schedule, const locale::Translations &translations,
                            const farm::FarmDataFields *farm);

/// The place and the staff a schedule names, as a row shows them: the whole farm and "Unassigned" in the
/// language's words, a place's and the staff's own names as they are.
QString schedulePlaceText(const ActivitySchedule &schedule, const locale::Translations &translations);
QString scheduleStaffText(const ActivitySchedule &schedule, const locale::Translations &translations);

/// A priority badge's text: the language's short form of the priority ("priorityBadges"), which tells every
/// priority from the others; for a priority without one its translated name, else the priority itself.
QString priorityBadgeText(const QString &priority, const locale::Translations &translations);

/// The requests of the card: the five newest schedules and the unfiltered full list, under feature 707.
std::vector<DashboardRequest> activeSchedulesCardRequests(const farm::FarmDataState &farmData,
                                                          const std::function<bool(qint64)> &hasFeature,
                                                          const RequestContext &store);

} // namespace tolvane::dashboard
