/*
 * Answers, from three constant tables, which feature code gates a request and whether a change of
 * farm collections touches it. One table maps request names to codes, a second maps request names
 * to data fields, and a third maps collections to the data fields they feed. isAffectedBy joins
 * the last two on the field's spelling: it takes the request's fields and looks for a changed
 * collection that lists one of them. Nothing but equal text links the tables, so a field spelled
 * differently in one of them finds no match and raises no error. The tables are only read, and no
 * lookup depends on an earlier call.
 */
#include "dashboard/data/cardtables.h"

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

using Row = std::pair<QString, QStringList>;

// The name is a plain UTF-16 pointer rather than a QString so that the table can be constexpr. It
// must end in a null character, because the lookup builds a QStringView from the bare pointer and
// finds the length that way.
struct Gate {
    const char16_t *name;
    qint64 code;
};
// Names are matched one by one from the top, so the order of rows carries no meaning as long as
// each name stands here once. A request can have a row in the field table and none here, as
// RequestOverviewData does; it then has no gate.
constexpr Gate GateTable[] = {
    {u"RequestFarmDashboardData", 601},        {u"RequestActivityDashboardData", 701},
    {u"RequestScheduledActivitiesData", 702},  {u"RequestFinanceDashboardData", 801},
    {u"RequestCashFlowChartData", 802},        {u"RequestOperatingCostsData", 803},
    {u"RequestBalanceProjectionChartData", 804}, {u"RequestSourceOfIncomeData", 805},
    {u"RequestRecentTransactionsData", 806},   {u"RequestHealthTrendChartData", 902},
    {u"RequestProductionTrendChartData", 903}, {u"RequestInventoryInfoData", 904},
    {u"RequestFeedWeightTrendData", 905},      {u"RequestFarmVisitData", 906},
    {u"RequestProduceSalesData", 908},         {u"RequestDataReportsData", 907},
};

