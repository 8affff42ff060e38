#pragma once

#include "activities/screens/activityschedulingwizard.h"

namespace tolvane::activities {

/// The page of `step`; nullptr for a step this build has no page for.
SchedulingPage *makeSchedulingPage(ScheduleStep step, ActivitySchedulingWizard &wizard);
/// Whether every page of the activity type exists, so its wizard can be opened.
bool schedulingPagesAvailable(const QString &activityType);
/// Stands in for a page this build does not have: it says so, and back still works.
SchedulingPage *makeUnavailablePage(ActivitySchedulingWizard &wizard);

SchedulingPage *makeStaffPage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeSchedulePage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeReviewPage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeVisitorTypePage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeVisitorNamePage(ActivitySchedulingWizard &wizard);

/// What leaving the schedule page does: without staff or a place the review opens at once; otherwise the
/// schedules already on the farm are searched for clashes first, and found clashes are shown before the review.
void runConflictCheck(ActivitySchedulingWizard &wizard);
/// A conflict's time: the slash date and the clock time; empty for none.
QString formatConflictTime(const std::optional<QDateTime> &dateTime);

} // namespace tolvane::activities
