/*
 * Carries farm reports and report deletions to the server and turns the answers into states and
 * outcomes. A report kind is one table row; the typed create handlers look up their row and meet
 * in one coroutine that sends the map, writes the reply's rows locally, asks for a reload and ends
 * the operation. Deletions follow a similar course of their own. After a wait the emitter is asked
 * whether it is still active, and an inactive one ends the handler silently. Both courses track
 * whether the server has accepted the request, because that decides how a later error is reported.
 * Success and failure emit their state first, then report the outcome.
 */
#include "reports/datareportoperationscontroller.h"

#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "farm/farmoperationevents.h"
#include "farm/operationcalls.h"
#include "locale/textforms.h"
#include "locale/translations.h"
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

// Lookups go by event or event type name, so the order of the rows carries no meaning. The size
// must match the rows, because an array with too few would be padded with entries whose texts are
// null. Two pairs of kinds share a path, so the path alone does not identify a kind. The three
// kinds with an empty required list are those that also have a success text for a reply without
// rows.
constexpr std::array<ReportKind, 11> kinds{{
    {E::CreateFeedProduceWeightReport, "CreateFeedProduceWeightReport", 1100, "createFeedProduceWeightReport",
     "/farm/create/report/feed-produce", "", "feed_produce_report"},
    {E::CreateAnimalFeedProduceWeightDirect, "CreateAnimalFeedProduceWeightDirect", 1101,
     "createAnimalFeedProduceWeightDirect", "/farm/create/report/feed-produce", "animalFeedProduceWeightDirects",
     "animal_direct_report"},
    {E::CreateDailyHealthStatus, "CreateDailyHealthStatus", 1102, "createDailyHealthStatus",
     "/farm/create/report/sanitation", "dailyHealthStatuses", "daily_health_status"},
    {E::CreateIllnessReport, "CreateIllnessReport", 1103, "createIllnessReport", "/farm/create/report/illness", "",
     "illness_report"},
    {E::CreateMedicationApplication, "CreateMedicationApplication", 1104, "createMedicationApplication",
     "/farm/create/report/medication", "medicationApplications", "medication_application"},
    {E::CreateMortalityReport, "CreateMortalityReport", 1108, "createMortalityReport", "/farm/create/report/mortality",
     "", "mortality_report"},
    {E::CreateDailySanitationStatus, "CreateDailySanitationStatus", 1105, "createDailySanitationStatus",
     "/farm/create/report/sanitation", "dailySanitationStatuses", "daily_sanitation_status"},
    {E::CreateItemMovement, "CreateItemMovement", 1106, "createItemMovement", "/farm/create/movement/item",
     "itemMovements", "item_movement"},
    {E::CreateInventoryUpdate, "CreateInventoryUpdate", 307, "createInventory", "/farm/create/report/inventory",
     "inventories", "inventory_update"},
    {E::CreateFarmVisit, "CreateFarmVisit", 1107, "createFarmVisit", "/farm/create/visit", "farmVisits",
     "farm_visit"},
    {E::CreateProduceSalesReport, "CreateProduceSalesReport", 1126, "createProduceSalesReport",
     "/farm/create/report/produce-sales", "produceSales", "produce_sales"},
}};

/// The table key of one of a report kind's texts, "reportOutcomes.<group>.<source tag>".
QString kindKey(const char *group, const ReportKind &kind)
{
    // For the farm visit row and the group "title" this gives "reportOutcomes.title.farm_visit".
    return u"reportOutcomes."_s + QLatin1StringView(group) + u'.' + QString::fromUtf8(kind.sourceTag);
}

