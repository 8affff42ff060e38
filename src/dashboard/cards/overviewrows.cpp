/*
 * Holds the row tables of the overview's three panels and turns the JSON figures behind the rows
 * into text with a colour tone. A caller gets rows from overviewRows by panel and scope, asks
 * overviewRowAccess whether a row may appear, and then formats the row's figure.
 * formatOverviewValue covers ordinary cells, while completion, action, signed percentage and trend
 * figures have functions of their own. The tables and word lists are function-local statics, built
 * on first use and only read afterwards. Missing or unreadable figures mostly end in the same grey
 * "--".
 */
#include "dashboard/cards/overviewrows.h"

#include "dashboard/data/overviewrequests.h"

#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

using Kind = OverviewValueKind;
using Cell = OverviewCell;

constexpr OverviewTone kGreen = OverviewTone::Green;
constexpr OverviewTone kOrange = OverviewTone::Orange;
constexpr OverviewTone kYellow = OverviewTone::Yellow;
constexpr OverviewTone kRed = OverviewTone::Red;
constexpr OverviewTone kGrey = OverviewTone::Grey;
constexpr OverviewTone kBlue = OverviewTone::Blue;

// The shared result for a figure that is not there. The last member is set to true here and in
// `overviewNotAvailable`, which sets such results apart from a figure that merely happens to be
// grey, such as a completion of "0/0".
ShownValue absent()
{
    return {u"--"_s, kGrey, true};
}

// The Info rows, by their number.
const OverviewRow kInfo[] = {
    {},
    {"overview.details.completed_vs_total_activities", "completedVsTotalActivities", Cell::Completion, Kind::None, 638},
    {"overview.info.daily_sanitation_status", "dailySanitationStatus", Cell::Standard, Kind::Date, 638},
    {"overview.info.maintenance_score", "maintenanceScore", Cell::Standard, Kind::Percentage, 634},
    {"overview.info.next_vaccine_due", "nextVaccineDue", Cell::Standard, Kind::Date, 632},
    {"overview.info.overall_condition", "overallCondition", Cell::Standard, Kind::None, 634},
    {"overview.info.feed_type", "feedType", Cell::Standard, Kind::None, 625},
    {"overview.info.last_vet_visit", "lastVetVisit", Cell::Standard, Kind::Date, 632},
    {"overview.info.optimal_actions", "optimalActions", Cell::Actions, Kind::None, 635},
    {"overview.info.production_potential", "productionPotential", Cell::Standard, Kind::Percentage, 636},
    {"overview.info.profitability", "profitability", Cell::Standard, Kind::Currency, 634},
    {"overview.info.next_group_vaccination", "nextGroupVaccination", Cell::Standard, Kind::Date, 632},
    {"overview.info.performance_vs_industry", "performanceVsIndustry", Cell::SignedPercent, Kind::None, 639},
    {"overview.info.breeding_cycle_status", "breedingCycleStatus", Cell::Standard, Kind::None, 633},
    {"overview.info.feed_efficiency_rating", "feedEfficiencyRating", Cell::Standard, Kind::FeedEfficiency, 625},
    {"overview.info.risk_score", "riskScore", Cell::Standard, Kind::Percentage, 635},
    {"overview.info.ai_forecast", "aiForecast", Cell::Standard, Kind::None, 636},
    {"overview.info.performance_vs_expected", "performanceVsExpected", Cell::SignedPercent, Kind::None, 634},
    {"overview.info.staff_efficiency", "staffEfficiency", Cell::Standard, Kind::Percentage, 634},
    {"overview.info.temperature", "currentWeatherTemperature", Cell::Weather, Kind::Temperature, 637},
    {"overview.info.sustainability_score", "sustainabilityScore", Cell::Standard, Kind::Percentage, 637},
    {"overview.info.financial_health", "financialHealth", Cell::Standard, Kind::Percentage, 634},
    {"overview.info.weather_forecast", "weatherForecast", Cell::Weather, Kind::None, 636},
};

// Picks rows out of `kInfo` by index and keeps the order given. The table starts with an empty row
// so that numbers and indexes agree; a number must therefore lie between 1 and 22. Inserting a row
// in the middle of `kInfo` shifts the later ones and changes what every list in `infoRows` means,
// so new rows belong at the end.
std::vector<OverviewRow> info(std::initializer_list<int> numbers)
{
    std::vector<OverviewRow> out;
    for (const int n : numbers)
        out.push_back(kInfo[n]);
    return out;
}

const QHash<QString, std::vector<OverviewRow>> &infoRows()
{
    // The keys are scope type names and must match the caller's spelling and capitals exactly. The
    // numbers refer to `kInfo`: 8, for instance, is the optimal actions row, which closes each of
    // these lists except the farm's.
    static const QHash<QString, std::vector<OverviewRow>> rows{
        {u"Farm"_s, info({1, 2, 20, 21, 15, 14, 12, 16, 22, 19})},
        {u"Building"_s, info({1, 2, 3, 18, 7, 19, 15, 10, 16, 8})},
        {u"Section"_s, info({1, 2, 3, 18, 7, 15, 5, 10, 16, 8})},
        {u"Coop"_s, info({1, 2, 3, 7, 15, 17, 18, 5, 16, 8})},
        {u"Flock"_s, info({1, 3, 9, 10, 11, 12, 13, 14, 15, 16, 8})},
        {u"Animal"_s, info({1, 2, 3, 4, 5, 6, 7, 8})},
    };
    return rows;
}

