/*
 * Supplies the report and visit lists with the window of rows to build, date labels, icons,
 * colours and visit items parsed from JSON. The parsing rests on member, through which textOf and
 * integerOf treat a missing key, a null and a row that is no object alike. FarmVisitItem::fromMap
 * builds on these and drops a row only when it lacks an integer visitId. Visitor looks come from a
 * table searched by lookOf, report looks from the dashboard's rules.
 */
#include "reports/reportlists.h"

#include "dashboard/cards/datareportrules.h"
#include "locale/dateforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {

namespace {

const json *member(const json &row, const char *key)
{
    if (!row.is_object())
        return nullptr;
    const auto it = row.find(key);
    return it == row.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> textOf(const json &row, const char *key)
{
    const json *v = member(row, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    // Tested before is_number, which is true for integers as well, so a whole number is not
    // printed through a double.
    if (v->is_number_integer())
        return QString::number(v->get<qint64>());
    if (v->is_number())
        return QString::number(v->get<double>());
    return std::nullopt;
}

std::optional<qint64> integerOf(const json &row, const char *key)
{
    const json *v = member(row, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    // A fraction is rounded, halves away from zero, so 12.5 becomes 13. std::llround has no
    // defined result for infinity or NaN, hence the check.
    if (v->is_number_float() && std::isfinite(v->get<double>()))
        return qint64(std::llround(v->get<double>()));
    return std::nullopt;
}

QString lower(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

// Gives a new window only when an end has moved by more than kRowWindowMargin, so small scrolls
// change nothing. Were the slot height 50 and the margin 5, offset 120 and viewport 300 would give
// first 2 and last 9, widened to 0 and 14; against a current window of 0 to 10 the ends differ by
// 0 and 4, so none is returned. The end is not capped to the number of rows.
std::optional<RowWindow> movedRowWindow(const RowWindow &current, double offset, double viewport)
{
    const int first = std::max(0, int(std::floor(offset / kRowSlotHeight)));
    const int last = std::max(0, int(std::ceil((offset + viewport) / kRowSlotHeight)));
    const RowWindow next{std::max(0, first - kRowWindowMargin), std::max(0, last + kRowWindowMargin)};
    if (std::abs(next.start - current.start) <= kRowWindowMargin && std::abs(next.end - current.end) <= kRowWindowMargin)
        return std::nullopt;
    return next;
}

QString reportTypeIcon(const QString &typeText)
{
    return dashboard::reportTypeLook(typeText).icon;
}

quint32 reportTypeColor(const QString &typeText)
{
    // The full list draws mortality in near-black where the card draws it dark red.
    if (dashboard::reportGroupOf(typeText) == dashboard::ReportGroup::Mortality)
        return 0xdd000000;
    return dashboard::reportTypeLook(typeText).colour;
}

QString reportRelativeDateLabel(const QDate &date, std::optional<qint64> secondsOfDay, const QDate &today,
                                const locale::Translations &t)
{
    QString time;
    if (secondsOfDay) {
        // Values outside the day are held within it: 86400 shows as 23:59. Within it, 3900 shows
        // as 01:05.
        const qint64 s = std::clamp<qint64>(*secondsOfDay, 0, 86399);
        time = u" %1:%2"_s.arg(s / 3600, 2, 10, QChar(u'0')).arg((s % 3600) / 60, 2, 10, QChar(u'0'));
    }
    // Calendar days: a report of yesterday 23:00 seen at 08:00 is yesterday's, not today's.
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return t.translate(u"dataReports.today"_s) + time;
    if (days == 1)
        return t.translate(u"dataReports.yesterday"_s) + time;
    // Older dates, and future ones, where days is negative, fall through to the month and day.
    if (days >= 2 && days <= 7)
        return locale::translateCount(t, u"dataReports.daysAgo"_s, days, {{u"days"_s, days}}) + time;
    return locale::monthDayText(date, t) + time;
}

// --- visits --------------------------------------------------------------------------------------------------

std::optional<FarmVisitItem> FarmVisitItem::fromMap(const json &map, int position)
{
    if (!map.is_object() || !map.contains("visitId") || !map["visitId"].is_number_integer())
        return std::nullopt;
    FarmVisitItem item;
    // The id is the item's place in the list counted from 1; visitId only has to be present and is
    // not kept.
    item.id = position + 1;
    // A visit without a name, type or purpose is worded by the screen; the type's code is the plain visitor's.
    item.visitorName = textOf(map, "visitorName").value_or(QString());
    item.visitorType = textOf(map, "visitorType").value_or(u"visitor"_s);
    item.purpose = textOf(map, "purpose").value_or(QString());
    // A missing or unreadable date gives an invalid QDateTime; the visit is still listed.
    item.visitDate = QDateTime::fromString(textOf(map, "visitDate").value_or(QString()), Qt::ISODateWithMs);
    item.durationMinutes = integerOf(map, "duration");
    if (const auto arrival = integerOf(map, "arrivalTime"); arrival && *arrival > 0)
        item.arrivalTime = arrival;
    item.notes = textOf(map, "notes");
    item.status = textOf(map, "status").value_or(QString());
    return item;
}

namespace {

struct Look {
    const char16_t *key;
    const char16_t *icon;
    quint32 colour;
};

/// Visitor types compared whole, in lower case; the last entry is any other.
constexpr Look VisitorLooks[] = {
    {u"veterinarian", u"medical_services", 0xfff44336}, {u"inspector", u"search", 0xffff9800},
    {u"supplier", u"local_shipping", 0xff2196f3},       {u"buyer", u"storefront", 0xff4caf50},
    {u"consultant", u"support_agent", 0xff9c27b0},      {u"maintenance", u"build", 0xff795548},
    {u"", u"person", 0xff9e9e9e},
};

// The loop stops before the last entry, which is returned for any text without a match, so the
// fallback must stay last. " Buyer " is trimmed and lowered to "buyer" and finds the storefront
// entry.
template<std::size_t N>
const Look &lookOf(const Look (&table)[N], const QString &text)
{
    const QString key = lower(text);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (key == QStringView(table[i].key))
            return table[i];
    }
    return table[N - 1];
}

} // namespace

QString visitorTypeIcon(const QString &type)
{
    return QString::fromUtf16(lookOf(VisitorLooks, type).icon);
}

quint32 visitorTypeColor(const QString &type)
{
    return lookOf(VisitorLooks, type).colour;
}

} // namespace tolvane::reports
