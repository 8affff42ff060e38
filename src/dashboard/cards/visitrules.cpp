/*
 * Reads the visits of a stored JSON list into items and words them for a card: look of the visitor
 * type, status colour, letter and text, day and length labels, and a summary line. farmVisitItems
 * builds the items through FarmVisitItem::fromMap; the other functions take single fields or the
 * finished list and do not call each other. Nothing is kept between calls, and today's date and
 * the translations come from the caller.
 */
#include "dashboard/cards/visitrules.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/listcardrules.h"
#include "locale/textforms.h"
#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

// An entry that is not an object still gives an item, with its position and otherwise empty
// fields, so the rows after it keep their numbers.
FarmVisitItem FarmVisitItem::fromMap(const nlohmann::json &visit, int position)
{
    FarmVisitItem item;
    item.position = position;
    if (!visit.is_object())
        return item;
    item.visitorName = jsonText(visit, "visitorName").value_or(QString());
    item.visitorType = jsonText(visit, "visitorType").value_or(QString());
    item.purpose = jsonText(visit, "purpose").value_or(QString());
    item.visitDate = isoMoment(visit, "visitDate");
    item.durationMinutes = jsonInteger(visit, "duration");
    item.notes = jsonText(visit, "notes").value_or(QString());
    item.status = jsonText(visit, "status").value_or(QString());
    return item;
}

std::vector<FarmVisitItem> farmVisitItems(const nlohmann::json *value)
{
    std::vector<FarmVisitItem> items;
    if (!value || !value->is_array())
        return items;
    items.reserve(value->size());
    // The position comes from the size before the push, so the first visit gets 1 and the numbers
    // have no gaps.
    for (const nlohmann::json &visit : *value)
        items.push_back(FarmVisitItem::fromMap(visit, int(items.size()) + 1));
    return items;
}

VisitorTypeLook visitorTypeLook(const QString &visitorType)
{
    const QString type = visitorType.toLower();
    if (type == u"veterinarian")
        return {u"medical_services"_s, ListRed};
    if (type == u"inspector")
        return {u"verified_user"_s, ListOrange};
    if (type == u"supplier")
        return {u"local_shipping"_s, ListBlue};
    if (type == u"buyer")
        return {u"storefront"_s, ListGreen};
    if (type == u"consultant")
        return {u"badge"_s, ListPurple};
    if (type == u"maintenance")
        return {u"handyman"_s, ListBrown};
    return {u"person"_s, ListGrey};
}

QString visitorTypeLabel(const QString &visitorType, const locale::Translations &t)
{
    // The key uses the lower-cased type, while the fallback is the type as stored, capitals
    // included.
    return textOrDefault(t, QStringLiteral("farmVisit") + u".visitorType", visitorType.toLower(), visitorType);
}

quint32 visitStatusColour(const QString &status)
{
    // Only the copy used for matching is trimmed and lower-cased, so " Completed " is green as
    // well.
    const QString s = status.trimmed().toLower();
    if (s == u"scheduled")
        return ListBlue;
    if (s == u"in_progress")
        return ListOrange;
    if (s == u"completed")
        return ListGreen;
    if (s == u"cancelled")
        return ListRed;
    return ListGrey;
}

QString visitStatusLetter(const QString &status)
{
    // An empty status gives an empty letter, since left(1) of an empty text is empty.
    return status.left(1).toUpper();
}

QString visitStatusText(const QString &status, const locale::Translations &t)
{
    // The visit list job's codes, each with the key of its words.
    static constexpr std::pair<const char16_t *, const char16_t *> words[] = {
        {u"Scheduled", u"farmVisit.status.scheduled"},
        {u"In_Progress", u"farmVisit.status.inProgress"},
        {u"Completed", u"farmVisit.status.completed"},
        {u"Cancelled", u"farmVisit.status.cancelled"},
    };
    const QString code = status.trimmed();
    // The comparison ignores case on the trimmed code; when no word matches, the status goes back
    // untouched, with its spaces.
    for (const auto &[word, key] : words)
        if (code.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return t.translate(QString::fromUtf16(key));
    return status;
}

QString visitDateLabel(const QDate &visitDay, const QDate &today, const locale::Translations &t)
{
    // The wording is chosen in relativeDayLabel; this call supplies the visit texts and a function
    // that puts the number of days into the short form.
    return relativeDayLabel(visitDay, today,
                            {t.translate(u"farmVisit.info.today"_s), t.translate(u"farmVisit.info.yesterday"_s),
                             [&t](qint64 days) { return t.translate(u"farmVisit.info.daysAgoShort"_s, {{u"days"_s, days}}); },
                             &t});
}

QString visitDurationLabel(std::optional<qint64> minutes, const locale::Translations &t)
{
    if (!minutes)
        return t.translate(u"farmVisit.info.noDuration"_s);
    // Below an hour only minutes are written, so 0 gives "0m". From 60 on the hours are a whole
    // division and the rest is added only when there is one: 60 gives "1h", 90 gives "1h 30m" and
    // 1500 gives "25h", as hours are not turned into days.
    if (*minutes < 60)
        return QString::number(*minutes) + u'm';
    QString text = QString::number(*minutes / 60) + u'h';
    if (*minutes % 60 != 0)
        text += u' ' + QString::number(*minutes % 60) + u'm';
    return text;
}

QString farmVisitsSummary(const std::vector<FarmVisitItem> &items, const locale::Translations &t)
{
    if (items.empty())
        return {};
    int scheduled = 0, onSite = 0, completed = 0;
    for (const FarmVisitItem &item : items) {
        const QString s = item.status.toLower();
        // A status outside the three groups, such as cancelled, adds to the total only, so the
        // groups need not add up to it: four visits with one cancelled can read as four visits
        // with three in groups.
        if (s == u"scheduled")
            ++scheduled;
        else if (s == u"in_progress" || s == u"inprogress")
            ++onSite;
        else if (s == u"completed")
            ++completed;
    }
    return countedSummary(qint64(items.size()), t.translate(u"farmVisit.insight.visit"_s),
                          t.translate(u"farmVisit.insight.visits"_s),
                          {{onSite, t.translate(u"farmVisit.insight.onSite"_s)},
                           {scheduled, t.translate(u"farmVisit.insight.scheduled"_s)},
                           {completed, t.translate(u"farmVisit.insight.completed"_s)}},
                          locale::listSeparator(t));
}

} // namespace tolvane::dashboard
