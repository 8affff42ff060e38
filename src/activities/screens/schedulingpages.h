#pragma once

#include "activities/screens/activityschedulingwizard.h"

namespace tolvane::activities {

/// The page of `step`.
SchedulingPage *makeSchedulingPage(ScheduleStep step, ActivitySchedulingWizard &wizard);

SchedulingPage *makeStaffPage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeSchedulePage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeReviewPage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeVisitorTypePage(ActivitySchedulingWizard &wizard);
SchedulingPage *makeVisitorNamePage(ActivitySchedulingWizard &wizard);
/// The feeding, cleaning, health-check, medication and production pages; nullptr for any other step.
SchedulingPage *makeTypePage(ScheduleStep step, ActivitySchedulingWizard &wizard);
/// The four transfer pages; nullptr for any other step.
SchedulingPage *makeTransferPage(ScheduleStep step, ActivitySchedulingWizard &wizard);

/// What leaving the schedule page does: without staff or a place the review opens at once; otherwise the
/// schedules already on the farm are searched for clashes first, and found clashes are shown before the review.
void runConflictCheck(ActivitySchedulingWizard &wizard);
/// A conflict's time: the day as the language writes it and the clock time; empty for none.
QString formatConflictTime(const std::optional<QDateTime> &dateTime, const locale::Translations &t);

} // namespace tolvane::activities
