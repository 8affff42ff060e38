/*
 * Turns the loaded farm data into the flat list of entries a selector shows, and holds the rules
 * for narrowing, choosing and scanning them. buildEntries makes the full list from the allowed
 * types, the structure and flock filters and the staff scope; applyFilters then cuts it by tab and
 * search text, and the selection functions work on the result. checkScannedEntity takes a scanned
 * code through its own chain of checks to an entry or a notice. The functions keep no state
 * between calls: they take lists and hand back new ones.
 */
#include "ui/selectors/entityentries.h"

#include "farm/placenames.h"
#include "farm/staffscope.h"
#include "locale/textforms.h"
#include "locale/typenames.h"

#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::ui {

namespace {

// Orange marks a code that was read but does not fit here (farm, type, entity or scope); red marks
// a failed scan or an overlong code.
const QColor kOrange{0xff, 0x98, 0x00};
const QColor kRed{0xf4, 0x43, 0x36};

// An absent id becomes an invalid QVariant, so the key stays in the entry's extra map and compares
// unequal to a real id.
QVariant optionalId(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Id 12 with the name "Barn" gives "12 - Barn". The search relies on this text holding both parts.
QString subtitleOf(qint64 id, const QString &name)
{
    return QString::number(id) + u" - "_s + name;
}

SelectableEntity makeEntry(const QString &type, qint64 id, const QString &name, QVariantMap extra = {})
{
    const EntityTypeLook look = entityTypeLook(type);
    return SelectableEntity{id, name, subtitleOf(id, name), look.icon, look.colour, type, std::move(extra)};
}

// The type must be one that PlaceNames::kindOf knows, because its result is dereferenced
// unchecked; the callers pass Building, Section and Coop. A place without a path id gets 1, the
// same value farmEntry gives the farm.
SelectableEntity placeEntry(const QString &type, const farm::PlaceSummary &place, const farm::PlaceNames &names,
                            bool includePathIds)
{
    QVariantMap extra;
    if (includePathIds)
        extra.insert(u"pathId"_s, place.pathId.value_or(1));
    return makeEntry(type, place.id, names.of(*farm::PlaceNames::kindOf(type), place.id, place.name), std::move(extra));
}

// A QSet has no fixed order, so the ids are sorted to give equal sets equal lists.
QVariantList sortedIds(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    QVariantList out;
    for (qint64 id : list)
        out << QVariant::fromValue(id);
    return out;
}

/// The path ids of every path whose building, section or coop (by `member`) is `id`.
template<typename Member>
QSet<qint64> pathsWhere(const farm::FarmDataLoadedState &state, Member member, qint64 id)
{
    QSet<qint64> ids;
    for (const db::Path &path : *state.paths) {
        if (path.*member == id)
            ids.insert(path.pathId);
    }
    return ids;
}

template<typename Item, typename Test>
std::vector<Item> keepWhere(const std::vector<Item> &items, Test test)
{
    std::vector<Item> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), test);
    return kept;
}

// The outcome's entry stays unset, which is how a notice differs from an accepted scan.
ScanOutcome notice(QString key, locale::TranslationParams params, QColor colour, engine::Duration duration)
{
    ScanOutcome outcome;
    outcome.key = std::move(key);
    outcome.params = std::move(params);
    outcome.colour = std::move(colour);
    outcome.duration = duration;
    return outcome;
}

