#include "reports/datareportoperationscontroller.h"

#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "farm/farmoperationevents.h"
#include "farm/operationcalls.h"
#include "net/authcontroller.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include <array>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {

namespace {

Q_LOGGING_CATEGORY(lcReports, "tolvane.reports")

using E = sync::ReportCreateEvent;

constexpr std::array<ReportKind, 11> kinds{{
    {E::CreateFeedProduceWeightReport, "CreateFeedProduceWeightReport", 1100, "Feed/Produce Weight Reporting",
     "createFeedProduceWeightReport", "/farm/create/report/feed-produce", "Failed to create feed/produce report", "",
     "", "feed_produce_report", "Feed/Produce Weight Report", "create feed/produce weight report"},
    {E::CreateAnimalFeedProduceWeightDirect, "CreateAnimalFeedProduceWeightDirect", 1101, "Animal Direct Reporting",
     "createAnimalFeedProduceWeightDirect", "/farm/create/report/feed-produce",
     "Failed to create animal feed/produce direct", "animalFeedProduceWeightDirects",
     "No reports or completions were created", "animal_direct_report", "Animal Feed/Produce Direct Report",
     "create animal feed/produce weight direct report"},
    {E::CreateDailyHealthStatus, "CreateDailyHealthStatus", 1102, "Daily Health Status Reporting",
     "createDailyHealthStatus", "/farm/create/report/sanitation", "Failed to create daily health status",
     "dailyHealthStatuses", "No health statuses or completions were created", "daily_health_status",
     "Daily Health Status", "create daily health status"},
    {E::CreateIllnessReport, "CreateIllnessReport", 1103, "Illness Reporting", "createIllnessReport",
     "/farm/create/report/illness", "Failed to create illness report", "", "", "illness_report", "Illness Report",
     "create illness report"},
    {E::CreateMedicationApplication, "CreateMedicationApplication", 1104, "Medication Application",
     "createMedicationApplication", "/farm/create/report/medication", "Failed to create medication application",
     "medicationApplications", "No medication applications or completions were created", "medication_application",
     "Medication Application", "create medication application"},
    {E::CreateMortalityReport, "CreateMortalityReport", 1108, "Mortality Reporting", "createMortalityReport",
     "/farm/create/report/mortality", "Failed to create mortality report", "", "", "mortality_report",
     "Mortality Report", "create mortality report"},
    {E::CreateDailySanitationStatus, "CreateDailySanitationStatus", 1105, "Daily Sanitation Status Reporting",
     "createDailySanitationStatus", "/farm/create/report/sanitation", "Failed to create sanitation status",
     "dailySanitationStatuses", "Failed to create sanitation status", "daily_sanitation_status",
     "Daily Sanitation Status", "create daily sanitation status"},
    {E::CreateItemMovement, "CreateItemMovement", 1106, "Item Movement Reporting", "createItemMovement",
     "/farm/create/movement/item", "Failed to create item movement", "itemMovements",
     "No item movements or completions were created", "item_movement", "Item Movement", "create item movement"},
    {E::CreateInventoryUpdate, "CreateInventoryUpdate", 307, "Inventory Update", "createInventory",
     "/farm/create/report/inventory", "Failed to create inventory", "inventories", "No inventory data was saved",
     "inventory_update", "Inventory Update", "create inventory update"},
    {E::CreateFarmVisit, "CreateFarmVisit", 1107, "Farm Visit Reporting", "createFarmVisit", "/farm/create/visit",
     "Failed to create farm visit", "farmVisits", "Failed to create farm visit", "farm_visit", "Farm Visit",
     "create farm visit"},
    {E::CreateProduceSalesReport, "CreateProduceSalesReport", 1126, "Produce Sales Reporting",
     "createProduceSalesReport", "/farm/create/report/produce-sales", "Failed to create produce sales report",
     "produceSales", "No produce sales were created", "produce_sales", "Produce Sales Report", "create produce sales"},
}};

/// The number of rows of the reply's list under `key`; 0 for a list the reply does not have.
std::size_t rowsOf(const sync::SyncResult &result, const QString &key)
{
#define TOLVANE_ROWS_OF(member, replyKey, alternate, Decoder, Companion)                                     \
    if (key == QLatin1StringView(replyKey))                                                                 \
        return result.member ? result.member->size() : 0;
    TOLVANE_SYNC_RESULT_LISTS(TOLVANE_ROWS_OF)
#undef TOLVANE_ROWS_OF
    return 0;
}

std::optional<qint64> integerAt(const json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

QString localCopyText()
{
    return u"the server saved it, but the local copy could not be written; the next sync brings it"_s;
}

/// Sets each animal unhealthy in one transaction, with one change notice. A failure leaves every row as it
/// was and only costs the marking: the server has them unhealthy and the next sync says so.
std::function<void(db::FarmDatabase &)> illAnimalMarking(std::vector<qint64> animalIds, std::optional<qint64> farmId)
{
    if (animalIds.empty())
        return {};
    return [animalIds = std::move(animalIds), farmId](db::FarmDatabase &db) {
        try {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            db.transaction([&] {
                for (const qint64 animalId : animalIds) {
                    auto condition = db.animals().animalId().eq(animalId);
                    if (farmId)
                        db.update(db.animals())
                            .where(condition && db.animals().farmId().eq(*farmId))
                            .write({.isHealthy = false, .updatedAt = now});
                    else
                        db.update(db.animals()).where(condition).write({.isHealthy = false, .updatedAt = now});
                }
            });
            db.notifyChanged();
        } catch (const std::exception &e) {
            qCWarning(lcReports) << "marking the ill animals failed:" << e.what();
        }
    };
}

} // namespace

const ReportKind &reportKind(sync::ReportCreateEvent event)
{
    for (const ReportKind &kind : kinds)
        if (kind.event == event)
            return kind;
    return kinds.front();
}

qint64 farmIdFromResponse(const json &reportData)
{
    for (const char *key : {"farms", "farmId", "farm_id"})
        if (const std::optional<qint64> id = integerAt(reportData, key))
            return *id;
    return 0;
}

bool isNetworkFailure(const std::exception &error)
{
    return farm::failureKindOf(error) == farm::OutcomeKind::NetworkFailure;
}

/// "1 report", "2 reports": a count with the noun in its number.
QString counted(std::size_t count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

QString resultTextOf(sync::ReportCreateEvent event, const sync::SyncResult &result)
{
    const auto n = [&result](const char *key, const QString &one, const QString &many) {
        return counted(rowsOf(result, QLatin1StringView(key)), one, many);
    };
    const std::size_t completions = rowsOf(result, u"activityCompletions"_s);
    const QString c = counted(completions, u"activity completion"_s, u"activity completions"_s);
    const auto withCompletions = [&](QString text) {
        if (completions >= 1)
            text += u" with "_s + c;
        return text;
    };
    switch (event) {
    case E::CreateFeedProduceWeightReport: {
        const std::size_t reports = rowsOf(result, u"feedProduceWeightReports"_s);
        const std::size_t directs = rowsOf(result, u"animalFeedProduceWeightDirects"_s);
        if (reports > 0 || directs > 0)
            return u"Feed/produce report created with "_s + counted(reports, u"report"_s, u"reports"_s) + u", "_s
                   + counted(directs, u"direct report"_s, u"direct reports"_s) + u", and "_s + c;
        if (completions == 0)
            return u"Zero count report recorded (no scheduled activities to complete)"_s;
        return u"Zero count report completed with "_s + c;
    }
    case E::CreateAnimalFeedProduceWeightDirect:
        return u"Direct report created with "_s + n("animalFeedProduceWeightDirects", u"report"_s, u"reports"_s)
               + u" and "_s + c;
    case E::CreateDailyHealthStatus:
        return u"Health status created with "_s + n("dailyHealthStatuses", u"status"_s, u"statuses"_s) + u" and "_s + c;
    case E::CreateIllnessReport:
        if (rowsOf(result, u"dailyHealthStatuses"_s) >= 1)
            return u"Illness report created with "_s + n("dailyHealthStatuses", u"health status"_s, u"health statuses"_s)
                   + u" and "_s + c;
        if (completions == 0)
            return u"Zero illness check recorded (no scheduled activities to complete)"_s;
        return u"Zero count illness check completed with "_s + c;
    case E::CreateMedicationApplication:
        return u"Medication application created with "_s
               + n("medicationApplications", u"application"_s, u"applications"_s) + u" and "_s + c;
    case E::CreateDailySanitationStatus:
        return withCompletions(u"Sanitation status created successfully"_s);
    case E::CreateItemMovement:
        return u"Item movement created with "_s + n("itemMovements", u"movement"_s, u"movements"_s) + u" and "_s + c;
    case E::CreateFarmVisit:
        return withCompletions(u"Farm visit created successfully"_s);
    case E::CreateMortalityReport:
        if (rowsOf(result, u"mortalityReports"_s) >= 1)
            return u"Mortality report created with "_s + n("mortalityReports", u"report"_s, u"reports"_s) + u", "_s + c
                   + u", and "_s + n("animals", u"animal update"_s, u"animal updates"_s);
        if (completions == 0)
            return u"Zero mortality check recorded (no scheduled activities to complete)"_s;
        return u"Zero count mortality check completed with "_s + c;
    case E::CreateInventoryUpdate: {
        QString text = u"Inventory updated successfully"_s;
        if (rowsOf(result, u"itemMovements"_s) >= 1)
            text += u" with "_s + n("itemMovements", u"movement"_s, u"movements"_s);
        if (completions >= 1)
            text += u" and "_s + counted(completions, u"completion"_s, u"completions"_s);
        return text;
    }
    case E::CreateProduceSalesReport:
        return u"Produce sales created: "_s + n("produceSales", u"sale"_s, u"sales"_s) + u", "_s
               + n("inventories", u"inventory update"_s, u"inventory updates"_s);
    }
    return QString();
}

ReportReply reportReplyOf(sync::OperationReply reply)
{
    ReportReply out;
    const json &raw = reply.parsed.reply;
    if (raw.is_object()) {
        if (const auto ids = raw.find("affectedAnimalIds"); ids != raw.end() && ids->is_array())
            for (const json &id : *ids)
                if (id.is_number_integer())
                    out.affectedAnimalIds.push_back(id.get<qint64>());
        if (const auto flow = raw.find("flowType"); flow != raw.end())
            out.flowType = *flow;
    }
    out.reply = std::move(reply);
    return out;
}

RequestId requestIdOf(const DataReportState &state)
{
    return farm::requestIdIn(state);
}

QString describe(const DataReportState &state)
{
    return std::visit(
        [](const auto &s) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, DataReportNetworkFailure>)
                return u"DataReportNetworkFailure(eventType: %1, title: %2, farmId: %3)"_s.arg(
                    s.eventType, s.title, QString::number(s.farmId));
            else
                return s.describe();
        },
        state);
}

