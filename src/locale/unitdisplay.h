#pragma once

#include "database/rows/typerow.h"

#include <QtCore/QString>

#include <optional>
#include <span>

namespace tolvane::db {
struct Farm;
}

namespace tolvane::locale {

class Translations;

/// Quantities are stored in base units (grams, millilitres, square metres, centimetres, degrees Celsius, and
/// counts as they are); one table turns them into every unit the farms may choose and back. A unit outside the
/// table converts to nothing: the caller refuses it with `refusalKey`, it is never taken at a guessed factor.
struct UnitConversion {
    /// The table's own spelling of `unit` ("ML" -> "mL"); none for a unit outside the table. A symbol differing
    /// from one of the table only in letter case is that unit.
    static std::optional<QString> knownSymbol(const QString &unit);
    /// What the unit measures: "weight", "volume", "area", "length", "temperature" or "count".
    static std::optional<QString> measure(const QString &unit);
    /// `value` in `unit` as base units (°F to °C by formula, the others by factor).
    static std::optional<double> toBase(const QString &unit, double value);
    /// The same as a whole number of base units, halves away from zero.
    static std::optional<qint64> toWholeBase(const QString &unit, double value);
    /// The base value in `unit`.
    static std::optional<double> fromBase(const QString &unit, double value);
    /// The translation key of the refusal of a unit outside the table; its parameter is "unit".
    static QString refusalKey();
};

/// A stored stock quantity (base units: grams for weights, millilitres for volumes, counts otherwise) in the
/// unit `unit` a page shows; none for a unit outside the conversion table.
std::optional<double> stockInUnit(double baseQuantity, const QString &unit);
/// The same as text with `decimals` decimals ("450.0"); "?" for a unit outside the table, never a guessed amount.
QString stockInUnitText(double baseQuantity, const QString &unit, int decimals = 1);

/// The symbol of the farm's unit setting `typeId` of `category` ("weight_unit", "volume_unit", ...): the detail
/// of that category's type row, in the table's spelling, when the table holds it as a unit of that measure;
/// none otherwise (the caller's default stands in).
std::optional<QString> farmUnitSymbol(std::optional<qint64> typeId, const QString &category,
                                      std::span<const db::TypeRow> types);

/// The symbol of the farm's weight / volume unit: the `detail` of its type entry, "kg" / "L" when unset or
/// when the entry names a unit outside the conversion table.
QString preferredWeightUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);
QString preferredVolumeUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types);

/// What is counted in the farm's weight or volume unit ("weight_unit", "volume_unit" as a type's unit detail) may
/// be shown in another unit whenever the farm changes it: its price is kept per kilogram or per litre and shown per
/// the unit in use, so a change of unit converts the figure instead of relabelling it. None for a unit detail that
/// names a unit of its own.
std::optional<QString> priceReferenceUnit(const QString &unitDetail);
/// The unit detail a catalogue type's price is per: a produce's detail (its unit or unit kind), "weight_unit" for a
/// feed (its price is kept per kilogram, its detail names the flock type it is for); none for a produce without a
/// detail and for any other category, whose detail names no unit (a medication's purpose).
std::optional<QString> priceUnitDetail(const db::TypeRow &type);
/// The unit something with the unit detail `unitDetail` is shown in: the farm's weight or volume unit for
/// "weight_unit" / "volume_unit", the detail itself otherwise.
QString shownUnitOf(const QString &unitDetail, const db::Farm &farm, std::span<const db::TypeRow> types);
/// What a price of one `shownUnit` is written with after its amount: "/kg", "/gal" or the farm's own unit as
/// it named it ("/trays"); what is only counted ("count_unit", "units", no unit) reads "/unit", and the table's
/// pieces and animals "/piece" and "/animal", in the language in use.
QString perUnitSuffix(const QString &unitDetail, const QString &shownUnit, const Translations &t);
/// The stored price (hundredths) per `shownUnit`: converted from the reference unit for what is counted in the
/// farm's unit, as stored for anything else (or for a shown unit outside the conversion table).
double priceInShownUnit(const QString &unitDetail, double storedCents, const QString &shownUnit);
/// A price entered per `shownUnit` (whole hundredths) as it is kept: hundredths per the reference unit, to four
/// decimals, so that it reads back as the figure entered (1 cent per gallon is 0.2642 hundredths per litre).
double priceToStore(const QString &unitDetail, qint64 shownCents, const QString &shownUnit);

/// "2.5 kg": the base amount in the farm's unit with one decimal and the symbol.
QString formatWeightForDisplay(qint64 grams, const db::Farm &farm, std::span<const db::TypeRow> types);
QString formatVolumeForDisplay(qint64 millilitres, const db::Farm &farm, std::span<const db::TypeRow> types);

} // namespace tolvane::locale