/// The number of rows of the reply's list under `key`; 0 for a list the reply does not have.
std::size_t rowsOf(const sync::SyncResult &result, const QString &key)
{
// Expands to one comparison per list the sync result declares. An absent list, an empty list and
// an unknown key all count as 0, so a required list in the table must be spelled exactly like the
// reply key, or its reports would always count as missing.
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
    // Only a JSON integer passes: 12 is taken, while "12" and 12.0 give no value.
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

/// A fixed outcome text under "reportOutcomes.", with `params` filled in.
farm::Wording outcomeWords(const QString &key, locale::TranslationParams params = {})
{
    return farm::wordsOf(u"reportOutcomes."_s + key, std::move(params));
}

/// "Failed to <the kind's action>: <error>" under `key`.
farm::Wording kindFailureWords(const ReportKind &kind, const QString &key, farm::Wording error = {})
{
    // The key is made a QString here: a capture of the joined pieces would keep a builder of dangling ones.
    return [stem = QString::fromUtf8(kind.sourceTag), full = QString(u"reportOutcomes."_s + key),
            error = std::move(error)](const locale::Translations &t) {
        // Both texts are looked up when the wording is called, not when it is made, so one outcome
        // can be worded in several languages. Without an error wording the {error} part is empty.
        const QString action = t.translate(u"reportOutcomes.action."_s + stem);
        return t.translate(full, {{u"action"_s, action}, {u"error"_s, error ? error(t) : QString()}});
    };
}

/// The failure of an accepted reply without the list the kind must create.
farm::Wording missingWords(const ReportKind &kind)
{
    return outcomeWords(u"missing."_s + QString::fromUtf8(kind.sourceTag));
}

// The wording shares ownership of the result, because the row counts are read from it each time
// the text is asked for, possibly long after the handler has ended. The pointer must not be null.
farm::Wording resultWords(sync::ReportCreateEvent event, std::shared_ptr<const sync::SyncResult> result)
{
    return [event, result = std::move(result)](const locale::Translations &t) { return resultTextOf(event, *result, t); };
}

/// Sets each animal unhealthy in one transaction, with one change notice. A failure leaves every row as it
/// was and only costs the marking: the server has them unhealthy and the next sync says so.
std::function<void(db::FarmDatabase &)> illAnimalMarking(std::vector<qint64> animalIds, std::optional<qint64> farmId)
{
    // With no animals the returned function is itself empty, so no transaction or change notice
    // happens for them.
    if (animalIds.empty())
        return {};
    // The ids and the farm are captured by value, so the marking can run after its maker has
    // returned, on whichever database object it is handed.
    return [animalIds = std::move(animalIds), farmId](db::FarmDatabase &db) {
        try {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            db.transaction([&] {
                for (const qint64 animalId : animalIds) {
                    auto condition = db.animals().animalId().eq(animalId);
                    // With a farm id, an animal is changed only if its local row belongs to that
                    // farm; without one the animal id alone decides.
                    if (farmId)
                        db.update(db.animals())
                            .where(condition && db.animals().farmId().eq(*farmId))
                            .write({.isHealthy = false, .updatedAt = now});
                    else
                        db.update(db.animals()).where(condition).write({.isHealthy = false, .updatedAt = now});
                }
            });
            // Comes after the transaction, so listeners read the finished rows. An exception from
            // the transaction skips it, as nothing has changed then.
            db.notifyChanged();
        } catch (const std::exception &e) {
            qCWarning(lcReports) << "marking the ill animals failed:" << e.what();
        }
    };
}

} // namespace

QString englishTitleOf(const ReportKind &kind)
{
    return farm::englishTexts().translate(kindKey("title", kind));
}

QString shownTitleOf(const QString &eventType, const QString &title, const locale::Translations &t)
{
    // Matches the stored event type name exactly. Renaming an entry in the table would leave
    // reports queued under the old name with the title they carry instead of a translated one.
    for (const ReportKind &kind : kinds)
        if (eventType == QLatin1String(kind.eventType))
            return t.translate(kindKey("title", kind));
    return title;
}

// The reference points into a constant table that lives as long as the program, so coroutines can
// hold it across their waits. An event without a row gets the first one, the feed, produce and
// weight report.
const ReportKind &reportKind(sync::ReportCreateEvent event)
{
    for (const ReportKind &kind : kinds)
        if (kind.event == event)
            return kind;
    return kinds.front();
}

qint64 farmIdFromResponse(const json &reportData)
{
    // The order decides when several keys are present, and a key whose value is no integer is
    // passed over: {"farms": [3, 4], "farmId": 7} gives 7. The map read is the outgoing report,
    // not a reply.
    for (const char *key : {"farms", "farmId", "farm_id"})
        if (const std::optional<qint64> id = integerAt(reportData, key))
            return *id;
    return 0;
}

bool isNetworkFailure(const std::exception &error)
{
    return farm::failureKindOf(error) == farm::OutcomeKind::NetworkFailure;
}

