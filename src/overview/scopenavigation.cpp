/*
 * Finds the scope next to or above a given one in the loaded farm data. The two sibling functions
 * share one route: siblingsOf collects the entities with the same parent, drops those outside the
 * staff assignment and sorts them, and sibling steps one place along that list. parentScope
 * instead reads the entity's path and climbs to the nearest level it names. Nothing is stored or
 * changed; an empty result means there is nowhere to go.
 */
#include "overview/scopenavigation.h"

#include "overview/visualgroups.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

/// The three ids of a path; all none for an entity without a path (or whose path is not loaded).
struct Place {
    std::optional<qint64> building;
    std::optional<qint64> section;
    std::optional<qint64> coop;
    bool operator==(const Place &) const = default;
};

// A missing path gives an empty Place, which equals that of an entity directly on the farm. Both
// therefore end up in the same sibling group.
Place placeOf(const farm::FarmDataFields &data, const std::optional<qint64> &pathId)
{
    const db::Path *path = data.pathById(pathId);
    if (!path)
        return {};
    return {path->buildingId, path->sectionId, path->coopId};
}

/// Whether an animal at `place` stands where the current animal does: at its coop, else in its section outside
/// coops, else in its building outside sections and coops, else at the farm level.
bool sameDeepestPlace(const Place &current, const Place &place)
{
    // Tests from the innermost level outwards, and the first level that is set decides. For an
    // animal in section 4 without a coop, another in section 4 matches, but one in coop 9 of
    // section 4 does not.
    if (current.coop)
        return place.coop == current.coop;
    if (current.section)
        return !place.coop && place.section == current.section;
    if (current.building)
        return !place.coop && !place.section && place.building == current.building;
    return !place.coop && !place.section && !place.building;
}

/// A coop's siblings: the coops of its section, else of its building outside sections, else of the farm level.
bool sameCoopParent(const Place &current, const Place &place)
{
    // The coop ids are not compared, since siblings are different coops. For a coop in building 1
    // outside sections, a coop in section 4 of building 1 is no sibling.
    if (current.section)
        return place.section == current.section;
    if (current.building)
        return !place.section && place.building == current.building;
    return !place.section && !place.building;
}

// The name serves only for sorting; the step that is returned carries just type and id.
struct Candidate {
    qint64 id = 0;
    QString name;
};

