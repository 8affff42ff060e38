/*
 * Reads employment requests straight from the decoded JSON and turns their values into shown text,
 * colours, label keys and permitted actions. The field readers rest on presentValue(), which folds
 * a missing key, a null and a map that is no object into one null pointer; textOf() and textOr()
 * add the text form and the fallback. Nothing is stored between calls. Data of the wrong shape
 * mostly leads to a fallback, but mapsOfReply() throws, so that a broken reply is not mistaken for
 * an empty list.
 */
#include "staff/employmentrequest.h"

#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"

#include "access/roles.h"
#include "staff/employmentclient.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

QString valueText(const nlohmann::json &value)
{
    // Taken out directly because dump() would wrap the text in quotes. Other values do go through
    // dump(): 1500 gives "1500", true gives "true".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

const nlohmann::json *presentValue(const nlohmann::json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    // Points into the caller's map, so it is valid just as long as that map lives and is not
    // changed.
    return &*it;
}

std::optional<QString> textOf(const nlohmann::json &map, const char *key)
{
    if (const nlohmann::json *value = presentValue(map, key))
        return valueText(*value);
    return std::nullopt;
}

QString textOr(const nlohmann::json &map, const char *key, const QString &fallback)
{
    // An empty text counts as present: a "status" of "" reads as "", not as the fallback.
    return textOf(map, key).value_or(fallback);
}

QString requestStatus(const nlohmann::json &request)
{
    return textOr(request, "status", u"pending"_s);
}

bool isApplication(const nlohmann::json &request)
{
    return textOr(request, "initiated_by", u"employee"_s) == u"employee"_s;
}

QString employeeName(const nlohmann::json &request, const QString &fallback)
{
    if (auto alias = textOf(request, "employee_user_alias"))
        return *alias;
    return textOr(request, "employee_username", fallback);
}

QString locationText(const nlohmann::json *location, const QString &fallback)
{
    // Both kinds of absence are met here: no pointer, as presentValue() returns, and a pointer to
    // a JSON null.
    if (!location || location->is_null())
        return fallback;
    if (location->is_object()) {
        if (auto address = textOf(*location, "address"))
            return *address;
        return textOr(*location, "city", fallback);
    }
    return valueText(*location);
}

QString salaryText(const nlohmann::json &request, const QString &notSpecified, bool withFrequency,
                   const locale::Translations *t)
{
    const nlohmann::json *amount = presentValue(request, "salary_amount");
    if (!amount)
        return notSpecified;
    // An amount of 1500 with no currency and the frequency "monthly" gives "USD 1500 / monthly"
    // when `t` is null.
    QString text = textOr(request, "salary_currency", u"USD"_s) + u' ' + valueText(*amount);
    if (withFrequency)
        if (auto frequency = textOf(request, "salary_frequency"))
            text += u" / "_s + (t ? salaryFrequencyText(*frequency, *t) : *frequency);
    return text;
}

namespace {

/// The code's text under `section` by its key form ("Health Check", "full-day" -> "healthCheck", "fullDay"), or
/// the code itself where the table has none.
QString choiceText(const QString &section, const QString &code, const locale::Translations &t)
{
    QString key;
    bool upper = false;
    for (const QChar c : code.trimmed()) {
        if (!c.isLetterOrNumber()) {
            // Separators before the first letter are ignored, and a run of them counts as one:
            // "-full--day" gives "fullDay".
            upper = !key.isEmpty();
            continue;
        }
        // Just the first character is lowered and the one after a separator raised; the others
        // keep their case, so "FULL DAY" is looked up as "fULLDAY".
        key += key.isEmpty() ? c.toLower() : upper ? c.toUpper() : c;
        upper = false;
    }
    return key.isEmpty() ? code : locale::translateOr(t, section + key, code);
}

} // namespace

QString employmentTaskText(const QString &task, const locale::Translations &t)
{
    return choiceText(u"employment.tasks."_s, task, t);
}

// Compares whole English names without regard to case: "monday" matches, while "Mon" or a name
// with spaces around it comes back unchanged.
QString workDayText(const QString &day, const locale::Translations &t)
{
    // The days go by their English names; their words are the language's own.
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
        if (day.compare(QLocale::c().dayName(weekday), Qt::CaseInsensitive) == 0)
            return locale::displayLocale(t).standaloneDayName(weekday);
    return day;
}

QString shiftTypeText(const QString &shift, const locale::Translations &t)
{
    return choiceText(u"employment.shiftTypes."_s, shift, t);
}

QString salaryFrequencyText(const QString &frequency, const locale::Translations &t)
{
    return choiceText(u"employment.salaryFrequencies."_s, frequency, t);
}

std::optional<qint64> requestIdOf(const nlohmann::json &request)
{
    const nlohmann::json *id = presentValue(request, "request_id");
    if (!id)
        return std::nullopt;
    // A number written with a fraction, such as 12.0, is not an integer to the library and gives
    // none.
    if (id->is_number_integer())
        return id->get<qint64>();
    if (id->is_string()) {
        bool ok = false;
        // The whole text must be a number once trimmed: " 42 " gives 42, "42a" gives none.
        const qint64 number = QString::fromStdString(id->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::vector<nlohmann::json> mapsOfReply(const nlohmann::json &reply, const char *key)
{
    std::vector<nlohmann::json> list;
    const nlohmann::json *items = presentValue(reply, key);
    if (!items)
        return list;
    if (!items->is_array())
        throw ownFailure(u"employment.failures.unreadableReply"_s);
    // One item that is not a map fails the whole reply, rather than showing a list that is
    // silently shorter.
    for (const nlohmann::json &item : *items) {
        if (!item.is_object())
            throw ownFailure(u"employment.failures.unreadableReply"_s);
        list.push_back(item);
    }
    return list;
}

QString formatDateTimeOrNA(const nlohmann::json &value, const locale::Translations &t)
{
    if (!value.is_string())
        return valueText(value);
    const QString text = QString::fromStdString(value.get<std::string>());
    // No time zone conversion follows: the date and time are shown as written, so
    // "2025-03-05T14:30:00Z" stays at half past two on any machine.
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return t.translate(u"general.not_available"_s);
    // The day as every screen writes it, then the time of day the language's way.
    return locale::longDateText(when.date(), t) + u" - "_s + locale::displayLocale(t).toString(when.time(), QLocale::ShortFormat);
}

QStringList listField(const nlohmann::json &map, const char *key)
{
    const nlohmann::json *value = presentValue(map, key);
    if (!value)
        return {};
    nlohmann::json list = *value;
    // The text "[\"Monday\",\"Friday\"]" gives two items. Text that does not parse becomes a
    // discarded value, which is no array and so ends as an empty list.
    if (value->is_string())
        list = nlohmann::json::parse(value->get<std::string>(), nullptr, /*allow_exceptions=*/false);
    QStringList items;
    if (!list.is_array())
        return items;
    // A null item is kept as an empty text, so the result has as many entries as the list.
    for (const nlohmann::json &item : list)
        items << valueText(item);
    return items;
}

QString timeOfDayText(const nlohmann::json &value)
{
    qint64 seconds = 0;
    if (value.is_number_integer())
        seconds = value.get<qint64>();
    else if (value.is_string())
        seconds = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong();
    else
        return u"N/A"_s;
    // The offer form sends seconds after midnight and the server keeps them so.
    if (seconds < 0 || seconds >= 24 * 3600)
        return u"N/A"_s;
    // The range check above keeps the hour within 0 to 23. For example, 29100 gives hour 8 and,
    // from the remaining 300 seconds, minute 5: "8:05 AM". Leftover seconds are dropped.
    const int hour = int(seconds / 3600);
    const int minute = int(seconds % 3600 / 60);
    // Hours 0 and 12 both show as 12: 0 seconds is "12:00 AM" and 43200 is "12:00 PM", while hour
    // 13 shows as 1.
    const int shown = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    return u"%1:%2 %3"_s.arg(shown).arg(minute, 2, 10, QChar(u'0')).arg(hour < 12 ? u"AM"_s : u"PM"_s);
}

QString shiftRangeText(const nlohmann::json &request, const QString &notSpecified)
{
    const nlohmann::json *start = presentValue(request, "shift_start_time");
    const nlohmann::json *end = presentValue(request, "shift_end_time");
    if (!start || !end)
        return notSpecified;
    // The order of the two times is not checked, so a night shift from 79200 to 21600 reads "10:00
    // PM - 6:00 AM".
    return timeOfDayText(*start) + u" - "_s + timeOfDayText(*end);
}

quint32 statusColour(const QString &status)
{
    if (status == u"pending"_s)
        return 0xff9800;
    if (status == u"accepted"_s)
        return 0x2196f3;
    if (status == u"admitted"_s)
        return 0x4caf50;
    if (status == u"rejected"_s)
        return 0xf44336;
    // "withdrawn" ends here too, although statusLabelKey() has a label for it.
    return 0x9e9e9e;
}

std::optional<QString> statusLabelKey(const QString &status)
{
    static const QStringList known{u"pending"_s, u"accepted"_s, u"admitted"_s, u"rejected"_s, u"withdrawn"_s};
    if (!known.contains(status))
        return std::nullopt;
    return u"myEmployment.status."_s + status;
}

FarmActions farmActionsFor(const nlohmann::json &request)
{
    const QString status = requestStatus(request);
    // The values are positional and must follow the field order accept, reject, admit. A pending
    // offer made by the farm gives false, true, false; a request with neither status nor initiator
    // reads as a pending application and gives true, true, false.
    return {status == u"pending"_s && isApplication(request), status == u"pending"_s || status == u"accepted"_s,
            status == u"accepted"_s};
}

bool isManagerRequest(const nlohmann::json &request)
{
    return access::isManagerRole(textOr(request, "offered_role", QString()));
}

} // namespace tolvane::staff