// Each row pairs a request name with its fields. The fields matter to isAffectedBy only where a
// collection row lists the same text, so a field added here usually needs its counterpart in
// collectionFieldTable.
const std::vector<Row> &requestFieldTable()
{
    // Built once, on the first call, and kept until the program ends; the language makes that
    // first initialisation safe for concurrent callers. Being const afterwards, it can be read
    // without a lock.
    static const std::vector<Row> rows{
        {u"RequestOverviewData"_s,
         {u"farmId"_s, u"farmName"_s, u"farmType"_s, u"buildingCount"_s, u"sectionCount"_s, u"coopCount"_s,
          u"animalCount"_s, u"animalAverageAge"_s, u"majorityAnimalsType"_s, u"buildingId"_s, u"buildingName"_s,
          u"totalSections"_s, u"totalCoops"_s, u"sectionId"_s, u"sectionName"_s, u"coopId"_s, u"coopName"_s,
          u"animalId"_s, u"isAlive"_s, u"flockType"_s, u"animalType"_s, u"location"_s,
          u"percentageHealthyAnimals"_s, u"averageWeight"_s, u"averageGrowth"_s, u"allTimeDeathRate"_s,
          u"healthStatus"_s, u"healthTrend"_s, u"productionOutput"_s, u"avgProductionPerAnimal"_s,
          u"productionTrend"_s, u"mortalityRate"_s}},
        {u"RequestFarmDashboardData"_s,
         {u"dailyIncomeData"_s, u"dailyExpensesData"_s, u"dailyProduceData"_s, u"dailySoldProduceData"_s,
          u"dailyFeedData"_s, u"feedStockData"_s, u"dailyIllnessData"_s, u"dailyMortalityData"_s,
          u"completedVsTotalActivities"_s, u"activityProduceCollectionCompletion"_s, u"activityFeedingCompletion"_s,
          u"activitySanitationCompletion"_s, u"activityHealthCheckCompletion"_s, u"weatherForecast"_s,
          u"currentWeatherTemperature"_s, u"sustainabilityScore"_s, u"operationalEfficiency"_s}},
        {u"RequestFinanceDashboardData"_s, {u"balanceData"_s, u"monthlyIncomeData"_s, u"monthlyExpensesData"_s}},
        {u"RequestCashFlowChartData"_s, {u"cashFlowPast30DaysData"_s, u"cashFlowPast12MonthsData"_s}},
        {u"RequestRecentTransactionsData"_s, {u"recentTransactionsData"_s}},
        {u"RequestOperatingCostsData"_s, {u"operatingCostsCategoriesData"_s, u"operatingCostsLabelsData"_s}},
        {u"RequestSourceOfIncomeData"_s, {u"sourceOfIncomeCategoriesData"_s, u"sourceOfIncomeLabelsData"_s}},
        {u"RequestBalanceProjectionChartData"_s,
         {u"balanceProjectionChartData"_s, u"balance30Ago"_s, u"balance15Ago"_s, u"balanceIn15"_s,
          u"balanceIn30"_s, u"cumulativeTransactionTotals"_s, u"dailyNetChanges"_s,
          u"transactionPatternAnalysis"_s}},
        {u"RequestPaginatedTransactionsData"_s,
         {u"paginatedTransactionsData"_s, u"transactionsPaginationData"_s, u"transactionsSearchData"_s,
          u"transactionsFilterData"_s}},
        {u"RequestActivityDashboardData"_s,
         {u"completedVsTotalActivities"_s, u"activityProduceCollectionCompletion"_s, u"activityFeedingCompletion"_s,
          u"activitySanitationCompletion"_s, u"activityHealthCheckCompletion"_s, u"activityCompletionTrend"_s,
          u"activityEfficiencyScore"_s, u"staffPerformanceMetrics"_s, u"maintenanceScore"_s,
          u"operationalEfficiency"_s}},
        {u"RequestScheduledActivitiesData"_s, {u"scheduledActivitiesData"_s}},
        {u"RequestAllScheduledActivitiesData"_s, {u"allScheduledActivitiesData"_s}},
        {u"RequestActiveActivitySchedulesData"_s, {u"activeActivitySchedulesData"_s}},
        {u"RequestAllActiveActivitySchedulesData"_s, {u"allActiveActivitySchedulesData"_s}},
        {u"RequestActivityCompletionChartData"_s,
         {u"activityCompletionTrendData"_s, u"activityCompletionCumulativeData"_s}},
        {u"RequestStaffCompletionChartData"_s,
         {u"staffCompletionCurrentMonthData"_s, u"staffCompletionLast60DaysData"_s}},
        {u"RequestStaffCompletionTimeChartData"_s,
         {u"staffCompletionTimeCurrentMonthData"_s, u"staffCompletionTimeLast60DaysData"_s}},
        {u"RequestHealthTrendChartData"_s,
         {u"healthTrendPast30DaysData"_s, u"healthTrendPast12MonthsData"_s, u"healthTrendCustomRangeData"_s,
          u"mortalityCountsByDate"_s, u"mortalityCountsByMonth"_s, u"illnessCountsByDate"_s,
          u"illnessCountsByMonth"_s, u"healthAnalyticsData"_s}},
        {u"RequestProduceSalesData"_s, {u"produceSalesData"_s, u"recentProduceSalesData"_s}},
        {u"RequestDataReportsData"_s, {u"dataReportsData"_s, u"recentDataReportsData"_s}},
    };
    return rows;
}

/// The ten activity and staff fields that close the sets of buildings, sections, coops, flocks and animals.
QStringList activityFields()
{
    // A field added or removed here changes five collections at once. The rows for activityMasters
    // and activityCompletions spell out their own lists because they differ: the first lacks
    // activityCompletionTrendData, and the second lacks scheduledActivitiesData. With these
    // fields, a change of "coops" alone reaches RequestAllScheduledActivitiesData through
    // allScheduledActivitiesData.
    return {u"scheduledActivitiesData"_s,        u"allScheduledActivitiesData"_s,
            u"activeActivitySchedulesData"_s,    u"allActiveActivitySchedulesData"_s,
            u"activityCompletionTrendData"_s,    u"activityCompletionCumulativeData"_s,
            u"staffCompletionCurrentMonthData"_s, u"staffCompletionLast60DaysData"_s,
            u"staffCompletionTimeCurrentMonthData"_s, u"staffCompletionTimeLast60DaysData"_s};
}