/// The entry of a scanned type and id built from the loaded rows, as the list would build it.
std::optional<SelectableEntity> entryFromLoadedRow(const farm::FarmDataLoadedState &state, const QString &type,
                                                   qint64 id, const EntryInputs &inputs)
{
    const bool paths = inputs.options.includePathIds;
    auto find = [id](const auto &list) {
        return std::find_if(list->begin(), list->end(), [id](const auto &item) { return item.id == id; });
    };
    // The farm has no list to search: it matches when the scanned id is the selected farm's. A
    // type without a branch here, such as AllAssigned, ends as nullopt, just like an id that is
    // not among the loaded rows.
    if (type == u"Farm"_s && state.selectedFarmId == id)
        return farmEntry(state, paths, inputs.translations);
    if (type == u"Building"_s) {
        if (auto it = find(state.buildings); it != state.buildings->end())
            return buildingEntry(*it, farm::PlaceNames(state), paths);
    } else if (type == u"Section"_s) {
        if (auto it = find(state.sections); it != state.sections->end())
            return sectionEntry(*it, farm::PlaceNames(state), paths);
    } else if (type == u"Coop"_s) {
        if (auto it = find(state.coops); it != state.coops->end())
            return coopEntry(*it, farm::PlaceNames(state), paths);
    } else if (type == u"Flock"_s) {
        if (auto it = find(state.flocks); it != state.flocks->end())
            return flockEntry(*it, inputs.translations);
    } else if (type == u"Animal"_s) {
        if (auto it = find(state.animals); it != state.animals->end())
            return animalEntry(*it, state, inputs.translations);
    }
    return std::nullopt;
}

} // namespace

// The table is built once, on the first call. A type that is not in it gets the unknown icon in
// grey, so callers need no check of their own.
EntityTypeLook entityTypeLook(const QString &type)
{
    static const QHash<QString, EntityTypeLook> looks{
        {u"Farm"_s, {0xE31D, QColor(0x21, 0x96, 0xf3)}},     {u"AllAssigned"_s, {0xE56E, QColor(0x67, 0x3a, 0xb7)}},
        {u"Building"_s, {0xE318, QColor(0xff, 0xc1, 0x07)}}, {u"Section"_s, {0xE3DA, QColor(0x4c, 0xaf, 0x50)}},
        {u"Coop"_s, {0xE262, QColor(0x9c, 0x27, 0xb0)}},     {u"Flock"_s, {0xE2EB, QColor(0x00, 0x96, 0x88)}},
        {u"Animal"_s, {0xE4A1, QColor(0xff, 0x98, 0x00)}},
    };
    return looks.value(type, {kUnknownEntityIcon, QColor(0x9e, 0x9e, 0x9e)});
}

// Scope tests -------------------------------------------------------------------------------------------------

bool scopeCovers(const farm::ScopeAccess &access, const farm::FarmDataLoadedState &state, const QString &type,
                 qint64 id)
{
    if (!access.isRestricted())
        return true;
    // An animal can be covered through its flock or its path as well as by its own id, so its row
    // is looked up first. If the row is not loaded, the id alone decides.
    if (type == u"Animal"_s) {
        const auto &animals = *state.animals;
        const auto it = std::find_if(animals.begin(), animals.end(), [id](const farm::AnimalSummary &a) { return a.id == id; });
        return it != animals.end() ? access.coversAnimal(it->id, it->flockId, it->pathId) : access.coversScope(type, id);
    }
    if (type == u"Building"_s || type == u"Section"_s || type == u"Coop"_s || type == u"Flock"_s)
        return access.coversScope(type, id);
    // Types other than the five above, Farm among them, are not narrowed by the scope.
    return true;
}

bool scopeCovers(const farm::FarmDataLoadedState &state, const std::optional<farm::StaffScope> &scope,
                 const QString &type, qint64 id)
{
    return scopeCovers(farm::scopeAccessOf(state, scope), state, type, id);
}

// Without a scope, with ScopeMode::None or with the whole farm assigned there is nothing to
// restrict. Otherwise showAssignedOnly matters in TabSwitchable mode alone; the remaining modes
// restrict whatever its value.
bool restrictsToAssignedScope(ScopeMode mode, const std::optional<farm::StaffScope> &scope, bool showAssignedOnly)
{
    if (mode == ScopeMode::None || !scope || scope->isWholeFarmAssigned)
        return false;
    return mode != ScopeMode::TabSwitchable || showAssignedOnly;
}

// A scope given in the options wins over the one in the loaded data. With ScopeMode::None the
// loaded scope is not consulted, so the result is empty unless the options carry one. It is also
// empty while no farm data is loaded.
std::optional<farm::StaffScope> heldScopeFor(const EntitySelectorOptions &options, const farm::FarmDataState &state)
{
    if (options.staffScope || options.scopeMode == ScopeMode::None)
        return options.staffScope;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    return loaded ? loaded->staffScope : std::nullopt;
}

