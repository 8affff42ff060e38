#pragma once

// The card settings of the activity, analytics and finance dashboards as data: each screen's texts and card
// names, its default list, a stored list as the screen reads it, the visibility switch, a move in the list of
// visible cards, and the exact text a list is stored as.

#include "dashboard/cards/cardlists.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The screen of one dashboard's cards.
struct CardSettingsSpec {
    CardListKind kind;
    /// The stem of every text key of the screen ("activity_settings.").
    QString prefix;
    /// The translation key of each default card's name, in default order.
    std::vector<std::pair<QString, QString>> titleKeys;

    /// The screen's text `name` ("title", "infoMessage") as a key.
    QString key(const QString &name) const { return prefix + name; }
    /// The screen's text `name` of `group` ("dialogs", "resetTitle") as a key.
    QString key(const QString &group, const QString &name) const { return prefix + group + u'.' + name; }
    /// The name key of `cardId`; none for a card the dashboard does not have by default.
    std::optional<QString> titleKeyOf(const QString &cardId) const;
};
const CardSettingsSpec &cardSettingsSpec(CardListKind kind);

/// The default list with each card's "titleKey": {"id", "titleKey", "visible", "order"}, all visible.
std::vector<CardEntry> defaultSettingsList(CardListKind kind);

/// What reading a stored list gave.
struct StoredCardSettings {
    enum class Read {
        nothing, ///< nothing stored, or a text that is not a JSON list: the defaults, without a word
        list,    ///< the stored entries, in their stored sequence, each with the members it had
        failed,  ///< the list holds something that is not an entry: the defaults, and the user is told
    };
    Read read = Read::nothing;
    std::vector<CardEntry> entries;
};
/// The stored setting's value (its JSON text) as the screen takes it. The screen never sorts it.
StoredCardSettings readStoredCardSettings(const std::optional<nlohmann::json> &stored);

/// Sets the visibility of entry `index`; its "order" stays.
void setCardVisible(std::vector<CardEntry> &list, std::size_t index, bool visible);

/// Moves a visible card: `from` and `to` count the visible entries only, and `to` counts the dragged card
/// still in its old place (a drop after the last row is the count of visible rows). Hidden entries keep their
/// places among the others; every entry's "order" becomes its position. False when nothing moved.
bool moveCard(std::vector<CardEntry> &list, int from, int to);

/// The stored text: a JSON array in list sequence, each entry's members in their own sequence, no white space.
std::string cardListText(const std::vector<CardEntry> &list);

} // namespace tolvane::dashboard
