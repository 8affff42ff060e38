#pragma once

#include "farm/farmdatastates.h"
#include "farm/scopeaccess.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::overview {

enum class VisualKind { Building, Section, Coop, Animal, Flock };

/// "Building", "Section", "Coop", "Animal" or "Flock": the scope type a tile of the kind moves the card to.
QString visualKindScopeType(VisualKind kind);

/// One tile: a place or flock (its name) or an animal (its type id). A flock without a name is "Flock" and its
/// id, as in every other list.
struct VisualItem {
    qint64 id = 0;
    QString name{};
    std::optional<qint64> typeId{};
    bool operator==(const VisualItem &) const = default;
};

struct VisualGroup {
    VisualKind kind = VisualKind::Building;
    QString headingKey{};
    /// Names the group's paging record.
    QString pagingKey{};
    std::vector<VisualItem> items{};
    bool operator==(const VisualGroup &) const = default;
};

/// The groups the Visual page shows for a scope, in their fixed order (buildings, sections, coops, animals,
/// flocks), with the assignment filter applied. Groups that are empty after the filter are left out, except the
/// flocks group, which stays whenever the farm has a flock. No group for "Animal", "AllAssigned" or an unknown
/// type. Animals are found through the store's path and flock indexes, so a building of a large farm costs
/// only its own animals.
std::vector<VisualGroup> visualGroups(const farm::FarmDataLoadedState &data, const QString &scopeType,
                                      qint64 scopeId, const std::optional<farm::StaffScope> &assigned);

/// The assignment as the one coverage rule of the farm (farm::ScopeAccess) over the loaded farm's paths: a
/// building's sections and coops and the animals standing in them are covered with it. Without an assignment,
/// or with a whole-farm one, everything is covered; without loaded data only what is assigned itself.
farm::ScopeAccess assignmentAccess(const farm::FarmDataFields *data, const std::optional<farm::StaffScope> &assigned);

/// Whether `access` lets the viewer see the entity of the scope type: a place or flock by the rule, an animal
/// also by its flock or its place (looked up in `data`). Types other than the five kinds are not limited.
bool accessCovers(const farm::ScopeAccess &access, const farm::FarmDataFields *data, const QString &scopeType,
                  qint64 id);

/// `accessCovers` for one check (a list builds the access once instead).
bool assignmentCovers(const farm::FarmDataFields *data, const std::optional<farm::StaffScope> &assigned,
                      const QString &scopeType, qint64 id);

/// Whether the farm holds no building, section, coop, animal or flock.
bool farmHasNoEntity(const farm::FarmDataFields &data);

} // namespace tolvane::overview
