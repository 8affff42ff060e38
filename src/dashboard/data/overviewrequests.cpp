/*
 * Turns a request for one scope's overview into background batches and keeps track of which scope
 * they belong to. Static tables give each scope type its metric keys, each key its batch and,
 * where there is one, its feature code; a spec per batch joins those keys to a job function and
 * its tables. The handler clears the previous scope's values on a move, stores the new scope's own
 * info at once, works out the day window, starts the batches and waits for them. One bookkeeping
 * object per store holds the pending and active scope across that wait.
 */
#include "dashboard/data/overviewrequests.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/farmday.h"
#include "dashboard/data/overviewinfo.h"
#include "dashboard/data/overviewmetrics.h"
#include "database/daynumbers.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// The metrics each scope type shows, under the capitalised names the events use; the jobs compare
// lower-case kinds instead. Matching is exact, so "farm" would find nothing here. A metric added
// here also needs a place in batchTable(), or no batch computes it.
const QHash<QString, QStringList> &metricTable()
{
    static const QHash<QString, QStringList> table{
        {u"Animal"_s,
         {u"healthStatus"_s, u"dailyFeedIntake"_s, u"dailyWaterIntake"_s, u"currentWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"growthRateTrend"_s, u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s,
          u"maintenanceScore"_s, u"nextVaccineDue"_s, u"overallCondition"_s, u"feedType"_s, u"lastVetVisit"_s,
          u"optimalActions"_s, u"productionTrend"_s, u"profitability"_s, u"isAlive"_s, u"animalAge"_s,
          u"vaccinationStatus"_s, u"quarantineStatus"_s, u"primaryCaretaker"_s}},
        {u"Flock"_s,
         {u"illAnimalsCount"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"allTimeDeathRate"_s,
          u"averageGrowth"_s, u"farmRevenueShare"_s, u"totalRevenue"_s, u"completedVsTotalActivities"_s,
          u"maintenanceScore"_s, u"productionPotential"_s, u"profitability"_s, u"nextGroupVaccination"_s,
          u"performanceVsIndustry"_s, u"breedingCycleStatus"_s, u"feedEfficiencyRating"_s, u"riskScore"_s,
          u"optimalActions"_s, u"performanceVsExpected"_s, u"averageAge"_s, u"productionStage"_s,
          u"establishmentDate"_s, u"primaryCaretaker"_s, u"lastVaccinationDate"_s}},
        {u"Coop"_s,
         {u"illAnimalsCount"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"averageFeedConversionRatio"_s,
          u"totalRevenue"_s, u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s, u"maintenanceScore"_s,
          u"lastVetVisit"_s, u"riskScore"_s, u"performanceVsExpected"_s, u"staffEfficiency"_s, u"overallCondition"_s,
          u"optimalActions"_s, u"animalAverageAge"_s, u"primaryCaretaker"_s, u"dateAdded"_s}},
        {u"Section"_s,
         {u"illAnimalsCount"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"averageFeedConversionRatio"_s,
          u"totalRevenue"_s, u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s, u"maintenanceScore"_s,
          u"staffEfficiency"_s, u"lastVetVisit"_s, u"riskScore"_s, u"overallCondition"_s, u"profitability"_s,
          u"optimalActions"_s, u"animalAverageAge"_s, u"primaryCaretaker"_s, u"dateAdded"_s}},
        {u"Building"_s,
         {u"illAnimalsCount"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"averageFeedConversionRatio"_s,
          u"farmRevenueShare"_s, u"totalRevenue"_s, u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s,
          u"maintenanceScore"_s, u"staffEfficiency"_s, u"lastVetVisit"_s, u"riskScore"_s, u"profitability"_s,
          u"optimalActions"_s, u"averageAge"_s, u"overallCapacity"_s, u"buildingManager"_s}},
        {u"Farm"_s,
         {u"illAnimalsCount"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s, u"productionOutput"_s,
          u"deadAnimalsCount"_s, u"avgProductionPerAnimal"_s, u"productionTrend"_s, u"allTimeDeathRate"_s,
          u"averageFeedConversionRatio"_s, u"totalRevenue"_s, u"completedVsTotalActivities"_s,
          u"dailySanitationStatus"_s, u"sustainabilityScore"_s, u"financialHealth"_s, u"operationalEfficiency"_s,
          u"riskScore"_s, u"feedEfficiencyRating"_s, u"performanceVsIndustry"_s, u"optimalActions"_s, u"averageAge"_s,
          u"farmManager"_s}},
    };
    return table;
}

