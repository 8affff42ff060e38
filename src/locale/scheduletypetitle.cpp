/*
 * Tries three kinds of key in turn: one for report types, one from a fixed table, and one derived
 * from the type itself. A text counts as missing when translate gives the key back, which is what
 * moves a report on to its generic sentence and an unknown type on to its unchanged name.
 */
#include "locale/scheduletypetitle.h"

#include "locale/translations.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

QString localizedScheduleTypeTitle(const QString &type, const Translations &t)
{
    if (type.endsWith(u"Report"_s)) {
        // Removes "Report" wherever it stands, not only at the end; "FeedReport" gives "feed" and
        // so "activityTypes.feedReport". A bare "Report" leaves an empty kind.
        const QString kind = QString(type).remove(u"Report"_s).toLower();
        const QString key = u"activityTypes.%1Report"_s.arg(kind);
        const QString text = t.translate(key);
        if (text != key)
            return text;
        // A kind the tables do not name yet: its own word in the language's sentence for a report of a kind.
        if (kind.isEmpty())
            return t.translate(u"activityTypes.report"_s);
        // The kind is already lower-cased, so "SoilTestReport" is named "Soiltest" here.
        const QString named = kind.left(1).toUpper() + kind.mid(1);
        return t.translate(u"activityTypes.kindReport"_s, {{u"kind"_s, named}});
    }
    static const QHash<QString, QString> titles{
        {u"Feeding"_s, u"activityTypes.feedingSchedule"_s},
        {u"Cleaning"_s, u"activityTypes.cleaningSchedule"_s},
        {u"ProductionCollection"_s, u"activityTypes.productionCollectionSchedule"_s},
        {u"HealthCheck"_s, u"activityTypes.healthcheck"_s},
        {u"Medication"_s, u"activityTypes.medication"_s},
        {u"Visitation"_s, u"activityTypes.visitation"_s},
        {u"Transfer"_s, u"activityTypes.transfer"_s},
    };
    // The match is case-sensitive: "feeding" misses the table and goes on to the derived key.
    if (const auto it = titles.constFind(type); it != titles.constEnd())
        return t.translate(*it);
    const QString key = u"activityTypes."_s + QString(type).toLower().replace(u' ', u'_');
    const QString text = t.translate(key);
    return text == key ? type : text;
}

} // namespace tolvane::locale
