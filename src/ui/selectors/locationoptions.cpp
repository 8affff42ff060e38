/*
 * Turns the loaded farm data into the options that the location and scope dialogs list, and keeps
 * the browsing state over them. One table of kinds sets the order, the level names and the label
 * keys, and appendKind alone decides which rows become options. LocationListState::rebuild fills
 * the level's list and the list over all kinds; runFilter narrows the first, while searchResults
 * reads the second, so a search reaches past the current level. After a level change the level's
 * lists stay empty until a rebuild fills them.
 */
#include "ui/selectors/locationoptions.h"

#include "farm/placenames.h"
#include "farm/staffscope.h"
#include "locale/typenames.h"
#include "ui/selectors/entityentries.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

// Ties the singular type stored in each option to the plural level the drop-down works with.
// Static UTF-16 literals let the table be constexpr and the lookups compare without building
// strings.
struct Kind {
    const char16_t *scopeType;
    const char16_t *level;
    const char16_t *label;
    const char16_t *labelKey;
};

// One row per kind, in the order the lists and the drop-down show them.
constexpr Kind kKinds[] = {
    {u"Farm", u"Farm", u"Farm", u"scopeSelector.scopeTypes.farm"},
    {u"Building", u"Buildings", u"Buildings", u"scopeSelector.scopeTypes.buildings"},
    {u"Section", u"Sections", u"Sections/Rooms", u"scopeSelector.scopeTypes.sectionsRooms"},
    {u"Coop", u"Coops", u"Coops/Enclosures", u"scopeSelector.scopeTypes.coopsEnclosures"},
    {u"Flock", u"Flocks", u"Flocks", u"scopeSelector.scopeTypes.flocks"},
    {u"Animal", u"Animals", u"Animals", u"scopeSelector.scopeTypes.animals"},
};

// Compares exactly, case included. The result points into the constant table, so it stays valid;
// null means an unknown level.
const Kind *kindOfLevel(const QString &level)
{
    for (const Kind &kind : kKinds) {
        if (level == QStringView(kind.level))
            return &kind;
    }
    return nullptr;
}

const Kind *kindOfScopeType(const QString &scopeType)
{
    for (const Kind &kind : kKinds) {
        if (scopeType == QStringView(kind.scopeType))
            return &kind;
    }
    return nullptr;
}

LocationOption makeOption(const Kind &kind, qint64 id, const QString &name)
{
    LocationOption option;
    option.id = id;
    option.name = name;
    // Id 12 with the name "Barn" gives "12 - Barn", so one search text can match the id, the name
    // or both together.
    option.searchLabel = QString::number(id) + u" - "_s + name;
    option.scopeType = QString::fromUtf16(kind.scopeType);
    // The same icon and colour as the entity selector's entry of that kind.
    const EntityTypeLook look = entityTypeLook(option.scopeType);
    option.icon = look.icon;
    option.colour = look.colour;
    return option;
}

QString animalTypeName(const farm::FarmDataLoadedState &data, const farm::AnimalSummary &animal,
                       const locale::Translations &translations)
{
    const db::TypeRow *type = data.animalTypeRow(animal);
    return type ? locale::localizedTypeName(*type, translations) : translations.translate(u"entityTypes.animal"_s);
}

/// Appends an option per row that the member's view covers.
template<typename Row, typename Covers, typename Make>
void appendRows(std::vector<LocationOption> &out, const std::vector<Row> &rows, Covers covers, Make make)
{
    for (const Row &row : rows) {
        if (covers(row))
            out.push_back(make(row));
    }
}