// Entries -----------------------------------------------------------------------------------------------------

SelectableEntity farmEntry(const farm::FarmDataLoadedState &state, bool includePathIds, const locale::Translations &t)
{
    QString name = state.farm ? QString(state.farm->farmName) : QString();
    // A farm that is not loaded and a farm with an empty name both fall back to the translated
    // word.
    if (name.isEmpty())
        name = t.translate(u"farm.farm"_s);
    QVariantMap extra;
    if (includePathIds)
        extra.insert(u"pathId"_s, 1);
    return makeEntry(entityTypeCodes::Farm, state.selectedFarmId.value_or(0), name, std::move(extra));
}

// One entry standing for everything assigned, with the id lists carried in its extra map. The
// count is the plain sum of the five sets: 2 buildings and 3 flocks give 5, and an animal listed
// by its own id counts even if its flock is listed too. Without a scope the count is 0 and the
// lists are empty. The id is -1, as no single row stands behind the entry.
SelectableEntity allAssignedEntry(const std::optional<farm::StaffScope> &scope, const locale::Translations &t)
{
    const farm::StaffScope none;
    const farm::StaffScope &s = scope ? *scope : none;
    const qsizetype count =
        s.buildingIds.size() + s.sectionIds.size() + s.coopIds.size() + s.flockIds.size() + s.animalIds.size();
    const EntityTypeLook look = entityTypeLook(u"AllAssigned"_s);
    QVariantMap extra{
        {u"isAllAssigned"_s, true},
        {u"assignedBuildingIds"_s, sortedIds(s.buildingIds)},
        {u"assignedSectionIds"_s, sortedIds(s.sectionIds)},
        {u"assignedCoopIds"_s, sortedIds(s.coopIds)},
        {u"assignedFlockIds"_s, sortedIds(s.flockIds)},
        {u"assignedAnimalIds"_s, sortedIds(s.animalIds)},
    };
    return SelectableEntity{-1,
                            t.translate(u"entitySelector.allAssigned"_s),
                            locale::translateCount(t, u"entitySelector.allAssignedWithCount"_s, count),
                            look.icon,
                            look.colour,
                            u"AllAssigned"_s,
                            std::move(extra)};
}

SelectableEntity buildingEntry(const farm::BuildingSummary &building, const farm::PlaceNames &names, bool includePathIds)
{
    return placeEntry(u"Building"_s, building, names, includePathIds);
}
SelectableEntity sectionEntry(const farm::SectionSummary &section, const farm::PlaceNames &names, bool includePathIds)
{
    return placeEntry(u"Section"_s, section, names, includePathIds);
}
SelectableEntity coopEntry(const farm::CoopSummary &coop, const farm::PlaceNames &names, bool includePathIds)
{
    return placeEntry(u"Coop"_s, coop, names, includePathIds);
}

SelectableEntity flockEntry(const farm::FlockSummary &flock, const locale::Translations &t)
{
    return makeEntry(u"Flock"_s, flock.id, farm::flockDisplayName(flock, t), {{u"currentAnimalCount"_s, flock.currentCount}});
}

SelectableEntity flockEntry(const farm::FlockSummary &flock)
{
    return makeEntry(u"Flock"_s, flock.id, farm::flockDisplayName(flock),
                     {{u"currentAnimalCount"_s, flock.currentCount}});
}

// The entry is put together here rather than by makeEntry, which would repeat the full name in the
// subtitle. With the type name "Hen" and id 12, the name is "Hen #12" and the subtitle "12 - Hen".
// An animal whose type row is not found uses the translated word for animal instead.
SelectableEntity animalEntry(const farm::AnimalSummary &animal, const farm::FarmDataLoadedState &state,
                             const locale::Translations &t)
{
    const db::TypeRow *type = state.animalTypeRow(animal);
    const QString typeName = type ? locale::localizedTypeName(*type, t) : t.translate(u"entityTypes.animal"_s);
    const QString name = typeName + u" #"_s + QString::number(animal.id);
    const EntityTypeLook look = entityTypeLook(u"Animal"_s);
    QVariantMap extra{
        {u"animalTypeId"_s, optionalId(animal.typeId)},
        {u"typeName"_s, typeName},
        {u"flockId"_s, optionalId(animal.flockId)},
        {u"pathId"_s, optionalId(animal.pathId)},
    };
    return SelectableEntity{animal.id, name, subtitleOf(animal.id, typeName), look.icon, look.colour, entityTypeCodes::Animal,
                            std::move(extra)};
}