/// The batches' key sets in their order; a key goes to the first that holds it.
const std::vector<std::pair<QString, QStringList>> &batchTable()
{
    // A list and not a hash because the order decides: vaccinationStatus stands under both the
    // activity and the info batch, and the activity batch comes first and gets it. Moving the info
    // batch up would change which job answers that key.
    static const std::vector<std::pair<QString, QStringList>> table{
        {u"feed_weight_batch"_s,
         {u"dailyFeedIntake"_s, u"totalFeedIntake"_s, u"dailyWaterIntake"_s, u"totalWaterIntake"_s,
          u"currentWeight"_s, u"averageWeight"_s, u"averageFeedConversionRatio"_s, u"averageGrowth"_s,
          u"growthRateTrend"_s, u"feedIntake"_s, u"waterIntake"_s, u"feedConversionRatio"_s, u"productionOutput"_s,
          u"avgProductionPerAnimal"_s, u"feedType"_s, u"feedEfficiencyRating"_s, u"feedInventoryDaysRemaining"_s,
          u"totalRevenue"_s, u"farmRevenueShare"_s, u"profitability"_s, u"productionTrend"_s,
          u"performanceVsExpected"_s, u"productionPotential"_s, u"performanceVsIndustry"_s}},
        {u"health_status_batch"_s,
         {u"healthStatus"_s, u"illAnimalsCount"_s, u"deadAnimalsCount"_s, u"mortalityStatus"_s, u"illnessCount"_s,
          u"primaryIllnessCause"_s, u"allTimeDeathRate"_s, u"healthTrend"_s, u"overallCondition"_s, u"riskScore"_s}},
        {u"production_batch"_s, {u"sustainabilityScore"_s, u"financialHealth"_s, u"operationalEfficiency"_s}},
        {u"activity_batch"_s,
         {u"completedVsTotalActivities"_s, u"dailySanitationStatus"_s, u"nextVaccineDue"_s,
          u"nextGroupVaccination"_s, u"maintenanceScore"_s, u"staffEfficiency"_s, u"activeAlertsCount"_s,
          u"optimalActions"_s, u"lastVetVisit"_s, u"vaccinationStatus"_s, u"breedingCycleStatus"_s}},
        {u"info_batch"_s,
         {u"isAlive"_s, u"animalAge"_s, u"vaccinationStatus"_s, u"quarantineStatus"_s, u"productionStage"_s,
          u"primaryCaretaker"_s, u"majorityAnimalType"_s, u"averageAge"_s, u"establishmentDate"_s,
          u"lastVaccinationDate"_s, u"animalAverageAge"_s, u"dateAdded"_s, u"overallCapacity"_s,
          u"buildingManager"_s, u"constructionYear"_s, u"animalsAverageAge"_s, u"farmManager"_s,
          u"weatherForecast"_s, u"currentWeatherTemperature"_s, u"temperature"_s, u"aiForecast"_s}},
    };
    return table;
}