DataReportOperationsController::DataReportOperationsController(DataReportServices services, QObject *parent)
    : OperationController(DataReportIdle{}, parent), m_services(std::move(services)),
      m_api(m_services.transport, m_services.apiTimings)
{
    constexpr auto overlap = engine::Concurrency::Overlapping;
    using Self = DataReportOperationsController;
    on(&Self::onCreate<E::CreateFeedProduceWeightReport>, overlap);
    on(&Self::onCreate<E::CreateAnimalFeedProduceWeightDirect>, overlap);
    on(&Self::onCreate<E::CreateDailyHealthStatus>, overlap);
    on(&Self::onCreate<E::CreateIllnessReport>, overlap);
    on(&Self::onCreate<E::CreateMedicationApplication>, overlap);
    on(&Self::onCreate<E::CreateDailySanitationStatus>, overlap);
    on(&Self::onCreate<E::CreateItemMovement>, overlap);
    on(&Self::onCreate<E::CreateFarmVisit>, overlap);
    on(&Self::onCreate<E::CreateMortalityReport>, overlap);
    registerAbsent<FetchSpecializedReports>(1113, u"Specialized Reports Access"_s, u"Failed to fetch specialized reports: "_s);
    on(&Self::onCreate<E::CreateInventoryUpdate>, overlap);
    on(&Self::onDelete, overlap);
    on(&Self::onCreate<E::CreateProduceSalesReport>, overlap);
    registerAbsent<ReverseProduceSales>(1127, u"Produce Sales Reversal"_s, u"Failed to reverse produce sales: "_s);
}

