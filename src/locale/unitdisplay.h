#pragma once

#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <optional>
#include <span>

namespace tolvane::db {
struct Farm;
}

namespace tolvane::locale {

/// Quantities are stored in base units (grams, millilitres, square metres, centimetres, degrees Celsius);
/// one factor table turns them into the farm's chosen units.
struct UnitConversion {
    /// How many base units one `unit` holds; 1 for a unit outside the table.
    static double factor(const QString &unit);
    /// The base value in `unit`; temperatures in "°F" by formula.
    static double fromBase(const QString &unit, const QString &quantity, double value);
};

/// The symbol of the farm's weight / volume unit: the `detail` of its type entry, "kg" / "L" when unset.
QString preferredWeightUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);
QString preferredVolumeUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);

/// "2.5 kg": the base amount in the farm's unit with one decimal and the symbol.
QString formatWeightForDisplay(qint64 grams, const db::Farm &farm, std::span<const db::TypeRow> types);
QString formatVolumeForDisplay(qint64 millilitres, const db::Farm &farm, std::span<const db::TypeRow> types);

} // namespace tolvane::locale