QString resultTextOf(sync::ReportCreateEvent event, const sync::SyncResult &result, const locale::Translations &t)
{
    // "1 report", "2 reports": the count of a reply list with the noun in its number.
    const auto n = [&](const QString &list, const char *noun) {
        // The noun is separate from the list because one list is worded differently by kind: rows
        // of "animalFeedProduceWeightDirects" count as "directReports" in one text and as
        // "reports" in another.
        return locale::translateCount(t, u"reportOutcomes.count."_s + QLatin1StringView(noun),
                                      qint64(rowsOf(result, list)));
    };
    const std::size_t completions = rowsOf(result, u"activityCompletions"_s);
    const QString c = n(u"activityCompletions"_s, "activityCompletions");
    const auto say = [&](const char *key, locale::TranslationParams params = {}) {
        // The shared completions text is added after the caller's own parameters, so an inventory
        // update, which brings its own, ends up with two entries of that name, its own first.
        params.append({u"completions"_s, c});
        return t.translate(u"reportOutcomes."_s + QLatin1StringView(key), params);
    };
    switch (event) {
    case E::CreateFeedProduceWeightReport:
        // A reply with rows in neither list is a zero count, which is still a success. The
        // completions then pick the text: 0 gives "zeroCountRecorded", 1 or more gives
        // "zeroCountCompleted". Illness and mortality reports follow the same pattern with their
        // own lists.
        if (rowsOf(result, u"feedProduceWeightReports"_s) > 0 || rowsOf(result, u"animalFeedProduceWeightDirects"_s) > 0)
            return say("feedProduceCreated", {{u"reports"_s, n(u"feedProduceWeightReports"_s, "reports")},
                                              {u"directs"_s, n(u"animalFeedProduceWeightDirects"_s, "directReports")}});
        return say(completions == 0 ? "zeroCountRecorded" : "zeroCountCompleted");
    case E::CreateAnimalFeedProduceWeightDirect:
        return say("directCreated", {{u"reports"_s, n(u"animalFeedProduceWeightDirects"_s, "reports")}});
    case E::CreateDailyHealthStatus:
        return say("healthStatusCreated", {{u"statuses"_s, n(u"dailyHealthStatuses"_s, "statuses")}});
    case E::CreateIllnessReport:
        if (rowsOf(result, u"dailyHealthStatuses"_s) >= 1)
            return say("illnessCreated", {{u"statuses"_s, n(u"dailyHealthStatuses"_s, "healthStatuses")}});
        return say(completions == 0 ? "zeroIllnessRecorded" : "zeroIllnessCompleted");
    case E::CreateMedicationApplication:
        return say("medicationCreated", {{u"applications"_s, n(u"medicationApplications"_s, "applications")}});
    case E::CreateDailySanitationStatus:
        return say(completions >= 1 ? "sanitationCreatedWith" : "sanitationCreated");
    case E::CreateItemMovement:
        return say("movementCreated", {{u"movements"_s, n(u"itemMovements"_s, "movements")}});
    case E::CreateFarmVisit:
        return say(completions >= 1 ? "visitCreatedWith" : "visitCreated");
    case E::CreateMortalityReport:
        if (rowsOf(result, u"mortalityReports"_s) >= 1)
            return say("mortalityCreated", {{u"reports"_s, n(u"mortalityReports"_s, "reports")},
                                            {u"animals"_s, n(u"animals"_s, "animalUpdates")}});
        return say(completions == 0 ? "zeroMortalityRecorded" : "zeroMortalityCompleted");
    case E::CreateInventoryUpdate: {
        // Movements and completions each may or may not be present, which makes four texts: 2
        // movements and 0 completions give "inventoryUpdatedWithMovements", 0 and 1 give
        // "inventoryUpdatedWithCompletions".
        const bool moved = rowsOf(result, u"itemMovements"_s) >= 1;
        const char *key = moved && completions >= 1 ? "inventoryUpdatedWithBoth"
                          : moved                   ? "inventoryUpdatedWithMovements"
                          : completions >= 1        ? "inventoryUpdatedWithCompletions"
                                                    : "inventoryUpdated";
        // An inventory update counts plain "completions".
        return say(key, {{u"movements"_s, n(u"itemMovements"_s, "movements")},
                         {u"completions"_s, n(u"activityCompletions"_s, "completions")}});
    }
    case E::CreateProduceSalesReport:
        return say("salesCreated", {{u"sales"_s, n(u"produceSales"_s, "sales")},
                                    {u"inventories"_s, n(u"inventories"_s, "inventoryUpdates")}});
    }
    // Reached only by a value that is none of the cases above. With no default label, the compiler
    // can warn when a new kind has no case.
    return QString();
}