// Narrows the loaded animals to one structure. Farm ignores the id and keeps them all, while
// animal and flock compare ids on the animal itself. Building, section and coop go through the
// path table: if coop 7 appears in paths 31 and 32, the animals with either path id are kept. An
// unknown type gives an empty list, not an unfiltered one.
std::vector<farm::AnimalSummary> animalsInStructureFilter(const farm::FarmDataLoadedState &state,
                                                         const QString &type, qint64 id)
{
    // Lower-casing lets "Coop" and "coop" mean the same; the two extra names below, enclosure and
    // room, act as coop and section.
    const QString kind = type.toLower();
    const auto &animals = *state.animals;
    if (kind == u"farm"_s)
        return animals;
    if (kind == u"animal"_s)
        return keepWhere(animals, [id](const farm::AnimalSummary &a) { return a.id == id; });
    if (kind == u"flock"_s)
        return keepWhere(animals, [id](const farm::AnimalSummary &a) { return a.flockId == id; });
    QSet<qint64> paths;
    if (kind == u"coop"_s || kind == u"enclosure"_s)
        paths = pathsWhere(state, &db::Path::coopId, id);
    else if (kind == u"section"_s || kind == u"room"_s)
        paths = pathsWhere(state, &db::Path::sectionId, id);
    else if (kind == u"building"_s)
        paths = pathsWhere(state, &db::Path::buildingId, id);
    else
        return {};
    // An animal without a path id belongs to no place and is left out.
    return keepWhere(animals, [&paths](const farm::AnimalSummary &a) { return a.pathId && paths.contains(*a.pathId); });
}

// The query must already be in lower case, as only the entry's texts are lowered here. The id is
// matched as a piece of text, so "12" finds 12, 112 and 120.
bool matchesSearch(const SelectableEntity &entry, const QString &lowerQuery)
{
    return entry.subtitle.toLower().contains(lowerQuery) || entry.name.toLower().contains(lowerQuery)
        || QString::number(entry.id).contains(lowerQuery);
}

// An initial value can take two forms. A string such as "Flock:12" names type and id and matches
// on any tab. A bare number matches only when a tab other than All is active and the entry is of
// that type, because id 12 may exist as both a flock and a coop.
bool matchesInitialSelection(const SelectableEntity &entry, const QVariantList &initial, const QString &typeTab)
{
    const QString key = entry.type + u":"_s + QString::number(entry.id);
    for (const QVariant &value : initial) {
        if (value.typeId() == QMetaType::QString && value.toString() == key)
            return true;
    }
    if (typeTab == u"All"_s || entry.type != typeTab)
        return false;
    return std::any_of(initial.begin(), initial.end(), [&](const QVariant &value) {
        // The stored type is tested first because toLongLong would also convert the string "12",
        // which is not an accepted form.
        const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
        return number && value.toLongLong() == entry.id;
    });
}

