#include "locale/unitdisplay.h"

#include "database/rows/structuretables.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::locale;
using tolvane::db::TypeRow;

TEST(UnitDisplay, BaseAmountsInTheFarmsUnits)
{
    const std::vector<TypeRow> types{
        {7, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s, std::nullopt, true},
        {8, u"Pound"_s, u"weight_unit"_s, u"lb"_s, std::nullopt, true},
        {9, u"Litre"_s, u"volume_unit"_s, std::nullopt, std::nullopt, true},
    };
    struct Case {
        std::optional<qint64> weightUnit;
        std::optional<qint64> volumeUnit;
        qint64 grams;
        qint64 millilitres;
        QString weight;
        QString volume;
    };
    const Case cases[] = {
        {7, std::nullopt, 1500, 2000, u"1.5 kg"_s, u"2.0 L"_s},
        {8, 9, 1000, 250, u"2.2 lb"_s, u"0.3 L"_s},   // empty detail falls back to "L"
        {99, std::nullopt, 2500, 0, u"2.5 kg"_s, u"0.0 L"_s}, // unknown type id: the built-in entry
    };
    for (const Case &c : cases) {
        tolvane::db::Farm farm;
        farm.weightUnit = c.weightUnit;
        farm.volumeUnit = c.volumeUnit;
        EXPECT_EQ(formatWeightForDisplay(c.grams, farm, types), c.weight);
        EXPECT_EQ(formatVolumeForDisplay(c.millilitres, farm, types), c.volume);
    }
}

TEST(UnitDisplay, OneDecimalWithHalvesAwayFromZero)
{
    const std::vector<TypeRow> types{{7, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s, std::nullopt, true}};
    tolvane::db::Farm farm;
    farm.weightUnit = 7;
    struct Case {
        qint64 grams;
        QString shown;
    };
    const Case cases[] = {
        {1250, u"1.3 kg"_s}, {1150, u"1.2 kg"_s}, {1050, u"1.1 kg"_s}, {2650, u"2.7 kg"_s}, // 1.15, 2.65 sit below the half in binary
        {1249, u"1.2 kg"_s}, {-1250, u"-1.3 kg"_s}, {-1150, u"-1.2 kg"_s}, {-40, u"0.0 kg"_s},  // no "-0.0"
        {50, u"0.1 kg"_s},   {49, u"0.0 kg"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatWeightForDisplay(c.grams, farm, types), c.shown) << c.grams;
}

TEST(UnitDisplay, EveryFactorOfTheTable)
{
    struct Case {
        QString unit;
        QString quantity;
        double base;
        double shown;
    };
    const Case cases[] = {
        {u"g"_s, u"weight"_s, 500, 500},           {u"kg"_s, u"weight"_s, 2500, 2.5},
        {u"lb"_s, u"weight"_s, 907.184, 2},        {u"oz"_s, u"weight"_s, 56.699, 2},
        {u"st"_s, u"weight"_s, 12700.58, 2},       {u"mL"_s, u"volume"_s, 250, 250},
        {u"L"_s, u"volume"_s, 1500, 1.5},          {u"m³"_s, u"volume"_s, 3000000, 3},
        {u"cm³"_s, u"volume"_s, 12, 12},           {u"m²"_s, u"area"_s, 40, 40},
        {u"ha"_s, u"area"_s, 25000, 2.5},          {u"cm"_s, u"length"_s, 7, 7},
        {u"m"_s, u"length"_s, 250, 2.5},           {u"mm"_s, u"length"_s, 1, 10},
        {u"km"_s, u"length"_s, 300000, 3},         {u"mi"_s, u"length"_s, 321868, 2},
        {u"°C"_s, u"temperature"_s, 20, 20},       {u"°F"_s, u"temperature"_s, 20, 68},
        {u"°F"_s, u"temperature"_s, -40, -40},     {u"°F"_s, u"temperature"_s, 100, 212},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(UnitConversion::fromBase(c.unit, c.quantity, c.base), c.shown, 1e-9) << c.unit.toStdString();
}

TEST(UnitDisplay, ConversionTable)
{
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"°F"_s, u"temperature"_s, 20), 68);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"ha"_s, u"area"_s, 25000), 2.5);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"mm"_s, u"length"_s, 1), 10);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"furlong"_s, u"length"_s, 42), 42); // not in the table
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"°F"_s, u"weight"_s, 20), 20);      // formula only for temperature
}
