#include "locale/dateforms.h"

#include "locale/textforms.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

/// `count` in the language's digits under `key`, or its "_one" form for one: the digits go in first, so the
/// plain number the count form would fill in finds no placeholder left.
QString countText(const Translations &t, const QLocale &locale, const QString &key, qint64 count)
{
    return translateCount(t, key, count, {{u"count"_s, locale.toString(count)}});
}

} // namespace

QString dateText(const QDate &date, DateForm form, const Translations &t)
{
    const QString pattern = form == DateForm::MonthDay       ? translateOr(t, u"common.date.monthDay"_s, u"MMM d"_s)
                            : form == DateForm::MonthDayYear ? translateOr(t, u"common.date.monthDayYear"_s, u"MMM d, yyyy"_s)
                                                             : translateOr(t, u"common.date.monthYear"_s, u"MMM yyyy"_s);
    if (form == DateForm::FullMonthYear) {
        // The language's own order of month and year, with the month's name written out where it names one
        // (a language that writes the month as a number keeps it).
        static const QRegularExpression shortName(u"(?<!M)MMM(?!M)"_s);
        return displayLocale(t).toString(date, QString(pattern).replace(shortName, u"MMMM"_s));
    }
    return displayLocale(t).toString(date, pattern);
}

QString shortMonthText(const QDate &date, const Translations &t)
{
    return displayLocale(t).toString(date, u"MMM"_s);
}

QString dateRangeText(const QDate &start, const QDate &end, const Translations &t, bool withYear)
{
    const DateForm form = withYear ? DateForm::MonthDayYear : DateForm::MonthDay;
    const QString from = dateText(start, form, t);
    const QString to = dateText(end, form, t);
    return translateOr(t, u"common.date.range"_s, from + u" - "_s + to, {{u"start"_s, from}, {u"end"_s, to}});
}

QString relativeDayText(qint64 inDays, const QDate &date, const Translations &t)
{
    if (inDays == 0)
        return t.translate(u"timeRelative.today"_s);
    if (inDays == -1)
        return t.translate(u"timeRelative.yesterday"_s);
    if (inDays == 1)
        return t.translate(u"timeRelative.tomorrow"_s);
    if (std::abs(inDays) > 7 || !date.isValid())
        return monthDayText(date, t);
    return translateCount(t, inDays < 0 ? u"timeRelative.daysAgo"_s : u"timeRelative.inDays"_s, std::abs(inDays),
                          {{u"0"_s, displayLocale(t).toString(std::abs(inDays))}});
}

QString ageText(qint64 days, const Translations &t)
{
    const QLocale locale = displayLocale(t);
    const qint64 d = std::max<qint64>(days, 0);
    if (d < 30)
        return countText(t, locale, u"common.age.days"_s, d);
    if (d < 365) {
        if (d % 30 == 0)
            return countText(t, locale, u"common.age.months"_s, d / 30);
        return translateCount(t, u"common.age.monthsDays"_s, d % 30,
                              {{u"months"_s, locale.toString(d / 30)}, {u"days"_s, locale.toString(d % 30)}});
    }
    const qint64 months = (d % 365) / 30;
    if (months == 0)
        return countText(t, locale, u"common.age.years"_s, d / 365);
    return t.translate(u"common.age.yearsMonths"_s,
                       {{u"years"_s, locale.toString(d / 365)}, {u"months"_s, locale.toString(months)}});
}

} // namespace tolvane::locale
