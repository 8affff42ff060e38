/*
 * Decides activity due days and priority order by plain calculation; the due test turns a day
 * number into a weekday and looks it up in the repeat bits.
 */
#include "farm/activitycalendar.h"

#include <QtCore/QDate>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

int weekdayOf(qint64 day)
{
    // Qt counts Monday 1 to Sunday 7; the remainder changes only Sunday, to 0.
    return QDate(2020, 1, 1).addDays(day).dayOfWeek() % 7;
}

bool masterFallsOn(const db::ActivityMaster &master, qint64 day)
{
    const qint64 first = master.expectedExecutionDate.value_or(0);
    const quint8 bits = master.repeatFrequency && !master.repeatFrequency->isEmpty()
                            ? quint8(master.repeatFrequency->front())
                            : quint8(0);
    if (bits == 0)
        return day == first;
    if (day < first || (master.repeatEndDate && day > *master.repeatEndDate))
        return false;
    // Bits 0b0001010 stand for weekdays 1 and 3, so day 0, a Wednesday, matches.
    return (bits & (1 << weekdayOf(day))) != 0;
}

int priorityRank(const QString &priority)
{
    if (priority == u"Urgent"_s || priority == u"Critical"_s)
        return 0;
    if (priority == u"High"_s)
        return 1;
    if (priority == u"Normal"_s || priority == u"Medium"_s)
        return 2;
    if (priority == u"Low"_s)
        return 3;
    return 4;
}

} // namespace tolvane::farm