// Returns a pointer into the given list, valid only as long as that list is unchanged, or null
// when the id is absent.
template<typename Item>
const Item *findById(const std::vector<Item> &items, qint64 id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const Item &item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

/// The siblings of the scope in their stepping order, the scope itself among them; empty when it has none.
std::vector<Candidate> siblingsOf(const farm::FarmDataLoadedState &data, const QString &type, qint64 id,
                                  const std::optional<farm::StaffScope> &assignment)
{
    std::vector<Candidate> out;
    // Cleared for animals, whose candidates carry no name and are ordered by id alone.
    bool byName = true;
    const farm::ScopeAccess access = assignmentAccess(&data, assignment);
    if (type == u"Building"_s) {
        for (const farm::BuildingSummary &b : *data.buildings)
            out.push_back({b.id, b.name});
    } else if (type == u"Section"_s) {
        const farm::SectionSummary *current = findById(*data.sections, id);
        if (!current)
            return {};
        // May be none. Two empty optionals compare equal, so sections outside any building are
        // siblings of each other.
        const std::optional<qint64> building = placeOf(data, current->pathId).building;
        for (const farm::SectionSummary &s : *data.sections) {
            if (placeOf(data, s.pathId).building == building)
                out.push_back({s.id, s.name});
        }
    } else if (type == u"Coop"_s) {
        const farm::CoopSummary *current = findById(*data.coops, id);
        if (!current)
            return {};
        const Place here = placeOf(data, current->pathId);
        for (const farm::CoopSummary &c : *data.coops) {
            if (sameCoopParent(here, placeOf(data, c.pathId)))
                out.push_back({c.id, c.name});
        }
    } else if (type == u"Animal"_s) {
        const farm::AnimalSummary *current = findById(*data.animals, id);
        if (!current)
            return {};
        const Place here = placeOf(data, current->pathId);
        for (const farm::AnimalSummary &a : *data.animals) {
            // An animal's siblings share its flock as well as its place, so stepping never crosses
            // into another flock in the same coop.
            if (a.flockId == current->flockId && sameDeepestPlace(here, placeOf(data, a.pathId)) &&
                access.coversAnimal(a.id, a.flockId, a.pathId))
                out.push_back({a.id, {}});
        }
        byName = false;
    } else if (type == u"Flock"_s) {
        for (const farm::FlockSummary &f : *data.flocks)
            out.push_back({f.id, f.name.value_or(QString())});
    } else {
        return {};
    }
    // Animals were filtered as they were found, with their flock and place at hand.
    if (access.isRestricted() && type != u"Animal"_s)
        std::erase_if(out, [&](const Candidate &c) { return !accessCovers(access, &data, type, c.id); });
    // Equal names keep one order from one call to the next: by id.
    std::sort(out.begin(), out.end(), [byName](const Candidate &a, const Candidate &b) {
        // Names compare by character code, not as numbers: "Coop 10" comes before "Coop 2". Two
        // places named "A" with ids 7 and 3 come out as 3, then 7. Without a fixed order, a step
        // forward and a step back might not return to the same place.
        if (byName && a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    return out;
}

std::optional<ScopeStep> sibling(const farm::FarmDataLoadedState &data, const QString &type,
                                 std::optional<qint64> id, const std::optional<farm::StaffScope> &assignment, int step)
{
    if (!id)
        return std::nullopt;
    const std::vector<Candidate> list = siblingsOf(data, type, *id, assignment);
    // The scope has to be in its own list to have a position. It is missing when the data no
    // longer holds it or the assignment doesn't cover it, and then there is no step either way.
    const auto it = std::find_if(list.begin(), list.end(), [&](const Candidate &c) { return c.id == *id; });
    if (it == list.end())
        return std::nullopt;
    const auto position = it - list.begin();
    // With ids 3, 7, 1 and the scope at 7, the position is 1: step +1 leads to 1 and step -1 to 3.
    // From either end the step outwards gives nothing, as the list does not wrap round. The
    // position is signed, so -1 is caught by the test below.
    const auto target = position + step;
    if (target < 0 || target >= static_cast<decltype(target)>(list.size()))
        return std::nullopt;
    return ScopeStep{type, list[static_cast<std::size_t>(target)].id};
}

// The fallback parent of parentScope, used for flocks and whenever no path is found.
std::optional<ScopeStep> selectedFarm(const farm::FarmDataLoadedState &data)
{
    if (!data.selectedFarmId)
        return std::nullopt;
    return ScopeStep{u"Farm"_s, *data.selectedFarmId};
}

} // namespace

std::optional<ScopeStep> previousSiblingScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                              std::optional<qint64> scopeId,
                                              const std::optional<farm::StaffScope> &assignment)
{
    return sibling(data, scopeType, scopeId, assignment, -1);
}

std::optional<ScopeStep> nextSiblingScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                          std::optional<qint64> scopeId,
                                          const std::optional<farm::StaffScope> &assignment)
{
    return sibling(data, scopeType, scopeId, assignment, +1);
}

// First finds the path of the entity, then returns the nearest level above it. An animal in coop 9
// of building 1, with no section, goes to coop 9; that coop goes to building 1, and the building
// to the farm. No assignment is taken, so the parent may lie outside a worker's; navigateToScope
// makes that check.
std::optional<ScopeStep> parentScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                     std::optional<qint64> scopeId)
{
    if (!scopeId)
        return std::nullopt;
    const qint64 id = *scopeId;
    const db::Path *path = nullptr;
    if (scopeType == u"Animal"_s) {
        if (const farm::AnimalSummary *animal = findById(*data.animals, id))
            path = data.pathById(animal->pathId);
    } else if (scopeType == u"Flock"_s) {
        // Whatever its animals' place, a flock belongs to the farm.
        return selectedFarm(data);
    } else if (scopeType == u"Coop"_s) {
        if (const farm::CoopSummary *coop = findById(*data.coops, id))
            path = data.pathById(coop->pathId);
    } else if (scopeType == u"Section"_s) {
        if (const farm::SectionSummary *section = findById(*data.sections, id))
            path = data.pathById(section->pathId);
    } else if (scopeType == u"Building"_s) {
        if (const farm::BuildingSummary *building = findById(*data.buildings, id))
            path = data.pathById(building->pathId);
    }
    // Reached with null when the entity is gone, has no loaded path, or is of a type without a
    // branch above.
    if (!path)
        return selectedFarm(data);
    // Each level is tested only for types below it, so a path that also names the scope itself
    // can't make it its own parent.
    if (scopeType == u"Animal"_s && path->coopId)
        return ScopeStep{u"Coop"_s, *path->coopId};
    if ((scopeType == u"Animal"_s || scopeType == u"Coop"_s) && path->sectionId)
        return ScopeStep{u"Section"_s, *path->sectionId};
    if (scopeType != u"Building"_s && path->buildingId)
        return ScopeStep{u"Building"_s, *path->buildingId};
    // Takes the farm from the path, not from the selection. Buildings always end here, as does
    // anything whose path names no level in between.
    return ScopeStep{u"Farm"_s, path->farmId};
}

} // namespace tolvane::overview