ReportReply reportReplyOf(sync::OperationReply reply)
{
    ReportReply out;
    // A reference into `reply`, so everything read through it must be read before `reply` is moved
    // into the result below.
    const json &raw = reply.parsed.reply;
    if (raw.is_object()) {
        if (const auto ids = raw.find("affectedAnimalIds"); ids != raw.end() && ids->is_array())
            for (const json &id : *ids)
                if (id.is_number_integer())
                    out.affectedAnimalIds.push_back(id.get<qint64>());
        if (const auto flow = raw.find("flowType"); flow != raw.end())
            out.flowType = *flow;
    }
    // Must stay last: the move takes away the JSON that the reads above look into.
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
            // The network failure is the one state described here rather than by a method of its
            // own. The text leaves out the report data, so a log line stays short.
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, DataReportNetworkFailure>)
                return u"DataReportNetworkFailure(eventType: %1, title: %2, farmId: %3)"_s.arg(
                    s.eventType, s.title, QString::number(s.farmId));
            else
                return s.describe();
        },
        state);
}

// `services` has been moved from by the time the API client is built, so the client takes its
// transport and timings from the member. That works because m_services is declared before m_api,
// and the order must stay so.
DataReportOperationsController::DataReportOperationsController(DataReportServices services, QObject *parent)
    : OperationController(DataReportIdle{}, parent), m_services(std::move(services)),
      m_api(m_services.transport, m_services.apiTimings)
{
    constexpr auto overlap = engine::Concurrency::Overlapping;
    using Self = DataReportOperationsController;
    // Each kind is an event type of its own and needs its own registration. A new kind also needs
    // a table row, a case in resultTextOf and a line in the switch of `replay`.
    on(&Self::onCreate<E::CreateFeedProduceWeightReport>, overlap);
    on(&Self::onCreate<E::CreateAnimalFeedProduceWeightDirect>, overlap);
    on(&Self::onCreate<E::CreateDailyHealthStatus>, overlap);
    on(&Self::onCreate<E::CreateIllnessReport>, overlap);
    on(&Self::onCreate<E::CreateMedicationApplication>, overlap);
    on(&Self::onCreate<E::CreateDailySanitationStatus>, overlap);
    on(&Self::onCreate<E::CreateItemMovement>, overlap);
    on(&Self::onCreate<E::CreateFarmVisit>, overlap);
    on(&Self::onCreate<E::CreateMortalityReport>, overlap);
    registerAbsent<FetchSpecializedReports>(1113, u"fetchSpecializedFailed"_s);
    on(&Self::onCreate<E::CreateInventoryUpdate>, overlap);
    on(&Self::onDelete, overlap);
    on(&Self::onCreate<E::CreateProduceSalesReport>, overlap);
    registerAbsent<ReverseProduceSales>(1127, u"reverseSalesFailed"_s);
}

DataReportOperationsController::~DataReportOperationsController() = default;

template<sync::ReportCreateEvent Kind>
QCoro::Task<> DataReportOperationsController::onCreate(const CreateReport<Kind> &event, Emitter &emit)
{
    // `create` takes the map by value, so the client request id it adds goes into its own copy and
    // the event stays as it was sent.
    co_await create(reportKind(Kind), event.reportData, event.requestId, event.origin, emit);
}

template<sync::ReportCreateEvent Kind>
QCoro::Task<farm::OperationOutcome> DataReportOperationsController::replayAs(json reportData)
{
    // A named event: GCC 12 mishandles aggregate temporaries inside a co_await expression.
    CreateReport<Kind> event{std::move(reportData), 0, ReportOrigin::Replay};
    // The 0 given as request id above is only a placeholder, since `run` sets the real one and
    // then waits for the outcome belonging to it.
    farm::OperationOutcome outcome = co_await run(std::move(event));
    co_return outcome;
}

