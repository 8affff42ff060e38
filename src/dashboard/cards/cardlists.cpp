/*
 * Works out which cards a dashboard shows and in which order, from a user's stored JSON text or
 * from built-in defaults. loadCardList fetches the text, parseCardList checks and sorts it, and
 * visibleCardIds reduces the result to the ids to draw. Each entry holds its values twice, as
 * typed fields and as the JSON members they came from, and the two have to agree.
 */
#include "dashboard/cards/cardlists.h"

#include "settings/settingsstore.h"

#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

QString cardListSettingKey(CardListKind kind)
{
    static const QString activity = u"activity_dashboard_widgets"_s, analytics = u"analytics_dashboard_widgets"_s,
                         finance = u"finance_dashboard_widgets"_s;
    return byListKind(kind, activity, analytics, finance);
}

const QStringList &defaultCardIds(CardListKind kind)
{
    static const QStringList activity{u"scheduled_activities"_s, u"activity_details"_s, u"completion_chart"_s,
                                      u"staff_comparison"_s, u"active_schedules"_s};
    static const QStringList analytics{u"produce_sales"_s,     u"data_reports"_s,     u"health_trend"_s,
                                       u"production_trend"_s,  u"inventory_info"_s,   u"feed_weight_trend"_s,
                                       u"farm_visit_info"_s};
    static const QStringList finance{u"cash_flow"_s, u"operating_costs"_s, u"balance_projection"_s,
                                     u"source_of_income"_s, u"recent_transactions"_s};
    return byListKind(kind, activity, analytics, finance);
}

std::vector<CardEntry> defaultCardList(CardListKind kind)
{
    std::vector<CardEntry> list;
    const QStringList &ids = defaultCardIds(kind);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The members repeat the fields because a list is written back from its members alone; a
        // value set in only one of them would be lost or ignored.
        CardEntry entry{ids[i], true, i, nlohmann::ordered_json::object()};
        entry.members["id"] = ids[i].toStdString();
        entry.members["visible"] = true;
        entry.members["order"] = i;
        list.push_back(std::move(entry));
    }
    return list;
}

std::optional<std::vector<CardEntry>> parseCardList(const QString &storedText)
{
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // check turns into "no list".
    const nlohmann::ordered_json stored = nlohmann::ordered_json::parse(storedText.toStdString(), nullptr, false);
    if (stored.is_discarded() || !stored.is_array())
        return std::nullopt;
    std::vector<CardEntry> list;
    QSet<QString> seen;
    for (const nlohmann::ordered_json &item : stored) {
        // One malformed entry rejects the whole text instead of being skipped, so the user gets
        // the complete default list and not a partial one.
        if (!item.is_object())
            return std::nullopt;
        const auto id = item.find("id");
        const auto order = item.find("order");
        if (id == item.end() || !id->is_string() || order == item.end() || !order->is_number_integer())
            return std::nullopt;
        const QString cardId = QString::fromStdString(id->get<std::string>());
        // Repeats are dropped before sorting, so the first in stored sequence wins whatever its
        // order: "a" with order 5 followed by "a" with order 1 keeps 5.
        if (seen.contains(cardId))
            continue;
        seen.insert(cardId);
        const auto visible = item.find("visible");
        // A missing "visible", a 1 or the text "true" all count as hidden.
        list.push_back({cardId, visible != item.end() && visible->is_boolean() && visible->get<bool>(),
                        order->get<qint64>(), item});
    }
    std::stable_sort(list.begin(), list.end(), [](const CardEntry &a, const CardEntry &b) { return a.order < b.order; });
    return list;
}

QCoro::Task<std::vector<CardEntry>> loadCardList(settings::SettingsStore &store, std::optional<QString> userId,
                                                 CardListKind kind)
{
    if (!userId || userId->isEmpty())
        co_return defaultCardList(kind);
    std::optional<nlohmann::json> stored;
    try {
        // Read as text and checked here: a stored text that is not a list of entries gives the defaults.
        stored = co_await store.getUserSetting(*userId, cardListSettingKey(kind), settings::SettingType::Text);
    } catch (const std::exception &) {
        // A failing store is treated like an empty one, so the dashboard still gets cards to show.
        co_return defaultCardList(kind);
    }
    if (!stored || !stored->is_string())
        co_return defaultCardList(kind);
    std::optional<std::vector<CardEntry>> list = parseCardList(QString::fromStdString(stored->get<std::string>()));
    // A stored "[]" is a valid list and yields no cards at all; only a text that parseCardList
    // refuses brings the defaults back.
    co_return list ? std::move(*list) : defaultCardList(kind);
}

QStringList visibleCardIds(const std::vector<CardEntry> &list)
{
    QStringList ids;
    for (const CardEntry &entry : list) {
        if (entry.visible)
            ids << entry.id;
    }
    return ids;
}

} // namespace tolvane::dashboard