// Read from collection to fields, the reverse of how a card thinks of them. One field may stand
// under several collections, and each of those must list it, or a change there leaves the cards
// showing it as they are. For example, feedStockData stands under feedProduceWeightReports,
// inventories and itemMovements, so a change of any one of the three reaches
// RequestFarmDashboardData.
const std::vector<Row> &collectionFieldTable()
{
    // Rows that append the shared activity fields name QStringList explicitly, since a bare braced
    // list cannot be an operand of +. The entitySyncs row is empty on purpose of its data: a
    // change naming only that collection matches no field and so affects no request, just as a
    // collection without a row does.
    static const std::vector<Row> rows{
        {u"farms"_s,
         {u"farmId"_s, u"farmName"_s, u"farmType"_s, u"buildingCount"_s, u"sectionCount"_s, u"coopCount"_s,
          u"animalCount"_s, u"animalAverageAge"_s, u"majorityAnimalsType"_s, u"weatherForecast"_s,
          u"currentWeatherTemperature"_s, u"sustainabilityScore"_s, u"operationalEfficiency"_s,
          u"preferredProduceTypeId"_s, u"farmSettingsData"_s, u"farmPreferencesData"_s}},
        {u"buildings"_s,
         QStringList{u"buildingId"_s, u"buildingName"_s, u"totalSections"_s, u"totalCoops"_s, u"animalCount"_s,
                     u"averageAge"_s, u"overallCapacity"_s, u"buildingManager"_s, u"majorityAnimalsType"_s,
                     u"constructionYear"_s, u"buildingCount"_s, u"location"_s, u"dateAdded"_s} +
             activityFields()},
        {u"sections"_s,
         QStringList{u"sectionId"_s, u"sectionName"_s, u"totalCoops"_s, u"animalCount"_s, u"animalAverageAge"_s,
                     u"primaryCaretaker"_s, u"majorityAnimalsType"_s, u"location"_s, u"dateAdded"_s,
                     u"sectionCount"_s, u"totalSections"_s} +
             activityFields()},
        {u"coops"_s,
         QStringList{u"coopId"_s, u"coopName"_s, u"animalCount"_s, u"animalAverageAge"_s, u"primaryCaretaker"_s,
                     u"majorityAnimalsType"_s, u"location"_s, u"dateAdded"_s, u"coopCount"_s, u"totalCoops"_s} +
             activityFields()},
        {u"paths"_s, {u"location"_s, u"animalCount"_s, u"buildingCount"_s, u"sectionCount"_s, u"coopCount"_s}},
        {u"flocks"_s,
         QStringList{u"flockId"_s, u"flockName"_s, u"animalsCount"_s, u"flockType"_s, u"majorityAnimalType"_s,
                     u"averageAge"_s, u"establishmentDate"_s, u"primaryCaretaker"_s, u"lastVaccinationDate"_s,
                     u"animalCount"_s, u"animalAverageAge"_s, u"majorityAnimalsType"_s} +
             activityFields()},
        {u"animals"_s,
         QStringList{u"animalId"_s, u"isAlive"_s, u"flockType"_s, u"animalType"_s, u"location"_s,
                     u"vaccinationStatus"_s, u"quarantineStatus"_s, u"primaryCaretaker"_s, u"productionStage"_s,
                     u"animalCount"_s, u"animalsCount"_s, u"animalAverageAge"_s, u"averageAge"_s,
                     u"majorityAnimalsType"_s, u"majorityAnimalType"_s, u"percentageHealthyAnimals"_s,
                     u"averageWeight"_s, u"averageGrowth"_s, u"allTimeDeathRate"_s, u"breedingCycleStatus"_s,
                     u"healthStatus"_s, u"healthTrend"_s, u"isHealthy"_s, u"isVaccinated"_s, u"isQuarantined"_s,
                     u"needsAttention"_s, u"isPregnant"_s, u"isLactating"_s, u"isReproductiveAge"_s,
                     u"nextVaccineDue"_s, u"nextGroupVaccination"_s, u"lastVetVisit"_s, u"overallCondition"_s,
                     u"activeAlertsCount"_s, u"riskScore"_s, u"productionOutput"_s, u"avgProductionPerAnimal"_s,
                     u"productionTrend"_s, u"productionPotential"_s, u"performanceVsIndustry"_s,
                     u"performanceVsExpected"_s, u"mortalityRate"_s} +
             activityFields()},
        {u"activityMasters"_s,
         {u"completedVsTotalActivities"_s, u"activityProduceCollectionCompletion"_s, u"activityFeedingCompletion"_s,
          u"activitySanitationCompletion"_s, u"activityHealthCheckCompletion"_s, u"activityCompletionTrend"_s,
          u"activityEfficiencyScore"_s, u"scheduledActivitiesData"_s, u"allScheduledActivitiesData"_s,
          u"activeActivitySchedulesData"_s, u"allActiveActivitySchedulesData"_s, u"staffPerformanceMetrics"_s,
          u"staffEfficiency"_s, u"staffCompletionCurrentMonthData"_s, u"staffCompletionLast60DaysData"_s,
          u"staffCompletionTimeCurrentMonthData"_s, u"staffCompletionTimeLast60DaysData"_s, u"maintenanceScore"_s,
          u"operationalEfficiency"_s, u"optimalActions"_s, u"aiForecast"_s, u"activityTimeDeviationData"_s,
          u"onTimeCompletionRate"_s, u"resourceUtilizationRate"_s}},
        {u"activityCompletions"_s,
         {u"completedVsTotalActivities"_s, u"activityProduceCollectionCompletion"_s, u"activityFeedingCompletion"_s,
          u"activitySanitationCompletion"_s, u"activityHealthCheckCompletion"_s, u"activityCompletionTrend"_s,
          u"activityCompletionTrendData"_s, u"activityCompletionCumulativeData"_s, u"staffPerformanceMetrics"_s,
          u"staffEfficiency"_s, u"staffCompletionCurrentMonthData"_s, u"staffCompletionLast60DaysData"_s,
          u"staffCompletionTimeCurrentMonthData"_s, u"staffCompletionTimeLast60DaysData"_s,
          u"activityEfficiencyScore"_s, u"operationalEfficiency"_s, u"optimalActions"_s,
          u"activityTimeDeviationData"_s, u"onTimeCompletionRate"_s, u"resourceUtilizationRate"_s}},
        {u"feedProduceWeightReports"_s,
         {u"dailyFeedIntake"_s, u"totalFeedIntake"_s, u"dailyFeedData"_s, u"feedStockData"_s, u"feedType"_s,
          u"averageFeedConversionRatio"_s, u"feedEfficiencyRating"_s, u"productionOutput"_s, u"dailyProduceData"_s,
          u"dailySoldProduceData"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"productionPotential"_s,
          u"currentWeight"_s, u"averageWeight"_s, u"growthRateTrend"_s, u"averageGrowth"_s, u"dailyWaterIntake"_s,
          u"totalWaterIntake"_s, u"preferredProduceTypeId"_s}},
        {u"animalFeedProduceWeightDirects"_s,
         {u"dailyFeedIntake"_s, u"dailyWaterIntake"_s, u"currentWeight"_s, u"productionOutput"_s,
          u"growthRateTrend"_s, u"averageFeedConversionRatio"_s, u"feedEfficiencyRating"_s, u"totalFeedIntake"_s,
          u"totalWaterIntake"_s, u"averageWeight"_s, u"avgProductionPerAnimal"_s, u"averageGrowth"_s}},
        {u"inventories"_s,
         {u"feedStockData"_s, u"feedType"_s, u"dailyReportStatus"_s, u"optimalActions"_s, u"activeAlertsCount"_s}},
        {u"dailyHealthStatuses"_s,
         {u"healthStatus"_s, u"percentageHealthyAnimals"_s, u"healthTrend"_s, u"dailyIllnessData"_s,
          u"illnessCount"_s, u"majorIllnessCount"_s, u"dailyReportStatus"_s, u"overallCondition"_s,
          u"activeAlertsCount"_s, u"riskScore"_s, u"healthTrendChartData"_s, u"healthAnalyticsData"_s}},
        {u"illnessReports"_s,
         {u"healthStatus"_s, u"percentageHealthyAnimals"_s, u"illnessCount"_s, u"majorIllnessCount"_s,
          u"healthTrend"_s, u"dailyIllnessData"_s, u"overallCondition"_s, u"activeAlertsCount"_s, u"riskScore"_s,
          u"optimalActions"_s, u"healthTrendChartData"_s, u"healthAnalyticsData"_s, u"illnessCountsByDate"_s,
          u"illnessCountsByMonth"_s, u"illnessTrendData"_s}},
        {u"medicationApplications"_s,
         {u"healthStatus"_s, u"vaccinationStatus"_s, u"nextVaccineDue"_s, u"nextGroupVaccination"_s,
          u"lastVetVisit"_s, u"healthTrend"_s, u"overallCondition"_s, u"optimalActions"_s}},
        {u"dailySanitationStatuses"_s,
         {u"dailySanitationStatus"_s, u"maintenanceScore"_s, u"overallCondition"_s, u"dailyReportStatus"_s,
          u"operationalEfficiency"_s, u"optimalActions"_s}},
        {u"itemMovements"_s, {u"feedStockData"_s, u"feedType"_s, u"operationalEfficiency"_s, u"optimalActions"_s}},
        {u"farmVisits"_s, {u"lastVetVisit"_s, u"staffEfficiency"_s, u"operationalEfficiency"_s, u"optimalActions"_s}},
        {u"mortalityReports"_s,
         {u"mortalityRate"_s, u"allTimeDeathRate"_s, u"dailyMortalityData"_s, u"healthStatus"_s, u"healthTrend"_s,
          u"overallCondition"_s, u"activeAlertsCount"_s, u"riskScore"_s, u"optimalActions"_s,
          u"healthTrendChartData"_s, u"healthAnalyticsData"_s, u"mortalityCountsByDate"_s,
          u"mortalityCountsByMonth"_s, u"mortalityTrendData"_s}},
        {u"produceSales"_s,
         {u"produceSalesData"_s, u"recentProduceSalesData"_s, u"totalRevenue"_s, u"farmRevenueShare"_s,
          u"dailyProduceData"_s, u"dailySoldProduceData"_s}},
        {u"accounts"_s,
         {u"balanceData"_s, u"currentBalance"_s, u"balance30Ago"_s, u"balance15Ago"_s, u"balanceIn15"_s,
          u"balanceIn30"_s, u"financialHealth"_s, u"profitability"_s, u"totalRevenue"_s, u"farmRevenueShare"_s,
          u"recentTransactionsData"_s, u"accountCurrencyInfo"_s, u"currencyConversionRates"_s,
          u"defaultCurrency"_s, u"currencySymbol"_s, u"accountCurrency"_s, u"accountRateMultiplier"_s,
          u"accountCurrencyMapping"_s, u"allAccountsData"_s}},
        {u"transactions"_s,
         {u"dailyIncomeData"_s, u"monthlyIncomeData"_s, u"sourceOfIncomeCategoriesData"_s,
          u"sourceOfIncomeLabelsData"_s, u"dailyExpensesData"_s, u"monthlyExpensesData"_s,
          u"operatingCostsCategoriesData"_s, u"operatingCostsLabelsData"_s, u"cashFlowPast30DaysData"_s,
          u"cashFlowPast12MonthsData"_s, u"balanceProjectionChartData"_s, u"recentTransactionsData"_s,
          u"paginatedTransactionsData"_s, u"financialHealth"_s, u"profitability"_s, u"totalRevenue"_s,
          u"farmRevenueShare"_s, u"balance30Ago"_s, u"balance15Ago"_s, u"balanceIn15"_s, u"balanceIn30"_s,
          u"cumulativeTransactionTotals"_s, u"dailyNetChanges"_s, u"transactionPatternAnalysis"_s,
          u"dailyCashFlowData"_s, u"monthlyCashFlowData"_s, u"dailyNetChangesData"_s, u"cumulativeBalanceData"_s,
          u"transactionsPaginationData"_s, u"transactionsSearchData"_s, u"transactionsFilterData"_s}},
        {u"staffs"_s,
         {u"primaryCaretaker"_s, u"buildingManager"_s, u"staffEfficiency"_s, u"staffPerformanceMetrics"_s,
          u"staffCompletionCurrentMonthData"_s, u"staffCompletionLast60DaysData"_s,
          u"staffCompletionTimeCurrentMonthData"_s, u"staffCompletionTimeLast60DaysData"_s,
          u"operationalEfficiency"_s, u"optimalActions"_s}},
        {u"entitySyncs"_s, {}},
    };
    return rows;
}

} // namespace

