/*
 * Decides whether a building, section, coop, flock or animal falls within a staff member's
 * assignments. The checks share one pattern: no scope covers everything, a direct assignment is
 * enough, and otherwise the place is looked up and its surroundings are tested. Flocks and animals
 * reduce to the paths they stand on, so they follow the same place rule.
 */
#include "farm/scopeaccess.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

ScopeAccess::ScopeAccess(std::optional<StaffScope> scope, QHash<qint64, PathPlace> paths,
                         QHash<qint64, QSet<qint64>> flockPaths)
    : m_scope(std::move(scope)), m_paths(std::move(paths)), m_flockPaths(std::move(flockPaths))
{
    // Paths with a coop are indexed under the coop alone, so a section is found here only through
    // a path that ends at the section.
    for (const PathPlace &place : std::as_const(m_paths)) {
        if (place.coopId)
            m_coops.insert(*place.coopId, place);
        else if (place.sectionId)
            m_sections.insert(*place.sectionId, place);
    }
}

ScopeAccess ScopeAccess::nothing()
{
    // An empty scope is not the same as no scope: it is present but assigns nothing, whereas an
    // absent one covers the whole farm.
    return ScopeAccess(StaffScope{}, {});
}

// Reads the scope unchecked, so callers must first have returned for the case without one.
bool ScopeAccess::placeCovered(const PathPlace &place) const
{
    return (place.coopId && m_scope->coopIds.contains(*place.coopId)) ||
           (place.sectionId && m_scope->sectionIds.contains(*place.sectionId)) ||
           (place.buildingId && m_scope->buildingIds.contains(*place.buildingId));
}

bool ScopeAccess::coversBuilding(qint64 buildingId) const
{
    return !m_scope || m_scope->buildingIds.contains(buildingId);
}

bool ScopeAccess::coversSection(qint64 sectionId) const
{
    if (!m_scope || m_scope->sectionIds.contains(sectionId))
        return true;
    const auto it = m_sections.constFind(sectionId);
    // With only building 2 assigned, section 5 is covered when its indexed place names building 2;
    // a section without an indexed path is not.
    return it != m_sections.cend() && placeCovered(*it);
}

bool ScopeAccess::coversCoop(qint64 coopId) const
{
    if (!m_scope || m_scope->coopIds.contains(coopId))
        return true;
    const auto it = m_coops.constFind(coopId);
    return it != m_coops.cend() && placeCovered(*it);
}

bool ScopeAccess::coversFlock(qint64 flockId) const
{
    if (!m_scope || m_scope->flockIds.contains(flockId))
        return true;
    const auto it = m_flockPaths.constFind(flockId);
    if (it == m_flockPaths.cend())
        return false;
    // One covered path is enough, and an empty set of paths covers nothing.
    return std::any_of(it->cbegin(), it->cend(), [this](qint64 path) { return coversPath(path); });
}

bool ScopeAccess::coversPath(std::optional<qint64> pathId) const
{
    if (!m_scope)
        return true;
    if (!pathId)
        return false;
    const auto it = m_paths.constFind(*pathId);
    return it != m_paths.cend() && placeCovered(*it);
}

bool ScopeAccess::coversAnimal(qint64 animalId, std::optional<qint64> flockId, std::optional<qint64> pathId) const
{
    if (!m_scope || m_scope->animalIds.contains(animalId))
        return true;
    return (flockId && coversFlock(*flockId)) || coversPath(pathId);
}

bool ScopeAccess::coversScope(const QString &scopeType, qint64 id) const
{
    if (!m_scope)
        return true;
    if (scopeType == u"Building"_s)
        return coversBuilding(id);
    if (scopeType == u"Section"_s)
        return coversSection(id);
    if (scopeType == u"Coop"_s)
        return coversCoop(id);
    if (scopeType == u"Flock"_s)
        return coversFlock(id);
    if (scopeType == u"Animal"_s)
        return m_scope->animalIds.contains(id);
    return false; // the whole farm, or a kind this rule does not know
}

} // namespace tolvane::farm