// Builds a row with a standard cell, the cell type of all detail rows. The feature number comes
// before the kind here, while `stat` takes them the other way round.
OverviewRow detail(const char *label, const char *key, qint64 feature, Kind kind = Kind::None)
{
    return {label, key, Cell::Standard, kind, feature};
}

const QHash<QString, std::vector<OverviewRow>> &detailRows()
{
    // The first string of a row is its label's translation key, the second the name of the figure
    // in the data. The two vary independently: the farm and the section share the label
    // "animal_average_age", but the farm reads "averageAge" and the section "animalAverageAge".
    // Changing a label therefore must not change the data key, which `formatOverviewValue` also
    // uses to choose special cases.
    static const QHash<QString, std::vector<OverviewRow>> rows{
        {u"Farm"_s,
         {detail("overview.details.farm_id", "farmId", 629), detail("overview.details.farm_name", "farmName", 629),
          detail("overview.details.building_count", "buildingCount", 630),
          detail("overview.details.section_count", "sectionCount", 630),
          detail("overview.details.coop_count", "coopCount", 630),
          detail("overview.details.animal_count", "animalCount", 633),
          detail("overview.details.animal_average_age", "averageAge", 633, Kind::Time),
          detail("overview.details.majority_animals_type", "majorityAnimalType", 633),
          detail("overview.details.farm_manager", "farmManager", 631),
          detail("overview.details.farm_type", "farmType", 631)}},
        {u"Building"_s,
         {detail("overview.details.building_id", "buildingId", 629),
          detail("overview.details.building_name", "buildingName", 629),
          detail("overview.details.total_sections", "totalSections", 630),
          detail("overview.details.total_coops", "totalCoops", 630),
          detail("overview.details.animal_count", "animalCount", 633),
          detail("overview.details.average_age", "averageAge", 633, Kind::Time),
          detail("overview.details.overall_capacity", "overallCapacity", 630, Kind::Percentage),
          detail("overview.details.building_manager", "buildingManager", 631),
          detail("overview.details.majority_animals_type", "majorityAnimalType", 633)}},
        {u"Section"_s,
         {detail("overview.details.section_id", "sectionId", 629),
          detail("overview.details.section_name", "sectionName", 629),
          detail("overview.details.total_coops", "totalCoops", 630),
          detail("overview.details.animal_count", "animalCount", 633),
          detail("overview.details.animal_average_age", "animalAverageAge", 633, Kind::Time),
          detail("overview.details.primary_caretaker", "primaryCaretaker", 631),
          detail("overview.details.majority_animals_type", "majorityAnimalType", 633),
          detail("overview.details.building_name", "buildingName", 629),
          detail("overview.details.date_added", "dateAdded", 631, Kind::Date)}},
        {u"Coop"_s,
         {detail("overview.details.coop_id", "coopId", 629), detail("overview.details.coop_name", "coopName", 629),
          detail("overview.details.animal_count", "animalCount", 633),
          detail("overview.details.animal_average_age", "animalAverageAge", 633, Kind::Time),
          detail("overview.details.section_name", "sectionName", 629),
          detail("overview.details.building_name", "buildingName", 629),
          detail("overview.details.primary_caretaker", "primaryCaretaker", 631),
          detail("overview.details.majority_animals_type", "majorityAnimalType", 633),
          detail("overview.details.date_added", "dateAdded", 631, Kind::Date)}},
        {u"Flock"_s,
         {detail("overview.details.flock_id", "flockId", 629), detail("overview.details.flock_name", "flockName", 629),
          detail("overview.details.animals_count", "animalsCount", 633),
          detail("overview.details.flock_type", "flockType", 633),
          detail("overview.details.majority_animal_type", "majorityAnimalType", 633),
          detail("overview.details.average_age", "averageAge", 633, Kind::Time),
          detail("overview.details.production_stage", "productionStage", 633),
          detail("overview.details.establishment_date", "establishmentDate", 631, Kind::Date),
          detail("overview.details.primary_caretaker", "primaryCaretaker", 631),
          detail("overview.details.last_vaccination_date", "lastVaccinationDate", 632, Kind::Date)}},
        {u"Animal"_s,
         {detail("overview.details.animal_id", "animalId", 629), detail("overview.details.is_alive", "isAlive", 633),
          detail("overview.details.flock_type", "flockType", 633),
          detail("overview.details.flock_name", "flockName", 629),
          detail("overview.details.animal_age", "animalAge", 633, Kind::Time),
          detail("overview.details.animal_type", "animalType", 633),
          detail("overview.details.coop_name", "coopName", 629),
          detail("overview.details.section_name", "sectionName", 629),
          detail("overview.details.building_name", "buildingName", 629),
          detail("overview.details.vaccination_status", "vaccinationStatus", 632),
          detail("overview.details.quarantine_status", "quarantineStatus", 632),
          detail("overview.details.primary_caretaker", "primaryCaretaker", 631)}},
    };
    return rows;
}

