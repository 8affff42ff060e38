/*
 * Picks the page factory for a wizard step; factories that serve several steps are given the step
 * as well.
 */
#include "activities/screens/schedulingpages.h"


namespace tolvane::activities {

SchedulingPage *makeSchedulingPage(ScheduleStep step, ActivitySchedulingWizard &wizard)
{
    switch (step) {
    case ScheduleStep::Staff: return makeStaffPage(wizard);
    case ScheduleStep::VisitorType: return makeVisitorTypePage(wizard);
    case ScheduleStep::VisitorName: return makeVisitorNamePage(wizard);
    case ScheduleStep::Schedule: return makeSchedulePage(wizard);
    case ScheduleStep::Review: return makeReviewPage(wizard);
    case ScheduleStep::TransferItems:
    case ScheduleStep::TransferReason:
    case ScheduleStep::TransferQuantity:
    case ScheduleStep::Destination:
        return makeTransferPage(step, wizard);
    // A step added without its own case ends up here, and makeTypePage() gives nullptr for one it
    // does not know.
    default: return makeTypePage(step, wizard);
    }
}

} // namespace tolvane::activities