QCoro::Task<sync::ReplayOutcome> DataReportOperationsController::replay(sync::ReportCreateEvent event, json reportData)
{
    farm::OperationOutcome outcome;
    switch (event) {
// The kind is a template argument, so a value known only at run time needs one case per kind to
// reach its handler. Only one case runs, so the report map is moved at most once.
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
    // The queue gets only success or failure with a message; a success carries no message.
    co_return sync::ReplayOutcome{outcome.succeeded(), outcome.succeeded() ? QString() : outcome.message};
}

template<typename Event>
void DataReportOperationsController::registerAbsent(qint64 featureCode, QString failureKey)
{
    std::function<QCoro::Task<>(const Event &, Emitter &)> handler =
        [this, featureCode, failureKey](const Event &event, Emitter &emit) -> QCoro::Task<> {
        // Access comes first, so a user without the feature is denied rather than told that the
        // operation is unavailable.
        if (!checkAccess(featureCode, event.requestId, emit))
            co_return;
        // Loading is emitted although nothing is sent, so the sender sees the same sequence of
        // states as for a real operation that fails.
        emit(DataReportLoading{event.requestId});
        fail(emit, event.requestId, farm::wordsAround(u"reportOutcomes."_s + failureKey, farm::operationUnavailableWords()),
             farm::OutcomeKind::Failed, false);
        co_return;
    };
    on<Event>(std::move(handler), engine::Concurrency::Overlapping);
}

bool DataReportOperationsController::checkAccess(qint64 featureCode, RequestId id, Emitter &emit)
{
    // The callers return at once on false and emit nothing themselves, which is why the emitter
    // and the denied state's type are handed on here.
    return accessAllowed<DataReportAccessDenied>(m_services.access, featureCode, id, emit);
}

// Used by `create`. `onDelete` builds its own call because it also passes the store of repeated
// request ids.
QCoro::Task<ReportReply> DataReportOperationsController::send(QString method, QString path, std::optional<json> body,
                                                              QString tag, QString refusalKey)
{
    farm::OperationCall call{std::move(method), std::move(path), std::move(body), std::move(tag), std::move(refusalKey)};
    sync::OperationReply reply = co_await farm::sendOperation(m_api, std::move(call));
    co_return reportReplyOf(std::move(reply));
}

std::optional<qint64> DataReportOperationsController::selectedFarm() const
{
    // A hook that is set has the last word: if it returns no farm, the auth controller is not
    // asked.
    if (m_services.selectedFarm)
        return m_services.selectedFarm();
    bool whole = false;
    // The selection is kept as text. None at all, or one such as "12a", leaves `whole` false and
    // counts as no farm.
    const qint64 id = m_services.auth.selectedFarmId().value_or(QString()).toLongLong(&whole);
    return whole ? std::optional<qint64>(id) : std::nullopt;
}

bool DataReportOperationsController::isSelected(std::optional<qint64> farmId) const
{
    // Two empty values compare equal, so a report without a farm, sent while none was selected,
    // still counts as selected if that has not changed.
    return selectedFarm() == farmId;
}

QCoro::Task<> DataReportOperationsController::create(const ReportKind &kind, json reportData, RequestId id,
                                                     ReportOrigin origin, Emitter &emit)
{
    // Stands before the loading state, so a denied report never shows as loading.
    if (!checkAccess(kind.featureCode, id, emit))
        co_return;
    emit(DataReportLoading{id});
    // The id stays with the report wherever it goes (the network failure that offers it for offline saving,
    // the queue, every replay and retry), so the server stores a report it already has once.
    farm::withClientRequestId(reportData);
    // Stays 0 when the report names no farm, and the network failure carries it that way.
    const qint64 reportFarm = farmIdFromResponse(reportData);
    // The farm the reply belongs to: the report's own, else the one selected when it was sent.
    const std::optional<qint64> farmId = reportFarm > 0 ? std::optional<qint64>(reportFarm) : selectedFarm();
    // Divides the errors caught below: before it is set, a lost connection may be offered for
    // saving; afterwards the server has the report, and offering it again would be wrong.
    bool serverApplied = false;
    try {
        // The map is copied into the call, since it is needed again for the farm of deleted rows
        // and for the network failure.
        ReportReply reply = co_await send(u"POST"_s, QString::fromUtf8(kind.path), reportData,
                                          QString::fromUtf8(kind.tag), kindKey("refused", kind));
        if (!emit.isActive())
            co_return;
        serverApplied = true;
        // Shared because the database write, the success wording and the outcome all use the same
        // result. Only the parsed part is moved out; the affected animal ids are still read
        // further down.
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.reply.parsed));
        const QString required = QString::fromUtf8(kind.requiredList);
        // A transfer of an item not in stock, or a status update of one, changes no stock row: its movement is
        // what was saved.
        const bool movedOnly = kind.event == E::CreateInventoryUpdate && rowsOf(*result, u"itemMovements"_s) > 0;
        // Only noted here and acted on after the write, so whatever rows the reply does carry are
        // still stored. An inventory reply with 0 inventories and 1 item movement is not missing
        // anything.
        const bool missing = !required.isEmpty() && rowsOf(*result, required) == 0 && !movedOnly;
        // Compares the farm settled before sending with the one selected now: sent for 7 with 9
        // open, the operation still ends in success or failure, but without a write, a reload or a
        // notice.
        if (!isSelected(farmId)) {
            // Another farm is open now: its rows are not this copy's to hold, and its next selection syncs them.
            qCInfo(lcReports) << kind.tag << "answered after its farm was left; the reply is not written";
            if (missing)
                fail(emit, id, missingWords(kind), farm::OutcomeKind::Failed, true);
            else
                succeed(emit, id, resultWords(kind.event, result), result);
            co_return;
        }
        std::optional<qint64> deletionsFarm;
        // Deleted rows need a farm stated as "farmId" in the report; neither the other keys nor
        // the selected farm stand in for it. The throw comes before the write, so none of the
        // reply is stored, and the catch below reports it as a failure after acceptance.
        if (result->hasDeletions()) {
            deletionsFarm = integerAt(reportData, "farmId");
            if (!deletionsFarm)
                throw std::runtime_error("the report names no integer farmId for the rows the reply deleted");
        }
        // Stays empty for every kind but the illness report, and there too when the reply names no
        // affected animals.
        std::function<void(db::FarmDatabase &)> marking;
        if (kind.event == E::CreateIllnessReport)
            marking = illAnimalMarking(reply.affectedAnimalIds, farmId);
        const sync::KindResults written =
            co_await farm::applyOperationResult(m_services.database, result, deletionsFarm, std::move(marking));
        const bool writeFailed = farm::anyFailed(written);
        // The rows may already be written at this point; an inactive emitter only drops the reload
        // request and the final state.
        if (!emit.isActive())
            co_return;
        // Checked before the missing list, so when both apply the failed local write is what gets
        // reported.
        if (writeFailed) {
            fail(emit, id, kindFailureWords(kind, u"localCopyFailed"_s), farm::OutcomeKind::Failed, true, true);
            co_return;
        }
        if (missing) {
            fail(emit, id, missingWords(kind), farm::OutcomeKind::Failed, true);
            co_return;
        }
        // The reload is requested only once the rows are stored, and before the success is
        // emitted.
        refresh(farm::RefreshData{QString::fromUtf8(kind.sourceTag)});
        succeed(emit, id, resultWords(kind.event, result), result);
        if (kind.event == E::CreateFeedProduceWeightReport)
            noticeLater();
    } catch (const std::exception &e) {
        if (!emit.isActive())
            co_return;
        // Both conditions are needed: an error that looks like a lost connection but comes after
        // the server accepted must end as a plain failure, or the report could be sent twice.
        if (!serverApplied && isNetworkFailure(e)) {
            // The report data already holds its client request id, so a later sending is
            // recognised as the same report. The origin travels along to tell a person's report
            // from a replay.
            emit(DataReportNetworkFailure{QString::fromUtf8(kind.eventType), englishTitleOf(kind), reportData,
                                          reportFarm, id, origin});
            reportUnanswered(id, kind, farm::errorWordsOf(e));
        } else {
            failWith(emit, id, &kind, u"failed"_s, farm::errorWordsOf(e), farm::OutcomeKind::Failed,
                     serverApplied);
        }
    }
}

