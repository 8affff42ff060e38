#pragma once

// Which cards the activity, analytics and finance dashboards show, in which order: a user's list from the
// secure key store, or the dashboard's default list.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::settings { class SettingsStore; }
namespace tolvane::dashboard {

/// The three dashboards with a card list.
enum class CardListKind { activity, analytics, finance };

/// One entry: the card id, whether it shows (only when "visible" is exactly true), its sort key, and every
/// member as stored (the settings screens add "titleKey"; all are carried along).
struct CardEntry {
    QString id;
    bool visible = true;
    qint64 order = 0;
    nlohmann::ordered_json members = nlohmann::ordered_json::object();
};

/// The one of three values that belongs to `kind`.
template<typename T>
const T &byListKind(CardListKind kind, const T &activity, const T &analytics, const T &finance)
{
    return kind == CardListKind::activity ? activity : kind == CardListKind::analytics ? analytics : finance;
}

/// "activity_dashboard_widgets", "analytics_dashboard_widgets", "finance_dashboard_widgets".
QString cardListSettingKey(CardListKind kind);
/// The dashboard's default card ids, in order.
const QStringList &defaultCardIds(CardListKind kind);
/// The default list: every default card visible, ordered 0, 1, 2, ...
std::vector<CardEntry> defaultCardList(CardListKind kind);

/// A stored list's text as entries sorted by "order" (stable); none when it is not a JSON array of objects
/// each with a text "id" and an integer "order". A repeated id keeps its first entry.
std::optional<std::vector<CardEntry>> parseCardList(const QString &storedText);

/// The user's list of `kind`: without a user, with nothing stored, with a stored text that is not a card list,
/// or when the key store fails, the default list. Never fails.
QCoro::Task<std::vector<CardEntry>> loadCardList(settings::SettingsStore &store, std::optional<QString> userId,
                                                 CardListKind kind);

/// The ids of the visible entries, in list order.
QStringList visibleCardIds(const std::vector<CardEntry> &list);

} // namespace tolvane::dashboard