// The cell type comes last because it is rarely given; trend rows pass it so that they are not
// treated as plain numbers.
OverviewRow stat(const char *name, const char *key, Kind kind, qint64 feature, Cell cell = Cell::Standard)
{
    return {name, key, cell, kind, feature};
}

// The eight statistics that open the list of every scope except the animal, whose list is written
// out in full in `statisticRows`.
const std::vector<OverviewRow> &firstStatistics()
{
    static const std::vector<OverviewRow> rows{
        stat("overview.statistics.ill_animals", "illAnimalsCount", Kind::None, 624),
        stat("overview.statistics.total_feed_intake", "totalFeedIntake", Kind::Weight, 625),
        stat("overview.statistics.total_water_intake", "totalWaterIntake", Kind::Volume, 625),
        stat("overview.statistics.average_weight", "averageWeight", Kind::Weight, 627),
        stat("overview.statistics.production_output", "productionOutput", Kind::Produce, 626),
        stat("overview.statistics.dead_animals_count", "deadAnimalsCount", Kind::None, 624),
        stat("overview.statistics.avg_production_per_animal", "avgProductionPerAnimal", Kind::Produce, 626),
        stat("overview.statistics.production_trend", "productionTrend", Kind::None, 626, Cell::Trend),
    };
    return rows;
}