// Builds the list in a fixed group order: farm, all assigned, buildings, sections, coops, flocks,
// animals. Within a group the loaded order stays. The lists in the state are dereferenced without
// a check, so they must be present.
QList<SelectableEntity> buildEntries(const farm::FarmDataLoadedState &state, const EntryInputs &inputs)
{
    const EntitySelectorOptions &options = inputs.options;
    const bool restrict = restrictsToAssignedScope(options.scopeMode, inputs.scope, inputs.showAssignedOnly);
    // When nothing is to be restricted, a default-built access takes the place of the scope's, so
    // the same cover tests below serve both cases.
    const farm::ScopeAccess access = restrict ? farm::scopeAccessOf(state, inputs.scope) : farm::ScopeAccess();

    // The structure filter needs both its type and its id, and it narrows the animals alone; the
    // places and flocks are listed regardless. The list is a copy, so the erase below leaves the
    // loaded data untouched.
    std::vector<farm::AnimalSummary> animals = options.structureFilterType && options.structureFilterId
        ? animalsInStructureFilter(state, *options.structureFilterType, *options.structureFilterId)
        : *state.animals;
    // This narrows further what the structure filter left. An animal without a flock differs from
    // the wanted flock and is dropped.
    if (options.animalsOfFlockId)
        std::erase_if(animals, [&options](const farm::AnimalSummary &a) { return a.flockId != options.animalsOfFlockId; });

    const bool paths = options.includePathIds;
    auto allowed = [&options](const QString &type) { return options.allowedTypes.contains(type); };
    QList<SelectableEntity> entries;
    if (allowed(u"Farm"_s) && state.selectedFarmId)
        entries << farmEntry(state, paths, inputs.translations);
    // This depends on the scope itself and not on `restrict`, so the entry stays available when
    // showAssignedOnly is off.
    if (allowed(u"AllAssigned"_s) && inputs.scope && !inputs.scope->isWholeFarmAssigned)
        entries << allAssignedEntry(inputs.scope, inputs.translations);
    // Each group in the loaded lists' order, only when its type is allowed and the scope includes the item.
    auto append = [&](const QString &type, const auto &items, auto covers, auto entryOf) {
        if (!allowed(type))
            return;
        for (const auto &item : items) {
            if (covers(item))
                entries << entryOf(item);
        }
    };
    const auto place = [&](const QString &type) {
        // The returned test is used after this call has ended, so it holds its own copy of the
        // type; `access` lives as long as the whole build and can be a reference.
        return [&access, type](const auto &item) { return access.coversScope(type, item.id); };
    };
    const farm::PlaceNames names(state);
    append(u"Building"_s, *state.buildings, place(u"Building"_s),
           [&](const farm::BuildingSummary &b) { return buildingEntry(b, names, paths); });
    append(u"Section"_s, *state.sections, place(u"Section"_s),
           [&](const farm::SectionSummary &s) { return sectionEntry(s, names, paths); });
    append(u"Coop"_s, *state.coops, place(u"Coop"_s),
           [&](const farm::CoopSummary &c) { return coopEntry(c, names, paths); });
    append(u"Flock"_s, *state.flocks, place(u"Flock"_s),
           [&](const farm::FlockSummary &f) { return flockEntry(f, inputs.translations); });
    // Passes the narrowed copy, not the state's full animal list.
    append(u"Animal"_s, animals,
           [&access](const farm::AnimalSummary &a) { return access.coversAnimal(a.id, a.flockId, a.pathId); },
           [&](const farm::AnimalSummary &a) { return animalEntry(a, state, inputs.translations); });
    return entries;
}

// The result follows the order of the entries, not that of the initial values, and an initial
// value without a matching entry is silently dropped.
QList<SelectableEntity> initialSelection(const QList<SelectableEntity> &entries, const QVariantList &initial,
                                         const QString &typeTab)
{
    QList<SelectableEntity> selected;
    if (initial.isEmpty())
        return selected;
    for (const SelectableEntity &entry : entries) {
        if (matchesInitialSelection(entry, initial, typeTab))
            selected << entry;
    }
    return selected;
}

// An entry must pass both tests. The tab "All" switches off the first and an empty search text the
// second, so with both the list comes back unchanged.
QList<SelectableEntity> applyFilters(const QList<SelectableEntity> &entries, const QString &typeTab,
                                     const QString &searchText)
{
    const QString query = searchText.toLower();
    QList<SelectableEntity> filtered;
    for (const SelectableEntity &entry : entries) {
        if (typeTab != u"All"_s && entry.type != typeTab)
            continue;
        if (!query.isEmpty() && !matchesSearch(entry, query))
            continue;
        filtered << entry;
    }
    return filtered;
}

