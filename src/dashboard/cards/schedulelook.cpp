/*
 * Turns a stored schedule into what a list row draws: an icon name, colours, a priority name,
 * dates and two captioned measures. Types and priorities are matched on a lower-cased copy, so
 * capitals do not matter, and an unknown one gets the general icon or grey. The functions are
 * independent of each other and take the translations and the farm fields from the caller. The
 * measures hand weights and volumes to the text functions declared with the scheduled activities
 * card.
 */
#include "dashboard/cards/schedulelook.h"

#include "dashboard/cards/scheduledactivities.h"
#include "database/daynumbers.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QTimeZone>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// A new type needs a branch here and one in scheduleTypeColour; with only one of them it shows a
// mix of its own look and the general one.
QString scheduleTypeIcon(const QString &activityType)
{
    const QString t = activityType.toLower();
    if (t == u"feeding")
        return u"restaurant"_s;
    if (t == u"watering")
        return u"water_drop"_s;
    if (t == u"cleaning")
        return u"cleaning_services"_s;
    if (t == u"healthcheck" || t == u"medication" || t == u"vaccination")
        return u"medical_services"_s;
    if (t == u"productioncollection")
        return u"egg"_s;
    if (t == u"weightmonitoring")
        return u"scale"_s;
    if (t == u"transfer")
        return u"swap_horiz"_s;
    if (t == u"visitation")
        return u"groups"_s;
    return u"assignment"_s;
}

// The leading ff of each value is the alpha byte; without it the colour would be fully
// transparent.
quint32 scheduleTypeColour(const QString &activityType)
{
    const QString t = activityType.toLower();
    if (t == u"feeding")
        return 0xff4caf50;
    if (t == u"watering")
        return 0xff2196f3;
    if (t == u"cleaning")
        return 0xff9c27b0;
    if (t == u"healthcheck" || t == u"medication" || t == u"vaccination")
        return 0xfff44336;
    if (t == u"productioncollection")
        return 0xffff9800;
    if (t == u"weightmonitoring")
        return 0xff009688;
    if (t == u"transfer")
        return 0xff3f51b5;
    if (t == u"visitation")
        return 0xff795548;
    return 0xff9e9e9e;
}

quint32 priorityBadgeColour(const QString &priority)
{
    // The farm's priority types name the most pressing one "Urgent"; it ranks with "Critical".
    const QString p = priority.toLower();
    if (p == u"critical" || p == u"urgent")
        return 0xfff44336;
    if (p == u"high")
        return 0xffff9800;
    if (p == u"medium")
        return 0xff2196f3;
    if (p == u"low")
        return 0xff4caf50;
    return 0xff9e9e9e;
}

QString localizedPriorityName(const QString &priority, const locale::Translations &translations)
{
    // A text equal to its key counts as missing: "High" looks up "priorityTypes.high" and is shown
    // as "High" itself when the table has no such entry.
    const QString key = u"priorityTypes."_s + priority.toLower();
    const QString text = translations.translate(key);
    return text == key ? priority : text;
}

QString scheduleDateText(const std::optional<QDate> &date, const locale::Translations &t)
{
    if (!date || !date->isValid())
        return u"--"_s;
    return locale::longDateText(*date, t);
}

std::optional<QDate> scheduleExecutionDate(const ActivitySchedule &schedule)
{
    if (!schedule.expectedExecutionDate)
        return std::nullopt;
    // The stored value names a whole day and not a moment, so it is read in UTC and the device's
    // zone does not enter.
    return db::dateFromDayNumber(*schedule.expectedExecutionDate, QTimeZone::utc()).date();
}