// Copies the shared rows and appends the scope's own, so the shared table itself never changes.
// With three rows in `rest` the result has 8 + 3 = 11.
std::vector<OverviewRow> statistics(std::initializer_list<OverviewRow> rest)
{
    std::vector<OverviewRow> out = firstStatistics();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

const QHash<QString, std::vector<OverviewRow>> &statisticRows()
{
    // These four rows are named because several scopes use them: revenue closes five lists, for
    // example, and the revenue share appears for buildings and flocks. A change to one of them
    // reaches each scope that lists it.
    const OverviewRow deathRate = stat("overview.statistics.all_time_death_rate", "allTimeDeathRate", Kind::Percentage, 624);
    const OverviewRow conversion =
        stat("overview.statistics.average_feed_conversion_ratio", "averageFeedConversionRatio", Kind::FeedConversion, 625);
    const OverviewRow revenue = stat("overview.statistics.total_revenue", "totalRevenue", Kind::Currency, 628);
    const OverviewRow share = stat("overview.statistics.farm_revenue_share", "farmRevenueShare", Kind::Percentage, 628);
    // The animal's list starts with row 17 of `kInfo`, the performance against expectation, so
    // that row is shared between two panels. Its profitability row is a separate one: it has the
    // data key of `kInfo` row 10 but the feature number 628 instead of 634.
    static const QHash<QString, std::vector<OverviewRow>> rows{
        {u"Farm"_s, statistics({deathRate, conversion, revenue})},
        {u"Building"_s, statistics({conversion, share, revenue})},
        {u"Section"_s, statistics({conversion, revenue})},
        {u"Coop"_s, statistics({conversion, revenue})},
        {u"Flock"_s,
         statistics({deathRate, stat("overview.statistics.average_growth", "averageGrowth", Kind::Weight, 627), share,
                     revenue})},
        {u"Animal"_s,
         {kInfo[17], stat("overview.info.profitability", "profitability", Kind::Currency, 628),
          stat("overview.statistics.health_status", "healthStatus", Kind::None, 624),
          stat("overview.statistics.feed_intake", "dailyFeedIntake", Kind::Weight, 625),
          stat("overview.statistics.water_intake", "dailyWaterIntake", Kind::Volume, 625),
          stat("overview.statistics.current_weight", "currentWeight", Kind::Weight, 627),
          stat("overview.statistics.production_trend", "productionTrend", Kind::None, 626, Cell::Trend),
          stat("overview.statistics.production_output", "productionOutput", Kind::Produce, 626),
          stat("overview.statistics.mortality_status", "mortalityStatus", Kind::None, 624),
          stat("overview.statistics.growth_rate_trend", "growthRateTrend", Kind::None, 627, Cell::Trend)}},
    };
    return rows;
}

/// A number's own text: whole numbers in digits (ids among them, so without group separators), others in their
/// shortest form with at least one decimal, written the language's way.
QString numberText(const json &v)
{
    // Integers leave before the conversion to double, which would lose digits above 2^53, a real
    // risk for long ids.
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    const double d = v.get<double>();
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads "0.3" here, where
    // seventeen digits would show the error.
    const QString shortest = QString::number(d, 'g', 15);
    // Exponent forms and non-finite numbers have no decimal places to count, so they are returned
    // as they are.
    if (shortest.contains(u'e') || !std::isfinite(d))
        return shortest;
    // The decimals are counted from the short text and then used to write the number in the
    // language's form. "12.345" has size 6 and its point at 2, so 6 - 2 - 1 = 3 decimals; "3" has
    // no point and gets one decimal.
    const qsizetype point = shortest.indexOf(u'.');
    return locale::numberText(d, point < 0 ? 1 : int(shortest.size() - point - 1));
}

/// A share with one decimal ("12.5%", "12,5%"), as one figure inside a right-to-left line.
QString percentText(double percent, bool signedAlways = false)
{
    // A default-constructed QLocale is the application's default locale, so the separators follow
    // that setting.
    return locale::percentText(percent, 1, QLocale(), signedAlways);
}

/// Green at 90 and above, orange at 60, yellow at 40, red below.
OverviewTone ratingColour(double p)
{
    return p >= 90 ? kGreen : p >= 60 ? kOrange : p >= 40 ? kYellow : kRed;
}

/// The unit detail of the farm's primary produce ("weight_unit", "volume_unit", "count_unit", a unit); empty
/// without a farm row or a produce type.
QString primaryProduceUnit(const db::Farm *farm, std::span<const db::TypeRow> types)
{
    if (!farm)
        return {};
    // Both the id and the category must match, so a row of another category with the same id is
    // passed over. A matching row without a detail gives an empty text, which callers treat as
    // counted produce.
    for (const db::TypeRow &type : types) {
        if (type.typeId == farm->primaryProduceId && type.typeType == u"produce_type")
            return type.detail.value_or(QString());
    }
    return {};
}

/// "KSh 1,234.50", "$12.00", "-$3.20", with the language's separators.
QString moneyText(double amount, const QString &symbol)
{
    // The test for an empty symbol must come first, because back() needs at least one character.
    // Only the last character decides about the space: "KSh" ends in a letter and gets one, "$"
    // does not.
    const bool letters = !symbol.isEmpty() && symbol.back().isLetter();
    return locale::amountText(amount, symbol + (letters ? u" "_s : QString()));
}

/// The feed conversion or efficiency `v` (per the produce's reference unit: kg, L or one) in the farm's units.
ShownValue feedFigure(double v, bool conversion, const db::Farm *farm, std::span<const db::TypeRow> types,
                      const locale::Translations &t)
{
    if (!(v > 0) || !std::isfinite(v))
        return absent();
    const QString detail = primaryProduceUnit(farm, types);
    const QString feedUnit = farm ? locale::preferredWeightUnit(farm->weightUnit, types) : u"kg"_s;
    // Everything that is neither weighed nor measured by volume counts as pieces, including an
    // empty detail. Without a farm the detail is empty, so the figure is then given per piece with
    // feed in kilograms.
    const bool counted = detail != u"weight_unit" && detail != u"volume_unit";
    const QString produceUnit = counted ? QString() : farm ? locale::shownUnitOf(detail, *farm, types)
                                                           : detail == u"weight_unit" ? u"kg"_s : u"L"_s;
    // Kilograms of feed in the farm's weight unit; a kilogram or litre of produce in its shown unit.
    const double feedPerKg = locale::UnitConversion::fromBase(feedUnit, 1000.0).value_or(1.0);
    // How many kilograms or litres one shown produce unit holds: a pound gives about 453.6 / 1000
    // = 0.4536. Pieces need no conversion.
    const double referencePerShown =
        counted ? 1.0
                : locale::UnitConversion::toBase(produceUnit, 1.0).value_or(1000.0) / 1000.0;
    // Efficiency is the inverse of conversion, so it is turned round before rating. Both figures
    // for the same animals thus get the same tone: a conversion of 2 and an efficiency of 0.5 both
    // rate as 2 kg per unit.
    const double kgPerUnit = conversion ? v : 1.0 / v;
    const OverviewTone tone = feedConversionTone(kgPerUnit, detail);
    if (conversion) {
        // Feed is scaled to the farm's unit and produce to one shown unit. With 2 kg of feed per
        // kilogram and pounds on both sides, 2 × 2.2046 × 0.4536 is again about 2; with feed in
        // kilograms and produce in pounds it is 0.907, written with two decimals because it is
        // below 1.
        const double shown = v * feedPerKg * referencePerShown;
        return {locale::inLanguageDirection(t.translate(
                    u"overview.values.feedConversion"_s,
                    {{u"amount"_s, locale::figure(locale::numberText(shown, shown < 1 ? 2 : 1))},
                     {u"feedUnit"_s, locale::figure(feedUnit)},
                     {u"perProduce"_s, locale::isolated(locale::perUnitSuffix(detail, produceUnit, t))}})),
                tone};
    }
    // The inverse of the conversion case, so both factors divide. An efficiency of 0.5 with feed
    // in kilograms and produce in pounds becomes 0.5 / 1 / 0.4536, about 1.1 pounds per kilogram
    // of feed.
    const double shown = v / feedPerKg / referencePerShown;
    return {locale::inLanguageDirection(t.translate(
                u"overview.values.feedEfficiency"_s,
                {{u"amount"_s, locale::figure(locale::numberText(shown, shown < 1 ? 2 : 1))},
                 {u"produceUnit"_s, counted ? t.translate(u"overview.values.units"_s) : locale::figure(produceUnit)},
                 {u"feedUnit"_s, locale::figure(feedUnit)}})),
            tone};
}

} // namespace

// The normal tone gives an empty text, meaning no colour of its own. The switch has no default
// branch, so a compiler with the usual warnings on can point out a newly added tone.
QString overviewToneColour(OverviewTone tone)
{
    switch (tone) {
    case OverviewTone::Green: return u"#4caf50"_s;
    case OverviewTone::Orange: return u"#ff9800"_s;
    case OverviewTone::Yellow: return u"#ffeb3b"_s;
    case OverviewTone::Red: return u"#f44336"_s;
    case OverviewTone::Grey: return u"#9e9e9e"_s;
    case OverviewTone::Blue: return u"#2196f3"_s;
    case OverviewTone::Normal: break;
    }
    return {};
}