const QHash<QString, qint64> &featureTable()
{
    // Written by code, then turned round once into key to code for lookup. Keys may be absent, as
    // isAlive and animalAge are; overviewMetricFeature then returns no code.
    static const QHash<QString, qint64> table = [] {
        const std::vector<std::pair<qint64, QStringList>> codes{
            {624,
             {u"healthStatus"_s, u"illAnimalsCount"_s, u"deadAnimalsCount"_s, u"mortalityStatus"_s, u"illnessCount"_s,
              u"primaryIllnessCause"_s, u"allTimeDeathRate"_s, u"healthTrend"_s, u"overallCondition"_s,
              u"riskScore"_s}},
            {625,
             {u"dailyFeedIntake"_s, u"totalFeedIntake"_s, u"feedType"_s, u"feedEfficiencyRating"_s,
              u"averageFeedConversionRatio"_s, u"feedInventoryDaysRemaining"_s}},
            {626,
             {u"productionOutput"_s, u"avgProductionPerAnimal"_s, u"productionConsistency"_s, u"productionTrend"_s,
              u"productionPotential"_s, u"performanceVsIndustry"_s, u"performanceVsExpected"_s,
              u"breedingCycleStatus"_s}},
            {627, {u"currentWeight"_s, u"averageWeight"_s, u"averageGrowth"_s, u"growthRateTrend"_s}},
            {628, {u"totalRevenue"_s, u"farmRevenueShare"_s, u"profitability"_s, u"financialHealth"_s}},
            {629,
             {u"animalId"_s, u"flockId"_s, u"coopId"_s, u"sectionId"_s, u"buildingId"_s, u"farmId"_s, u"flockName"_s,
              u"coopName"_s, u"sectionName"_s, u"buildingName"_s, u"farmName"_s}},
            {630,
             {u"totalCoops"_s, u"totalSections"_s, u"buildingCount"_s, u"sectionCount"_s, u"coopCount"_s,
              u"overallCapacity"_s, u"constructionYear"_s}},
            {631,
             {u"primaryCaretaker"_s, u"buildingManager"_s, u"farmManager"_s, u"farmType"_s, u"establishmentDate"_s,
              u"dateAdded"_s}},
            {632,
             {u"vaccinationStatus"_s, u"quarantineStatus"_s, u"lastVaccinationDate"_s, u"nextVaccineDue"_s,
              u"nextGroupVaccination"_s, u"lastVetVisit"_s}},
            {634, {u"operationalEfficiency"_s, u"staffEfficiency"_s, u"maintenanceScore"_s}},
            {635, {u"activeAlertsCount"_s, u"optimalActions"_s}},
            {636, {u"aiForecast"_s, u"weatherForecast"_s}},
            {637, {u"temperature"_s, u"sustainabilityScore"_s, u"currentWeatherTemperature"_s}},
        };
        QHash<QString, qint64> out;
        for (const auto &[code, keys] : codes) {
            // insert() replaces an existing entry, so a key listed under two codes would silently
            // keep the later one. Each key should stand in one list only.
            for (const QString &key : keys)
                out.insert(key, code);
        }
        return out;
    }();
    return table;
}

/// The metric keys of a request, as the batch jobs read their scope: "AllAssigned" is the member's part of the
/// farm and gets the farm's keys.
const QStringList &metricKeysOfRequest(const QString &scope)
{
    // The returned reference points into the static tables and not to the temporary name passed
    // in, so it stays valid after the call.
    return overviewMetricKeys(scope == u"AllAssigned" ? u"Farm"_s : scope);
}

// Narrows the scope's metrics to those of one batch that the requester may have. For the farm's
// production batch that is three keys with the manage right, and only operationalEfficiency
// without it.
std::vector<DataKeyRule> batchKeys(const QString &batch, const RequestInputs &inputs)
{
    const json &scope = inputs.value(u"scope");
    // Without a scope in text form no metric list can be chosen, so the batch has no keys.
    if (!scope.is_string())
        return {};
    // Only a real boolean true grants the right. A missing or differently typed input counts as
    // false, and the money keys are withheld.
    const bool manage = inputs.value(u"manage").is_boolean() && inputs.value(u"manage").get<bool>();
    std::vector<DataKeyRule> keys;
    for (const QString &key : metricKeysOfRequest(QString::fromStdString(scope.get<std::string>()))) {
        if (overviewBatchOf(key) != batch)
            continue;
        if (!manage && isOverviewMoneyKey(key))
            continue; // denied keys are not computed and get no status
        // Each rule carries the key's feature code, or none for a key the feature table does not
        // list.
        keys.push_back({key, overviewMetricFeature(key)});
    }
    return keys;
}

// Builds the common form of the batches; they differ only in name, job function and tables. The
// name and the function are stored inside the spec's callbacks, so they live as long as the spec
// does.
RequestSpec batchSpec(const QString &batch, std::function<json(db::FarmDatabase &, const OverviewJobArgs &)> fn,
                      QStringList tables)
{
    // The prefix has to begin with "overview_", since reset() stops running batches by that text.
    // The result is taken per key, which fits the job functions: each returns an object with one
    // member for each asked key.
    return RequestSpec{
        .prefix = u"overview_"_s + batch,
        .throttle = Throttle::long2s,
        .bypassWords = {u"data_refresh"_s},
        .dependsOn = std::move(tables),
        .dataKeys = [batch](const RequestInputs &inputs) { return batchKeys(batch, inputs); },
        .resultPerKey = true,
        .job = [fn = std::move(fn)](JobContext &context) {
            // The job reads its arguments and database from the context it is given and does not
            // touch the store or the scope bookkeeping.
            const OverviewJobArgs args = OverviewJobArgs::from(context);
            return fn(context.database, args);
        },
    };
}