std::optional<QDate> scheduleCreatedDate(const ActivitySchedule &schedule)
{
    if (!schedule.createdAt)
        return std::nullopt;
    // Creation is a moment in seconds from 2020-01-01 00:00 UTC, so its date depends on the
    // device's zone: 82800 is 23:00 UTC on January 1, but already January 2 on a device two hours
    // ahead.
    static const QDateTime epoch(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch.addSecs(*schedule.createdAt).toLocalTime().date();
}

// Starts from general captions with "--" for both values, then lets the branch of the type replace
// what it can fill. Types without a branch, such as visitation, keep the general pair.
ScheduleMeasures scheduleMeasures(const ActivitySchedule &s, const farm::FarmDataFields *farm,
                                  const locale::Translations &tr)
{
    const auto caption = [&tr](const char16_t *key) { return tr.translate(u"scheduleMeasures."_s + QString::fromUtf16(key)); };
    const QString type = s.activityType.toLower();
    const QString none = u"--"_s;
    const QString name = s.valueTypeName.value_or(QString());
    const std::optional<double> value = s.reportedValue;
    // A decimal quantity with a unit word of the tables ("30.0 pieces"), one figure in a sentence.
    const auto counted = [&](double v, const char16_t *unitKey) { return locale::quantityText(v, 1, caption(unitKey)); };

    ScheduleMeasures m{caption(u"primaryValue"), none, caption(u"secondaryValue"), none};
    if (type == u"feeding") {
        // The captions are set before the values are tested, so a feeding without a quantity still
        // says what the "--" stands for.
        m.primaryCaption = caption(u"feedQuantity");
        m.primaryText = value ? scheduleWeightText(*value, farm) : none;
        m.secondaryCaption = caption(u"waterVolume");
        if (s.secondaryValue && *s.secondaryValue > 0)
            m.secondaryText = scheduleVolumeText(double(*s.secondaryValue), farm);
    } else if (type == u"medication") {
        m.primaryCaption = caption(u"dosage");
        // The unit is fixed to mg and does not follow the farm's units: 250 without a name gives
        // "250.0 mg" and the general word for medication.
        if (value)
            m.primaryText = locale::quantityText(*value, 1, u"mg"_s) + u' ' + (name.isEmpty() ? caption(u"medication") : name);
        m.secondaryCaption = caption(u"animalCount");
        // Here the second value is a number of animals; zero or less counts as not given and
        // leaves "--".
        if (s.secondaryValue && *s.secondaryValue > 0)
            m.secondaryText = locale::integerText(*s.secondaryValue) + u' '
                              + locale::translateCount(tr, u"units.animals"_s, *s.secondaryValue);
    } else if (type == u"productioncollection") {
        m.primaryCaption = caption(u"expectedProduction");
        // An unnamed product becomes "items", which matches no weight or volume below and so is
        // counted in units. The name also decides how the number is read: 1500 is a volume for
        // "Milk" and 1500.0 pieces for "Eggs".
        const QString produce = name.isEmpty() ? u"items"_s : name.toLower();
        // Milk is stored in millilitres and meat and the like in grams; pieces are counted.
        if (!value)
            m.primaryText = none;
        else if (produce == u"milk")
            m.primaryText = scheduleVolumeText(*value, farm);
        else if (produce == u"meat" || produce == u"fish" || produce == u"wool" || produce == u"feathers")
            m.primaryText = scheduleWeightText(*value, farm);
        else
            m.primaryText = counted(*value, produce == u"eggs" ? u"pieces" : u"units");
    } else if (type == u"cleaning") {
        m.primaryCaption = caption(u"cleaningType");
        m.primaryText = name.isEmpty() ? caption(u"generalCleaning") : name;
    } else if (type == u"transfer") {
        m.primaryCaption = caption(u"transferAmount");
        // The kind decides the unit as the product does above: feed, product and waste are
        // weights, medicine is in mg, and animals and the rest are counted.
        const QString kind = name.isEmpty() ? u"items"_s : name.toLower();
        if (!value)
            m.primaryText = none;
        else if (kind == u"feed" || kind == u"product" || kind == u"waste")
            m.primaryText = scheduleWeightText(*value, farm);
        else if (kind == u"medicine")
            m.primaryText = locale::quantityText(*value, 1, u"mg"_s);
        else
            m.primaryText = counted(*value, kind == u"animal" ? u"count" : u"units");
        m.secondaryCaption = caption(u"destination");
        // The second value is an id here and not an amount, so there is no test for above zero as
        // in the other branches.
        if (s.secondaryValue)
            m.secondaryText = tr.translate(u"scheduleMeasures.destinationId"_s,
                                           {{u"id"_s, locale::figure(QString::number(*s.secondaryValue))}});
    } else if (type == u"weightmonitoring") {
        m.primaryCaption = caption(u"targetWeight");
        m.primaryText = value ? scheduleWeightText(*value, farm) : none;
    }
    return m;
}
} // namespace tolvane::dashboard
