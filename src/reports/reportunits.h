#pragma once

// The units a report's quantities are entered in, and their conversion into the whole base units (grams,
// millilitres, square metres, centimetres) that a report carries to the server.

#include "database/rows/typerow.h"
#include "reports/reportwizardstate.h"

#include <optional>
#include <span>

namespace tolvane::db { struct Farm; }
namespace tolvane::locale { class Translations; }

namespace tolvane::reports {

/// The farm's five units and its currency: each unit is the symbol (`detail`) of the type row the farm's unit
/// setting names in that unit's category; a missing setting or row takes the default ("kg", "L", "°C", "ha",
/// "m"). The currency is the name of the farm's "currency_type" row, "USD" without one.
WizardUnits loadUnits(const std::optional<db::Farm> &farm, std::span<const db::TypeRow> types);

/// `value` in `unit` as whole base units; none for a unit outside the conversion table (never a guessed factor).
std::optional<qint64> reportQuantityToBase(const QString &unit, double value);

/// A product quantity in base units by the product's unit category (its `detail`): counted produce and
/// produce of no known category as a whole number, the others in the farm's unit of that category; none when
/// that unit is outside the conversion table.
std::optional<qint64> produceQuantityToBase(const std::optional<db::TypeRow> &productType, double value,
                                            const WizardUnits &units);

/// The unit a dosage is entered and converted in: the medication's own unit when it is a volume unit of the
/// factor table (in the table's spelling, "ML" -> "mL"), else the farm's volume unit. A dosage travels in whole
/// millilitres, so a unit that is no volume cannot be the one entered.
QString dosageUnit(const std::optional<db::TypeRow> &medication, const WizardUnits &units);
/// The text the dosage page and the review show for `dosageUnit`: "unitAbbreviations." and the unit in lower
/// case when that key has a text, else the unit itself.
QString dosageUnitLabel(const std::optional<db::TypeRow> &medication, const WizardUnits &units,
                        const locale::Translations &translations);

/// The unit a product's quantity is entered in, by its unit category: the farm's unit of that category, and
/// the text of "unitAbbreviations.pcs" for counted produce, any other category and no product.
QString productUnitLabel(const std::optional<db::TypeRow> &productType, const WizardUnits &units,
                         const locale::Translations &translations);

} // namespace tolvane::reports
