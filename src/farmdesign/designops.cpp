/*
 * Edits a farm design in place and works out what the designer shows of it. Additions number new
 * items on from the length of the list they join, and counts stored beside a list are taken from
 * it after the change. Deletions renumber the remaining siblings, so keys and indexes held from
 * before may then name another item. The paging functions bring a window into range before using
 * it, and the destination functions build, filter and classify the places that addCoops and
 * addSections accept as a DesignPlace.
 */
#include "farmdesign/designops.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace {

const QString BuildingKey = u"farmCreation.design.defaultBuildingName"_s;
const QString SectionKey = u"farmCreation.design.defaultSectionName"_s;
const QString CoopKey = u"farmCreation.design.defaultCoopName"_s;

/// Where a coop list lies, for its default names and ids.
struct CoopPlace {
    // Selects which of the two texts below defaultCoop reads; those it does not read may stay
    // empty.
    DesignPlace::Kind kind = DesignPlace::Kind::Farm;
    QString buildingKey;
    QString sectionName;
};

// The name and the id carry the same number but different prefixes. If the text for 3 is "Coop 3",
// the building key "Building 1" gives the name "Building 1 Coop 3" and the id "Building 1_coop_3".
// In a section of a building the name starts with the section's name, while the id holds both the
// building key and the section name.
CoopEntry defaultCoop(const CoopPlace &place, int n, const NumberedText &text)
{
    const QString coop = text(CoopKey, n);
    const QString number = QString::number(n);
    CoopEntry entry;
    switch (place.kind) {
    case DesignPlace::Kind::Farm:
        entry.name = coop;
        entry.newId = u"farm_coop_"_s + number;
        break;
    case DesignPlace::Kind::Building:
        entry.name = place.buildingKey + u' ' + coop;
        entry.newId = place.buildingKey + u"_coop_"_s + number;
        break;
    case DesignPlace::Kind::FarmSection:
        entry.name = place.sectionName + u' ' + coop;
        entry.newId = u"farm_"_s + place.sectionName + u"_coop_"_s + number;
        break;
    case DesignPlace::Kind::BuildingSection:
        entry.name = place.sectionName + u' ' + coop;
        entry.newId = place.buildingKey + u'_' + place.sectionName + u"_coop_"_s + number;
        break;
    }
    return entry;
}

/// Appends coops n = list length + 1 ... + count.
void appendCoops(std::vector<CoopEntry> &list, int count, const CoopPlace &place, const NumberedText &text)
{
    // Fixed before the loop, because the list grows inside it: a list of 3 with a count of 2 gets
    // numbers 4 and 5.
    const int first = int(list.size()) + 1;
    list.reserve(list.size() + std::size_t(count));
    for (int n = first; n < first + count; ++n)
        list.push_back(defaultCoop(place, n, text));
}

std::vector<CoopEntry> coopsFromCount(std::optional<int> count, const CoopPlace &place, const NumberedText &text)
{
    std::vector<CoopEntry> list;
    // A missing or negative count becomes 0, which matters because appendCoops converts it to an
    // unsigned size for reserve. The ceiling is 20 times that of one addition, 20000, since a
    // stored count may come from more than one addition.
    appendCoops(list, std::clamp(count.value_or(0), 0, MaxItemsPerAddition * 20), place, text);
    return list;
}

int clampedCount(int count)
{
    return std::clamp(count, 0, MaxItemsPerAddition);
}

SectionEntry newSection(const QString &name)
{
    SectionEntry section;
    section.name = name;
    // An explicit 0 agrees with the empty coop list, so completeDesign creates nothing for the
    // section.
    section.coopCount = 0;
    return section;
}

} // namespace

// These texts are also the filter values: filterDestinations compares them with its scopeFilter
// and destinationFilterOptions offers them, so they are not translated.
QString scopeTypeOf(DesignPlace::Kind kind)
{
    switch (kind) {
    case DesignPlace::Kind::Farm:
        return u"Farm"_s;
    case DesignPlace::Kind::Building:
        return u"Building"_s;
    case DesignPlace::Kind::FarmSection:
        return u"FarmSection"_s;
    case DesignPlace::Kind::BuildingSection:
        return u"BuildingSection"_s;
    }
    return {};
}