// Scans the gate table from the top and compares whole names, case included.
// RequestCashFlowChartData gives 802, while RequestOverviewData has no row and gives no value. A
// caller must keep "no value" apart from a code: it says that this table holds no gate for the
// name, not that the feature is denied.
std::optional<qint64> requestFeatureCode(QStringView requestName)
{
    for (const Gate &gate : GateTable) {
        // The view is made from the pointer on each pass, which counts the characters up to the
        // null; the table is short enough for a plain scan.
        if (requestName == QStringView(gate.name))
            return gate.code;
    }
    return std::nullopt;
}

// Returns the list by value. QStringList shares its data until written to, so the copy is cheap,
// and a caller that edits its list cannot alter the table.
QStringList requestFields(QStringView requestName)
{
    for (const Row &row : requestFieldTable()) {
        if (row.first == requestName)
            return row.second;
    }
    // An unknown name and a request without fields look the same to the caller. For isAffectedBy
    // both mean that no named collection can match, which leaves only an empty set or
    // "full_refresh" to answer true.
    return {};
}

// The reverse lookup of the collection table: it walks all rows and does not stop at the first
// match, since several collections can feed one field. For mortalityRate it returns animals and
// then mortalityReports; for a field that no row lists it returns an empty list. Fields that no
// request yields, such as constructionYear, are still found here.
QStringList tablesCarrying(QStringView field)
{
    QStringList tables;
    for (const Row &row : collectionFieldTable()) {
        if (row.second.contains(field))
            tables.push_back(row.first);
    }
    return tables;
}