DataReportOperationsController::~DataReportOperationsController() = default;

template<sync::ReportCreateEvent Kind>
QCoro::Task<> DataReportOperationsController::onCreate(const CreateReport<Kind> &event, Emitter &emit)
{
    co_await create(reportKind(Kind), event.reportData, event.requestId, event.origin, emit);
}

template<sync::ReportCreateEvent Kind>
QCoro::Task<farm::OperationOutcome> DataReportOperationsController::replayAs(json reportData)
{
    // A named event: GCC 12 mishandles aggregate temporaries inside a co_await expression.
    CreateReport<Kind> event{std::move(reportData), 0, ReportOrigin::Replay};
    farm::OperationOutcome outcome = co_await run(std::move(event));
    co_return outcome;
}

QCoro::Task<sync::ReplayOutcome> DataReportOperationsController::replay(sync::ReportCreateEvent event, json reportData)
{
    farm::OperationOutcome outcome;
    switch (event) {
#define TOLVANE_REPLAY(Name)                                                                                    \
    case E::Name:                                                                                               \
        outcome = co_await replayAs<E::Name>(std::move(reportData));                                            \
        break;
        TOLVANE_REPLAY(CreateFeedProduceWeightReport)
        TOLVANE_REPLAY(CreateAnimalFeedProduceWeightDirect)
        TOLVANE_REPLAY(CreateDailyHealthStatus)
        TOLVANE_REPLAY(CreateIllnessReport)
        TOLVANE_REPLAY(CreateMedicationApplication)
        TOLVANE_REPLAY(CreateMortalityReport)
        TOLVANE_REPLAY(CreateDailySanitationStatus)
        TOLVANE_REPLAY(CreateItemMovement)
        TOLVANE_REPLAY(CreateInventoryUpdate)
        TOLVANE_REPLAY(CreateFarmVisit)
        TOLVANE_REPLAY(CreateProduceSalesReport)
#undef TOLVANE_REPLAY
    }
    co_return sync::ReplayOutcome{outcome.succeeded(), outcome.succeeded() ? QString() : outcome.message};
}

