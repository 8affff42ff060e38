// The overview quadrant's rows without a display: what each scope kind lists, who sees a row, and how every
// value reads.
#include "dashboard/cards/overviewrows.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

using Tone = OverviewTone;

// The unit ids must match rows in the type list below. The primary produce stays unset, and tests
// that need one add it.
db::Farm farmWithUnits()
{
    db::Farm farm;
    farm.farmId = 7;
    farm.weightUnit = 50;
    farm.volumeUnit = 51;
    farm.temperatureUnit = 52;
    return farm;
}

// Only the unit rows carry a symbol. Id 99 is left out on purpose of the cases below, where an
// unlisted flock type must fall back to a word.
const std::vector<db::TypeRow> kTypes{
    {50, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s, std::nullopt, true},
    {51, u"Litre"_s, u"volume_unit"_s, u"L"_s, std::nullopt, true},
    {52, u"Fahrenheit"_s, u"temperature_unit"_s, u"°F"_s, std::nullopt, true},
    {60, u"Layers"_s, u"flock_type"_s, std::nullopt, std::nullopt, false},
    {61, u"Chicken"_s, u"animal_type"_s, std::nullopt, std::nullopt, false},
};

} // namespace

// A scope kind must be spelled exactly: "farm" lists no rows where "Farm" lists ten. The assigned
// places have no Details rows either.
TEST(OverviewRows, EachScopeKindListsItsRows)
{
    struct Case {
        OverviewPanel panel;
        const char *scope;
        std::size_t rows;
    } cases[] = {
        {OverviewPanel::Info, "Farm", 10},        {OverviewPanel::Info, "Flock", 11},
        {OverviewPanel::Info, "Animal", 8},       {OverviewPanel::Details, "Farm", 10},
        {OverviewPanel::Details, "Building", 9},  {OverviewPanel::Details, "Animal", 12},
        {OverviewPanel::Statistics, "Farm", 11},  {OverviewPanel::Statistics, "Building", 11},
        {OverviewPanel::Statistics, "Coop", 10},  {OverviewPanel::Statistics, "Flock", 12},
        {OverviewPanel::Statistics, "Animal", 10}, {OverviewPanel::Details, "AllAssigned", 0},
        {OverviewPanel::Info, "farm", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(overviewRows(c.panel, QString::fromLatin1(c.scope)).size(), c.rows) << c.scope;
    // The same label reads another key in another scope kind.
    EXPECT_STREQ(overviewRows(OverviewPanel::Details, u"Farm"_s)[6].dataKey, "averageAge");
    // The position is part of the check, so adding or moving a row above these means changing the
    // index here.
    EXPECT_STREQ(overviewRows(OverviewPanel::Details, u"Coop"_s)[3].dataKey, "animalAverageAge");
    for (const OverviewRow &row : overviewRows(OverviewPanel::Details, u"Animal"_s))
        EXPECT_NE(row.feature, kRevenueFeature) << "no Details row is a revenue row";
}

TEST(OverviewRows, MoneyRowsNeedTheFinanceRightAndAMissingFeatureLeavesTheLabel)
{
    // Searches the panels in this order and returns a copy of the first row with the key. If no
    // row has it, the failure is recorded and a blank row is returned, so the remaining cases
    // still run.
    const auto row = [](const char *scope, const char *key) {
        for (const OverviewPanel panel : {OverviewPanel::Statistics, OverviewPanel::Details, OverviewPanel::Info}) {
            for (const OverviewRow &r : overviewRows(panel, QString::fromLatin1(scope))) {
                // Comparing through a string view compares the characters; two plain C strings
                // would be compared by address.
                if (std::string_view(r.dataKey) == key)
                    return r;
            }
        }
        ADD_FAILURE() << key;
        return OverviewRow{"", ""};
    };
    struct Case {
        const char *scope, *key;
        bool hasFeature, finance;
        RowAccess access;
    };
    // Without the finance right a money row disappears, label included; with the right but without
    // the feature only the label stays. The sustainability score counts as money, while the risk
    // score does not and needs its feature alone.
    for (const Case &c : {Case{"Farm", "totalRevenue", true, false, RowAccess::Hidden},
                          Case{"Farm", "totalRevenue", true, true, RowAccess::Shown},
                          Case{"Farm", "totalRevenue", false, true, RowAccess::LabelOnly},
                          Case{"Farm", "financialHealth", true, false, RowAccess::Hidden},
                          Case{"Farm", "sustainabilityScore", true, false, RowAccess::Hidden},
                          Case{"Farm", "sustainabilityScore", true, true, RowAccess::Shown},
                          Case{"Farm", "riskScore", true, false, RowAccess::Shown},
                          Case{"Farm", "riskScore", false, false, RowAccess::LabelOnly}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(overviewRowAccess(row(c.scope, c.key), c.hasFeature, c.finance), c.access);
    }
    // A building seen by a member without the finance right: no revenue share, no total revenue, no profitability.
    int shown = 0;
    // Counts whatever is not hidden, so a row with only its label would count too. Nine of the
    // building's eleven rows are left.
    for (const OverviewRow &r : overviewRows(OverviewPanel::Statistics, u"Building"_s))
        shown += overviewRowAccess(r, true, false) != RowAccess::Hidden ? 1 : 0;
    EXPECT_EQ(shown, 9);
}

TEST(OverviewRows, ValuesReadInTheFarmsUnitsWithStatusColours)
{
    // The identity translations return the key itself, so most expected texts are keys; a changed
    // wording cannot break these cases.
    const auto t = locale::Translations::identity();
    const db::Farm farm = farmWithUnits();
    // A case without a farm passes a null farm, so no unit is known: 12500 then stays as it is,
    // while with the farm it is divided by 1000 and reads 12.5 kg. For a score, 39.9 is red, 45
    // yellow, 87.26 orange and 90 green; for the risk score high is bad, so 85 is red. Percentages
    // keep one decimal, and a text such as "56.3%" is coloured like the number.
    struct Case {
        json value;
        const char *key;
        OverviewValueKind kind;
        bool withFarm;
        ShownValue expected;
    } cases[] = {
        {87.26, "maintenanceScore", OverviewValueKind::Percentage, true, {u"87.3%"_s, Tone::Orange}},
        {90, "maintenanceScore", OverviewValueKind::Percentage, true, {u"90.0%"_s, Tone::Green}},
        {39.9, "maintenanceScore", OverviewValueKind::Percentage, true, {u"39.9%"_s, Tone::Red}},
        {45, "maintenanceScore", OverviewValueKind::Percentage, true, {u"45.0%"_s, Tone::Yellow}},
        {85.0, "riskScore", OverviewValueKind::Percentage, true, {u"85.0%"_s, Tone::Red}},
        {"85.0%", "maintenanceScore", OverviewValueKind::Percentage, true, {u"85.0%"_s, Tone::Orange}},
        {"56.3%", "maintenanceScore", OverviewValueKind::Percentage, true, {u"56.3%"_s, Tone::Yellow}},
        {12, "overallCapacity", OverviewValueKind::Percentage, true, {u"12.0%"_s}},
        {25, "farmRevenueShare", OverviewValueKind::Percentage, true, {u"25.0%"_s}},
        {3.5, "allTimeDeathRate", OverviewValueKind::Percentage, true, {u"3.5%"_s, Tone::Green}},
        {15, "riskScore", OverviewValueKind::Percentage, true, {u"15.0%"_s, Tone::Orange}},
        {12500, "totalFeedIntake", OverviewValueKind::Weight, true, {u"12.5 kg"_s}},
        {12500, "totalFeedIntake", OverviewValueKind::Weight, false, {u"12500"_s}},
        {24.0, "currentWeatherTemperature", OverviewValueKind::Temperature, true,
         {u"overview.messages.notAvailable"_s, Tone::Grey, true}},
        {24.0, "x", OverviewValueKind::None, false, {u"24.0"_s}},
        {225, "averageAge", OverviewValueKind::Time, true, {u"common.age.monthsDays"_s}}, // days, worded
        {"Critical", "financialHealth", OverviewValueKind::Percentage, true, {u"overview.status.critical"_s}},
        {json::array({"Otimal Conditions"}), "aiForecast", OverviewValueKind::None, true,
         {u"overview.messages.notAvailable"_s, Tone::Grey, true}},
        {4, "sustainabilityScore", OverviewValueKind::Percentage, true, {u"4/5"_s}},
        {false, "isAlive", OverviewValueKind::None, true, {u"false"_s}},
        {"", "farmName", OverviewValueKind::None, true, {u"--"_s, Tone::Grey, true}},
        {nullptr, "farmName", OverviewValueKind::None, true, {u"farm_selection.unknownFarm"_s}},
        {99, "flockType", OverviewValueKind::None, true, {u"overview.farmType.mixed"_s}},
        {61, "majorityAnimalType", OverviewValueKind::None, true, {u"Chicken"_s}},
        {"x", "animalType", OverviewValueKind::None, true, {u"common.unknown"_s}},
    };
    // Text, colour and faintness are compared one by one, so a failure names the part that
    // differs.
    for (const Case &c : cases) {
        const ShownValue shown =
            formatOverviewValue(&c.value, QString::fromLatin1(c.key), c.kind, c.withFarm ? &farm : nullptr, kTypes, *t);
        EXPECT_EQ(shown.text, c.expected.text) << c.value.dump();
        EXPECT_EQ(shown.colour, c.expected.colour) << c.value.dump();
        EXPECT_EQ(shown.faint, c.expected.faint) << c.value.dump();
    }
    db::Farm plain;
    EXPECT_EQ(formatOverviewTemperature(plain, kTypes, 24.0), u"24.0°C"_s) << "no unit reads Celsius";
    // 24 degrees Celsius times 1.8 plus 32 is 75.2. The stored figure is in Celsius and is
    // converted only for display.
    EXPECT_EQ(formatOverviewTemperature(farm, kTypes, 24.0), u"75.2°F"_s);
    // No value at all reads as "--", whereas a JSON null for the same key reads as an unknown farm
    // in the cases above. The two must not be merged.
    EXPECT_EQ(formatOverviewValue(nullptr, u"farmName"_s, OverviewValueKind::None, &farm, kTypes, *t).text, u"--"_s);
}

TEST(OverviewRows, FeedFiguresNameTheirUnitsAndMoneySaysWhereItComesFrom)
{
    const auto en = locale::Translations::load(u"en"_s);
    std::vector<db::TypeRow> types = kTypes;
    // In a produce row the fourth field names the kind of unit the produce is measured in, where a
    // unit row has its symbol. The farm's own unit of that kind then supplies the symbol.
    types.push_back({40, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s, std::nullopt, true});
    types.push_back({41, u"Milk"_s, u"produce_type"_s, u"volume_unit"_s, std::nullopt, true});
    types.push_back({42, u"Meat"_s, u"produce_type"_s, u"weight_unit"_s, std::nullopt, true});
    types.push_back({53, u"Pound"_s, u"weight_unit"_s, u"lb"_s, std::nullopt, true});
    // The colour limits depend on the produce: 0.3 kg of feed is red for an egg, while 2.1 kg is
    // green for a kilogram of meat. A lower conversion is better, but a higher efficiency is: 0.5
    // is green and 0.3 orange for meat. Figures below 1 keep two decimals here and larger ones
    // keep one. For pounds 2.1 stays 2.1, since weight over weight is the same in either unit.
    struct Case {
        qint64 produce, weightUnit;
        double value;
        OverviewValueKind kind;
        ShownValue expected;
    } cases[] = {
        // 2.1 kg of feed for a kilogram of meat; 0.13 kg for an egg; 1.1 kg for a litre of milk.
        {42, 50, 2.1, OverviewValueKind::FeedConversion, {u"2.1 kg feed/kg"_s, Tone::Green}},
        {42, 53, 2.1, OverviewValueKind::FeedConversion, {u"2.1 lb feed/lb"_s, Tone::Green}},
        {42, 50, 3.6, OverviewValueKind::FeedConversion, {u"3.6 kg feed/kg"_s, Tone::Orange}},
        {40, 50, 0.13, OverviewValueKind::FeedConversion, {u"0.13 kg feed/unit"_s, Tone::Green}},
        {40, 50, 0.3, OverviewValueKind::FeedConversion, {u"0.30 kg feed/unit"_s, Tone::Red}},
        {41, 50, 1.1, OverviewValueKind::FeedConversion, {u"1.1 kg feed/L"_s, Tone::Green}},
        {41, 50, 1.7, OverviewValueKind::FeedConversion, {u"1.7 kg feed/L"_s, Tone::Yellow}},
        // The efficiency is the same figure turned round: 7.7 eggs for a kilogram of feed.
        {40, 50, 7.7, OverviewValueKind::FeedEfficiency, {u"7.7 units / kg feed"_s, Tone::Green}},
        {42, 50, 0.5, OverviewValueKind::FeedEfficiency, {u"0.50 kg / kg feed"_s, Tone::Green}},
        {42, 50, 0.3, OverviewValueKind::FeedEfficiency, {u"0.30 kg / kg feed"_s, Tone::Orange}},
        {42, 50, 0, OverviewValueKind::FeedEfficiency, {u"--"_s, Tone::Grey, true}},
    };
    for (const Case &c : cases) {
        db::Farm farm = farmWithUnits();
        farm.primaryProduceId = c.produce;
        farm.weightUnit = c.weightUnit;
        const json value = c.value;
        // Both kinds are read under the same key, so it is the kind and not the key that picks the
        // layout and the limits.
        const ShownValue shown = formatOverviewValue(&value, u"averageFeedConversionRatio"_s, c.kind, &farm, types, *en);
        EXPECT_EQ(shown, c.expected) << c.produce << " " << c.value;
    }

    // Production in the produce's own unit: 170 eggs, 12 L of milk, 4.26 eggs an animal.
    const auto produced = [&](qint64 produce, double v) {
        db::Farm farm = farmWithUnits();
        farm.primaryProduceId = produce;
        const json value = v;
        return formatOverviewValue(&value, u"productionOutput"_s, OverviewValueKind::Produce, &farm, types, *en).text;
    };
    // Eggs are plain counts: a whole number has no decimals and a broken one keeps one, so 4.26
    // reads 4.3. Milk and meat are divided by 1000 before the farm's unit is added.
    EXPECT_EQ(produced(40, 170.0), u"170"_s);
    EXPECT_EQ(produced(40, 4.26), u"4.3"_s);
    EXPECT_EQ(produced(41, 12000.0), u"12.0 L"_s);
    EXPECT_EQ(produced(42, 2500.0), u"2.5 kg"_s);

    // A money value is an object that carries its amount, where the amount comes from and its
    // currency. The source picks the row's label, not the layout of the figure.
    const json sales{{"amount", 1250.5}, {"source", "sales"}, {"currencySymbol", "KSh"}};
    const json estimate{{"amount", 6.0}, {"source", "estimate"}, {"currencySymbol", "$"}};
    const json farmSales{{"amount", 9.9}, {"source", "farmSales"}, {"currencySymbol", "$"}};
    const json loss{{"amount", -3.2}, {"source", "estimate"}, {"currencySymbol", "$"}};
    // These keys hold such money objects, so a row listed with another kind would not show its
    // amount. The loops go through every scope kind named here to catch one that was added with
    // the wrong kind.
    for (const char *scope : {"Farm", "Building", "Section", "Coop", "Flock", "Animal"}) {
        for (const OverviewPanel panel : {OverviewPanel::Statistics, OverviewPanel::Info}) {
            for (const OverviewRow &row : overviewRows(panel, QString::fromLatin1(scope))) {
                if (QLatin1String(row.dataKey) == QLatin1String("totalRevenue") ||
                    QLatin1String(row.dataKey) == QLatin1String("profitability"))
                    EXPECT_EQ(row.kind, OverviewValueKind::Currency) << scope << " " << row.dataKey;
            }
        }
    }
    // Keeps a reference to the last row, so the list has to outlive this statement; it would
    // dangle if the rows were handed out as a temporary list. The next line makes sure the last
    // row is still the revenue.
    const OverviewRow &revenue = overviewRows(OverviewPanel::Statistics, u"Coop"_s).back();
    ASSERT_STREQ(revenue.dataKey, "totalRevenue");
    const auto money = [&](const json &v) {
        return formatOverviewValue(&v, u"totalRevenue"_s, OverviewValueKind::Currency, nullptr, {}, *en).text;
    };
    // A default-constructed locale is a copy of the current default. Choosing the language for
    // figures changes that default for the whole process, so it is put back below for the tests
    // that follow.
    const QLocale before;
    locale::useLanguageForFigures(*en);
    // A currency symbol made of letters is set off by a space, "$" is not, and a minus goes before
    // the symbol.
    EXPECT_EQ(money(sales), u"KSh 1,250.50"_s);
    EXPECT_EQ(money(estimate), u"$6.00"_s);
    EXPECT_EQ(money(loss), u"-$3.20"_s);
    QLocale::setDefault(before);
    EXPECT_EQ(overviewRowLabelKey(revenue, &sales), u"overview.statistics.total_revenue"_s);
    EXPECT_EQ(overviewRowLabelKey(revenue, &estimate), u"overview.statistics.estimated_value"_s);
    EXPECT_EQ(overviewRowLabelKey(revenue, &farmSales), u"overview.statistics.farm_sales"_s);
    EXPECT_EQ(en->translate(overviewRowLabelKey(revenue, &estimate)), u"Estimated value"_s);
    // With no value yet there is no source to go by, so the row starts with its usual label.
    EXPECT_EQ(overviewRowLabelKey(revenue, nullptr), u"overview.statistics.total_revenue"_s);
    // The same money object under a key and kind that are not for money must not leak its amount
    // or its raw JSON into the cell.
    EXPECT_EQ(formatOverviewValue(&estimate, u"weatherForecast"_s, OverviewValueKind::None, nullptr, {}, *en),
              (ShownValue{u"Not available"_s, Tone::Grey, true}));
}

TEST(OverviewRows, DaysAgesAndWordsReadInTheChosenLanguage)
{
    const auto en = locale::Translations::load(u"en"_s);
    const auto de = locale::Translations::load(u"de"_s);
    // A plain date keeps its year. A date with a day count reads relative to today: -3 is "3 days
    // ago", 0 is "Today", and 13 days ahead is the day and month alone. An age counts months of 30
    // days: 355 is 11 times 30 plus 25. Words come either as texts or as codes, so "Never" and
    // "never" end up the same, while "layers" matches no code and passes through unchanged in both
    // languages.
    const struct {
        json value;
        const char *key;
        OverviewValueKind kind;
        QString english;
        QString german;
    } cases[] = {
        {"2024-03-07", "establishmentDate", OverviewValueKind::Date, u"Mar 7, 2024"_s, u"07.03.2024"_s},
        {json{{"date", "2026-12-14"}, {"inDays", -3}}, "lastVetVisit", OverviewValueKind::Date, u"3 days ago"_s,
         u"vor 3 Tagen"_s},
        {json{{"date", "2026-12-17"}, {"inDays", 0}}, "lastVetVisit", OverviewValueKind::Date, u"Today"_s, u"Heute"_s},
        {json{{"date", "2026-12-30"}, {"inDays", 13}}, "nextVaccineDue", OverviewValueKind::Date, u"Dec 30"_s,
         u"30.12."_s},
        {"Never", "lastVaccinationDate", OverviewValueKind::Date, u"Never"_s, u"Nie"_s},
        {355, "averageAge", OverviewValueKind::Time, u"11 mo, 25 days"_s, u"11 Mon., 25 Tage"_s},
        {4, "quarantineStatus", OverviewValueKind::None, u"4 quarantined"_s, u"4 in Quarantäne"_s},
        {"Layer", "productionStage", OverviewValueKind::None, u"Layer"_s, u"Legehenne"_s},
        {"Needs attention", "vaccinationStatus", OverviewValueKind::None, u"Needs attention"_s, u"Handlungsbedarf"_s},
        // the farm's own figures name their words by code
        {"never", "lastVaccinationDate", OverviewValueKind::Date, u"Never"_s, u"Nie"_s},
        {"kidLamb", "productionStage", OverviewValueKind::None, u"Kid/Lamb"_s, u"Zicklein/Lamm"_s},
        {"needsAttention", "vaccinationStatus", OverviewValueKind::None, u"Needs attention"_s, u"Handlungsbedarf"_s},
        {"unknown", "establishmentDate", OverviewValueKind::Date, u"Unknown"_s, u"Unbekannt"_s},
        {"layers", "productionStage", OverviewValueKind::None, u"layers"_s, u"layers"_s}, // no code: as it came
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The same value is formatted twice, and only the translations differ; there is no farm,
        // so no unit plays a part.
        EXPECT_EQ(formatOverviewValue(&c.value, key, c.kind, nullptr, kTypes, *en).text, c.english) << c.value.dump();
        EXPECT_EQ(formatOverviewValue(&c.value, key, c.kind, nullptr, kTypes, *de).text, c.german) << c.value.dump();
    }
}

TEST(OverviewRows, SpecialCellsAndTrends)
{
    // The cells share one signature, so a function pointer in the table picks the one to test.
    // Completion goes by the share done: 8 of 10 is orange, 9 of 10 green, and 0 of 0 is grey
    // because it has no share. For a trend the limit is applied before rounding: 0.05 still counts
    // as level although it prints as 0.1%, and 0.06 rises. A level trend has no plus sign, whereas
    // the signed percentage writes one even for 0.
    struct Case {
        json value;
        ShownValue (*cell)(const json *);
        ShownValue expected;
    } cases[] = {
        {json{{"completed", 8}, {"total", 10}}, overviewCompletionValue, {u"8/10"_s, Tone::Orange}},
        {json{{"completed", 9}, {"total", 10}}, overviewCompletionValue, {u"9/10"_s, Tone::Green}},
        {json{{"completed", 0}, {"total", 0}}, overviewCompletionValue, {u"0/0"_s, Tone::Grey}},
        {"66.7%", overviewCompletionValue, {u"66.7%"_s, Tone::Orange}},
        {"a lot", overviewCompletionValue, {u"--"_s, Tone::Grey, true}},
        {0, overviewSignedPercentValue, {u"+0.0%"_s, Tone::Green}},
        {-3.26, overviewSignedPercentValue, {u"-3.3%"_s, Tone::Red}},
        {json{{"percentage", 2.0}}, overviewSignedPercentValue, {u"+2.0%"_s, Tone::Green}},
        {0.05, overviewTrendValue, {u"→ 0.1%"_s, Tone::Grey}},
        {-0.05, overviewTrendValue, {u"→ -0.1%"_s, Tone::Grey}},
        {0.04, overviewTrendValue, {u"→ 0.0%"_s, Tone::Grey}},
        {0.06, overviewTrendValue, {u"↗️ +0.1%"_s, Tone::Green}},
        {-0.06, overviewTrendValue, {u"↘️ -0.1%"_s, Tone::Red}},
        {12, overviewTrendValue, {u"↗️ +12.0%"_s, Tone::Green}},
        {"up", overviewTrendValue, {u"--"_s, Tone::Grey, true}},
    };
    for (const Case &c : cases) {
        const ShownValue shown = c.cell(&c.value);
        EXPECT_EQ(shown.text, c.expected.text) << c.value.dump();
        EXPECT_EQ(shown.colour, c.expected.colour) << c.value.dump();
    }
    // A null pointer is a value that has not arrived and reads like one that cannot be understood.
    EXPECT_EQ(overviewTrendValue(nullptr).text, u"--"_s);

    const auto en = locale::Translations::load(u"en"_s);
    // The value may be a list, whose elements are counted, or the count itself. An empty list
    // reads as "--" but keeps the blue of the cell, and 1 takes the singular.
    const struct {
        json value;
        QString text;
    } actions[] = {{json::array(), u"--"_s}, {json::array({"a", "b", "c"}), u"3 actions"_s}, {1, u"1 action"_s}};
    for (const auto &a : actions) {
        EXPECT_EQ(overviewActionsValue(&a.value, *en), (ShownValue{a.text, Tone::Blue})) << a.value.dump();
    }
}

TEST(OverviewRows, RowBoxesStayBetween14And20)
{
    // The first number is shared out over the rows and held between the limits: 150 over 10 is 15,
    // 300 over 8 would be 37 and stops at 20, and 100 over 12 would be 8 and is raised to 14. In
    // that last case the rows need 168, more than they were given.
    EXPECT_EQ(overviewRowBoxHeight(150, 10), 15);
    EXPECT_EQ(overviewRowBoxHeight(300, 8), 20);
    EXPECT_EQ(overviewRowBoxHeight(100, 12), 14);
    // With no rows there is nothing to divide by, so the result is 0 and not the lower limit.
    EXPECT_EQ(overviewRowBoxHeight(100, 0), 0);
}


TEST(OverviewRows, FiguresAreWrittenTheLanguagesWayAndKeepTheirSignRightToLeft)
{
    // Kept to restore the process-wide default at the end. The checks in between only expect and
    // never return early, so the restoring line is always reached.
    const QLocale before;
    const auto de = locale::Translations::load(u"de"_s);
    const auto ar = locale::Translations::load(u"ar"_s);
    const json share = 2.5;
    const json sales{{"amount", 1250.5}, {"source", "sales"}, {"currencySymbol", "KSh"}};
    const json loss{{"amount", -3.2}, {"source", "sales"}, {"currencySymbol", "$"}};
    const json falling = -3.26;
    const auto cell = [&](const json &v, const char *key, OverviewValueKind kind, const locale::Translations &t) {
        return formatOverviewValue(&v, QString::fromLatin1(key), kind, nullptr, kTypes, t).text;
    };

    // Sets the number format, which is separate from the translations handed to each cell. Helpers
    // such as the percent and trend values take no translations and depend on this call alone.
    locale::useLanguageForFigures(*de);
    EXPECT_EQ(cell(share, "avgProductionPerAnimal", OverviewValueKind::None, *de), u"2,5"_s);
    // German puts a no-break space before the percent sign, so the sign cannot wrap onto a line of
    // its own; an ordinary space would fail the comparison.
    EXPECT_EQ(overviewPercentValue(10.8, u"allTimeDeathRate"_s).text, u"10,8\u00a0%"_s);
    EXPECT_EQ(cell(sales, "totalRevenue", OverviewValueKind::Currency, *de), u"KSh 1.250,50"_s);
    // The arrow is followed by U+FE0F, which asks for its emoji form. It is invisible but part of
    // the text being compared.
    EXPECT_EQ(overviewTrendValue(&falling).text, u"\u2198\uFE0F -3,3\u00a0%"_s);
    // The day's sanitation comes as a text share on a row of days: written as a share, not coloured.
    const json sanitation = "12.5%";
    const ShownValue cleaned = formatOverviewValue(&sanitation, u"dailySanitationStatus"_s, OverviewValueKind::Date,
                                                   nullptr, kTypes, *de);
    // The whole value is compared, so this also checks that the cell has neither a colour nor the
    // faint look.
    EXPECT_EQ(cleaned, (ShownValue{u"12,5\u00a0%"_s}));

    // Right to left, a loss and a falling share are one figure each: the sign stays before the number.
    locale::useLanguageForFigures(*ar);
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without them the surrounding
    // right-to-left text could move the minus to the other side of the number.
    const QString lri = QString(QChar(0x2066)), pdi = QString(QChar(0x2069));
    EXPECT_EQ(cell(loss, "totalRevenue", OverviewValueKind::Currency, *ar), lri + u"-$3.20"_s + pdi);
    EXPECT_EQ(overviewSignedPercentValue(&falling).text, lri + u"-3.3%"_s + pdi);
    // A ratio opens right to left with its figure first, its unit and the feed's words after it.
    const QString fsi = QString(QChar(0x2068)), rlm = QString(QChar(0x200F));
    db::Farm eggs = farmWithUnits();
    // Has to be the id of the produce row added below, as the type list shared by the tests has no
    // produce.
    eggs.primaryProduceId = 40;
    std::vector<db::TypeRow> types = kTypes;
    types.push_back({40, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s, std::nullopt, true});
    const json ratio = 0.17;
    // The figure and the unit are isolated separately, so each stays whole while the line as a
    // whole runs from right to left. The ratio 0.17 is below 1 and keeps two decimals.
    EXPECT_EQ(formatOverviewValue(&ratio, u"averageFeedConversionRatio"_s, OverviewValueKind::FeedConversion, &eggs,
                                  types, *ar)
                  .text,
              rlm + lri + u"0.17"_s + pdi + u" "_s + lri + u"kg"_s + pdi + u" علف"_s + fsi +
                  ar->translate(u"common.perUnit"_s) + pdi);
    // Without this, tests that run later in the process would write their figures the Arabic way.
    QLocale::setDefault(before);
}

} // namespace tolvane::dashboard::test
