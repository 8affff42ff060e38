/*
 * Converts amounts between stored base units and the units shown to a farm, and writes quantities
 * and prices with their unit. Conversions go through one constant table, and a spelling is first
 * resolved to a table key, so a unit the table lacks surfaces as an empty optional that each
 * caller handles in its own way. Farm settings are resolved from type rows, with kilograms and
 * litres standing in. Prices reuse the same factors: one shared ratio multiplies on the way to the
 * screen and divides on the way to storage, which keeps the two directions inverse.
 */
#include "locale/unitdisplay.h"

#include "locale/numberforms.h"

#include "database/rows/structuretables.h"
#include "locale/translations.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

/// One unit: what it measures and base = value × factor + offset (an offset only for °F).
struct Unit {
    QString measure;
    double factor = 1;
    double offset = 0;
};

// Built on the first call and constant afterwards, so pointers into it stay valid for the rest of
// the program. Factors are relative to the base unit of the same measure, so two of them may be
// compared or divided only when their measures match.
const QHash<QString, Unit> &units()
{
    const QString weight = u"weight"_s, volume = u"volume"_s, area = u"area"_s, length = u"length"_s,
                  temperature = u"temperature"_s, count = u"count"_s;
    // The gallon is the US one; the factors already in use stay as they were, so stored amounts keep reading the
    // same.
    static const QHash<QString, Unit> table{
        {u"g"_s, {weight, 1}},         {u"kg"_s, {weight, 1000}},      {u"lb"_s, {weight, 453.592}},
        {u"oz"_s, {weight, 28.3495}},  {u"st"_s, {weight, 6350.29}},   {u"mL"_s, {volume, 1}},
        {u"L"_s, {volume, 1000}},      {u"m³"_s, {volume, 1000000}},   {u"cm³"_s, {volume, 1}},
        {u"gal"_s, {volume, 3785.41}}, {u"m²"_s, {area, 1}},           {u"ha"_s, {area, 10000}},
        {u"ac"_s, {area, 4046.86}},    {u"cm"_s, {length, 1}},         {u"m"_s, {length, 100}},
        {u"mm"_s, {length, 0.1}},      {u"km"_s, {length, 100000}},    {u"mi"_s, {length, 160934}},
        {u"ft"_s, {length, 30.48}},    {u"°C"_s, {temperature, 1}},    {u"°F"_s, {temperature, 5.0 / 9.0, -160.0 / 9.0}},
        {u"units"_s, {count, 1}},      {u"pieces"_s, {count, 1}},      {u"pcs"_s, {count, 1}},
        {u"animals"_s, {count, 1}},
    };
    return table;
}

const Unit *unitOf(const QString &unit)
{
    const std::optional<QString> symbol = UnitConversion::knownSymbol(unit);
    // The lookup cannot miss, because knownSymbol returns nothing but keys of this same table;
    // dereferencing the iterator relies on that.
    return symbol ? &*units().constFind(*symbol) : nullptr;
}

/// The symbol when the table knows it, else the built-in default.
QString convertibleOr(const QString &symbol, const QString &fallback)
{
    return UnitConversion::knownSymbol(symbol).value_or(fallback);
}

// Resolves a unit setting to a symbol the table can convert. An unset id, an id without a row, a
// row with no detail and a detail outside the table all end in `fallback`, so the result converts
// as long as `fallback` itself is in the table.
QString preferredUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types, const QString &fallback,
                      const QString &category)
{
    if (!typeId)
        return fallback;
    const db::TypeRow *entry = nullptr;
    for (const db::TypeRow &type : types) {
        if (type.typeId == *typeId) {
            entry = &type;
            break;
        }
    }
    // The built-in entry stands in for a type id the farm's list does not hold.
    const db::TypeRow builtIn{0, fallback, category, fallback, std::nullopt, true};
    if (!entry)
        entry = &builtIn;
    return entry->detail && !entry->detail->isEmpty() ? convertibleOr(*entry->detail, fallback) : fallback;
}

// One decimal, halves away from zero in the decimal sense: 1150 g is 1.2 kg although 1.15 is stored a little
// below the half. Scaling first lets the product land on the half, which std::round moves away from zero; a
// bare fixed-point print would round on the binary value instead. Adding 0.0 turns -0.0 into 0.0.
QString format(double value, const QString &symbol)
{
    const double rounded = std::round(value * 10.0) / 10.0 + 0.0;
    return quantityText(rounded, 1, symbol);
}

} // namespace

