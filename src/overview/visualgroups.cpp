/*
 * Decides which tiles a scope shows and which entities an assignment lets the viewer see. The
 * assignment is first turned into one access object; the group builder then tests each candidate
 * from the farm's lists against it while the tiles are collected. Membership in a building,
 * section or coop is read from the farm's path rows, and groups left without tiles are dropped at
 * the end. The single-entity checks apply the same access rule without building any groups.
 */
#include "overview/visualgroups.h"

#include "farm/placenames.h"
#include "farm/staffscope.h"

#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

// Collects the groups of one call and applies the access filter as tiles are added, so callers
// pass only the condition of the scope. It refers to the place names without owning them; they
// must outlive the builder.
struct GroupBuilder {
    const farm::ScopeAccess access;
    /// Tiles of namesakes would look alike: places are tiled by their shown names.
    const farm::PlaceNames &names;
    std::vector<VisualGroup> groups;

    // The returned reference points into `groups`, and the next call may reallocate that vector.
    // Finish filling one group before starting another.
    VisualGroup &start(VisualKind kind, QString headingKey, QString pagingKey)
    {
        groups.push_back(VisualGroup{kind, std::move(headingKey), std::move(pagingKey), {}});
        return groups.back();
    }
    template<typename Place, typename Keep>
    void places(VisualKind kind, QString headingKey, QString pagingKey, const std::vector<Place> &list, Keep keep)
    {
        VisualGroup &group = start(kind, std::move(headingKey), std::move(pagingKey));
        // Any kind other than Building and Section is looked up as a coop here, so call this
        // template for the three place kinds only.
        const farm::PlaceNames::Kind placeKind = kind == VisualKind::Building  ? farm::PlaceNames::Kind::Building
                                                 : kind == VisualKind::Section ? farm::PlaceNames::Kind::Section
                                                                               : farm::PlaceNames::Kind::Coop;
        for (const Place &place : list) {
            if (keep(place) && access.coversScope(visualKindScopeType(kind), place.id))
                group.items.push_back({place.id, names.of(placeKind, place.id, place.name), std::nullopt});
        }
    }
    // Leaves the name empty and passes the type id instead; the caller has already decided that
    // the animal belongs to the scope.
    void animal(VisualGroup &group, const farm::AnimalSummary &a)
    {
        if (access.coversAnimal(a.id, a.flockId, a.pathId))
            group.items.push_back({a.id, QString(), a.typeId});
    }
};

} // namespace