/// Appends the options of one kind. The farm as a whole lies outside a partial worker's scope.
void appendKind(std::vector<LocationOption> &out, const Kind &kind, const farm::FarmDataLoadedState &data,
                const locale::Translations &translations)
{
    const farm::ScopeAccess access = farm::scopeAccessOf(data);
    const QStringView type(kind.scopeType);
    // Serves the row types whose id is enough to decide; animals need their own test below, which
    // also looks at flock and path.
    const auto covers = [&access, &kind](const auto &row) {
        return access.coversScope(QString::fromUtf16(kind.scopeType), row.id);
    };
    const std::optional<farm::PlaceNames::Kind> placeKind = farm::PlaceNames::kindOf(QString::fromUtf16(kind.scopeType));
    // The names are built only for kinds that PlaceNames knows. The place lambda dereferences both
    // optionals, so only such kinds may use it.
    const std::optional<farm::PlaceNames> names = placeKind ? std::optional(farm::PlaceNames(data)) : std::nullopt;
    auto place = [&](const farm::PlaceSummary &row) {
        return makeOption(kind, row.id, names->of(*placeKind, row.id, row.name));
    };
    if (type == u"Farm") {
        // The farm has no row list to walk: its option takes the selected farm's id, and without
        // one there is nothing to offer.
        if (!data.selectedFarmId || access.isRestricted())
            return;
        const QString name =
            data.farm && !data.farm->farmName.isEmpty() ? data.farm->farmName : translations.translate(u"farm.farm"_s);
        out.push_back(makeOption(kind, *data.selectedFarmId, name));
    } else if (type == u"Building") {
        appendRows(out, *data.buildings, covers, place);
    } else if (type == u"Section") {
        appendRows(out, *data.sections, covers, place);
    } else if (type == u"Coop") {
        appendRows(out, *data.coops, covers, place);
    } else if (type == u"Flock") {
        appendRows(out, *data.flocks, covers, [&kind](const farm::FlockSummary &row) {
            return makeOption(kind, row.id, farm::flockDisplayName(row));
        });
    } else if (type == u"Animal") {
        // Animals are labelled by type and id: a type shown as "Hen" with id 7 gives the name "Hen
        // #7" and the search label "7 - Hen #7".
        appendRows(out, *data.animals,
                   [&access](const farm::AnimalSummary &row) { return access.coversAnimal(row.id, row.flockId, row.pathId); },
                   [&](const farm::AnimalSummary &row) {
                       return makeOption(kind, row.id,
                                         animalTypeName(data, row, translations) + u" #"_s + QString::number(row.id));
                   });
    }
}

} // namespace

namespace locations {

const QStringList &levels()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QStringList values = [] {
        QStringList list;
        for (const Kind &kind : kKinds)
            list << QString::fromUtf16(kind.level);
        return list;
    }();
    return values;
}

QString levelLabel(const QString &level)
{
    const Kind *kind = kindOfLevel(level);
    return kind ? QString::fromUtf16(kind->label) : level;
}

QString levelLabelKey(const QString &level)
{
    const Kind *kind = kindOfLevel(level);
    return kind ? QString::fromUtf16(kind->labelKey) : level;
}

QString levelForScopeType(const QString &scopeType)
{
    // A room is a section and an enclosure a coop by another name; anything else lists the farm.
    const QString kindType = scopeType == u"Room"_s ? u"Section"_s : scopeType == u"Enclosure"_s ? u"Coop"_s : scopeType;
    const Kind *kind = kindOfScopeType(kindType);
    // The first table row is the fallback, so "Farm" has to stay at the top of kKinds.
    return QString::fromUtf16(kind ? kind->level : kKinds[0].level);
}

// Stricter than levelForScopeType: "Room" and "Enclosure" are not table types and give false here.
bool isScopeType(const QString &scopeType)
{
    return kindOfScopeType(scopeType) != nullptr;
}

std::vector<LocationOption> levelOptions(const farm::FarmDataLoadedState &data, const QString &level,
                                         const locale::Translations &translations)
{
    std::vector<LocationOption> out;
    // An unknown level leaves the list empty; it does not fall back to the farm.
    if (const Kind *kind = kindOfLevel(level))
        appendKind(out, *kind, data, translations);
    return out;
}

std::vector<LocationOption> allOptions(const farm::FarmDataLoadedState &data, const locale::Translations &translations)
{
    std::vector<LocationOption> out;
    for (const Kind &kind : kKinds)
        appendKind(out, kind, data, translations);
    return out;
}

