/*
 * Holds the editing rules behind the card settings screens, working on plain lists of entries. A
 * list comes from readStoredCardSettings or defaultSettingsList, is changed by setCardVisible and
 * moveCard, and becomes storable text in cardListText. Only an entry's members are written out, so
 * each edit updates the typed field and its member together. Reading here is more lenient than
 * parseCardList and keeps the stored sequence, since the user is editing the list itself.
 */
#include "dashboard/cards/cardsettings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Names are paired with defaultCardIds(kind) purely by position, so both lists must be changed
// together and in the same order. A name beyond the last id is paired with an empty id.
CardSettingsSpec makeSpec(CardListKind kind, const QString &prefix, const QString &widgetStem,
                          std::initializer_list<const char16_t *> names)
{
    CardSettingsSpec spec{kind, prefix, {}};
    const QStringList &ids = defaultCardIds(kind);
    qsizetype i = 0;
    for (const char16_t *name : names)
        spec.titleKeys.emplace_back(ids.value(i++), widgetStem + QString::fromUtf16(name));
    return spec;
}

} // namespace

std::optional<QString> CardSettingsSpec::titleKeyOf(const QString &cardId) const
{
    for (const auto &[id, key] : titleKeys) {
        if (id == cardId)
            return key;
    }
    return std::nullopt;
}

const CardSettingsSpec &cardSettingsSpec(CardListKind kind)
{
    static const CardSettingsSpec activity =
        makeSpec(CardListKind::activity, u"activity_settings."_s, u"activity_settings.widgets."_s,
                 {u"scheduledActivities", u"activityDetails", u"completionChart", u"staffComparison", u"activeSchedules"});
    static const CardSettingsSpec analytics =
        makeSpec(CardListKind::analytics, u"analytics_settings."_s, u"analytics_settings.widgets."_s,
                 {u"produceSales", u"dataReports", u"healthTrend", u"productionTrend", u"inventoryInfo",
                  u"feedWeightTrend", u"farmVisitInfo"});
    static const CardSettingsSpec finance =
        makeSpec(CardListKind::finance, u"finance_settings."_s, u"finance_settings.widgets."_s,
                 {u"cashFlow", u"operatingCosts", u"balanceProjection", u"sourceOfIncome", u"recentTransactions"});
    return byListKind(kind, activity, analytics, finance);
}

std::vector<CardEntry> defaultSettingsList(CardListKind kind)
{
    std::vector<CardEntry> list = defaultCardList(kind);
    const CardSettingsSpec &spec = cardSettingsSpec(kind);
    for (CardEntry &entry : list) {
        // Members in the stored sequence: id, titleKey, visible, order.
        nlohmann::ordered_json members = nlohmann::ordered_json::object();
        // The members are rebuilt rather than extended, because ordered JSON keeps insertion order
        // and an added "titleKey" would end up last.
        members["id"] = entry.id.toStdString();
        members["titleKey"] = spec.titleKeyOf(entry.id).value_or(QString()).toStdString();
        members["visible"] = true;
        members["order"] = entry.order;
        entry.members = std::move(members);
    }
    return list;
}

StoredCardSettings readStoredCardSettings(const std::optional<nlohmann::json> &stored)
{
    if (!stored || !stored->is_string())
        return {};
    const nlohmann::ordered_json list =
        nlohmann::ordered_json::parse(stored->get<std::string>(), nullptr, /*allow_exceptions=*/false);
    if (list.is_discarded() || !list.is_array())
        return {};
    StoredCardSettings out{StoredCardSettings::Read::list, {}};
    for (const nlohmann::ordered_json &item : list) {
        // Entries read so far are thrown away with the failure, so the caller never sees half a
        // list.
        if (!item.is_object())
            return {StoredCardSettings::Read::failed, {}};
        CardEntry entry;
        const auto id = item.find("id");
        // An entry without a text id stays, with an empty id, and repeated ids stay too;
        // parseCardList would refuse the first and drop the second.
        entry.id = id != item.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString();
        const auto visible = item.find("visible");
        entry.visible = visible != item.end() && visible->is_boolean() && visible->get<bool>();
        const auto order = item.find("order");
        // Without an integer order the entry takes its position, so the third entry gets 2. This
        // reaches the field only; the members stay as stored until a move renumbers them.
        entry.order = order != item.end() && order->is_number_integer() ? order->get<qint64>() : qint64(out.entries.size());
        entry.members = item;
        out.entries.push_back(std::move(entry));
    }
    return out;
}

void setCardVisible(std::vector<CardEntry> &list, std::size_t index, bool visible)
{
    if (index >= list.size())
        return;
    // The field drives moveCard's count of visible rows and the member drives the stored text, so
    // both must change.
    list[index].visible = visible;
    list[index].members["visible"] = visible;
}

bool moveCard(std::vector<CardEntry> &list, int from, int to)
{
    // Maps visible rows to list positions: with the second of four entries hidden, rows 0, 1, 2
    // are positions 0, 2, 3.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].visible)
            shown.push_back(i);
    }
    if (from < 0 || std::size_t(from) >= shown.size() || to < 0)
        return false;
    // Taking the card out moves the rows below it up by one, so a downward target shrinks: from 0
    // to 2 becomes row 1.
    if (from < to)
        --to;
    to = std::min(to, int(shown.size()) - 1);
    // Covers a drop just before or just after the card's own row, both of which leave the list as
    // it was.
    if (from == to)
        return false;
    CardEntry moved = std::move(list[shown[std::size_t(from)]]);
    list.erase(list.begin() + qsizetype(shown[std::size_t(from)]));
    // Where the card lands: before the visible card now at `to`, or right after the last visible one.
    std::vector<std::size_t> remaining;
    // Positions are collected again because the erase shifted everything behind the moved card;
    // `shown` is stale from here on.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].visible)
            remaining.push_back(i);
    }
    // Take A, hidden H, B, C and a move from 0 to 2. The target becomes row 1, the list without A
    // is H, B, C with visible positions 1 and 2, and A goes in at 2, giving H, B, A, C. A drop at
    // the end lands right after the last visible card, ahead of hidden ones that trail it.
    const std::size_t at = std::size_t(to) < remaining.size() ? remaining[std::size_t(to)]
                           : remaining.empty()                 ? list.size()
                                                               : remaining.back() + 1;
    list.insert(list.begin() + qsizetype(at), std::move(moved));
    // Hidden entries are renumbered as well, so that sorting by order when the dashboard loads the
    // list gives back exactly this sequence.
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].order = qint64(i);
        list[i].members["order"] = qint64(i);
    }
    return true;
}

std::string cardListText(const std::vector<CardEntry> &list)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CardEntry &entry : list)
        array.push_back(entry.members);
    return array.dump();
}

} // namespace tolvane::dashboard
