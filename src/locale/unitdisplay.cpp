#include "locale/unitdisplay.h"

#include "database/rows/structuretables.h"

#include <QtCore/QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

const QHash<QString, double> &factors()
{
    static const QHash<QString, double> table{
        {u"g"_s, 1},      {u"kg"_s, 1000},   {u"lb"_s, 453.592},       {u"oz"_s, 28.3495}, {u"st"_s, 6350.29},
        {u"mL"_s, 1},     {u"L"_s, 1000},    {u"m³"_s, 1000000},       {u"cm³"_s, 1},      {u"m²"_s, 1},
        {u"ha"_s, 10000}, {u"cm"_s, 1},      {u"m"_s, 100},            {u"mm"_s, 0.1},     {u"km"_s, 100000},
        {u"mi"_s, 160934}, {u"°C"_s, 1},     {u"°F"_s, 1},
    };
    return table;
}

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
    return entry->detail && !entry->detail->isEmpty() ? *entry->detail : fallback;
}

// One decimal, halves away from zero in the decimal sense: 1150 g is 1.2 kg although 1.15 is stored a little
// below the half. Scaling first lets the product land on the half, which std::round moves away from zero; a
// bare fixed-point print would round on the binary value instead. Adding 0.0 turns -0.0 into 0.0.
QString format(double value, const QString &symbol)
{
    const double rounded = std::round(value * 10.0) / 10.0 + 0.0;
    return QString::number(rounded, 'f', 1) + u' ' + symbol;
}

} // namespace

std::optional<QString> UnitConversion::knownSymbol(const QString &unit)
{
    if (factors().contains(unit))
        return unit;
    for (auto it = factors().constBegin(); it != factors().constEnd(); ++it) {
        if (it.key().compare(unit, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return std::nullopt;
}

double UnitConversion::factor(const QString &unit, double fallback)
{
    const std::optional<QString> symbol = knownSymbol(unit);
    return symbol ? factors().value(*symbol) : fallback;
}

qint64 UnitConversion::toBase(const QString &unit, double value, double fallback)
{
    return std::llround(value * factor(unit, fallback));
}

double UnitConversion::fromBase(const QString &unit, const QString &quantity, double value)
{
    if (quantity == u"temperature"_s && unit == u"°F"_s)
        return value * 9.0 / 5.0 + 32.0;
    // A stored amount of an unknown unit is shown as it is.
    return value / factor(unit, 1.0);
}

double stockInUnit(double baseQuantity, const QString &unit)
{
    return UnitConversion::fromBase(unit, QString(), baseQuantity);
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
    return format(UnitConversion::fromBase(symbol, u"weight"_s, static_cast<double>(grams)), symbol);
}

QString formatVolumeForDisplay(qint64 millilitres, const db::Farm &farm, std::span<const db::TypeRow> types)
{
    const QString symbol = preferredVolumeUnit(farm.volumeUnit, types);
    return format(UnitConversion::fromBase(symbol, u"volume"_s, static_cast<double>(millilitres)), symbol);
}

} // namespace tolvane::locale
