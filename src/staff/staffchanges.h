#pragma once

#include "farm/farmsummaries.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <vector>

// The change maps the staff details screen sends as UpdateStaffRequested, and the farm rules it checks first.
namespace tolvane::staff {

/// What a member is assigned to besides the whole farm, by kind, in order.
struct ScopeIds {
    QList<qint64> buildings, sections, coops, flocks, animals;
    bool operator==(const ScopeIds &) const = default;
};

/// {"staffId", "farmId", "isWholeFarmAssigned", the five id lists}: the member's whole new assignment. The
/// animal list travels too, so a change of the places keeps the animals the member looks after.
nlohmann::json scopeChange(qint64 staffId, qint64 farmId, bool wholeFarm, const ScopeIds &ids);
/// {"staffId", "farmId", key: value}: one field changed, the others left as they are.
nlohmann::json fieldChange(qint64 staffId, qint64 farmId, const char *key, nlohmann::json value);

/// Whether another member than `staffId` is an active manager ("Manager", "FarmManager" or "FarmAdmin").
bool farmHasOtherActiveManager(const std::vector<farm::StaffSummary> &staff, qint64 staffId);
/// The roles a viewer may give: an owner "FarmManager" and "Worker", anybody else "Worker".
QStringList roleOptions(bool viewerIsOwner);

} // namespace tolvane::staff
