#pragma once

// What the scheduling wizard reads of the loaded farm data before its pages ask anything: the farm's units.

#include "activities/scheduleform.h"
#include "farm/farmdatastates.h"

#include <optional>
#include <span>

namespace tolvane::activities {

/// The symbol (the detail) of the loaded type with this id and category; none without an id, without such a
/// type or when its detail is none. An empty detail is an empty symbol, not the default.
std::optional<QString> unitSymbolFor(std::optional<qint64> typeId, const QString &category,
                                     std::span<const db::TypeRow> types);

/// The farm's five units from the loaded farm row, with the defaults "kg", "L", "°C", "ha" and "m" where the
/// farm names none; none while the farm data is not loaded or has no farm row.
std::optional<FarmUnits> farmUnitsOf(const farm::FarmDataState &state);

} // namespace tolvane::activities