template<typename Event>
void DataReportOperationsController::registerAbsent(qint64 featureCode, QString title, QString prefix)
{
    std::function<QCoro::Task<>(const Event &, Emitter &)> handler =
        [this, featureCode, title, prefix](const Event &event, Emitter &emit) -> QCoro::Task<> {
        if (!checkAccess(featureCode, title, event.requestId, emit))
            co_return;
        emit(DataReportLoading{event.requestId});
        fail(emit, event.requestId, prefix + farm::operationUnavailableText(), farm::OutcomeKind::Failed, false);
        co_return;
    };
    on<Event>(std::move(handler), engine::Concurrency::Overlapping);
}

bool DataReportOperationsController::checkAccess(qint64 featureCode, const QString &title, RequestId id, Emitter &emit)
{
    return accessAllowed<DataReportAccessDenied>(m_services.access, featureCode, title, id, emit);
}

QCoro::Task<ReportReply> DataReportOperationsController::send(QString method, QString path, std::optional<json> body,
                                                              QString tag, QString fixedText)
{
    farm::OperationCall call{std::move(method), std::move(path), std::move(body), std::move(tag), std::move(fixedText)};
    sync::OperationReply reply = co_await farm::sendOperation(m_api, std::move(call));
    co_return reportReplyOf(std::move(reply));
}