// Returns a reference into a static table, or to a static empty list for an unknown scope, so the
// result stays valid after the call. The scope type is matched exactly, capitals included. Just
// the table for the requested panel is built on its first use.
const std::vector<OverviewRow> &overviewRows(OverviewPanel panel, const QString &scopeType)
{
    static const std::vector<OverviewRow> none;
    const QHash<QString, std::vector<OverviewRow>> &table =
        panel == OverviewPanel::Info ? infoRows() : panel == OverviewPanel::Details ? detailRows() : statisticRows();
    const auto it = table.constFind(scopeType);
    return it == table.cend() ? none : *it;
}

// The finance right is checked before the feature. Without it a money row is hidden completely,
// label included, even when the feature is there; other rows whose feature is missing keep their
// label. Money rows are recognised by the revenue feature number or by their data key, because
// some, such as `kInfo` row 10, carry another feature number.
RowAccess overviewRowAccess(const OverviewRow &row, bool hasFeature, bool financeRight)
{
    if (!financeRight && (row.feature == kRevenueFeature || isOverviewMoneyKey(QString::fromLatin1(row.dataKey))))
        return RowAccess::Hidden;
    return hasFeature ? RowAccess::Shown : RowAccess::LabelOnly;
}

// Finds the translation key for a status in two passes: first the exact English word, then the
// bare code. "Needs attention" is found in the table, "needsAttention" in the set of codes, and
// both give "overview.status.needsAttention". Matching is case-sensitive; no match gives nullopt,
// and the caller then tries other readings of the text.
std::optional<QString> overviewStatusWordKey(const QString &text)
{
    static const QString StatusKeyPrefix = u"overview.status."_s;
    static const QHash<QString, QString> words{
        {u"Healthy"_s, u"overview.status.healthy"_s},
        {u"Ill"_s, u"overview.status.ill"_s},
        {u"Alive"_s, u"overview.status.alive"_s},
        {u"Dead"_s, u"overview.status.dead"_s},
        {u"Excellent"_s, u"overview.status.excellent"_s},
        {u"Good"_s, u"overview.status.good"_s},
        {u"Great"_s, u"overview.status.great"_s},
        {u"Ok"_s, u"overview.status.ok"_s},
        {u"Bad"_s, u"overview.status.bad"_s},
        {u"Critical"_s, u"overview.status.critical"_s},
        {u"Normal"_s, u"overview.status.normal"_s},
        {u"Unknown"_s, u"overview.status.unknown"_s},
        {u"Fair"_s, u"overview.status.fair"_s},
        {u"Needs attention"_s, u"overview.status.needsAttention"_s},
        {u"Few isolated"_s, u"overview.status.fewIsolated"_s},
        {u"Never"_s, u"overview.status.never"_s},
        {u"No scheduled"_s, u"overview.status.notScheduled"_s},
        {u"No recent visits"_s, u"overview.status.noRecentVisits"_s},
        {u"Chick"_s, u"overview.status.chick"_s},
        {u"Grower"_s, u"overview.status.grower"_s},
        {u"Layer"_s, u"overview.status.layer"_s},
        {u"Piglet"_s, u"overview.status.piglet"_s},
        {u"Finisher"_s, u"overview.status.finisher"_s},
        {u"Calf"_s, u"overview.status.calf"_s},
        {u"Heifer"_s, u"overview.status.heifer"_s},
        {u"Young"_s, u"overview.status.young"_s},
        {u"Kid/Lamb"_s, u"overview.status.kidLamb"_s},
        {u"Mature"_s, u"overview.status.mature"_s},
        {u"No animals"_s, u"overview.status.noAnimals"_s},
        {u"Small group"_s, u"overview.status.smallGroup"_s},
        {u"Growing flock"_s, u"overview.status.growingFlock"_s},
        {u"Mature breeding group"_s, u"overview.status.matureBreedingGroup"_s},
        {u"Poultry"_s, u"overview.farmType.poultry"_s},
        {u"Dairy"_s, u"overview.farmType.dairy"_s},
        {u"Livestock"_s, u"overview.farmType.livestock"_s},
        {u"Aquaculture"_s, u"overview.farmType.aquaculture"_s},
        {u"Mixed"_s, u"overview.farmType.mixed"_s},
        {u"Optimal Conditions"_s, u"overview.aiForecast.optimalConditions"_s},
        {u"Otimal Conditions"_s, u"overview.aiForecast.optimalConditions"_s},
        {u"Good Conditions"_s, u"overview.aiForecast.goodConditions"_s},
        {u"Fair Conditions"_s, u"overview.aiForecast.fairConditions"_s},
        {u"Poor Conditions"_s, u"overview.aiForecast.poorConditions"_s},
    };
    const auto it = words.constFind(text);
    if (it != words.cend())
        return *it;
    // The farm's own figures name their words by code, the key's last part ("never", "needsAttention").
    static const QSet<QString> codes = [] {
        // The codes are derived from the table, so a new status word brings its code along. Keys
        // outside the status prefix are left out, since the return below puts that prefix in front
        // of the code: "poultry" is not a code, although "Poultry" is a known word.
        QSet<QString> out;
        for (const QString &key : words)
            if (key.startsWith(StatusKeyPrefix))
                out.insert(key.mid(StatusKeyPrefix.size()));
        return out;
    }();
    if (codes.contains(text))
        return StatusKeyPrefix + text;
    return std::nullopt;
}

