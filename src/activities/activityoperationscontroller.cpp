/*
 * Carries out the operations on activities and tells how they ended. Creating and deleting a
 * master follow one path: access check, loading state, server request, local write, refresh,
 * success. The other handlers go through `unavailable`, which ends in a failure without sending
 * anything. `succeed` and `fail` each announce the ending twice, as a state and as a reported
 * outcome, both with the event's request id. Since operations may overlap, that id, not the order
 * of arrival, ties an ending to its event.
 */
#include "activities/activityoperationscontroller.h"

#include "access/accesscontroller.h"
#include "access/operationtitles.h"
#include "farm/farmoperationevents.h"
#include "farm/operationcalls.h"
#include "net/authcontroller.h"

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

struct CreationGate {
    const char16_t *type;
    qint64 featureCode;
};

// A type without a row here gets the general code, so a new type needs its own row before it can
// be allowed or denied separately.
constexpr CreationGate creationGates[] = {
    {u"Feeding", 401},  {u"Cleaning", 402},   {u"HealthCheck", 403}, {u"Medication", 404},
    {u"ProductionCollection", 405}, {u"Visitation", 406}, {u"Transfer", 407},
};

// Returns a pointer into the constant table, or null for no type and for an unknown one. The
// comparison is case-sensitive: `Feeding` is found, `feeding` is not.
const CreationGate *gateOf(const std::optional<QString> &activityType)
{
    if (!activityType)
        return nullptr;
    for (const CreationGate &gate : creationGates)
        if (*activityType == QStringView(gate.type))
            return &gate;
    return nullptr;
}

// Reads the type without throwing on an unexpected request. A value that is not an object, a
// missing key and a non-string such as 5 all give no type, so the creation is then checked against
// the general code 408.
std::optional<QString> activityTypeIn(const nlohmann::json &requestData)
{
    if (!requestData.is_object())
        return std::nullopt;
    const auto it = requestData.find("activityType");
    if (it == requestData.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

qint64 activityCreationFeatureId(const std::optional<QString> &activityType)
{
    const CreationGate *gate = gateOf(activityType);
    return gate ? gate->featureCode : 408;
}

// The title is looked up from the same code that the access check uses, so the two cannot name
// different operations.
QString activityCreationTitle(const std::optional<QString> &activityType)
{
    return access::operationTitle(activityCreationFeatureId(activityType), QString(), farm::englishTexts());
}

RequestId requestIdOf(const ActivityState &state)
{
    return farm::requestIdIn(state);
}

QString describe(const ActivityState &state)
{
    return farm::opstates::describeState(state);
}

// `m_api` is built from `m_services`, not from the parameter, which has already been moved from.
// This needs `m_services` to be declared before `m_api` in the class, as members are initialised
// in that order.
ActivityOperationsController::ActivityOperationsController(ActivityOperationsServices services, QObject *parent)
    : OperationController(ActivityIdle{}, parent), m_services(std::move(services)),
      m_api(m_services.transport, m_services.apiTimings)
{
    constexpr auto overlap = engine::Concurrency::Overlapping;
    on(&ActivityOperationsController::onCreateMasters, overlap);
    on(&ActivityOperationsController::onUpdateMaster, overlap);
    on(&ActivityOperationsController::onRecordCompletion, overlap);
    on(&ActivityOperationsController::onFetchMasters, overlap);
    on(&ActivityOperationsController::onFetchCompletions, overlap);
    on(&ActivityOperationsController::onDeleteMaster, overlap);
    on(&ActivityOperationsController::onDeleteCompletion, overlap);
    on(&ActivityOperationsController::onCreateSchedules, overlap);
}

ActivityOperationsController::~ActivityOperationsController() = default;

std::optional<QString> ActivityOperationsController::currentUserId() const
{
    return m_services.auth.userId();
}

// On false the handler must return without emitting anything more; announcing the denial is left
// to `accessAllowed`, which receives the state type, the id and the emitter for it.
bool ActivityOperationsController::checkAccess(qint64 featureCode, RequestId id, Emitter &emit)
{
    return accessAllowed<ActivityAccessDenied>(m_services.access, featureCode, id, emit);
}

// A failed local write still counts as a success, because the server has already made the change;
// the outcome carries the failure as a flag. The message is copied out before `result` is moved,
// and is empty when the server sent none.
void ActivityOperationsController::succeed(Emitter &emit, RequestId id, std::shared_ptr<const sync::SyncResult> result,
                                           bool localWriteFailed)
{
    emit(ActivitySuccess{id});
    const QString text = result && result->message ? *result->message : QString();
    report(OperationOutcome{id, OutcomeKind::Succeeded, text, {}, std::move(result), true, localWriteFailed, {}});
}

void ActivityOperationsController::fail(Emitter &emit, RequestId id, const QString &key, farm::Wording error,
                                        OutcomeKind kind, bool serverApplied)
{
    // `serverApplied` fills two fields, the second being the one `succeed` uses for a failed local
    // write. A failure after the server's change is thus reported as one that did not reach the
    // local data.
    OperationOutcome outcome{id, kind, {}, {}, {}, serverApplied, serverApplied, {}};
    // The wording has to be set before the state is emitted, since the state takes its message
    // from the outcome, which is then moved into the report.
    farm::setWording(outcome, farm::wordsAround(key, std::move(error)));
    emit(ActivityFailure{outcome.message, id});
    report(std::move(outcome));
}

// The callback is optional: without one, nothing is refreshed and the operation still succeeds.
void ActivityOperationsController::refresh()
{
    if (m_services.refresh)
        m_services.refresh(farm::RefreshData{});
}

QCoro::Task<> ActivityOperationsController::onCreateMasters(const ActivityCreateMastersEvent &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    const std::optional<QString> type = activityTypeIn(event.requestData);
    // The type inside the request decides which code is checked: a `Medication` request needs 404.
    if (!checkAccess(activityCreationFeatureId(type), id, emit))
        co_return;
    emit(ActivityLoading{id});
    bool serverApplied = false;
    try {
        farm::OperationCall call{u"POST"_s, u"/farm/create/activity"_s, event.requestData, u"createActivityMaster"_s,
                                 u"activityOutcomes.refused.createMaster"_s};
        sync::OperationReply reply = co_await farm::sendOperation(m_api, std::move(call));
        // Checked after every wait: once the emitter is inactive, the handler stops without a
        // state, an outcome or a refresh.
        if (!emit.isActive())
            co_return;
        // Marks the point after which the server's data has changed. An exception before it gets
        // its kind from `failureKindOf`; one after it, for example from the local write, is always
        // `Failed` with `serverApplied` set.
        serverApplied = true;
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.parsed));
        // A reply without data is a failure even though the request went through: nothing is
        // written locally and no refresh is asked for.
        if (!result->hasData()) {
            fail(emit, id, u"activityOutcomes.noMastersCreated"_s, {}, OutcomeKind::Failed, true);
            co_return;
        }
        // No farm is given here, unlike in a deletion, which passes the farm of its event.
        const sync::KindResults kinds = co_await farm::applyOperationResult(m_services.database, result, std::nullopt);
        if (!emit.isActive())
            co_return;
        refresh();
        succeed(emit, id, std::move(result), farm::anyFailed(kinds));
    } catch (const std::exception &e) {
        if (emit.isActive())
            fail(emit, id, u"activityOutcomes.createMasterFailed"_s, farm::errorWordsOf(e),
                 serverApplied ? OutcomeKind::Failed : farm::failureKindOf(e), serverApplied);
    }
}

