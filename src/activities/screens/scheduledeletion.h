#pragma once

// Deleting a schedule: the question, the request and the snack bars that follow its own outcome. The full list
// of schedules and the active schedules card both delete through here.

#include "activities/screens/schedulingservices.h"
#include "dashboard/data/activitylists.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tolvane::activities {

/// "Delete Activity?" over the navigator of `context`: what is deleted and a red confirm button; true when the
/// user confirmed (cancel, Escape or a tap outside: false).
QCoro::Task<bool> confirmScheduleDeletion(QWidget *context, const dashboard::ActivitySchedule &schedule,
                                          const locale::Translations &translations);
/// Deletes the schedule on the server and reports it in snack bars: "Deleting activity..." while it runs, then
/// its own outcome. After `services.timings.outcomeNotice` without one it says it is still waiting and keeps
/// waiting. Completes with true on success. Nothing is sent without a loaded farm.
QCoro::Task<bool> deleteSchedule(QWidget *context, SchedulingServicesPtr services, qint64 activityId);

/// The confirmation, then (when confirmed) the deletion: true when the schedule was deleted.
QCoro::Task<bool> confirmAndDeleteSchedule(QWidget *context, SchedulingServicesPtr services,
                                           dashboard::ActivitySchedule schedule);

} // namespace tolvane::activities