QString addBuilding(FarmDesign &design, const NumberedText &text)
{
    // With buildings 1 and 3 left, the count suggests 3, which is taken, so the loop moves on to
    // 4.
    int n = int(design.buildings.size()) + 1;
    QString name = text(BuildingKey, n);
    // After a deletion the count can point at a name still in use: take the next free number instead of
    // replacing that building.
    while (design.buildings.contains(name))
        name = text(BuildingKey, ++n);
    BuildingEntry building;
    building.name = name;
    // A list that is present but empty means "no coops"; an absent one would make completeDesign
    // build it from the count.
    building.directCoops = std::vector<CoopEntry>{};
    building.directCoopCount = 0;
    design.buildings.set(name, std::move(building));
    return name;
}

int addSections(FarmDesign &design, int count, const DesignPlace &place, const NumberedText &text)
{
    count = clampedCount(count);
    if (place.kind == DesignPlace::Kind::Farm) {
        auto &sections = design.farmLevel.sections;
        const int first = int(sections.size()) + 1;
        for (int n = first; n < first + count; ++n)
            sections.push_back(newSection(text(SectionKey, n)));
        return count;
    }
    // Sections go only under the farm or a building, so a place that is itself a section takes
    // none.
    if (place.kind != DesignPlace::Kind::Building)
        return 0;
    BuildingEntry *building = design.buildings.find(place.buildingKey);
    if (!building)
        return 0;
    const int first = int(building->sections.size()) + 1;
    for (int n = first; n < first + count; ++n) {
        // The prefix is the building's key, not its name field, giving for example "Building 1
        // Section 2".
        SectionEntry section = newSection(place.buildingKey + u' ' + text(SectionKey, n));
        section.buildingId = building->id;
        building->sections.push_back(std::move(section));
    }
    // Read back from the list rather than raised by count, so a count that was off before is
    // corrected too.
    building->sectionCount = int(building->sections.size());
    return count;
}

int addCoops(FarmDesign &design, int count, const DesignPlace &place, const NumberedText &text)
{
    count = clampedCount(count);
    switch (place.kind) {
    case DesignPlace::Kind::Farm: {
        // The list is optional and must exist before it is dereferenced. It is created even when
        // the clamped count is 0.
        if (!design.farmLevel.directCoops)
            design.farmLevel.directCoops.emplace();
        std::vector<CoopEntry> &list = *design.farmLevel.directCoops;
        appendCoops(list, count, CoopPlace{place.kind, {}, {}}, text);
        design.farmLevel.directCoopCount = int(list.size());
        return count;
    }
    case DesignPlace::Kind::Building: {
        BuildingEntry *building = design.buildings.find(place.buildingKey);
        if (!building)
            return 0;
        if (!building->directCoops)
            building->directCoops.emplace();
        appendCoops(*building->directCoops, count, CoopPlace{place.kind, place.buildingKey, {}}, text);
        building->directCoopCount = int(building->directCoops->size());
        // The building's total follows the append, because it is worked out from the building as
        // it now stands.
        building->coopCount = countBuildingCoops(*building);
        return count;
    }
    case DesignPlace::Kind::FarmSection: {
        auto &sections = design.farmLevel.sections;
        // The index may be stale after a deletion, or -1 when the place never had one; both must
        // be caught before the cast to an unsigned index.
        if (place.sectionIndex < 0 || place.sectionIndex >= int(sections.size()))
            return 0;
        SectionEntry &section = sections[std::size_t(place.sectionIndex)];
        appendCoops(section.coops, count, CoopPlace{place.kind, {}, section.name}, text);
        section.coopCount = int(section.coops.size());
        return count;
    }
    case DesignPlace::Kind::BuildingSection: {
        BuildingEntry *building = design.buildings.find(place.buildingKey);
        if (!building || place.sectionIndex < 0 || place.sectionIndex >= int(building->sections.size()))
            return 0;
        SectionEntry &section = building->sections[std::size_t(place.sectionIndex)];
        appendCoops(section.coops, count, CoopPlace{place.kind, place.buildingKey, section.name}, text);
        section.coopCount = int(section.coops.size());
        // A coop added to a section changes the building's total as well as the section's own
        // count.
        building->coopCount = countBuildingCoops(*building);
        return count;
    }
    }
    return 0;
}

std::optional<int> additionQuantity(double typed)
{
    // Written as a negated comparison so that NaN is refused too. The upper test allows fractions
    // that are cut off: 1000.9 gives 1000, while 1001 gives none. Both tests come before the cast,
    // as converting an out-of-range double to int is undefined.
    if (!(typed >= 1) || typed >= MaxItemsPerAddition + 1)
        return std::nullopt;
    return int(typed);
}

