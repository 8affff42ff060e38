#pragma once

// What part of the farm a signed-in staff member may see: the one rule every figure follows.

#include "farm/farmsummaries.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <optional>

namespace tolvane::farm {

/// Where a path points: its building, section and coop (each none above its level).
struct PathPlace {
    std::optional<qint64> buildingId{};
    std::optional<qint64> sectionId{};
    std::optional<qint64> coopId{};
};

/// A staff member's view of the farm. Without a scope (owners, staff of the whole farm) everything is covered.
/// Otherwise a place is covered when it or a place around it is assigned (a coop of an assigned building or
/// section too); a flock when it is assigned or stands in a covered place (one of its animals stands there); an
/// animal when it is assigned, its flock is covered, or it stands in a covered place. The places around a coop or section come from the farm's paths.
/// A member of the farm without a staff row of their own sees nothing (`nothing()`).
class ScopeAccess {
public:
    ScopeAccess() = default;
    /// `paths`: path id -> its place, for the farm's paths (what PathPlace each path row gives).
    /// `flockPaths`: flock id -> the paths its animals stand on (a flock has no place of its own).
    ScopeAccess(std::optional<StaffScope> scope, QHash<qint64, PathPlace> paths,
                QHash<qint64, QSet<qint64>> flockPaths = {});
    /// A view that covers no place, flock or animal (a member without a staff row).
    static ScopeAccess nothing();

    /// Restricted: a staff member limited to parts of the farm.
    bool isRestricted() const { return m_scope.has_value(); }
    /// Finance figures: covered for everyone but a restricted member without finance access.
    bool coversFinance() const { return !m_scope || m_scope->hasFinanceAccess; }

    bool coversBuilding(qint64 buildingId) const;
    bool coversSection(qint64 sectionId) const;
    bool coversCoop(qint64 coopId) const;
    bool coversFlock(qint64 flockId) const;
    /// A place by its path: covered when its coop, section or building is assigned.
    bool coversPath(std::optional<qint64> pathId) const;
    bool coversAnimal(qint64 animalId, std::optional<qint64> flockId, std::optional<qint64> pathId) const;
    /// A place named by a scope type ("Farm", "Building", "Section", "Coop", "Flock"; "Animal" covers the
    /// assigned animals only, as their flock and path are not known here). Unknown kinds are not covered.
    bool coversScope(const QString &scopeType, qint64 id) const;

private:
    bool placeCovered(const PathPlace &place) const;

    std::optional<StaffScope> m_scope;
    QHash<qint64, PathPlace> m_paths;
    QHash<qint64, PathPlace> m_coops;    ///< coop id -> its place
    QHash<qint64, PathPlace> m_sections; ///< section id -> its place
    QHash<qint64, QSet<qint64>> m_flockPaths; ///< flock id -> the paths its animals stand on
};

} // namespace tolvane::farm