bool isOverviewTypeNameKey(const QString &dataKey)
{
    return dataKey == u"flockType" || dataKey == u"animalType" || dataKey == u"majorityAnimalType" ||
           dataKey == u"majorityAnimalsType";
}

// Translates a type id into its name by looking it up among the flock types for "flockType" and
// among the animal types for the other keys. A null value, a value that is not an integer and an
// unknown id share one fallback: "mixed" for a flock, "unknown" otherwise.
QString overviewTypeName(const QString &dataKey, const json *value, std::span<const db::TypeRow> types,
                         const locale::Translations &t)
{
    const bool flock = dataKey == u"flockType";
    if (value && value->is_number_integer()) {
        const QString category = flock ? u"flock_type"_s : u"animal_type"_s;
        for (const db::TypeRow &type : types) {
            if (type.typeId == value->get<qint64>() && type.typeType == category)
                return locale::localizedTypeName(type.typeName, type.typeType, type.isSystem, t);
        }
    }
    return t.translate(flock ? u"overview.farmType.mixed"_s : u"common.unknown"_s);
}

QString formatOverviewTemperature(const db::Farm &farm, std::span<const db::TypeRow> types, double celsius)
{
    QString symbol = u"°C"_s;
    // Stays at °C when the farm has chosen no unit, when the id is not among the types or when the
    // type's detail is empty.
    if (farm.temperatureUnit) {
        const auto it = std::find_if(types.begin(), types.end(),
                                     [&](const db::TypeRow &r) { return r.typeId == *farm.temperatureUnit; });
        if (it != types.end() && it->detail && !it->detail->isEmpty())
            symbol = *it->detail;
    }
    // The input is in Celsius and is converted for the exact symbol "°F": 25 becomes 25 × 9 / 5 +
    // 32 = 77.0.
    const double shown = symbol == u"°F" ? celsius * 9.0 / 5.0 + 32.0 : celsius;
    return locale::figure(locale::numberText(shown, 1) + symbol);
}

