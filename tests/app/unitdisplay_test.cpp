/*
 * Checks how stored base amounts become the figures a farm sees. One test formats grams and
 * millilitres in the units the farm names by type id, looked up in a list of type rows; the other
 * calls the conversion alone with a symbol and a dimension. In both, a unit that cannot be found
 * falls back instead of failing.
 */
#include "app/unitdisplay.h"

#include "database/rows/structuretables.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::app;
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
    // One decimal is shown: 1000 g are about 2.205 lb and read 2.2, and 250 ml are 0.25 L and read
    // 0.3.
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

TEST(UnitDisplay, ConversionTable)
{
    // 20 * 9 / 5 + 32 = 68, 25000 / 10000 = 2.5, and 1 giving 10 mm means that lengths are based
    // on centimetres.
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"°F"_s, u"temperature"_s, 20), 68);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"ha"_s, u"area"_s, 25000), 2.5);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"mm"_s, u"length"_s, 1), 10);
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"furlong"_s, u"length"_s, 42), 42); // not in the table
    EXPECT_DOUBLE_EQ(UnitConversion::fromBase(u"°F"_s, u"weight"_s, 20), 20);      // formula only for temperature
}
