#pragma once

// What the entity selector shows and how it picks, as plain functions of the loaded farm data, the options,
// the held staff scope and the selector's switches: the entries, the search, the initial selection, the
// selection steps and the check of a scanned code.

#include "locale/translations.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "farm/placenames.h"
#include "farm/scopeaccess.h"
#include "qr/qrpayload.h"
#include "ui/selectors/selectableentity.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>

#include <optional>
#include <random>
#include <vector>

namespace tolvane::ui {

/// The icon and colour an entity type is drawn with.
struct EntityTypeLook {
    char32_t icon;
    QColor colour;
};

/// Icon of a type without a table row, and of the chip without a type.
inline constexpr char32_t kUnknownEntityIcon = 0xE4C9;

/// The look of entries built from farm data (and of the chip's icon); other types get the unknown icon in grey.
EntityTypeLook entityTypeLook(const QString &type);

/// Whether `scope` (none or whole-farm: everything) covers an entity of the loaded farm by the farm's one rule
/// (`farm::ScopeAccess`): a coop of an assigned building, a flock standing in an assigned place and the animals
/// of a covered flock or place are covered too. Any type other than "Building" ... "Animal" no scope limits.
bool scopeCovers(const farm::FarmDataLoadedState &state, const std::optional<farm::StaffScope> &scope,
                 const QString &type, qint64 id);
/// The same test with the view built once (for a whole list).
bool scopeCovers(const farm::ScopeAccess &access, const farm::FarmDataLoadedState &state, const QString &type,
                 qint64 id);

/// Whether the entries are limited to the held scope: a scope mode, a partial scope, and (when the mode lets
/// the user switch) the switch on the assigned scope.
bool restrictsToAssignedScope(ScopeMode mode, const std::optional<farm::StaffScope> &scope, bool showAssignedOnly);

/// The scope a selector holds when it opens: the options' scope, else (with a scope mode) the signed-in user's
/// scope of the loaded farm data (none for owners and while nothing is loaded).
std::optional<farm::StaffScope> heldScopeFor(const EntitySelectorOptions &options, const farm::FarmDataState &state);

// Entry builders ----------------------------------------------------------------------------------------------

/// The farm's entry; a farm without a name is called "Farm" in the language of `t`.
SelectableEntity farmEntry(const farm::FarmDataLoadedState &state, bool includePathIds, const locale::Translations &t);
SelectableEntity allAssignedEntry(const std::optional<farm::StaffScope> &scope, const locale::Translations &t);
/// A place's entry is named by its shown name among the farm's places (`farm::PlaceNames`), so namesakes differ.
SelectableEntity buildingEntry(const farm::BuildingSummary &building, const farm::PlaceNames &names, bool includePathIds);
SelectableEntity sectionEntry(const farm::SectionSummary &section, const farm::PlaceNames &names, bool includePathIds);
SelectableEntity coopEntry(const farm::CoopSummary &coop, const farm::PlaceNames &names, bool includePathIds);
SelectableEntity flockEntry(const farm::FlockSummary &flock);
/// The same with an unnamed flock named in the table's language, as the flock lists name it.
SelectableEntity flockEntry(const farm::FlockSummary &flock, const locale::Translations &t);
SelectableEntity animalEntry(const farm::AnimalSummary &animal, const farm::FarmDataLoadedState &state,
                             const locale::Translations &t);

/// The animals inside the structure named by `type` (any case; "Room" is a section, "Enclosure" a coop) and
/// `id`, in list order; none for a type it does not know.
std::vector<farm::AnimalSummary> animalsInStructureFilter(const farm::FarmDataLoadedState &state,
                                                         const QString &type, qint64 id);

/// Whether the entry's subtitle, name or id contains `lowerQuery`.
bool matchesSearch(const SelectableEntity &entry, const QString &lowerQuery);

/// Whether `initial` preselects the entry: a "Type:id" text on any tab, or a bare number naming the id of an
/// entry of the current type tab (never on "All").
bool matchesInitialSelection(const SelectableEntity &entry, const QVariantList &initial, const QString &typeTab);

/// Everything the entry list is built from besides the farm data.
struct EntryInputs {
    const EntitySelectorOptions &options;
    const std::optional<farm::StaffScope> &scope;
    bool showAssignedOnly = true;
    const locale::Translations &translations;
};

/// The whole entry list: farm, all-assigned, buildings, sections, coops, flocks, animals, each group only when
/// its type is allowed, in the loaded lists' order. With a structure filter the animals are those of the
/// structure, still limited by the scope when the list is.
QList<SelectableEntity> buildEntries(const farm::FarmDataLoadedState &state, const EntryInputs &inputs);

/// The entries `initial` preselects, in entry order.
QList<SelectableEntity> initialSelection(const QList<SelectableEntity> &entries, const QVariantList &initial,
                                         const QString &typeTab);

/// The entries of the type tab ("All": every type) that match the search text.
QList<SelectableEntity> applyFilters(const QList<SelectableEntity> &entries, const QString &typeTab,
                                     const QString &searchText);

/// The type tab a selector opens on: "All" in multi selection; else the preselected type, or the first
/// allowed type ("All" without any).
QString initialTypeTab(const EntitySelectorOptions &options);

// Selection steps ---------------------------------------------------------------------------------------------

bool containsEntity(const QList<SelectableEntity> &selected, const SelectableEntity &entry);
/// At the maximum: nothing more may be added.
bool selectionFull(const QList<SelectableEntity> &selected, std::optional<int> maxItems);

struct ToggleResult {
    QList<SelectableEntity> selected;
    /// The entry was not added because the maximum is reached.
    bool refusedAtMaximum = false;
};
/// Removes a selected entry (every copy of it), else appends it unless the maximum is reached.
ToggleResult toggleEntry(QList<SelectableEntity> selected, const SelectableEntity &entry, std::optional<int> maxItems);
/// The first `maxItems` entries of `filtered` (all without a maximum).
QList<SelectableEntity> selectAllEntries(const QList<SelectableEntity> &filtered, std::optional<int> maxItems);
/// The first `maxItems` entries of a random order of `filtered`.
QList<SelectableEntity> randomEntries(QList<SelectableEntity> filtered, std::optional<int> maxItems,
                                      std::mt19937 &random);
/// Replaces the selected entries of `type` with the filtered entries of that type, within the maximum.
QList<SelectableEntity> allOfTypeEntries(const QList<SelectableEntity> &selected,
                                         const QList<SelectableEntity> &filtered, const QString &type,
                                         std::optional<int> maxItems);

// Scanned codes -----------------------------------------------------------------------------------------------

/// What a scan leads to: the entry to pick, or a notice to show (or neither, for a cancelled scan).
struct ScanOutcome {
    std::optional<SelectableEntity> entry{};
    /// A translation key with its placeholders, or (when the key is empty) a text to show as it stands.
    QString key{};
    locale::TranslationParams params{};
    QString text{};
    QColor colour{};
    engine::Duration duration{};

    bool hasNotice() const { return !key.isEmpty() || !text.isEmpty(); }
    QString noticeText(const locale::Translations &t) const { return key.isEmpty() ? text : t.translate(key, params); }
};

/// Checks a scan against the loaded farm data: another farm, a type the options do not allow, an entity that
/// is not loaded or lies outside a partial scope are refused. The entry is the listed one, or one built from the
/// loaded row with the list's builders; nothing of the code but its farm, type and id is used.
ScanOutcome checkScannedEntity(const qr::QrScanResult &result, const farm::FarmDataLoadedState *state,
                               const QList<SelectableEntity> &entries, const EntryInputs &inputs);

// Quick pick ------------------------------------------------------------------------------------------------

/// The data report category of a report type ("FeedReport" -> "Feed"); a text not ending in "Report" stays.
QString reportCategory(const QString &reportType);

} // namespace tolvane::ui
