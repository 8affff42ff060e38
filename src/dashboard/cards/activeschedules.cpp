/*
 * Turns activity schedules into the short texts a card shows: one summary line over the whole list
 * and, for a single schedule, its due day, measure, place, staff and priority badge. The functions
 * keep no state between calls; what they need, today's date included, comes in as arguments. Type
 * and priority are lower-cased before they choose a branch or a key, while the summary counts
 * types exactly as they are written. The last function comes first in the flow of data: it builds
 * the requests for the schedules.
 */
#include "dashboard/cards/activeschedules.h"

#include "dashboard/cards/datareportrules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "farm/activityitems.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// Copies the entries into a vector so that both overloads share one wording; an empty list
// therefore gives an empty text here too.
QString activeSchedulesSummary(const ActivitySchedules &schedules, const locale::Translations &t)
{
    std::vector<ActivitySchedule> all;
    all.reserve(schedules.size());
    for (std::size_t i = 0; i < schedules.size(); ++i)
        all.push_back(schedules.at(i));
    return activeSchedulesSummary(all, t);
}

// Counts in one pass, then appends up to three parts. Schedules typed Feeding, Cleaning, Cleaning,
// Feeding, one of them with priority High, give a count of 4, one high priority and mostly
// Feeding.
QString activeSchedulesSummary(const std::vector<ActivitySchedule> &schedules, const locale::Translations &t)
{
    const std::size_t n = schedules.size();
    if (n == 0)
        return {};
    QString text = QString::number(n) + u' ' +
                   t.translate(n == 1 ? u"activity.activeSchedules.insight.schedule"_s
                                      : u"activity.activeSchedules.insight.schedules"_s);
    std::size_t high = 0;
    QHash<QString, int> counts;
    QStringList order;
    for (std::size_t i = 0; i < n; ++i) {
        const ActivitySchedule &s = schedules[i];
        if (s.priority.toLower() == u"high")
            ++high;
        // This test has to come before the increment, which inserts the type into the hash. QHash
        // has no dependable iteration order, so the list keeps the order of first appearance.
        if (!counts.contains(s.activityType))
            order << s.activityType;
        ++counts[s.activityType];
    }
    if (high > 0)
        text += u", "_s + QString::number(high) + u' ' + t.translate(u"activity.activeSchedules.insight.highPriority"_s);
    QString best;
    int bestCount = 0;
    // The strict comparison over that order settles ties predictably: with Feeding at 2 and
    // Cleaning at 2, the one seen first stays.
    for (const QString &type : order) {
        if (counts.value(type) > bestCount) {
            best = type;
            bestCount = counts.value(type);
        }
    }
    // When no type repeats, bestCount is 1 and naming one of them as the main type would mislead.
    if (bestCount >= 2)
        text += u", "_s + t.translate(u"activity.activeSchedules.insight.mostly"_s,
                                      {{u"type"_s, translatedActivityType(best, t)}});
    return text;
}

QString relativeDayLabel(const std::optional<QDate> &date, const QDate &today, const locale::Translations &t)
{
    // Must come before the subtraction: QDate::daysTo returns 0 for an invalid date, which would
    // read as today.
    if (!date || !date->isValid())
        return u"--"_s;
    // Calendar days: a schedule tomorrow afternoon is tomorrow, whatever the hour now.
    const qint64 d = today.daysTo(*date);
    if (d == 0)
        return t.translate(u"common.date.today"_s);
    if (d == 1)
        return t.translate(u"common.date.tomorrow"_s);
    if (d == -1)
        return t.translate(u"common.date.yesterday"_s);
    // "+5d" ahead, "-3d" behind, each figure whole and in the language's digits.
    const QString days = (d > 0 ? u"+"_s : QString()) + locale::integerText(d);
    // Reached only at two days or more either way. From 10 March to 15 March d is 5 and the figure
    // gets its plus here; to 7 March d is -3 and the number brings its own sign.
    return t.translate(u"common.date.dayOffset"_s, {{u"days"_s, locale::figure(days)}});
}

