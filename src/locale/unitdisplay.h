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
    /// How many base units one `unit` holds; `fallback` for a unit outside the table. A symbol differing from
    /// one of the table only in letter case ("ML", "l") is that unit.
    static double factor(const QString &unit, double fallback);
    /// The table's own spelling of `unit` ("ML" -> "mL"); none for a unit outside the table.
    static std::optional<QString> knownSymbol(const QString &unit);
    /// `value` in `unit` as a whole number of base units, halves away from zero; `fallback` is the factor of
    /// a unit outside the table.
    static qint64 toBase(const QString &unit, double value, double fallback);
    /// The base value in `unit`; temperatures in "°F" by formula.
    static double fromBase(const QString &unit, const QString &quantity, double value);
};

/// A stored stock quantity (base units: grams for weights, millilitres for volumes, counts otherwise) in the
/// unit `unit` a page shows; unchanged for units outside the conversion table.
double stockInUnit(double baseQuantity, const QString &unit);

/// The symbol of the farm's weight / volume unit: the `detail` of its type entry, "kg" / "L" when unset.
QString preferredWeightUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);
QString preferredVolumeUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);

/// "2.5 kg": the base amount in the farm's unit with one decimal and the symbol.
QString formatWeightForDisplay(qint64 grams, const db::Farm &farm, std::span<const db::TypeRow> types);
QString formatVolumeForDisplay(qint64 millilitres, const db::Farm &farm, std::span<const db::TypeRow> types);

} // namespace tolvane::locale