// Formats the value of a standard cell by going through the cases from special to general, the
// first match returning. Data keys with fixed rules come first, then missing values, then the JSON
// type: text, object, number, boolean. Within a type the row's kind chooses the form. The order
// matters, since later branches rely on earlier ones having removed nulls and special keys. `farm`
// may be null, in which case figures that need its units fall back to plain numbers.
ShownValue formatOverviewValue(const json *value, const QString &dataKey, OverviewValueKind kind, const db::Farm *farm,
                               std::span<const db::TypeRow> types, const locale::Translations &t)
{
    // Comes before the null check because `overviewTypeName` has its own wording for a missing
    // type, which "--" would otherwise replace.
    if (isOverviewTypeNameKey(dataKey))
        return {overviewTypeName(dataKey, value, types, t)};
    // These keys give the not-available text whatever value arrives, so they too must be tested
    // before the value is looked at.
    if (isOverviewStandInKey(dataKey))
        return overviewNotAvailable(t);
    // A farm without a name comes without one (no value at all is a figure not there yet).
    if (dataKey == u"farmName" && value && value->is_null())
        return {t.translate(u"farm_selection.unknownFarm"_s)};
    if (!value || value->is_null())
        return absent();
    // A working copy, so the caller's value stays untouched.
    json v = *value;
    // Money arrives with its currency and where it comes from.
    if (kind == Kind::Currency && v.is_object()) {
        // The check with contains() keeps operator[] from adding a null member to the copy. A
        // missing amount becomes a null value, which the number test below then rejects.
        const json &amount = v.contains("amount") ? v["amount"] : json();
        if (!amount.is_number())
            return absent();
        // The currency symbol is optional: a missing one, or one that is not text, leaves the
        // amount without a symbol. The type test is needed because get<std::string>() throws on
        // any other type.
        const QString symbol = v.contains("currencySymbol") && v["currencySymbol"].is_string()
                                   ? QString::fromStdString(v["currencySymbol"].get<std::string>())
                                   : QString();
        return {moneyText(amount.get<double>(), symbol)};
    }
    // A forecast arrives as a list of one text.
    if (v.is_array() && dataKey == u"aiForecast")
        v = v.empty() ? json() : v.front();
    // An empty text would leave a blank cell, so it is shown like a missing value.
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty()))
        return absent();
    if (v.is_string()) {
        const QString text = QString::fromStdString(v.get<std::string>());
        // Status words are tried before dates and percentages, because a date row can carry a
        // word: "Never" in place of the last vaccination day is translated here and does not reach
        // the date parser.
        if (const std::optional<QString> word = overviewStatusWordKey(text))
            return {t.translate(*word)};
        // Days arrive as "yyyy-MM-dd", to be written the language's way.
        if (kind == Kind::Date)
            if (const QDate day = QDate::fromString(text, Qt::ISODate); day.isValid())
                return {locale::dateText(day, locale::DateForm::MonthDayYear, t)};
        // A share that arrives as text ("12.5%", the day's sanitation) is written the language's way whatever the
        // row's kind; only a percentage row is coloured by it.
        if (const std::optional<ShownValue> p = overviewPercentText(text, dataKey))
            return kind == Kind::Percentage ? *p : ShownValue{p->text};
        // Names and other free text end up here unchanged, as does a date text that could not be
        // parsed.
        return {text};
    }
    // A day seen from today: its date and how far ahead of today it lies.
    if (kind == Kind::Date && v.is_object() && v.contains("inDays") && v["inDays"].is_number_integer()) {
        // The date may be missing or unreadable; an invalid QDate is then passed on together with
        // the number of days. The object counts as a day as soon as "inDays" is an integer.
        const QDate day = v.contains("date") && v["date"].is_string()
                              ? QDate::fromString(QString::fromStdString(v["date"].get<std::string>()), Qt::ISODate)
                              : QDate();
        return {locale::relativeDayText(v["inDays"].get<qint64>(), day, t)};
    }
    // The number is a count of quarantined animals and needs its plural form, so it is caught
    // before the general number branch would print bare digits.
    if (dataKey == u"quarantineStatus" && v.is_number_integer())
        return {locale::translateCount(t, u"overview.status.quarantined"_s, v.get<qint64>())};
    if (v.is_number()) {
        const double d = v.get<double>();
        // The sustainability score is a class of one to five, not a share.
        if (dataKey == u"sustainabilityScore")
            return {numberText(v) + u"/5"_s};
        // The formatter takes whole base units, so fractions are rounded first: 1234.6 goes in as
        // 1235. Without a farm this and the next two cases are skipped and the number is printed
        // by `numberText` at the end.
        if (farm && kind == Kind::Weight)
            return {locale::formatWeightForDisplay(qint64(std::llround(d)), *farm, types)};
        if (farm && kind == Kind::Volume)
            return {locale::formatVolumeForDisplay(qint64(std::llround(d)), *farm, types)};
        if (farm && kind == Kind::Temperature)
            return {formatOverviewTemperature(*farm, types, d)};
        if (kind == Kind::Percentage)
            return overviewPercentValue(d, dataKey);
        if (kind == Kind::FeedConversion || kind == Kind::FeedEfficiency)
            return feedFigure(d, kind == Kind::FeedConversion, farm, types, t);
        // A bare number carries no currency, so the amount appears without a symbol.
        if (kind == Kind::Currency)
            return {moneyText(d, QString())};
        // Production in the primary produce's unit: weighed and measured produce in the farm's units, counted
        // produce as a count.
        if (farm && kind == Kind::Produce) {
            // The kind says just "produce"; the farm's primary produce decides whether the number
            // is a weight, a volume or a count.
            const QString unit = primaryProduceUnit(farm, types);
            if (unit == u"weight_unit")
                return {locale::formatWeightForDisplay(qint64(std::llround(d)), *farm, types)};
            if (unit == u"volume_unit")
                return {locale::formatVolumeForDisplay(qint64(std::llround(d)), *farm, types)};
            // Whole counts are written without decimals and averages with one: 12 gives "12", 0.84
            // gives "0.8".
            return {locale::numberText(d, d == std::round(d) ? 0 : 1)};
        }
        if (kind == Kind::Time)
            return {locale::ageText(qint64(std::llround(d)), t)};
        // Reached by plain numbers such as ids and head counts, and by figures whose kind needs a
        // farm when none was given.
        return {numberText(v)};
    }
    if (v.is_boolean())
        return {v.get<bool>() ? u"true"_s : u"false"_s};
    // What is left are lists and objects no case above recognised; they are shown as their JSON
    // text.
    return {QString::fromStdString(v.dump())};
}

// Writes the share with one decimal and rates it, where high is good by default. The revenue share
// and the capacity get no rating, since neither end of their scale is better. For risk and death
// rate low is good, so the complement is rated: a risk of 30% counts as 70 and is orange, while a
// maintenance score of 30% is red.
ShownValue overviewPercentValue(double percent, const QString &dataKey)
{
    if (!std::isfinite(percent))
        return absent();
    const QString text = percentText(percent);
    if (dataKey == u"farmRevenueShare" || dataKey == u"overallCapacity")
        return {text};
    const bool risk = dataKey == u"riskScore" || dataKey == u"allTimeDeathRate";
    return {text, ratingColour(risk ? 100.0 - percent : percent)};
}

std::optional<ShownValue> overviewPercentText(const QString &text, const QString &dataKey)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.endsWith(u'%'))
        return std::nullopt;
    bool ok = false;
    const double p = trimmed.chopped(1).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return overviewPercentValue(p, dataKey);
}

ShownValue overviewNotAvailable(const locale::Translations &t)
{
    return {t.translate(u"overview.messages.notAvailable"_s), kGrey, true};
}

// `formatOverviewValue` asks this before it looks at the value. Adding a key here therefore
// replaces that row's figure with the not-available text even when data arrives for it.
bool isOverviewStandInKey(const QString &dataKey)
{
    return dataKey == u"aiForecast" || dataKey == u"weatherForecast" || dataKey == u"currentWeatherTemperature" ||
           dataKey == u"temperature";
}