// The lower-cased type picks a branch, which appends its pieces in reading order for the join at
// the end. Every branch leaves at least one piece, so a schedule without a type name or value
// still shows a word or dashes.
QString scheduleMeasureText(const ActivitySchedule &s, const locale::Translations &t, const farm::FarmDataFields *farm)
{
    const QString type = s.activityType.toLower();
    // A seeded type (a feed, a produce, a visitor) reads in the language; a name the farm gave stays as it is.
    const std::optional<QString> name = s.valueTypeName && !s.valueTypeName->isEmpty()
                                            ? std::optional<QString>(locale::isolated(locale::translateTypeName(*s.valueTypeName, t)))
                                            : std::optional<QString>{};
    QStringList parts;
    if (type == u"feeding") {
        parts << name.value_or(t.translate(u"activity.types.feed"_s));
        if (s.reportedValue)
            parts << scheduleWeightText(*s.reportedValue, farm);
        // Zero water counts as none, so a feeding of dry feed does not end in an empty volume.
        if (s.secondaryValue && *s.secondaryValue > 0)
            parts << u"+ "_s + scheduleVolumeText(double(*s.secondaryValue), farm) + u' ' +
                         t.translate(u"general.water"_s);
    } else if (type == u"medication" || type == u"vaccination") {
        parts << name.value_or(t.translate(u"activity.types.medication"_s));
        if (s.reportedValue)
            parts << u'(' + scheduleVolumeText(*s.reportedValue, farm) + u')';
    } else if (type == u"productioncollection") {
        // Takes the translated name afresh, because `name` already carries the isolation added
        // above.
        parts << (name ? locale::labelled(t.translate(u"activity.collect"_s), locale::translateTypeName(*s.valueTypeName, t))
                       : t.translate(u"activityTypes.productioncollection"_s));
    } else if (type == u"cleaning" || type == u"sanitation") {
        parts << name.value_or(t.translate(u"activityTypes.cleaning"_s));
    } else if (type == u"healthcheck" || type == u"mortalitycheck" || type == u"illnesscheck") {
        parts << t.translate(u"activityTypes.health_check"_s);
    } else if (type == u"transfer") {
        if (name)
            parts << *name;
        // Printed without decimals, since this is a count of things moved: 12.0 reads x12.
        if (s.reportedValue)
            parts << u'x' + QString::number(*s.reportedValue, 'f', 0);
        // Unlike the other branches, the general word appears only when both name and count are
        // missing; a count alone stands by itself.
        if (parts.isEmpty())
            parts << t.translate(u"activityTypes.transfer"_s);
    } else if (type == u"weightmonitoring") {
        parts << (s.reportedValue ? locale::labelled(t.translate(u"general.target"_s), scheduleWeightText(*s.reportedValue, farm))
                                  : t.translate(u"activityTypes.weightmonitoring"_s));
    } else if (type == u"visitation") {
        parts << name.value_or(t.translate(u"activityTypes.visitation"_s));
    } else {
        parts << name.value_or(u"--"_s);
    }
    return locale::inLanguageDirection(parts.join(u' '));
}

// The farm-wide flag wins over any scope name the schedule also carries.
QString schedulePlaceText(const ActivitySchedule &s, const locale::Translations &t)
{
    return s.farmWide ? t.translate(u"scopeTypes.farm"_s) : shownScopeName(s.scopeName, t);
}

QString scheduleStaffText(const ActivitySchedule &s, const locale::Translations &t)
{
    if (s.staffIds.isEmpty())
        return t.translate(u"activity.details.values.unassigned"_s);
    QStringList names;
    for (qsizetype i = 0; i < s.staffIds.size(); ++i) {
        // Names pair with ids by position. value() gives an empty string past the end of the
        // names, so a shorter list falls back to the staff number instead of reading out of range.
        const QString name = s.staffNames.value(i);
        names << (name.isEmpty() ? t.translate(u"activity.details.values.staffNumber"_s,
                                               {{u"id"_s, locale::integerText(s.staffIds[i])}})
                                 : locale::isolated(name));
    }
    return names.join(u", "_s);
}

// Tries the badge key, then the name key, then the raw priority; a translation equal to its key
// counts as absent. "High" looks up priorityBadges.high, then priorityTypes.high, and last shows
// "High" itself. A dash stands in when the result is empty.
QString priorityBadgeText(const QString &priority, const locale::Translations &t)
{
    // The badge's own short form: the first letters of the names tell no priority from another in every
    // language (Arabic's normal, high and urgent all begin with the same letter).
    const QString key = u"priorityBadges."_s + priority.toLower();
    if (const QString badge = t.translate(key); badge != key)
        return badge;
    const QString nameKey = u"priorityTypes."_s + priority.toLower();
    QString name = t.translate(nameKey);
    if (name == nameKey)
        name = priority;
    return name.isEmpty() ? u"-"_s : name;
}

std::vector<DashboardRequest> activeSchedulesCardRequests(const farm::FarmDataState &farmData,
                                                          const std::function<bool(qint64)> &hasFeature,
                                                          const RequestContext &store)
{
    // The tests run left to right, so the farm id is looked at only once the data is loaded. An
    // unset hasFeature means no feature check; calling an empty std::function would throw.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(farmData);
    if (!loaded || !loaded->selectedFarmId || (hasFeature && !hasFeature(707)))
        return {};
    const qint64 farmId = *loaded->selectedFarmId;
    return {toRequest(RequestActiveActivityScheduleData{farmId, ActiveSchedulesShown}, store),
            toRequest(RequestAllActiveActivitySchedulesData{farmId}, store)};
}

} // namespace tolvane::dashboard