QCoro::Task<> DataReportOperationsController::onDelete(const DataReportDeleteRequested &event, Emitter &emit)
{
    // Both ids are copied out of the event before the first wait.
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
                                 u"reportOutcomes.refused.delete"_s,
                                 m_deletions};
        ReportReply reply = reportReplyOf(co_await farm::sendOperation(m_api, std::move(call)));
        if (!emit.isActive())
            co_return;
        serverApplied = true;
        const qint64 updated = reply.reply.count.value_or(0);
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.reply.parsed));
        // If another farm is open by now, the write and the reload are skipped, but the deletion
        // still succeeds because the server has carried it out.
        if (isSelected(farmId)) {
            const sync::KindResults written = co_await farm::applyOperationResult(m_services.database, result, farmId);
            const bool writeFailed = farm::anyFailed(written);
            if (!emit.isActive())
                co_return;
            if (writeFailed) {
                fail(emit, id, outcomeWords(u"deleteLocalFailed"_s), farm::OutcomeKind::Failed, true, true);
                co_return;
            }
            refresh(farm::RefreshData{});
        }
        // A reply with a count of 2 and 5 deleted ids fills the text with "2" updated and "5"
        // removed. A reply without a count shows 0.
        succeed(emit, id,
                farm::wordsOf(u"reportOutcomes.deleted"_s, u"updated"_s, QString::number(updated), u"removed"_s,
                              QString::number(result->deletedIdCount())),
                result);
    } catch (const std::exception &e) {
        // A deletion without an answer also ends in DataReportFailure; only its outcome kind tells
        // of the network. The separate network failure state exists to keep a report's data, and a
        // deletion has none.
        if (emit.isActive())
            failWith(emit, id, nullptr, u"deleteFailed"_s, farm::errorWordsOf(e),
                     serverApplied ? farm::OutcomeKind::Failed : farm::failureKindOf(e), serverApplied);
    }
}

