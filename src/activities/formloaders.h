#pragma once

// What the scheduling wizard reads of the loaded farm data before its pages ask anything: the farm's units.

#include "activities/scheduleform.h"
#include "farm/farmdatastates.h"

#include <optional>
#include <span>

namespace tolvane::activities {

/// The farm's five units from the loaded farm row (`locale::farmUnitSymbol`), with the defaults "kg", "L",
/// "°C", "ha" and "m" where the farm names none or a unit the conversion table lacks; none while the farm data is
/// not loaded or has no farm row.
std::optional<FarmUnits> farmUnitsOf(const farm::FarmDataState &state);

} // namespace tolvane::activities