// The revenue row changes its label with the origin of the figure: "estimate" and "farmSales" have
// labels of their own. A bare number, a missing source or another source keeps the row's normal
// label.
QString overviewRowLabelKey(const OverviewRow &row, const json *value)
{
    const QString own = QString::fromLatin1(row.labelKey);
    if (QLatin1String(row.dataKey) != QLatin1String("totalRevenue") || !value || !value->is_object() ||
        !value->contains("source") || !(*value)["source"].is_string())
        return own;
    // The value has been tested to be an object with a text source, so reading it cannot throw. On
    // a const json, operator[] with a missing key is undefined, which is why contains() was asked
    // first.
    const std::string source = (*value)["source"].get<std::string>();
    if (source == "estimate")
        return u"overview.statistics.estimated_value"_s;
    if (source == "farmSales")
        return u"overview.statistics.farm_sales"_s;
    return own;
}

// Rates kilograms of feed per kilogram, litre or piece against a reference for that unit; less
// feed is better. 3.6 kg per kilogram of produce is 3.6 / 3.0 = 1.2 and orange, 0.22 kg per piece
// is 0.22 / 0.16 = 1.375 and yellow. Details other than weight and volume use the reference for
// pieces.
OverviewTone feedConversionTone(double kgPerUnit, const QString &unitDetail)
{
    const double reference = unitDetail == u"weight_unit" ? 3.0 : unitDetail == u"volume_unit" ? 1.2 : 0.16;
    const double r = kgPerUnit / reference;
    return r <= 1.0 ? kGreen : r <= 1.25 ? kOrange : r <= 1.5 ? kYellow : kRed;
}

// Accepts two forms of the same figure: an object with integer counts, shown as "done/total", or a
// ready percentage text. An object lacking either count, and any other value, gives "--".
ShownValue overviewCompletionValue(const json *value)
{
    if (value && value->is_object() && value->contains("completed") && value->contains("total") &&
        (*value)["completed"].is_number_integer() && (*value)["total"].is_number_integer()) {
        const qint64 done = (*value)["completed"].get<qint64>();
        const qint64 total = (*value)["total"].get<qint64>();
        const QString text = QString::number(done) + u'/' + QString::number(total);
        // Returning here keeps the division below from meeting a total of zero; the counts are
        // still shown, as "0/0".
        if (total < 1)
            return {text, kGrey};
        const double r = double(done) / double(total) * 110.0;
        return {text, r >= 90 ? kGreen : r >= 70 ? kOrange : kRed};
    }
    // The activity batch delivers the share as a percentage text ("66.7%"): a percentage like any other.
    if (value && value->is_string()) {
        // The data key passed on is one that `overviewPercentValue` rates directly, so "66.7%"
        // comes out orange.
        if (const std::optional<ShownValue> p =
                overviewPercentText(QString::fromStdString(value->get<std::string>()), u"completedVsTotalActivities"_s))
            return *p;
    }
    return absent();
}

// The value may be a list of actions, whose length counts, or the count itself. Anything else
// leaves the count at 0. Nothing to do shows a blue "--" without the flag that `absent` sets, so
// it is not marked as a missing figure.
ShownValue overviewActionsValue(const json *value, const locale::Translations &t)
{
    qint64 count = 0;
    if (value && value->is_array())
        count = qint64(value->size());
    else if (value && value->is_number_integer())
        count = value->get<qint64>();
    if (count > 0)
        return {locale::translateCount(t, u"overview.status.actionCount"_s, count), kBlue};
    return {u"--"_s, kBlue};
}

// Takes either a bare number or an object holding it under "percentage"; the pointer refers into
// the caller's value, so nothing is copied. The sign is always written, and zero counts as green.
ShownValue overviewSignedPercentValue(const json *value)
{
    const json *number = value;
    if (value && value->is_object() && value->contains("percentage"))
        number = &(*value)["percentage"];
    if (!number || !number->is_number())
        return absent();
    const double d = number->get<double>();
    return {percentText(d, true), d >= 0 ? kGreen : kRed};
}

// Chooses an arrow and a tone by direction. Changes from -0.05 to 0.05 count as flat, so a value
// such as 0.04, which one decimal shows as 0.0, gets no rising arrow. The plus sign is requested
// for rising values; falling ones bring their own minus.
ShownValue overviewTrendValue(const json *value)
{
    if (!value || !value->is_number())
        return absent();
    const double d = value->get<double>();
    if (d > 0.05)
        return {u"\u2197\uFE0F "_s + percentText(d, true), kGreen};
    if (d < -0.05)
        return {u"\u2198\uFE0F "_s + percentText(d), kRed};
    return {u"\u2192 "_s + percentText(d), kGrey};
}

// Shares the height evenly by integer division and keeps each row between 14 and 20. Ten rows in
// 150 get 15 each, in 400 they stop at 20, and in 60 they stay at 14 and together need 140. The
// check for zero rows must come first because of the division.
int overviewRowBoxHeight(int available, int rows)
{
    if (rows <= 0)
        return 0;
    return std::clamp(available / rows, 14, 20);
}

} // namespace tolvane::dashboard