// Three nested steps: the request's fields, then the collection rows, then the match. With
// {"itemMovements"}, RequestFarmDashboardData is affected, because its sixth field, feedStockData,
// is in that collection's row. RequestFinanceDashboardData is not, as none of its three fields is
// listed there.
bool isAffectedBy(QStringView requestName, const QSet<QString> &changedTables)
{
    // This must come before the field lookup. A request name without a row has no fields and would
    // fall through to false, yet it too has to answer true when the change names no collection or
    // asks for everything. "full_refresh" counts even when other collection names stand beside it.
    if (changedTables.isEmpty() || changedTables.contains(u"full_refresh"_s))
        return true;
    for (const QString &field : requestFields(requestName)) {
        // The rows are walked rather than the changed names, so a changed name that has no row is
        // passed over and does not disturb the others in the set.
        for (const Row &row : collectionFieldTable()) {
            // The set lookup goes first because it is a hash lookup and rules out the unchanged
            // collections before their field lists are searched string by string. One match is
            // enough, so the order of fields and rows affects only the time taken, not the answer.
            if (changedTables.contains(row.first) && row.second.contains(field))
                return true;
        }
    }
    // Reached only with a set that names collections and lacks "full_refresh", after each of the
    // request's fields was tried against each changed collection.
    return false;
}

} // namespace tolvane::dashboard
