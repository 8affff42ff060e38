#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::overview {

/// A place an overview card can move to: its scope type ("Farm", "Building", ...) and id.
struct ScopeStep {
    QString scope;
    qint64 scopeId = 0;
    bool operator==(const ScopeStep &) const = default;
};

/// The entity of the same type just before the given one among its siblings: buildings all together; sections
/// of the same building (sections outside any building together); coops of the same section, else of the same
/// building outside sections, else of the farm level; animals of the same flock at the same deepest place;
/// flocks all together. Places and flocks go by name (code unit order; ties by id), animals by id. With an
/// assignment that does not cover the whole farm only assigned entities count, and an unassigned entity has no
/// siblings. None at the first entity, for "Farm", "AllAssigned", other types and without an id.
std::optional<ScopeStep> previousSiblingScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                              std::optional<qint64> scopeId,
                                              const std::optional<farm::StaffScope> &assignment = std::nullopt);
/// The same for the entity just after the given one; none at the last.
std::optional<ScopeStep> nextSiblingScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                          std::optional<qint64> scopeId,
                                          const std::optional<farm::StaffScope> &assignment = std::nullopt);

/// The place above a scope, read from its path: an animal's coop, else its section, else its building; a coop's
/// section, else its building; a section's building; each else the farm (the path's farm id); a building's
/// farm. A flock and an entity without a path (also "Farm", "AllAssigned" and unknown types) have the selected
/// farm as their parent. None without an id, or when the selected farm is the answer and none is selected.
std::optional<ScopeStep> parentScope(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                     std::optional<qint64> scopeId);

} // namespace tolvane::overview