QCoro::Task<> ActivityOperationsController::onDeleteMaster(const ActivityDeleteMasterEvent &event, Emitter &emit)
{
    // The ids are copied before the first wait, so nothing after it reads `event`.
    const RequestId id = event.requestId;
    const qint64 farmId = event.farmId;
    const qint64 activityId = event.activityId;
    if (!checkAccess(1003, id, emit))
        co_return;
    emit(ActivityLoading{id});
    bool serverApplied = false;
    try {
        // Both ids enter the path as decimal integers only.
        farm::OperationCall call{u"DELETE"_s,
                                 u"/farm/delete/activity/%1/%2"_s.arg(farmId).arg(activityId),
                                 std::nullopt,
                                 u"deleteActivityMaster"_s,
                                 u"activityOutcomes.refused.deleteMaster"_s,
                                 m_deletions};
        sync::OperationReply reply = co_await farm::sendOperation(m_api, std::move(call));
        if (!emit.isActive())
            co_return;
        serverApplied = true;
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.parsed));
        // The deleted ids belong to the farm the event names, whatever farm the reply speaks of.
        const sync::KindResults kinds = co_await farm::applyOperationResult(m_services.database, result, farmId);
        if (!emit.isActive())
            co_return;
        // Comes after the local write, so that whatever reloads finds the deletion already
        // applied, as far as that write succeeded.
        refresh();
        succeed(emit, id, std::move(result), farm::anyFailed(kinds));
    } catch (const std::exception &e) {
        if (emit.isActive())
            fail(emit, id, u"activityOutcomes.deleteMasterFailed"_s, farm::errorWordsOf(e),
                 serverApplied ? OutcomeKind::Failed : farm::failureKindOf(e), serverApplied);
    }
}

// The shared ending of operations that cannot be carried out. The access check comes first, so a
// user without the right gets the denial rather than the failure. A code of 0 skips the check. The
// loading state is still emitted, giving listeners the same sequence as a real operation.
QCoro::Task<> ActivityOperationsController::unavailable(RequestId id, Emitter &emit, qint64 featureCode,
                                                        QString failureKey)
{
    if (featureCode != 0 && !checkAccess(featureCode, id, emit))
        co_return;
    emit(ActivityLoading{id});
    fail(emit, id, failureKey, farm::operationUnavailableWords(), OutcomeKind::Failed, false);
}

QCoro::Task<> ActivityOperationsController::onUpdateMaster(const ActivityUpdateMasterEvent &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1001, u"activityOutcomes.updateMasterFailed"_s);
}

QCoro::Task<> ActivityOperationsController::onRecordCompletion(const ActivityRecordCompletionEvent &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1002, u"activityOutcomes.recordCompletionFailed"_s);
}

QCoro::Task<> ActivityOperationsController::onFetchMasters(const ActivityFetchMastersEvent &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1005, u"activityOutcomes.fetchMastersFailed"_s);
}

QCoro::Task<> ActivityOperationsController::onFetchCompletions(const ActivityFetchCompletionsEvent &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1006, u"activityOutcomes.fetchCompletionsFailed"_s);
}

QCoro::Task<> ActivityOperationsController::onDeleteCompletion(const ActivityDeleteCompletionEvent &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1004, u"activityOutcomes.deleteCompletionFailed"_s);
}

QCoro::Task<> ActivityOperationsController::onCreateSchedules(const ActivityCreateSchedulesEvent &event, Emitter &emit)
{
    // With 0 as the code there is no access check, so this event always ends in the failure and
    // never in a denial.
    co_await unavailable(event.requestId, emit, 0, u"activityOutcomes.createSchedulesFailed"_s);
}

} // namespace tolvane::activities
