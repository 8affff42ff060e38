// The choices an employment offer or application carries, as the server stores them: the screens show each
// through the tables (roles by their role names, tasks, shifts and pay periods by their keys, days by Qt's
// locale), and send the code itself.

#include "staff/screens/applytofarmscreen.h"
#include "staff/screens/sendrequestscreen.h"

#include <QtCore/QLocale>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

const QStringList &SendEmploymentRequestScreen::roles()
{
    static const QStringList list{u"Worker"_s, u"Manager"_s, u"Supervisor"_s, u"Vet"_s,
                                  u"Technician"_s, u"Cleaner"_s, u"Feeder"_s};
    return list;
}

const QStringList &SendEmploymentRequestScreen::tasks()
{
    static const QStringList list{u"Feeding"_s, u"Cleaning"_s, u"Health Check"_s, u"Medication"_s,
                                  u"Record Keeping"_s, u"Production Collection"_s, u"Weight Monitoring"_s,
                                  u"Maintenance"_s};
    return list;
}

const QStringList &SendEmploymentRequestScreen::currencies()
{
    static const QStringList list{u"USD"_s, u"EUR"_s, u"GBP"_s, u"NGN"_s, u"GHS"_s, u"KES"_s};
    return list;
}

const QStringList &SendEmploymentRequestScreen::frequencies()
{
    static const QStringList list{u"hourly"_s, u"daily"_s, u"weekly"_s, u"monthly"_s, u"yearly"_s};
    return list;
}

const QStringList &SendEmploymentRequestScreen::shiftTypes()
{
    static const QStringList list{u"morning"_s, u"afternoon"_s, u"night"_s, u"full-day"_s, u"flexible"_s};
    return list;
}

const QStringList &SendEmploymentRequestScreen::workDays()
{
    // The server takes the days by their English names, Monday first; the chips word them in the language.
    static const QStringList list = [] {
        QStringList days;
        for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
            days << QLocale::c().dayName(weekday);
        return days;
    }();
    return list;
}

const QStringList &ApplyToFarmScreen::roleOptions()
{
    static const QStringList list{u"Worker"_s,     u"Farm Manager"_s, u"Supervisor"_s, u"Veterinarian"_s,
                                  u"Technician"_s, u"Driver"_s,       u"Security"_s,   u"Other"_s};
    return list;
}

} // namespace tolvane::staff