// Goes through appendKind so that the name, icon and staff-scope limit equal those of the listed
// option. It builds the whole kind to find one id, which costs more on long lists.
std::optional<LocationOption> optionFor(const farm::FarmDataLoadedState &data, const QString &scopeType, qint64 id,
                                        const locale::Translations &translations)
{
    const Kind *kind = kindOfScopeType(scopeType);
    if (!kind)
        return std::nullopt;
    std::vector<LocationOption> options;
    appendKind(options, *kind, data, translations);
    for (LocationOption &option : options) {
        if (option.id == id)
            return std::move(option);
    }
    return std::nullopt;
}

ScopeOption scopeOption(const LocationOption &option)
{
    ScopeOption scoped;
    // Assigns just the LocationOption part of the new object, leaving levelLabel to be set next.
    static_cast<LocationOption &>(scoped) = option;
    // Holds the level value, such as "Sections", not the label "Sections/Rooms" shown to the user.
    scoped.levelLabel = levelForScopeType(option.scopeType);
    return scoped;
}

// Finds the text anywhere, so "12" also matches id 112. Spaces count: "barn " with a trailing
// space misses "12 - Barn".
bool matches(const LocationOption &option, const QString &searchText)
{
    const QString query = searchText.toLower();
    return option.searchLabel.toLower().contains(query) || option.name.toLower().contains(query)
           || QString::number(option.id).contains(query);
}

std::vector<LocationOption> filtered(const std::vector<LocationOption> &options, const QString &searchText)
{
    if (searchText.isEmpty())
        return options;
    std::vector<LocationOption> out;
    for (const LocationOption &option : options) {
        if (matches(option, searchText))
            out.push_back(option);
    }
    return out;
}

int pageCount(std::size_t count)
{
    // Rounds up in integers: 11 options give (11 + 4) / 5 = 3 pages, 10 give 2, and none give 0.
    return static_cast<int>((count + kPageSize - 1) / kPageSize);
}

} // namespace locations

void LocationListState::rebuild(const farm::FarmDataLoadedState &data, const locale::Translations &translations)
{
    levelOptions = locations::levelOptions(data, level, translations);
    allOptions = locations::allOptions(data, translations);
    // Has to come last, as it filters the level options set above. It also means that each rebuild
    // returns to page 0.
    runFilter();
}

void LocationListState::runFilter()
{
    filteredOptions = locations::filtered(levelOptions, searchText);
    // The old page number may lie past the end of the newly filtered list.
    page = 0;
}

std::vector<LocationOption> LocationListState::searchResults() const
{
    // Without this check filtered would return every option, as it does for an empty text.
    if (searchText.isEmpty())
        return {};
    return locations::filtered(allOptions, searchText);
}

void LocationListState::changeLevel(QObject *owner, const QString &newLevel, std::function<void()> applied,
                                    std::function<void()> rebuildContent)
{
    if (newLevel == level || levelChanging)
        return;
    // Set before the first rebuild so that the content is drawn in its changing state, and so that
    // a second pick is turned away above.
    levelChanging = true;
    rebuildContent();
    // Qt drops the call if the owner is destroyed first. The lambda holds a bare pointer to this
    // state, so the state must live at least as long as the owner.
    QTimer::singleShot(0, owner, [this, newLevel, applied = std::move(applied), rebuildContent]() {
        level = newLevel;
        // Runs once the new level is set but before the content is rebuilt, so what it changes,
        // such as a cleared highlight, shows in that build.
        applied();
        // Back to the first page even when no dialog is on show to rebuild.
        levelOptions.clear();
        // With the level options just cleared, this empties the filtered list too, so no option of
        // the old level remains under the new one.
        runFilter();
        levelChanging = false;
        // Comes after the flag is cleared, otherwise the content would be drawn as still changing.
        rebuildContent();
    });
}

} // namespace tolvane::ui