void completeDesign(FarmDesign &design, const NumberedText &text)
{
    FarmLevelEntry &level = design.farmLevel;
    if (!level.directCoops) {
        // Removes a negative count before the list is built, so that the stored number does not
        // stay below zero beside an empty list.
        level.directCoopCount = std::max(0, level.directCoopCount);
        level.directCoops = coopsFromCount(level.directCoopCount, CoopPlace{DesignPlace::Kind::Farm, {}, {}}, text);
    }
    // The coops get their names and ids from the map key, as in addCoops, so completed and added
    // coops look alike.
    for (auto &[key, building] : design.buildings.items()) {
        if (!building.directCoops)
            building.directCoops = coopsFromCount(building.directCoopCount, CoopPlace{DesignPlace::Kind::Building, key, {}}, text);
        for (SectionEntry &section : building.sections) {
            // A section whose coops came only as a count gets its list; a list that exists is kept.
            if (section.coops.empty() && section.coopCount.value_or(0) > 0)
                section.coops = coopsFromCount(section.coopCount, CoopPlace{DesignPlace::Kind::BuildingSection, key, section.name}, text);
        }
    }
    for (SectionEntry &section : level.sections) {
        // A section's list is not optional, so an empty list with a positive count is the sign
        // that the coops are still to be made.
        if (section.coops.empty() && section.coopCount.value_or(0) > 0)
            section.coops = coopsFromCount(section.coopCount, CoopPlace{DesignPlace::Kind::FarmSection, {}, section.name}, text);
    }
}

// Looks at the lists alone: farm-level coops known only by a count are not seen until
// completeDesign has made their list.
bool isDesignEmpty(const FarmDesign &design)
{
    return design.buildings.empty() && design.farmLevel.sections.empty()
           && (!design.farmLevel.directCoops || design.farmLevel.directCoops->empty());
}

bool deleteBuilding(FarmDesign &design, const QString &key, const NumberedText &text)
{
    if (!design.buildings.remove(key))
        return false;
    // Renumbered in the order shown, so "Building 10" follows "Building 9" rather than "Building 1".
    OrderedMap<BuildingEntry> renamed;
    // Keys change along with names, so the result is built in a second map; renaming in place
    // could meet a key still in use. After "Building 1" of three is deleted, the former "Building
    // 3" is found under "Building 2". This relies on the text differing for each number.
    int n = 0;
    for (auto &[oldKey, building] : design.buildings.items()) {
        const QString name = text(BuildingKey, ++n);
        building.name = name;
        renamed.set(name, std::move(building));
    }
    design.buildings = std::move(renamed);
    return true;
}

bool deleteFarmSection(FarmDesign &design, int index, const NumberedText &text)
{
    auto &sections = design.farmLevel.sections;
    if (index < 0 || index >= int(sections.size()))
        return false;
    // Later sections move down by one, so a sectionIndex held from before the deletion can point
    // at the next section.
    sections.erase(sections.begin() + index);
    int n = 0;
    for (SectionEntry &section : sections)
        section.name = text(SectionKey, ++n);
    return true;
}

bool deleteFarmCoop(FarmDesign &design, int index, const NumberedText &text)
{
    if (!design.farmLevel.directCoops)
        return false;
    auto &coops = *design.farmLevel.directCoops;
    if (index < 0 || index >= int(coops.size()))
        return false;
    coops.erase(coops.begin() + index);
    design.farmLevel.directCoopCount = int(coops.size());
    int n = 0;
    for (CoopEntry &coop : coops) {
        // Name and new id are renumbered together, while rowId and isExisting are carried over, so
        // the entry keeps its link to its row. Deleting index 1 of three turns "farm_coop_3" into
        // "farm_coop_2".
        coop = CoopEntry{text(CoopKey, n + 1), coop.rowId, u"farm_coop_"_s + QString::number(n + 1), coop.isExisting};
        ++n;
    }
    return true;
}

// Only the start of the given window counts; the end is always recomputed. For 30 items, a start
// of 30 becomes [18, 30), a full page, whereas a start of 25 is still in range and gives the short
// window [25, 30).
PageWindow shownWindow(PageWindow window, int count)
{
    if (count <= PageSize)
        return PageWindow{0, count};
    int start = std::max(0, window.start);
    if (start >= count)
        start = count - PageSize;
    return PageWindow{start, std::min(count, start + PageSize)};
}

PageWindow nextWindow(PageWindow window, int count)
{
    window = shownWindow(window, count);
    // The last window is kept full by overlapping the one before: for 30 items the starts run 0,
    // 12, 18 and then stay at 18. The outer max covers lists shorter than a page, where count -
    // PageSize is negative.
    const int start = std::max(0, std::min(window.start + PageSize, count - PageSize));
    return PageWindow{start, std::min(count, start + PageSize)};
}