/// The overview's scope bookkeeping on one store: the scope of the request running (pending) and of the last
/// one that finished (active).
class OverviewRequests final : public QObject {
public:
    // The store is also the QObject parent and deletes this object with itself, so the reference
    // to it holds for the object's whole life.
    explicit OverviewRequests(DashboardDataStore &store) : QObject(&store), m_store(store) {}

    QCoro::Task<> handle(const RequestOverviewData &event);

private:
    // Two scopes are equal when type and id both match. The handler uses this to tell a repeated
    // request from a move.
    struct Scope {
        QString type;
        qint64 id = 0;
        bool operator==(const Scope &) const = default;
    };

    void reset(const Scope &previous);

    DashboardDataStore &m_store;
    // The farm both scopes below belong to, empty until the first request; when it changes they
    // are forgotten.
    std::optional<qint64> m_farmId;
    // Set before the batches start and cleared when they end, so a request arriving in between can
    // see which scope is being filled.
    std::optional<Scope> m_pending;
    // The comparison base once nothing is pending.
    std::optional<Scope> m_active;
};

// The running batches are voided before the entries are removed. In the other order a batch could
// still put the old scope's figures back under keys the new scope shares.
void OverviewRequests::reset(const Scope &previous)
{
    // The old scope's running batches would store under the same keys: they are stopped and their results void.
    m_store.voidRunning(u"overview_"_s);
    // The info values and the metrics are stored under separate key lists, so both are cleared,
    // each by the old scope's type and not the new one's.
    for (const QString &key : overviewInfoKeys(previous.type))
        m_store.removeEntry(key);
    for (const QString &key : metricKeysOfRequest(previous.type))
        m_store.removeEntry(key);
}

// The event, the farm fields and the worker are references, and each use of them comes before the
// first co_await. Keep it so: while the batches run, what they refer to may change or go.
QCoro::Task<> OverviewRequests::handle(const RequestOverviewData &event)
{
    const farm::FarmDataState &state = m_store.farmDataState();
    // Without loaded farm data, an open store and a selected farm there is nothing to compute
    // from. These exits come before any bookkeeping changes, so the last scope stays as it was.
    if (!farm::isFarmDataLoaded(state) || m_store.isClosed())
        co_return;
    const farm::FarmDataFields &fields = farm::farmData(state);
    if (!fields.selectedFarmId)
        co_return;
    const qint64 farmId = *fields.selectedFarmId;
    // An empty m_farmId also differs from the id, so the first request passes through here too.
    if (m_farmId != farmId) {
        // The store has already dropped the other farm's values and jobs.
        m_farmId = farmId;
        m_pending.reset();
        m_active.reset();
    }
    // The farm scope is always the selected farm, whatever id the card holds.
    const Scope requested{event.scope, event.scope == u"Farm" ? farmId : event.scopeId};
    // A running request takes precedence over the last finished one, because its info values are
    // already stored and its batches would be the next to write.
    const std::optional<Scope> previous = m_pending ? m_pending : m_active;
    // The first request counts as a move but has nothing to clear. A repeated request for the same
    // scope is no move: its values stay in place while the batches run again.
    const bool moved = !previous || *previous != requested;
    if (previous && moved)
        reset(*previous);
    // Set before the first wait, so that another event handled during the wait compares itself
    // with this scope.
    m_pending = requested;
    // Pending is cleared only if it still names this scope. Otherwise an earlier request ending
    // late would wipe the mark of a newer one that is still running.
    const auto finish = [this, requested] {
        m_active = requested;
        if (m_pending == requested)
            m_pending.reset();
    };

    const std::optional<farm::StaffScope> &worker = fields.staffScope;
    if (!overviewScopeVisible(worker, requested.type, requested.id, fields)) {
        // A place the member is not assigned to: nothing of it is computed or shown.
        m_store.setOverviewFields(requested.type, requested.id, event.source);
        // No batch will run for this scope, so the bookkeeping is closed here; otherwise the scope
        // would stay pending. The former scope's values are already gone, as reset() ran above.
        finish();
        co_return;
    }
    // This part comes from the farm fields already loaded, so it is stored before any batch is
    // started and does not wait for one.
    const json info = entityInfo(requested.type, requested.id, fields);
    m_store.storeValues(info, RequestInputs{{u"farmId"_s, farmId}, {u"scope"_s, requested.type.toStdString()},
                                            {u"scopeId"_s, requested.id}});
    m_store.setOverviewFields(requested.type, requested.id, event.source);

    // Without a farm record the farm's day is counted in UTC.
    const QString zone = fields.farm ? fields.farm->timezone : u"UTC"_s;
    // One instant serves both the farm's today and the device's today, so the two cannot come from
    // either side of a midnight.
    const QDateTime now = m_store.requestContext().now;
    const qint64 today = FarmDay::at(zone, now).today;
    // The picked days are the window, as the chip shows them on this device: read back in the farm's zone, a
    // device midnight can fall on the day before or after. A range that runs up to now ends on the farm's today.
    const auto pickedDay = [](const QDateTime &t) { return db::dayNumberFromDate(t, QTimeZone::systemTimeZone()); };
    // Picked days are compared with the device's today but replaced by the farm's. If the device
    // is on day 100 and the farm already on 101, a range ending on day 100 gets 101 as its end.
    const qint64 deviceToday = pickedDay(now);
    // An open end, today and a later day all give the farm's today, so a range reaching into the
    // future is cut off there.
    const qint64 endDay =
        !event.rangeEnd.isValid() || pickedDay(event.rangeEnd) >= deviceToday ? today : pickedDay(event.rangeEnd);
    // The start never lies after the end: with an end of 100, a start of 105 becomes 100. A
    // missing start becomes 93, which with both ends counted makes eight days.
    const qint64 startDay = event.rangeStart.isValid() ? std::min(pickedDay(event.rangeStart), endDay) : endDay - 7;
    // The batches share these inputs. The finance right travels in them as "manage", where
    // batchKeys() reads it to withhold the money keys.
    const RequestInputs inputs = overviewBatchInputs(farmId, requested.type, requested.id, startDay, endDay, today,
                                                     worker, m_store.requestContext().financeRight);
    // The tasks are collected first and awaited afterwards. Awaiting each inside the loop would
    // start a batch only after the one before it had ended.
    std::vector<QCoro::Task<>> running;
    for (const QString &batch : overviewBatchNames()) {
        const RequestSpec *spec = overviewBatchSpec(batch);
        // A name in batchTable() without a matching branch in overviewBatchSpec() is passed over,
        // and the metrics assigned to it are not requested.
        if (!spec)
            continue;
        // A move fills the new scope at once, whatever was asked just before.
        DashboardRequest request{spec, inputs, event.source, moved};
        running.push_back(m_store.request(std::move(request)));
    }
    // The store, and this bookkeeping with it, may be gone when the batches end (a sign-out or a farm switch
    // closes it): its batches then end without storing anything, and nothing here may be touched.
    QPointer<OverviewRequests> self(this);
    // The tasks are already under way, so awaiting them in turn takes about as long as the slowest
    // one, whatever their order.
    for (QCoro::Task<> &task : running)
        co_await task;
    if (self)
        finish();
}

} // namespace

