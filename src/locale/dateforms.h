#pragma once

// Dates, date ranges and ages as the chosen language writes them: its own order of day and month, its month
// names and its digits. The patterns live in the language tables, so a language can order them its own way.

#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>

namespace tolvane::locale {

/// How much of a date is written: the day without its year ("Dec 10", "10. Dez.", "12月10日"), with it
/// ("Dec 10, 2026"), the month of a year ("Dec 2026"), or that month by its full name ("December 2026",
/// "Dezember 2026", "2026年12月"), as a calendar's heading writes it.
enum class DateForm { MonthDay, MonthDayYear, MonthYear, FullMonthYear };
QString dateText(const QDate &date, DateForm form, const Translations &t);
/// The month's short name ("Dec", "Dez.", "12月").
QString shortMonthText(const QDate &date, const Translations &t);
inline QString monthDayText(const QDate &date, const Translations &t) { return dateText(date, DateForm::MonthDay, t); }
/// A whole day, year included, the one way this language writes it ("Dec 7, 2026", "07.12.2026"): every
/// screen that shows a day with its year uses it, so no screen mixes two ways of writing one day.
inline QString longDateText(const QDate &date, const Translations &t) { return dateText(date, DateForm::MonthDayYear, t); }
/// Two days as a range ("Dec 10 - Dec 17"); with their years when `withYear`.
QString dateRangeText(const QDate &start, const QDate &end, const Translations &t, bool withYear = false);

/// A day `inDays` days from today (negative: before it), `date` itself: today, yesterday, tomorrow, up to a
/// week ago or ahead in days ("3 days ago", "In 3 days"), beyond that the day ("Dec 10").
QString relativeDayText(qint64 inDays, const QDate &date, const Translations &t);

/// An age of `days` days: days below a month, months (of 30 days) and days below a year, else years (of 365
/// days) and months ("25 days", "11 mo, 25 days", "2 years"); a negative age reads as none.
QString ageText(qint64 days, const Translations &t);

} // namespace tolvane::locale