PageWindow previousWindow(PageWindow window, int count)
{
    window = shownWindow(window, count);
    // Steps back a whole page from wherever the window stands, so from the overlapping [18, 30) it
    // goes to [6, 18) and then [0, 12), not through [12, 24).
    const int start = std::max(0, window.start - PageSize);
    return PageWindow{start, std::min(count, start + PageSize)};
}

int pageCount(int count)
{
    // Division rounded up, with an empty list still counting as one page: 30 items give 41 / 12 =
    // 3.
    return std::max(1, (count + PageSize - 1) / PageSize);
}

int pageNumber(PageWindow window, int count)
{
    window = shownWindow(window, count);
    // An overlapping last window would otherwise get too low a number: for 30 items, start 18
    // gives 18 / 12 + 1 = 2, although it is page 3.
    if (count > PageSize && window.end >= count)
        return pageCount(count);
    return std::clamp(window.start / PageSize + 1, 1, pageCount(count));
}

// The order is fixed: farm level, buildings, farm sections, then the sections of each building. A
// building without a name is shown by its key, but its place always holds the key, which is what
// addCoops looks up.
std::vector<DestinationEntry> destinationEntries(const FarmDesign &design, const QString &itemKind,
                                                 const TranslateWith &translate)
{
    std::vector<DestinationEntry> entries;
    entries.push_back(DestinationEntry{u"farm"_s, translate(u"farmCreation.scopeSelector.farmLevel"_s, {}),
                                       translate(u"farmCreation.scopeSelector.farmLevelDirect"_s, {}),
                                       DesignPlace{DesignPlace::Kind::Farm, {}, -1}});
    for (const auto &[key, building] : design.buildings.items()) {
        const QString title = building.name.isEmpty() ? key : building.name;
        entries.push_back(DestinationEntry{key, title, translate(u"farmCreation.scopeSelector.buildingName"_s, {{u"name"_s, title}}),
                                           DesignPlace{DesignPlace::Kind::Building, key, -1}});
    }
    // Only coops can lie in a section, so the list for any other kind ends with the buildings.
    if (itemKind != u"coop"_s)
        return entries;
    int index = 0;
    for (const SectionEntry &section : design.farmLevel.sections) {
        entries.push_back(DestinationEntry{section.name, section.name,
                                           translate(u"farmCreation.scopeSelector.farmSectionName"_s, {{u"name"_s, section.name}}),
                                           DesignPlace{DesignPlace::Kind::FarmSection, {}, index++}});
    }
    for (const auto &[key, building] : design.buildings.items()) {
        const QString buildingName = building.name.isEmpty() ? key : building.name;
        // Restarts for each building, because sectionIndex counts within that building's own list.
        index = 0;
        for (const SectionEntry &section : building.sections) {
            const std::vector<std::pair<QString, QString>> names{{u"sectionName"_s, section.name},
                                                                 {u"buildingName"_s, buildingName}};
            entries.push_back(DestinationEntry{key + u'_' + section.name,
                                               translate(u"farmCreation.scopeSelector.sectionInBuilding"_s, names),
                                               translate(u"farmCreation.scopeSelector.buildingSectionName"_s, names),
                                               DesignPlace{DesignPlace::Kind::BuildingSection, key, index++}});
        }
    }
    return entries;
}

std::vector<DestinationEntry> filterDestinations(const std::vector<DestinationEntry> &entries, const QString &scopeFilter,
                                                 const QString &query)
{
    const QString needle = query.toLower();
    std::vector<DestinationEntry> shown;
    for (const DestinationEntry &entry : entries) {
        // The filter must be "All" or one of the scopeTypeOf texts; any other value leaves no
        // entry.
        if (scopeFilter != u"All"_s && scopeTypeOf(entry.place.kind) != scopeFilter)
            continue;
        // An empty query lets every entry of the chosen scope through. Both sides are lowercased,
        // so case does not matter.
        if (!needle.isEmpty() && !entry.title.toLower().contains(needle) && !entry.subtitle.toLower().contains(needle))
            continue;
        shown.push_back(entry);
    }
    return shown;
}

// Offers only kinds that occur, so apart from "All" no option leads to an empty list by itself. A
// design without buildings or sections gives "All" and "Farm".
QStringList destinationFilterOptions(const std::vector<DestinationEntry> &entries)
{
    QStringList options{u"All"_s};
    for (const DestinationEntry &entry : entries) {
        const QString type = scopeTypeOf(entry.place.kind);
        if (!options.contains(type))
            options.append(type);
    }
    return options;
}

} // namespace tolvane::farmdesign
