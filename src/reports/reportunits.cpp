/*
 * Settles which unit a reported quantity is entered in and turns the number into whole base units.
 * loadUnits derives the farm's units, and the other functions take that result together with the
 * product or medication. produceQuantityToBase and productUnitLabel test the same categories and
 * must be changed together, or a number would be converted in another unit than the one shown.
 */
#include "reports/reportunits.h"

#include "database/rows/structuretables.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

namespace {

bool isVolumeSymbol(const QString &symbol)
{
    return locale::UnitConversion::measure(symbol) == u"volume"_s;
}

} // namespace

WizardUnits loadUnits(const std::optional<db::Farm> &farm, std::span<const db::TypeRow> types)
{
    WizardUnits units;
    if (!farm)
        return units;
    // The defaults of WizardUnits are the fallback: value_or puts back the value already there
    // when the setting yields no symbol.
    units.weight = locale::farmUnitSymbol(farm->weightUnit, u"weight_unit"_s, types).value_or(units.weight);
    units.volume = locale::farmUnitSymbol(farm->volumeUnit, u"volume_unit"_s, types).value_or(units.volume);
    units.temperature = locale::farmUnitSymbol(farm->temperatureUnit, u"temperature_unit"_s, types).value_or(units.temperature);
    units.area = locale::farmUnitSymbol(farm->areaUnit, u"area_unit"_s, types).value_or(units.area);
    units.length = locale::farmUnitSymbol(farm->lengthUnit, u"length_unit"_s, types).value_or(units.length);
    if (farm->currencyId) {
        for (const db::TypeRow &type : types) {
            // Matching the type as well as the id keeps a row of another category out. A row with
            // an empty name is passed over, and the default currency stays.
            if (type.typeId == *farm->currencyId && type.typeType == u"currency_type"_s && !type.typeName.isEmpty())
                units.currency = type.typeName;
        }
    }
    return units;
}

std::optional<qint64> reportQuantityToBase(const QString &unit, double value)
{
    return locale::UnitConversion::toWholeBase(unit, value);
}

std::optional<qint64> produceQuantityToBase(const std::optional<db::TypeRow> &productType, double value, const WizardUnits &units)
{
    // No product and a product without a detail both give an empty category, which ends in plain
    // counting.
    const QString category = productType ? productType->detail.value_or(QString()) : QString();
    if (category == u"weight_unit"_s)
        return reportQuantityToBase(units.weight, value);
    if (category == u"volume_unit"_s)
        return reportQuantityToBase(units.volume, value);
    if (category == u"area_unit"_s)
        return reportQuantityToBase(units.area, value);
    if (category == u"length_unit"_s)
        return reportQuantityToBase(units.length, value);
    // Rounds to the nearest whole number, halves away from zero: 11.5 becomes 12.
    return std::llround(value);
}

QString dosageUnit(const std::optional<db::TypeRow> &medication, const WizardUnits &units)
{
    if (medication && medication->detail) {
        const std::optional<QString> symbol = locale::UnitConversion::knownSymbol(medication->detail->trimmed());
        // A medication measured by weight fails this test and takes the farm's volume unit.
        if (symbol && isVolumeSymbol(*symbol))
            return *symbol;
    }
    return units.volume;
}

QString dosageUnitLabel(const std::optional<db::TypeRow> &medication, const WizardUnits &units,
                        const locale::Translations &translations)
{
    const QString unit = dosageUnit(medication, units);
    const QString key = u"unitAbbreviations."_s + unit.toLower();
    const QString text = translations.translate(key);
    // Getting the key back means it has no text. For "mL" the key asked for is
    // "unitAbbreviations.ml".
    return text == key ? unit : text;
}

QString productUnitLabel(const std::optional<db::TypeRow> &productType, const WizardUnits &units,
                         const locale::Translations &translations)
{
    const QString category = productType ? productType->detail.value_or(QString()) : QString();
    if (category == u"weight_unit"_s)
        return units.weight;
    if (category == u"volume_unit"_s)
        return units.volume;
    if (category == u"area_unit"_s)
        return units.area;
    if (category == u"length_unit"_s)
        return units.length;
    return translations.translate(u"unitAbbreviations.pcs"_s);
}

} // namespace tolvane::reports