QString initialTypeTab(const EntitySelectorOptions &options)
{
    // Multiple selection starts on All even when a type is preselected; after that the preselected
    // type goes before the first allowed one.
    if (options.multiSelect)
        return u"All"_s;
    if (options.preselectedType)
        return *options.preselectedType;
    return options.allowedTypes.isEmpty() ? u"All"_s : options.allowedTypes.first();
}

// Selection ---------------------------------------------------------------------------------------------------

bool containsEntity(const QList<SelectableEntity> &selected, const SelectableEntity &entry)
{
    return std::any_of(selected.begin(), selected.end(), [&](const SelectableEntity &e) { return e.sameEntity(entry); });
}

bool selectionFull(const QList<SelectableEntity> &selected, std::optional<int> maxItems)
{
    // No limit means the selection cannot fill up; a limit of 0 makes it full from the start.
    return maxItems && selected.size() >= *maxItems;
}

// The second member of the result is true when an entry was refused for lack of room. With a limit
// of 2 and A and B selected, toggling C returns both unchanged with true, while toggling A returns
// B with false. Removal is tried before the limit is looked at, so a full selection can still be
// reduced.
ToggleResult toggleEntry(QList<SelectableEntity> selected, const SelectableEntity &entry, std::optional<int> maxItems)
{
    if (containsEntity(selected, entry)) {
        selected.removeIf([&](const SelectableEntity &e) { return e.sameEntity(entry); });
        return {std::move(selected), false};
    }
    if (selectionFull(selected, maxItems))
        return {std::move(selected), true};
    selected << entry;
    return {std::move(selected), false};
}

// The result comes from the filtered list alone; an earlier selection is not merged in. The clamp
// is needed because first() must not be asked for more items than there are: a limit of 5 on 3
// entries gives 3, and a negative limit gives none.
QList<SelectableEntity> selectAllEntries(const QList<SelectableEntity> &filtered, std::optional<int> maxItems)
{
    return maxItems ? filtered.first(std::clamp<qsizetype>(*maxItems, 0, filtered.size())) : filtered;
}

// Shuffles its own copy and takes the front of it, so no entry is drawn twice. Without a limit the
// whole list comes back in random order.
QList<SelectableEntity> randomEntries(QList<SelectableEntity> filtered, std::optional<int> maxItems,
                                      std::mt19937 &random)
{
    std::shuffle(filtered.begin(), filtered.end(), random);
    return selectAllEntries(filtered, maxItems);
}

// Replaces the selected entries of one type with the filtered ones of that type and keeps the
// other types. A selected entry of this type that the filter hides is therefore lost.
QList<SelectableEntity> allOfTypeEntries(const QList<SelectableEntity> &selected,
                                         const QList<SelectableEntity> &filtered, const QString &type,
                                         std::optional<int> maxItems)
{
    QList<SelectableEntity> kept;
    for (const SelectableEntity &entry : selected) {
        if (entry.type != type)
            kept << entry;
    }
    // The kept entries use up the limit first: with a limit of 5 and 2 kept, 3 more fit. If they
    // already reach or exceed it, room is 0 or less and nothing is added. Without a limit, 999999
    // takes its place.
    qsizetype room = maxItems.value_or(999999) - kept.size();
    for (const SelectableEntity &entry : filtered) {
        if (room <= 0)
            break;
        if (entry.type == type) {
            kept << entry;
            --room;
        }
    }
    return kept;
}

// Scans -------------------------------------------------------------------------------------------------------

