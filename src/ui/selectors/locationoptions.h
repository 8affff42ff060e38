#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// One place or group of the selected farm that the location and scope dialogs offer.
struct LocationOption {
    qint64 id = 0;
    QString name{};
    /// The id, " - " and the name: what a search looks through besides the name and the id.
    QString searchLabel{};
    /// A code point of the Material Icons font.
    char32_t icon = 0;
    QColor colour{};
    /// "Farm", "Building", "Section", "Coop", "Flock" or "Animal".
    QString scopeType{};
    bool operator==(const LocationOption &) const = default;
};

/// An option of the scope dialog: it also knows the level its kind is listed under.
struct ScopeOption : LocationOption {
    /// "Farm", "Buildings", "Sections", "Coops", "Flocks" or "Animals".
    QString levelLabel{};
    bool operator==(const ScopeOption &) const = default;
};

namespace locations {

/// Options per page of the level view.
inline constexpr int kPageSize = 5;

/// The level values, in the order the drop-down lists them.
const QStringList &levels();
/// The English label of a level ("Sections/Rooms" for "Sections").
QString levelLabel(const QString &level);
/// The translation key of a level's label in the scope dialog.
QString levelLabelKey(const QString &level);
/// The level a scope type is listed under; "Room" and "Enclosure" count as sections and coops, anything else
/// (compared exactly) as the farm.
QString levelForScopeType(const QString &scopeType);

/// The kinds a scanned or given scope may name.
bool isScopeType(const QString &scopeType);

/// The options of one level, in the loaded lists' order, limited to the state's staff scope.
std::vector<LocationOption> levelOptions(const farm::FarmDataLoadedState &data, const QString &level,
                                         const locale::Translations &translations);
/// The farm option, then every building, section, coop, flock and animal, limited to the staff scope.
std::vector<LocationOption> allOptions(const farm::FarmDataLoadedState &data, const locale::Translations &translations);
/// The option of the loaded entity of `scopeType` and `id` when the staff scope admits it; none otherwise.
std::optional<LocationOption> optionFor(const farm::FarmDataLoadedState &data, const QString &scopeType, qint64 id,
                                        const locale::Translations &translations);

ScopeOption scopeOption(const LocationOption &option);

/// Whether the option matches the search text: lower-cased, not trimmed, against the search label, the name and
/// the decimal id.
bool matches(const LocationOption &option, const QString &searchText);
/// The options matching `searchText`; all of them when it is empty.
std::vector<LocationOption> filtered(const std::vector<LocationOption> &options, const QString &searchText);
/// Pages of `kPageSize` needed for `count` options.
int pageCount(std::size_t count);

} // namespace locations

/// What the location and the scope dialogs keep while the user browses: the level, the search, the page and the
/// three option lists. The location dialog owns one per opening; the scope selector keeps its own across openings.
struct LocationListState {
    QString level = QStringLiteral("Farm");
    QString searchText{};
    int page = 0;
    bool levelChanging = false;
    std::vector<LocationOption> levelOptions{};
    std::vector<LocationOption> filteredOptions{};
    std::vector<LocationOption> allOptions{};

    /// Builds the level's options and all options from the loaded data, then runs the search filter.
    void rebuild(const farm::FarmDataLoadedState &data, const locale::Translations &translations);
    /// The level's options that match the search (all of them without one), back to the first page.
    void runFilter();
    /// The matches among all options, in their order; empty without a search.
    std::vector<LocationOption> searchResults() const;

    /// Picking another level: sets `levelChanging` and calls `rebuild`; on a later turn of the event loop (so the
    /// disabled drop-down is drawn first) sets the level, calls `applied`, clears the flag and calls `rebuild`
    /// again. Nothing happens for the current level or while a change is pending. `owner` bounds the wait.
    void changeLevel(QObject *owner, const QString &newLevel, std::function<void()> applied,
                     std::function<void()> rebuild);
};

} // namespace tolvane::ui