std::optional<qint64> DataReportOperationsController::selectedFarm() const
{
    if (m_services.selectedFarm)
        return m_services.selectedFarm();
    bool whole = false;
    const qint64 id = m_services.auth.selectedFarmId().value_or(QString()).toLongLong(&whole);
    return whole ? std::optional<qint64>(id) : std::nullopt;
}

bool DataReportOperationsController::isSelected(std::optional<qint64> farmId) const
{
    return selectedFarm() == farmId;
}

QCoro::Task<> DataReportOperationsController::create(const ReportKind &kind, json reportData, RequestId id,
                                                     ReportOrigin origin, Emitter &emit)
{
    const QString action = QString::fromUtf8(kind.action);
    if (!checkAccess(kind.featureCode, QString::fromUtf8(kind.accessTitle), id, emit))
        co_return;
    emit(DataReportLoading{id});
    // The id stays with the report wherever it goes (the network failure that offers it for offline saving,
    // the queue, every replay and retry), so the server stores a report it already has once.
    farm::withClientRequestId(reportData);
    const qint64 reportFarm = farmIdFromResponse(reportData);
    // The farm the reply belongs to: the report's own, else the one selected when it was sent.
    const std::optional<qint64> farmId = reportFarm > 0 ? std::optional<qint64>(reportFarm) : selectedFarm();
    bool serverApplied = false;
    try {
        ReportReply reply = co_await send(u"POST"_s, QString::fromUtf8(kind.path), reportData,
                                          QString::fromUtf8(kind.tag), QString::fromUtf8(kind.fixedText));
        if (!emit.isActive())
            co_return;
        serverApplied = true;
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.reply.parsed));
        const QString required = QString::fromUtf8(kind.requiredList);
        // A transfer of an item not in stock, or a status update of one, changes no stock row: its movement is
        // what was saved.
        const bool movedOnly = kind.event == E::CreateInventoryUpdate && rowsOf(*result, u"itemMovements"_s) > 0;
        const bool missing = !required.isEmpty() && rowsOf(*result, required) == 0 && !movedOnly;
        if (!isSelected(farmId)) {
            // Another farm is open now: its rows are not this copy's to hold, and its next selection syncs them.
            qCInfo(lcReports) << kind.tag << "answered after its farm was left; the reply is not written";
            if (missing)
                fail(emit, id, QString::fromUtf8(kind.missingText), farm::OutcomeKind::Failed, true);
            else
                succeed(emit, id, resultTextOf(kind.event, *result), result);
            co_return;
        }
        std::optional<qint64> deletionsFarm;
        if (result->hasDeletions()) {
            deletionsFarm = integerAt(reportData, "farmId");
            if (!deletionsFarm)
                throw std::runtime_error("the report names no integer farmId for the rows the reply deleted");
        }
        std::function<void(db::FarmDatabase &)> marking;
        if (kind.event == E::CreateIllnessReport)
            marking = illAnimalMarking(reply.affectedAnimalIds, farmId);
        const sync::KindResults written =
            co_await farm::applyOperationResult(m_services.database, result, deletionsFarm, std::move(marking));
        const bool writeFailed = farm::anyFailed(written);
        if (!emit.isActive())
            co_return;
        if (writeFailed) {
            fail(emit, id, u"Failed to "_s + action + u": "_s + localCopyText(), farm::OutcomeKind::Failed, true, true);
            co_return;
        }
        if (missing) {
            fail(emit, id, QString::fromUtf8(kind.missingText), farm::OutcomeKind::Failed, true);
            co_return;
        }
        refresh(farm::RefreshData{QString::fromUtf8(kind.sourceTag)});
        succeed(emit, id, resultTextOf(kind.event, *result), result);
        if (kind.event == E::CreateFeedProduceWeightReport)
            noticeLater();
    } catch (const std::exception &e) {
        if (!emit.isActive())
            co_return;
        const QString text = u"Failed to "_s + action + u": "_s + farm::operationErrorText(e);
        if (!serverApplied && isNetworkFailure(e)) {
            emit(DataReportNetworkFailure{QString::fromUtf8(kind.eventType), QString::fromUtf8(kind.title), reportData,
                                          reportFarm, id, origin});
            report(farm::OperationOutcome{id, farm::OutcomeKind::NetworkFailure, text, {}, {}, false, false});
        } else {
            fail(emit, id, text, farm::OutcomeKind::Failed, serverApplied, serverApplied);
        }
    }
}

