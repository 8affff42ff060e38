#pragma once

// The descriptive facts the overview card shows for its scope (the farm, a building, section, coop, flock or
// animal): names, ids, counts and the most common animal type, worked out on the spot from the loaded farm
// data (no query). The overview's request stores them under their info keys.

#include "farm/farmdatastates.h"

#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::dashboard {

/// The forecast text every scope shows.
inline constexpr const char *kAiForecastText = "Optimal Conditions";

/// The info keys of a scope type ("Farm", "Building", "Section", "Coop", "Flock", "Animal", compared without
/// regard to case), in their order; empty for any other type.
const QStringList &overviewInfoKeys(const QString &scopeType);

/// The value of one info key for the scope; null when it cannot be found. Never fails.
nlohmann::json entityInfoValue(const QString &key, const QString &scopeType, std::optional<qint64> scopeId,
                               const farm::FarmDataFields &farmData);

/// Every info key of the scope type with its value, one object; empty for a type without info keys. The
/// scope's places, animals and majority type are worked out once for all keys.
nlohmann::json entityInfo(const QString &scopeType, std::optional<qint64> scopeId,
                          const farm::FarmDataFields &farmData);

/// The sections of the farm, or of a building (through its paths); 0 for other scope types.
qint64 countSectionsInScope(const QString &scopeType, std::optional<qint64> scopeId,
                            const farm::FarmDataFields &farmData);
/// The coops of the farm, or of a building or section (through their paths); 0 for other scope types.
qint64 countCoopsInScope(const QString &scopeType, std::optional<qint64> scopeId,
                         const farm::FarmDataFields &farmData);

} // namespace tolvane::dashboard
