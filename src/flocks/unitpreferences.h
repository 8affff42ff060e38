#pragma once

// The farm's measurement units: per kind (weight, volume, temperature, area, length) the farm row names one
// catalogue type of that kind's category, whose detail is the unit's symbol.

#include "database/rows/tables.h"
#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tolvane::flocks {

struct UnitKind {
    /// The unit types' category key ("weight_unit").
    const char16_t *category;
    /// The farm settings key that sets it ("weightUnit").
    const char *settingsKey;
    /// The farm row's unit id of this kind.
    std::optional<qint64> db::Farm::*field;
};

/// The kinds in the order the units screen offers them.
inline constexpr std::array<UnitKind, 5> UnitKinds{
    UnitKind{u"weight_unit", "weightUnit", &db::Farm::weightUnit},
    UnitKind{u"volume_unit", "volumeUnit", &db::Farm::volumeUnit},
    UnitKind{u"temperature_unit", "temperatureUnit", &db::Farm::temperatureUnit},
    UnitKind{u"area_unit", "areaUnit", &db::Farm::areaUnit},
    UnitKind{u"length_unit", "lengthUnit", &db::Farm::lengthUnit},
};

/// The kind of `category`, none for another category.
const UnitKind *unitKindOf(const QString &category);

/// The unit the farm row names for the kind: the first type of the kind's category with that id; none when the
/// row names none (absent or 0) or a type of another kind.
std::optional<db::TypeRow> currentUnit(const db::Farm &farm, std::span<const db::TypeRow> types, const UnitKind &kind);

/// The units of the kind: the current one first, then system before custom, then by name (as stored).
std::vector<db::TypeRow> unitList(std::span<const db::TypeRow> types, const UnitKind &kind,
                                  const std::optional<db::TypeRow> &current);

/// The settings change that makes `unit` the kind's unit: exactly one key, e.g. {"weightUnit": 12}.
nlohmann::json unitSettings(const UnitKind &kind, qint64 unitTypeId);

} // namespace tolvane::flocks