QCoro::Task<> DataReportOperationsController::onDelete(const DataReportDeleteRequested &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    const qint64 farmId = event.farmId;
    emit(DataReportLoading{id});
    bool serverApplied = false;
    try {
        // Ids enter the path only as integers, so an event cannot steer the request elsewhere.
        farm::OperationCall call{u"DELETE"_s,
                                 u"/farm/create/report/%1/%2"_s.arg(farmId).arg(event.reportId),
                                 std::nullopt,
                                 u"deleteDataReport"_s,
                                 u"Failed to delete data report"_s,
                                 m_deletions};
        ReportReply reply = reportReplyOf(co_await farm::sendOperation(m_api, std::move(call)));
        if (!emit.isActive())
            co_return;
        serverApplied = true;
        const qint64 updated = reply.reply.count.value_or(0);
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.reply.parsed));
        if (isSelected(farmId)) {
            const sync::KindResults written = co_await farm::applyOperationResult(m_services.database, result, farmId);
            const bool writeFailed = farm::anyFailed(written);
            if (!emit.isActive())
                co_return;
            if (writeFailed) {
                fail(emit, id,
                     u"Failed to delete report: "_s
                         + u"the server deleted it, but the local copy could not be updated; the next sync does it"_s,
                     farm::OutcomeKind::Failed, true, true);
                co_return;
            }
            refresh(farm::RefreshData{});
        }
        succeed(
            emit, id,
            u"Report deleted: %1 entities updated, %2 entities removed"_s.arg(updated).arg(result->deletedIdCount()),
            result);
    } catch (const std::exception &e) {
        if (emit.isActive())
            fail(emit, id, u"Failed to delete report: "_s + farm::operationErrorText(e),
                 serverApplied ? farm::OutcomeKind::Failed : farm::failureKindOf(e), serverApplied, serverApplied);
    }
}

void DataReportOperationsController::succeed(Emitter &emit, RequestId id, const QString &text,
                                             std::shared_ptr<const sync::SyncResult> result)
{
    emit(DataReportSuccess{text, id});
    report(farm::OperationOutcome{id, farm::OutcomeKind::Succeeded, text, {}, std::move(result), true, false});
}

void DataReportOperationsController::fail(Emitter &emit, RequestId id, const QString &text, farm::OutcomeKind kind,
                                          bool serverApplied, bool localWriteFailed)
{
    emit(DataReportFailure{text, id});
    report(farm::OperationOutcome{id, kind, text, {}, {}, serverApplied, localWriteFailed});
}

void DataReportOperationsController::refresh(farm::FarmRefresh request)
{
    if (m_services.refresh)
        m_services.refresh(std::move(request));
}

void DataReportOperationsController::noticeLater()
{
    // The controller is the timer's context: a pending notice ends with it, and a closed one posts nothing.
    QTimer::singleShot(m_services.timings.reportedNotice, this, [this] {
        if (!isClosed() && m_services.reported)
            m_services.reported();
    });
}

} // namespace tolvane::reports