const QStringList &overviewMetricKeys(const QString &scopeType)
{
    // An unknown scope type gets this shared empty list, because the function returns a reference
    // and needs an object that outlives the call.
    static const QStringList none;
    const auto it = metricTable().constFind(scopeType);
    return it == metricTable().cend() ? none : *it;
}

const QStringList &overviewBatchNames()
{
    // Taken from batchTable(), so the names keep its order and a batch added there is picked up
    // without a second list.
    static const QStringList names = [] {
        QStringList out;
        for (const auto &[name, keys] : batchTable())
            out << name;
        return out;
    }();
    return names;
}

// Returns the first batch that lists the key. A key in no batch, such as productionConsistency,
// gives an empty text, which equals no batch name in batchKeys() and so leaves the key out.
QString overviewBatchOf(const QString &key)
{
    for (const auto &[name, keys] : batchTable()) {
        if (keys.contains(key))
            return name;
    }
    return {};
}

// No code is a regular answer and not an error: batchKeys() still requests such a key and passes
// the empty value on.
std::optional<qint64> overviewMetricFeature(const QString &key)
{
    const auto it = featureTable().constFind(key);
    return it == featureTable().cend() ? std::nullopt : std::optional(*it);
}

// Decides what batchKeys() withholds without the manage right. It is wider than the finance keys
// by one, since the score would let a reader infer the margin: class 5 means 30 percent or more.
bool isOverviewMoneyKey(const QString &key)
{
    // The sustainability score is the farm's margin of the range in five classes.
    return isOverviewFinanceKey(key) || key == u"sustainabilityScore";
}