ScanOutcome checkScannedEntity(const qr::QrScanResult &result, const farm::FarmDataLoadedState *state,
                               const QList<SelectableEntity> &entries, const EntryInputs &inputs)
{
    // The name is needed for the wrong-farm notice; with no farm loaded, or one without a name, a
    // translated phrase fills the gap.
    const QString currentFarm = state && state->farm && !QString(state->farm->farmName).isEmpty()
        ? QString(state->farm->farmName)
        : inputs.translations.translate(u"qrScanner.currentFarm"_s);
    auto wrongFarm = [&currentFarm](const QString &scannedFarm) {
        return notice(u"qrScanner.wrongFarm"_s, {{u"scannedFarm"_s, scannedFarm}, {u"currentFarm"_s, currentFarm}},
                      kOrange, 4s);
    };
    // A cancelled scan gives an outcome with neither entry nor message key.
    if (result.status == qr::QrScanStatus::Cancelled)
        return {};
    if (result.status == qr::QrScanStatus::WrongFarm)
        return wrongFarm(qr::scannedFarmName(result, &inputs.translations));
    // This has to come before the payload is dereferenced below.
    if (!result.isSuccess())
        return notice(qr::scanFailureKey(result), {}, kRed, 2s);

    const qr::QrPayload &payload = *result.payload;
    if (payload.rawText.size() > qr::kMaxQrTextLength)
        return notice(u"qrScanner.codeTooLong"_s, {}, kRed, 2s);
    // The scanner lets a code without a farm through; here the code must name the farm that is loaded.
    if (!state || !state->selectedFarmId || payload.farmId != *state->selectedFarmId)
        return wrongFarm(inputs.translations.translate(u"qrScanner.anotherFarm"_s));
    // From here on `state` is known not to be null, as the farm check has returned otherwise.
    if (!inputs.options.allowedTypes.contains(payload.entityType))
        return notice(u"qrScanner.entityTypeNotAllowed"_s, {{u"type"_s, payload.entityType}}, kOrange, 4s);

    std::optional<SelectableEntity> entry;
    const auto listed = std::find_if(entries.begin(), entries.end(), [&](const SelectableEntity &e) {
        return e.type == payload.entityType && e.id == payload.entityId;
    });
    // The listed entry is preferred. The rows are searched as a fallback because the list may
    // leave out an entity that is loaded, for instance one outside the assigned scope; the scope
    // check below can then name it instead of reporting it as not found.
    if (listed != entries.end())
        entry = *listed;
    else
        entry = entryFromLoadedRow(*state, payload.entityType, payload.entityId, inputs);
    // A selector limited to one flock's animals takes no other animal by its code either.
    const bool otherFlock = inputs.options.animalsOfFlockId && entry && entry->type == u"Animal"_s
        && entry->extra.value(u"flockId"_s) != QVariant(*inputs.options.animalsOfFlockId);
    if (!entry || otherFlock)
        return notice(u"qrScanner.entityNotFound"_s, {}, kOrange, 4s);

    // Tests the scope directly and not through restrictsToAssignedScope, so switching
    // showAssignedOnly off does not widen what a scan accepts.
    if (!scopeCovers(*state, inputs.scope, entry->type, entry->id))
        return notice(u"qrScanner.notAssignedToEntity"_s, {{u"name"_s, entry->name}}, kOrange, 3s);

    ScanOutcome outcome;
    outcome.entry = std::move(entry);
    return outcome;
}

// Maps a report type to its category: "MilkReport" and "EggReport" both give "Product". A type
// that ends in "Report" but is not in the table loses that word, so "SurveyReport" gives "Survey";
// one without the ending is returned as it is.
QString reportCategory(const QString &reportType)
{
    static const QHash<QString, QString> categories{
        {u"FeedReport"_s, u"Feed"_s},         {u"WeightReport"_s, u"Weight"_s},
        {u"EggReport"_s, u"Product"_s},       {u"MilkReport"_s, u"Product"_s},
        {u"MeatReport"_s, u"Product"_s},      {u"FishReport"_s, u"Product"_s},
        {u"WoolReport"_s, u"Product"_s},      {u"ProductReport"_s, u"Product"_s},
        {u"HealthReport"_s, u"Health"_s},     {u"SanitationReport"_s, u"Cleaning"_s},
        {u"MedicationReport"_s, u"Medication"_s}, {u"InventoryReport"_s, u"Inventory"_s},
        {u"VisitationReport"_s, u"Visit"_s},  {u"MiscellaneousReport"_s, u"Miscellaneous"_s},
    };
    if (!reportType.endsWith(u"Report"_s))
        return reportType;
    const auto it = categories.constFind(reportType);
    if (it != categories.constEnd())
        return *it;
    return QString(reportType).remove(u"Report"_s);
}

} // namespace tolvane::ui