void DataReportOperationsController::succeed(Emitter &emit, RequestId id, farm::Wording words,
                                             std::shared_ptr<const sync::SyncResult> result)
{
    farm::OperationOutcome outcome{id, farm::OutcomeKind::Succeeded, {}, {}, std::move(result), true, false};
    // The wording must be set before the state is emitted, because the state copies its message
    // from the outcome. The outcome is moved away last.
    farm::setWording(outcome, std::move(words));
    emit(DataReportSuccess{outcome.message, id});
    report(std::move(outcome));
}

void DataReportOperationsController::fail(Emitter &emit, RequestId id, farm::Wording words, farm::OutcomeKind kind,
                                          bool serverApplied, bool localWriteFailed)
{
    // A failed outcome carries no sync result, even when the server accepted the request; the two
    // flags say how far the operation got.
    farm::OperationOutcome outcome{id, kind, {}, {}, {}, serverApplied, localWriteFailed};
    farm::setWording(outcome, std::move(words));
    emit(DataReportFailure{outcome.message, id});
    report(std::move(outcome));
}

void DataReportOperationsController::failWith(Emitter &emit, RequestId id, const ReportKind *reportKind,
                                              const QString &key, farm::Wording error, farm::OutcomeKind kind,
                                              bool serverApplied)
{
    // `serverApplied` is passed twice on purpose of meaning: an exception after acceptance also
    // counts as a failed local write. Without a report kind the text names no action.
    fail(emit, id,
         reportKind ? kindFailureWords(*reportKind, key, std::move(error))
                    : farm::wordsAround(u"reportOutcomes."_s + key, std::move(error)),
         kind, serverApplied, serverApplied);
}

void DataReportOperationsController::reportUnanswered(RequestId id, const ReportKind &kind, farm::Wording error)
{
    // Uses the same "failed" text as an ordinary failure, so only the outcome kind sets the two
    // apart.
    farm::OperationOutcome outcome{id, farm::OutcomeKind::NetworkFailure, {}, {}, {}, false, false, {}};
    farm::setWording(outcome, kindFailureWords(kind, u"failed"_s, std::move(error)));
    report(std::move(outcome));
}

void DataReportOperationsController::refresh(farm::FarmRefresh request)
{
    if (m_services.refresh)
        m_services.refresh(std::move(request));
}

// Each call starts a timer of its own, so two reports in quick succession give two notices.
void DataReportOperationsController::noticeLater()
{
    // The controller is the timer's context: a pending notice ends with it, and a closed one posts nothing.
    QTimer::singleShot(m_services.timings.reportedNotice, this, [this] {
        // Checked when the timer fires, not when it starts, since the controller may be closed
        // during the delay.
        if (!isClosed() && m_services.reported)
            m_services.reported();
    });
}

} // namespace tolvane::reports
