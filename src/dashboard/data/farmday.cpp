/*
 * Turns an instant into the farm's day number, and a day number back into the UTC instant at which
 * it starts.
 */
#include "dashboard/data/farmday.h"

#include "locale/farmtimezone.h"

#include <QtCore/QDate>

namespace tolvane::dashboard {

namespace {
const QDate kDayNumberOrigin(2020, 1, 1);
}

FarmDay FarmDay::at(const QString &zone, const QDateTime &now)
{
    FarmDay day;
    day.offsetSeconds = locale::farmZoneOffset(zone, now).count();
    // With an offset of 7200 seconds, 23:30 UTC already belongs to the next day.
    day.today = kDayNumberOrigin.daysTo(now.toUTC().addSecs(day.offsetSeconds).date());
    return day;
}

QDateTime FarmDay::dayStart(qint64 day) const
{
    return QDateTime(kDayNumberOrigin.addDays(day), QTime(0, 0), Qt::UTC).addSecs(-offsetSeconds);
}

} // namespace tolvane::dashboard