std::optional<QString> UnitConversion::knownSymbol(const QString &unit)
{
    // Surrounding blanks are dropped before either lookup, so " kg " is found as "kg".
    const QString trimmed = unit.trimmed();
    if (units().contains(trimmed))
        return trimmed;
    // The hash has no defined order, so this scan gives a stable answer only because no two keys
    // differ merely in letter case. A new key that breaks this would make the match arbitrary.
    for (auto it = units().constBegin(); it != units().constEnd(); ++it) {
        if (it.key().compare(trimmed, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QString> UnitConversion::measure(const QString &unit)
{
    const Unit *known = unitOf(unit);
    return known ? std::optional(known->measure) : std::nullopt;
}

std::optional<double> UnitConversion::toBase(const QString &unit, double value)
{
    const Unit *known = unitOf(unit);
    // 2.5 kg gives 2.5 × 1000 = 2500 g, and 212 °F gives 212 × 5/9 − 160/9 = 100 °C.
    return known ? std::optional(value * known->factor + known->offset) : std::nullopt;
}

std::optional<qint64> UnitConversion::toWholeBase(const QString &unit, double value)
{
    const std::optional<double> base = toBase(unit, value);
    // NaN and infinity have no whole number to round to, so they are turned away here before
    // llround.
    if (!base || !std::isfinite(*base))
        return std::nullopt;
    // Half a pound is 226.796 g and is kept as 227.
    return std::llround(*base);
}

std::optional<double> UnitConversion::fromBase(const QString &unit, double value)
{
    const Unit *known = unitOf(unit);
    // Undoes toBase in reverse order, taking the offset off before dividing. No factor in the
    // table is zero, so the division is defined.
    return known ? std::optional((value - known->offset) / known->factor) : std::nullopt;
}

QString UnitConversion::refusalKey()
{
    return u"errors.unitWithoutConversion"_s;
}

std::optional<double> stockInUnit(double baseQuantity, const QString &unit)
{
    return UnitConversion::fromBase(unit, baseQuantity);
}

QString stockInUnitText(double baseQuantity, const QString &unit, int decimals)
{
    const std::optional<double> amount = stockInUnit(baseQuantity, unit);
    if (!amount)
        return u"?"_s;
    // Without decimals the amount is rounded down, so 2999 g counts as 2 whole kilograms and not
    // 3. The 1e-9 keeps a quotient that lands a hair below a whole number, such as 2.9999999999,
    // from losing a unit.
    return decimals > 0 ? numberText(*amount, decimals) : integerText(qint64(std::floor(*amount + 1e-9)));
}

std::optional<QString> farmUnitSymbol(std::optional<qint64> typeId, const QString &category,
                                      std::span<const db::TypeRow> types)
{
    if (!typeId)
        return std::nullopt;
    for (const db::TypeRow &type : types) {
        // Both id and category must match; the first row that does settles the answer, and later
        // rows are not tried.
        if (type.typeId != *typeId || type.typeType != category)
            continue;
        const QString symbol = type.detail.value_or(QString());
        // Cutting the five characters of "_unit" off the category leaves the measure, "weight" for
        // "weight_unit". The qMin keeps the cut within a shorter category. An unknown symbol has
        // no measure and therefore never equals it, so a missing detail is refused here too.
        if (UnitConversion::measure(symbol) != QStringView(category).chopped(qMin<qsizetype>(5, category.size())))
            return std::nullopt;
        return UnitConversion::knownSymbol(symbol);
    }
    return std::nullopt;
}

QString preferredWeightUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types)
{
    return preferredUnit(typeId, types, u"kg"_s, u"weight_unit"_s);
}

QString preferredVolumeUnit(std::optional<qint64> typeId, std::span<const db::TypeRow> types)
{
    return preferredUnit(typeId, types, u"L"_s, u"volume_unit"_s);
}

QString formatWeightForDisplay(qint64 grams, const db::Farm &farm, std::span<const db::TypeRow> types)
{
    const QString symbol = preferredWeightUnit(farm.weightUnit, types);
    // preferredWeightUnit returns table symbols only, so the 0.0 is a formal default. With pounds
    // set, 1000 g is 1000 / 453.592 = 2.2046 and shows as 2.2.
    return format(UnitConversion::fromBase(symbol, static_cast<double>(grams)).value_or(0.0), symbol);
}

QString formatVolumeForDisplay(qint64 millilitres, const db::Farm &farm, std::span<const db::TypeRow> types)
{
    const QString symbol = preferredVolumeUnit(farm.volumeUnit, types);
    return format(UnitConversion::fromBase(symbol, static_cast<double>(millilitres)).value_or(0.0), symbol);
}

std::optional<QString> priceReferenceUnit(const QString &unitDetail)
{
    if (unitDetail == u"weight_unit"_s)
        return u"kg"_s;
    if (unitDetail == u"volume_unit"_s)
        return u"L"_s;
    return std::nullopt;
}

std::optional<QString> priceUnitDetail(const db::TypeRow &type)
{
    // Feeds are settled before the detail is looked at, since theirs does not name a unit.
    if (type.typeType == u"feed_type"_s)
        return u"weight_unit"_s;
    // A detail of nothing but blanks counts as none, but one with content is returned untrimmed.
    if (type.typeType == u"produce_type"_s && type.detail && !type.detail->trimmed().isEmpty())
        return *type.detail;
    return std::nullopt;
}

QString shownUnitOf(const QString &unitDetail, const db::Farm &farm, std::span<const db::TypeRow> types)
{
    if (unitDetail == u"weight_unit"_s)
        return preferredWeightUnit(farm.weightUnit, types);
    if (unitDetail == u"volume_unit"_s)
        return preferredVolumeUnit(farm.volumeUnit, types);
    return unitDetail;
}

// Compares the trimmed unit without regard to case. A "count_unit" detail wins over whatever
// `shownUnit` says, and a unit matching none of the counts, such as "trays", is written after the
// slash as it stands.
QString perUnitSuffix(const QString &unitDetail, const QString &shownUnit, const Translations &t)
{
    const QString unit = shownUnit.trimmed();
    const auto is = [&unit](std::initializer_list<QStringView> names) {
        return std::any_of(names.begin(), names.end(),
                           [&unit](QStringView name) { return unit.compare(name, Qt::CaseInsensitive) == 0; });
    };
    // The table's counts are named in the plural ("units", "pieces"); one thing is priced per one of them.
    if (unitDetail == u"count_unit"_s || unit.isEmpty() || is({u"units", u"unit"}))
        return t.translate(u"common.perUnit"_s);
    if (is({u"pieces", u"piece", u"pcs"}))
        return t.translate(u"common.perPiece"_s);
    if (is({u"animals", u"animal"}))
        return t.translate(u"common.perAnimal"_s);
    return u"/"_s + unit;
}

namespace {

/// How many reference units one `shownUnit` holds (3.785 litres in a gallon); none when nothing converts.
std::optional<double> referencesPerShownUnit(const QString &unitDetail, const QString &shownUnit)
{
    const std::optional<QString> reference = priceReferenceUnit(unitDetail);
    // The reference has a known measure, so this one test refuses both an unknown shown unit and
    // one of another measure, such as litres for a price per kilogram.
    if (!reference || UnitConversion::measure(shownUnit) != UnitConversion::measure(*reference))
        return std::nullopt;
    // Converting 1 yields the bare factor, because weight and volume units carry no offset. A
    // gallon gives 3785.41 / 1000 = 3.78541 litres.
    const std::optional<double> shown = UnitConversion::toBase(shownUnit, 1);
    const std::optional<double> base = UnitConversion::toBase(*reference, 1);
    if (!shown || !base || *shown <= 0 || *base <= 0)
        return std::nullopt;
    return *shown / *base;
}

} // namespace

double priceInShownUnit(const QString &unitDetail, double storedCents, const QString &shownUnit)
{
    const std::optional<double> factor = referencesPerShownUnit(unitDetail, shownUnit);
    // A price per larger unit is larger: 200 per kilogram shown per pound is 200 × 0.453592 =
    // 90.72.
    return factor ? storedCents * *factor : storedCents;
}

double priceToStore(const QString &unitDetail, qint64 shownCents, const QString &shownUnit)
{
    const std::optional<double> factor = referencesPerShownUnit(unitDetail, shownUnit);
    // Kept unconverted in the same cases where priceInShownUnit returns the figure as stored, so
    // the two still agree.
    if (!factor)
        return double(shownCents);
    // Scaling by 10000 around the rounding keeps four decimals: 90 per pound becomes 90 / 0.453592
    // = 198.4162 per kilogram, which reads back as 90. Whole hundredths would turn 1 per gallon
    // into 0 per litre.
    return std::round(double(shownCents) / *factor * 10000.0) / 10000.0;
}

} // namespace tolvane::locale
