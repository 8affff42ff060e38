/*
 * Checks the conversion between stored base amounts and the units a farm works in. A farm holds
 * ids of type rows; the functions look up the row, take its symbol and convert through a table of
 * units, with kg and L standing in when a weight or volume setting is unusable. Stored amounts are
 * in grams, millilitres, square metres, centimetres, degrees Celsius or plain counts. Prices are
 * kept per kilogram or litre and scaled to the unit shown. A unit outside the table gives no
 * result or a neutral one, not a guessed factor.
 */
#include "locale/unitdisplay.h"

#include "database/rows/structuretables.h"
#include "locale/translations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::locale;
using tolvane::db::TypeRow;

TEST(UnitDisplay, BaseAmountsInTheFarmsUnits)
{
    // The fourth value of a row is its detail, which holds the unit's symbol; the litre row has
    // none.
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
    // 1000 g divided by 453.592 is 2.2046, shown as 2.2 lb. 250 mL is 0.25 L, exactly on the half,
    // and goes up to 0.3.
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
    // Printing the double with one decimal would give 1.1 for 1150 g, because 1.15 is stored
    // slightly below the half; the expected 1.2 follows the decimal value. Negative amounts round
    // away from zero as well, so -1250 g gives -1.3, and -40 g rounds to zero and must lose its
    // sign.
    const Case cases[] = {
        {1250, u"1.3 kg"_s}, {1150, u"1.2 kg"_s}, {1050, u"1.1 kg"_s}, {2650, u"2.7 kg"_s}, // 1.15, 2.65 sit below the half in binary
        {1249, u"1.2 kg"_s}, {-1250, u"-1.3 kg"_s}, {-1150, u"-1.2 kg"_s}, {-40, u"0.0 kg"_s},  // no "-0.0"
        {50, u"0.1 kg"_s},   {49, u"0.0 kg"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatWeightForDisplay(c.grams, farm, types), c.shown) << c.grams;
}

TEST(UnitDisplay, EveryUnitOfTheTableConvertsBothWays)
{
    struct Case {
        QString unit;
        QString measure;
        double base;
        double shown;
    };
    // The base column is the stored amount and the shown column the same amount in the unit:
    // 907.184 g is 2 lb. Length is stored in centimetres, so 1 is 10 mm. Fahrenheit needs an
    // offset besides its factor: 20 °C is 20 * 9 / 5 + 32 = 68, and a factor alone could not also
    // map -40 to -40.
    const Case cases[] = {
        {u"g"_s, u"weight"_s, 500, 500},           {u"kg"_s, u"weight"_s, 2500, 2.5},
        {u"lb"_s, u"weight"_s, 907.184, 2},        {u"oz"_s, u"weight"_s, 56.699, 2},
        {u"st"_s, u"weight"_s, 12700.58, 2},       {u"mL"_s, u"volume"_s, 250, 250},
        {u"L"_s, u"volume"_s, 1500, 1.5},          {u"m³"_s, u"volume"_s, 3000000, 3},
        {u"cm³"_s, u"volume"_s, 12, 12},           {u"gal"_s, u"volume"_s, 7570.82, 2},
        {u"m²"_s, u"area"_s, 40, 40},              {u"ha"_s, u"area"_s, 25000, 2.5},
        {u"ac"_s, u"area"_s, 8093.72, 2},          {u"cm"_s, u"length"_s, 7, 7},
        {u"m"_s, u"length"_s, 250, 2.5},           {u"mm"_s, u"length"_s, 1, 10},
        {u"km"_s, u"length"_s, 300000, 3},         {u"mi"_s, u"length"_s, 321868, 2},
        {u"ft"_s, u"length"_s, 60.96, 2},          {u"°C"_s, u"temperature"_s, 20, 20},
        {u"°F"_s, u"temperature"_s, 20, 68},       {u"°F"_s, u"temperature"_s, -40, -40},
        {u"°F"_s, u"temperature"_s, 100, 212},     {u"°F"_s, u"temperature"_s, 37.7777777777778, 100},
        {u"units"_s, u"count"_s, 12, 12},          {u"pieces"_s, u"count"_s, 300, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + " " + std::to_string(c.shown));
        EXPECT_EQ(UnitConversion::measure(c.unit), c.measure);
        const std::optional<double> shown = UnitConversion::fromBase(c.unit, c.base);
        // Reading an empty optional would be undefined, so the test ends here if there is no
        // result; the trace above names the unit.
        ASSERT_TRUE(shown);
        EXPECT_NEAR(*shown, c.shown, 1e-9);
        const std::optional<double> back = UnitConversion::toBase(c.unit, c.shown);
        ASSERT_TRUE(back);
        EXPECT_NEAR(*back, c.base, 1e-9);
    }
}

TEST(UnitDisplay, AUnitOutsideTheTableIsRefusedNeverGuessed)
{
    // Gallons once fell back to the factor of a litre (2 gal stored as 2000 mL, 37854 mL shown as 37854 gal),
    // and °F sat at factor 1, so 100 °F was taken as 100 °C.
    EXPECT_EQ(UnitConversion::toWholeBase(u"gal"_s, 2), 7571);
    // 37854 mL divided by 3785.41 is just under 10 and rounds to "10.0".
    EXPECT_EQ(stockInUnitText(37854, u"gal"_s), u"10.0"_s);
    // The 0 that replaces an empty result is far from 37.78, so a refused unit fails here as well.
    EXPECT_NEAR(UnitConversion::toBase(u"°F"_s, 100).value_or(0), 37.78, 0.01);
    // Whole base amounts are rounded, not cut off: an acre is 4046.86 m² and gives 4047, and 10 ft
    // are 304.8 cm and give 305.
    EXPECT_EQ(UnitConversion::toWholeBase(u"ac"_s, 1), 4047);
    EXPECT_EQ(UnitConversion::toWholeBase(u"ft"_s, 10), 305);
    // Letter case and blanks around a symbol name the table's unit.
    EXPECT_EQ(UnitConversion::knownSymbol(u" ML"_s), u"mL"_s);
    EXPECT_EQ(UnitConversion::toWholeBase(u"GAL"_s, 1), 3785);
    for (const QString &unknown : {u"furlong"_s, u""_s, u"bushel"_s, u"K"_s}) {
        SCOPED_TRACE(unknown.toStdString());
        EXPECT_EQ(UnitConversion::knownSymbol(unknown), std::nullopt);
        EXPECT_EQ(UnitConversion::toBase(unknown, 42), std::nullopt);
        EXPECT_EQ(UnitConversion::fromBase(unknown, 42), std::nullopt);
        // The text for a stock amount has no way to be empty, so it shows a question mark instead
        // of the base figure under a wrong unit.
        EXPECT_EQ(stockInUnitText(42, unknown), u"?"_s);
    }
    // Infinity has no whole number to round to, and converting it to an integer would be
    // undefined, so there is no result although the unit is known.
    EXPECT_EQ(UnitConversion::toWholeBase(u"kg"_s, std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(UnitDisplay, TheFarmsUnitSettingNamesAUnitOfItsMeasure)
{
    // Just the first row is a usable setting. The others fail for different reasons: a symbol
    // outside the table, a symbol of another measure and an empty symbol.
    const std::vector<TypeRow> types{
        {30, u"Gallon"_s, u"volume_unit"_s, u"gal"_s, std::nullopt, true},
        {31, u"Furlong"_s, u"length_unit"_s, u"fur"_s, std::nullopt, false},
        {32, u"Litre"_s, u"weight_unit"_s, u"L"_s, std::nullopt, false}, // a volume among the weights
        {33, u"Empty"_s, u"volume_unit"_s, u""_s, std::nullopt, false},
    };
    EXPECT_EQ(farmUnitSymbol(30, u"volume_unit"_s, types), u"gal"_s);
    // The row's category has to match too: the gallon row is refused when a weight unit is asked
    // for.
    EXPECT_EQ(farmUnitSymbol(30, u"weight_unit"_s, types), std::nullopt);
    EXPECT_EQ(farmUnitSymbol(31, u"length_unit"_s, types), std::nullopt);
    EXPECT_EQ(farmUnitSymbol(32, u"weight_unit"_s, types), std::nullopt);
    EXPECT_EQ(farmUnitSymbol(33, u"volume_unit"_s, types), std::nullopt);
    EXPECT_EQ(farmUnitSymbol(std::nullopt, u"volume_unit"_s, types), std::nullopt);
    tolvane::db::Farm farm;
    farm.volumeUnit = 30;
    EXPECT_EQ(formatVolumeForDisplay(37854, farm, types), u"10.0 gal"_s);
    // The setting points to a row without a usable symbol, so the volume is shown in the built-in
    // litres.
    farm.volumeUnit = 33;
    EXPECT_EQ(formatVolumeForDisplay(1500, farm, types), u"1.5 L"_s);
    EXPECT_EQ(preferredWeightUnit(31, types), u"kg"_s); // a symbol the table lacks: the built-in unit
}

TEST(UnitDisplay, APriceOfWhatTheFarmsUnitCountsIsKeptPerKilogramOrLitre)
{
    struct Case {
        QString detail;
        double stored;
        QString shown;
        double expected;
    };
    // A price per litre times the litres in the shown unit gives the price per that unit: 95
    // becomes 95 * 3.78541 = 359.61 per gallon and 95 / 1000 = 0.095 per millilitre. This applies
    // when the detail is "weight_unit" or "volume_unit" and the shown unit has the same measure;
    // otherwise the stored figure comes back unchanged.
    const Case cases[] = {
        {u"volume_unit"_s, 95, u"L"_s, 95},
        {u"volume_unit"_s, 95, u"gal"_s, 95 * 3.78541},
        {u"volume_unit"_s, 95, u"mL"_s, 0.095},
        {u"weight_unit"_s, 1250, u"kg"_s, 1250},
        {u"weight_unit"_s, 1250, u"lb"_s, 1250 * 0.453592},
        {u"weight_unit"_s, 1250, u"g"_s, 1.25},
        {u"kg"_s, 1250, u"lb"_s, 1250},           // a unit of its own: priced per that unit, nothing converts
        {u"weight_unit"_s, 1250, u"L"_s, 1250},   // another measure is never taken at a guessed factor
        {u"volume_unit"_s, 95, u"barrel"_s, 95},  // outside the table
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.detail + u" in "_s + c.shown).toStdString());
        EXPECT_NEAR(priceInShownUnit(c.detail, c.stored, c.shown), c.expected, 1e-6);
    }
    // Entered per the unit in use, kept per the reference: a price read back shows the figure entered.
    EXPECT_NEAR(priceToStore(u"volume_unit"_s, 360, u"gal"_s), 95.1020, 1e-4);
    // The way back divides: 567 per pound is 567 / 0.453592 = 1250.0220 per kilogram.
    EXPECT_NEAR(priceToStore(u"weight_unit"_s, 567, u"lb"_s), 1250.0220, 1e-4);
    EXPECT_EQ(priceToStore(u"volume_unit"_s, 95, u"L"_s), 95);
    EXPECT_EQ(priceToStore(u"kg"_s, 567, u"lb"_s), 567);
    // The stored price has to keep its fraction. 99 per gallon is 26.153 per litre; rounded to 26
    // it would read back as 98.42, which is 98 and not 99.
    for (const qint64 cents : {1, 99, 360, 12345})
        EXPECT_EQ(std::llround(priceInShownUnit(u"volume_unit"_s, priceToStore(u"volume_unit"_s, cents, u"gal"_s), u"gal"_s)),
                  cents)
            << cents;
    EXPECT_EQ(priceReferenceUnit(u"weight_unit"_s), u"kg"_s);
    EXPECT_EQ(priceReferenceUnit(u"volume_unit"_s), u"L"_s);
    EXPECT_EQ(priceReferenceUnit(u"trays"_s), std::nullopt);
}

TEST(UnitDisplay, APriceNamesOneOfItsUnit)
{
    const auto en = Translations::load(u"en"_s);
    const auto fr = Translations::load(u"fr"_s);
    struct Case {
        QString detail;
        QString shown;
        QString english;
    };
    // Counting units read in the singular, and neither letter case nor surrounding blanks matter:
    // " Units " gives "/unit" and "PCS" gives "/piece". A price with no detail and no unit also
    // reads per unit.
    const Case cases[] = {
        {u"count_unit"_s, u"units"_s, u"/unit"_s}, // counted: never "$0.25/units"
        {u"units"_s, u"units"_s, u"/unit"_s},
        {u"Units"_s, u" Units "_s, u"/unit"_s},
        {QString(), QString(), u"/unit"_s},
        {u"weight_unit"_s, u"kg"_s, u"/kg"_s},
        {u"volume_unit"_s, u"gal"_s, u"/gal"_s},
        {u"trays"_s, u"trays"_s, u"/trays"_s}, // the farm's own unit stands as it named it
        {u"pieces"_s, u"pieces"_s, u"/piece"_s}, // the table's counts read per one of them
        {u"pcs"_s, u"PCS"_s, u"/piece"_s},
        {u"animals"_s, u"animals"_s, u"/animal"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail.toStdString());
        EXPECT_EQ(perUnitSuffix(c.detail, c.shown, *en), c.english);
    }
    EXPECT_EQ(perUnitSuffix(u"count_unit"_s, u"units"_s, *fr), fr->translate(u"common.perUnit"_s));
    // Without this check, a French text that fell back to English would go unnoticed, because the
    // line above compares the suffix with whatever the French table returns.
    EXPECT_NE(fr->translate(u"common.perUnit"_s), u"/unit"_s);
}