QString visualKindScopeType(VisualKind kind)
{
    switch (kind) {
    case VisualKind::Building: return u"Building"_s;
    case VisualKind::Section: return u"Section"_s;
    case VisualKind::Coop: return u"Coop"_s;
    case VisualKind::Animal: return u"Animal"_s;
    case VisualKind::Flock: return u"Flock"_s;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return {};
}

farm::ScopeAccess assignmentAccess(const farm::FarmDataFields *data, const std::optional<farm::StaffScope> &assigned)
{
    // A default access is unrestricted, which is how "no assignment" and "whole farm" come to mean
    // the same to the callers.
    if (!assigned || assigned->isWholeFarmAssigned)
        return {};
    return data ? farm::scopeAccessOf(*data, assigned) : farm::ScopeAccess(assigned, {});
}

bool accessCovers(const farm::ScopeAccess &access, const farm::FarmDataFields *data, const QString &scopeType,
                  qint64 id)
{
    if (!access.isRestricted())
        return true;
    if (scopeType == u"Animal"_s) {
        if (data) {
            const auto &animals = *data->animals;
            // A linear search through the animals, acceptable for one check. The animal's flock
            // and path are needed because either of them can cover it.
            const auto it = std::find_if(animals.begin(), animals.end(), [id](const farm::AnimalSummary &a) { return a.id == id; });
            if (it != animals.end())
                return access.coversAnimal(it->id, it->flockId, it->pathId);
        }
        // Without data, or for an id the data does not hold, only the animal's own id can be
        // tested.
        return access.coversScope(scopeType, id);
    }
    for (const VisualKind kind : {VisualKind::Building, VisualKind::Section, VisualKind::Coop, VisualKind::Flock}) {
        if (visualKindScopeType(kind) == scopeType)
            return access.coversScope(scopeType, id);
    }
    // Types such as "Farm" match none of the kinds and are let through even for a restricted
    // viewer.
    return true;
}

bool assignmentCovers(const farm::FarmDataFields *data, const std::optional<farm::StaffScope> &assigned,
                      const QString &scopeType, qint64 id)
{
    return accessCovers(assignmentAccess(data, assigned), data, scopeType, id);
}

bool farmHasNoEntity(const farm::FarmDataFields &data)
{
    return data.buildings->empty() && data.sections->empty() && data.coops->empty() && data.animals->empty() &&
           data.flocks->empty();
}

std::vector<VisualGroup> visualGroups(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                      qint64 scopeId, const std::optional<farm::StaffScope> &assigned)
{
    const farm::PlaceNames names(data);
    GroupBuilder b{assignmentAccess(&data, assigned), names, {}};
    // Becomes the end of the paging keys: the animals of a building use "animals_building" and
    // those of a coop "animals_coop", so each scope type pages separately.
    const QString lower = scopeType.toLower();
    const bool atFarm = scopeType == u"Farm"_s;
    const bool atBuilding = scopeType == u"Building"_s;
    const bool atSection = scopeType == u"Section"_s;
    const bool atCoop = scopeType == u"Coop"_s;
    const bool atFlock = scopeType == u"Flock"_s;

    if (atFarm)
        b.places(VisualKind::Building, u"overview.visual.buildings"_s, u"buildings"_s, *data.buildings,
                 [](const auto &) { return true; });

    // Sections: independent ones at the farm, those of the building at a building.
    if (atFarm) {
        b.places(VisualKind::Section, u"overview.visual.independentSections"_s, u"sections_"_s + lower, *data.sections,
                 [&](const farm::SectionSummary &s) {
                     const db::Path *p = data.pathById(s.pathId);
                     // An entity whose path is not found counts as independent, so it still
                     // appears at the farm instead of nowhere.
                     return !p || !p->buildingId;
                 });
    } else if (atBuilding) {
        // The link between building and section is taken from the path rows that name both. A set
        // is used because several rows may carry the same section.
        QSet<qint64> sectionIds;
        for (const db::Path &p : *data.paths) {
            if (p.buildingId == scopeId && p.sectionId)
                sectionIds.insert(*p.sectionId);
        }
        b.places(VisualKind::Section, u"overview.visual.sections"_s, u"sections_"_s + lower, *data.sections,
                 [&](const farm::SectionSummary &s) { return sectionIds.contains(s.id); });
    }

    // Coops: independent ones at the farm, those of the building or section below.
    if (atFarm) {
        b.places(VisualKind::Coop, u"overview.visual.independentCoops"_s, u"coops_"_s + lower, *data.coops,
                 [&](const farm::CoopSummary &c) {
                     const db::Path *p = data.pathById(c.pathId);
                     return !p || (!p->buildingId && !p->sectionId);
                 });
    } else if (atBuilding || atSection) {
        // Holds the ids of every path with this building or section, whatever deeper levels the
        // path also names. A coop is then matched by its own path id, and one without a path id is
        // left out.
        QSet<qint64> pathIds;
        for (const db::Path &p : *data.paths) {
            if ((atBuilding ? p.buildingId : p.sectionId) == scopeId)
                pathIds.insert(p.pathId);
        }
        b.places(VisualKind::Coop, u"overview.visual.coops"_s, u"coops_"_s + lower, *data.coops,
                 [&](const farm::CoopSummary &c) { return c.pathId && pathIds.contains(*c.pathId); });
    }

    // Animals.
    if (atFarm || atBuilding || atSection || atCoop || atFlock) {
        // The group is started before its animals are known; if none passes the filter, the last
        // loop removes it.
        VisualGroup &group = b.start(VisualKind::Animal,
                                     atFarm ? u"overview.visual.independentAnimals"_s : u"overview.visual.animals"_s,
                                     u"animals_"_s + lower);
        if (atFarm) {
            for (const farm::AnimalSummary &a : *data.animals) {
                const db::Path *p = data.pathById(a.pathId);
                if (!p || (!p->buildingId && !p->sectionId && !p->coopId))
                    b.animal(group, a);
            }
        } else if (atFlock) {
            for (const farm::AnimalSummary *a : data.animalsOfFlock(scopeId))
                b.animal(group, *a);
        } else {
            // The positions of the place's paths, sorted back into the store's order: only these animals are
            // visited, however large the farm.
            std::vector<qsizetype> positions;
            for (const db::Path &p : *data.paths) {
                const std::optional<qint64> &level = atBuilding ? p.buildingId : atSection ? p.sectionId : p.coopId;
                // An empty optional never equals a number, so paths that lack this level are
                // skipped as well.
                if (level != scopeId)
                    continue;
                // The index maps a path id to positions in the animals list, and has no entry for
                // a path it knows no animals of.
                const auto it = data.animalsByPath->constFind(p.pathId);
                if (it != data.animalsByPath->cend())
                    positions.insert(positions.end(), it->begin(), it->end());
            }
            // Positions arrive path by path: {4, 9} from one path and {2} from the next become 2,
            // 4, 9, the order of the animals list.
            std::sort(positions.begin(), positions.end());
            for (const qsizetype position : positions)
                b.animal(group, (*data.animals)[std::size_t(position)]);
        }
    }

    if (atFarm) {
        VisualGroup &group = b.start(VisualKind::Flock, u"entityTypes.flocks"_s, u"flocks"_s);
        for (const farm::FlockSummary &f : *data.flocks) {
            if (b.access.coversFlock(f.id))
                group.items.push_back({f.id, farm::flockDisplayName(f), f.typeId});
        }
    }

    std::vector<VisualGroup> shown;
    for (VisualGroup &group : b.groups) {
        // Tests the farm's flocks and not the filtered tiles. The exception can only apply at the
        // farm, as no other scope starts a flocks group.
        const bool keepEmpty = group.kind == VisualKind::Flock && !data.flocks->empty();
        if (!group.items.empty() || keepEmpty)
            shown.push_back(std::move(group));
    }
    return shown;
}

} // namespace tolvane::overview