bool isOverviewFinanceKey(const QString &key)
{
    // Some of these keys, such as netProfit and costBreakdown, belong to no batch here. They
    // matter only to callers that ask about such a key directly.
    static const QStringList finance{u"totalRevenue"_s,  u"farmRevenueShare"_s, u"profitability"_s,
                                     u"financialHealth"_s, u"netProfit"_s,      u"grossRevenue"_s,
                                     u"revenueGrowth"_s,   u"costBreakdown"_s,  u"incomeBreakdown"_s};
    return finance.contains(key);
}

// The specs are static because requests keep a pointer to them while their batches run. The first
// call builds all five, whichever batch is asked for.
const RequestSpec *overviewBatchSpec(const QString &batch)
{
    static const RequestSpec health = batchSpec(
        u"health_status_batch"_s, computeOverviewHealth,
        {u"animals"_s, u"paths"_s, u"flocks"_s, u"daily_health_statuses"_s, u"mortality_reports"_s, u"data_reports"_s,
         u"feed_produce_weight_reports"_s, u"types"_s, u"farms"_s});
    // The reports give revenue and feed use, the transactions the operating expenses, and the
    // accounts both the cash and the conversion factors.
    static const RequestSpec production = batchSpec(
        u"production_batch"_s, computeOverviewProduction,
        {u"transactions"_s, u"accounts"_s, u"types"_s, u"farms"_s, u"feed_produce_weight_reports"_s,
         u"inventories"_s});
    static const RequestSpec feedWeight = batchSpec(
        u"feed_weight_batch"_s, computeOverviewFeedWeight,
        {u"feed_produce_weight_reports"_s, u"animal_feed_produce_weight_directs"_s, u"animals"_s, u"paths"_s,
         u"buildings"_s, u"sections"_s, u"coops"_s, u"flocks"_s, u"types"_s, u"farms"_s, u"produce_sales"_s,
         u"transactions"_s, u"accounts"_s, u"inventories"_s});
    // These cover what computeOverviewInfo reads: the place tables for set-up dates and capacity,
    // staffs for the caretakers and medication_applications for the last treatment. A table newly
    // read by that job belongs in this list too.
    static const RequestSpec info = batchSpec(
        u"info_batch"_s, computeOverviewInfo,
        {u"animals"_s, u"paths"_s, u"buildings"_s, u"sections"_s, u"coops"_s, u"flocks"_s, u"farms"_s, u"staffs"_s,
         u"types"_s, u"medication_applications"_s});
    static const RequestSpec activity = batchSpec(
        u"activity_batch"_s, computeOverviewActivity,
        {u"animals"_s, u"paths"_s, u"coops"_s, u"types"_s, u"activity_masters"_s, u"activity_completions"_s,
         u"daily_sanitation_statuses"_s, u"feed_produce_weight_reports"_s, u"farm_visits"_s, u"staffs"_s});
    // The names must match batchTable() letter for letter. An unknown one gives nullptr, which the
    // handler tests before using the spec.
    if (batch == u"info_batch")
        return &info;
    if (batch == u"activity_batch")
        return &activity;
    if (batch == u"feed_weight_batch")
        return &feedWeight;
    if (batch == u"health_status_batch")
        return &health;
    if (batch == u"production_batch")
        return &production;
    return nullptr;
}

// The names given here are a contract: batchKeys() looks up "scope" and "manage" by exactly this
// spelling. A renamed scope would leave the batches without keys, and a renamed manage would
// withhold the money figures from everyone.
RequestInputs overviewBatchInputs(qint64 farmId, const QString &scope, qint64 scopeId, qint64 startDay, qint64 endDay,
                                  qint64 today, const std::optional<farm::StaffScope> &worker, bool manage)
{
    return RequestInputs{{u"farmId"_s, farmId},     {u"scope"_s, scope.toStdString()}, {u"scopeId"_s, scopeId},
                         {u"startDay"_s, startDay}, {u"endDay"_s, endDay},             {u"today"_s, today},
                         {u"worker"_s, scopeInput(worker)}, {u"manage"_s, manage}};
}

void registerOverviewRequests(DashboardDataStore &store)
{
    // The store owns the object as its QObject parent, so it is not deleted here. The handler
    // captures the bare pointer, which stays valid while the store exists. Call this once per
    // store, as each call creates separate bookkeeping.
    auto *overview = new OverviewRequests(store);
    store.registerHandler<RequestOverviewData>(
        [overview](const RequestOverviewData &event) { return overview->handle(event); });
}

} // namespace tolvane::dashboard
