/*
 * Carries out the farm operations the screens ask for and keeps the local database in step with
 * the server. A handler built on `serve` checks access, emits the loading state, sends its call
 * and writes the reply's rows; it then requests a refresh and ends through `succeed`. Deleting a
 * farm or a flock goes through `deletion`, which removes the local rows itself instead of writing
 * the reply. Deleting all farms works on local data alone, and the fetch of accessible farms emits
 * no states. Handlers overlap and may outlive the session, so after a wait they test
 * `emit.isActive()` before they go on.
 */
#include "farm/farmoperationscontroller.h"

#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "database/deletion.h"
#include "database/rowqueries.h"
#include "engine/background.h"
#include "farm/logging.h"
#include "farm/operationcalls.h"
#include "farm/owndatabase.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "net/requestfailure.h"
#include "settings/securestorage.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::farm {

/// One call of the farm API: the access check's feature (0 for none), the request and its texts.
struct FarmOperationsController::Call {
    // With 0 `serve` skips the check; `deletion` checks whatever code it is given.
    qint64 featureCode = 0;
    QString method;
    QString path;
    std::optional<nlohmann::ordered_json> body;
    QString tag;
    /// The key of the failure text when the server refuses without a message.
    QString refusalKey;
    /// The key of its failure text, which takes the server's or the lower layer's words as "{error}".
    QString failureKey;
    // Filled by the staff deletion alone, with the controller's `m_deletions`; `send` passes it on
    // with the request.
    std::optional<net::RepeatRequestIds> once = std::nullopt;
};

/// What writing a reply did: the kinds written and whether any failed.
struct FarmOperationsController::Applied {
    sync::KindResults kinds;
    bool failed = false;
};

namespace {

QString farmPath(const QString &prefix, qint64 farmId)
{
    return prefix + QString::number(farmId);
}

// A reply without a count is worded as 0 rather than treated as a failure.
qint64 countOf(const sync::OperationReply &reply)
{
    return reply.count.value_or(0);
}

// A list the reply leaves out and an empty one both count as 0.
template<typename List>
std::size_t rowsIn(const std::optional<List> &list)
{
    return list ? list->size() : 0;
}

std::size_t deletedIdsOf(const sync::SyncResult &result, const QString &kind)
{
    // The lookup gives a pointer that is null when the reply deleted nothing of this kind; a value
    // that is no array counts as 0 too.
    const json *ids = result.deletedKeys.find(kind);
    return ids && ids->is_array() ? ids->size() : 0;
}

// Gives `fallback` when the payload is no object, lacks the key or holds something other than a
// string there, so a malformed payload does not throw here.
QString textIn(const nlohmann::ordered_json &map, const char *key, const QString &fallback)
{
    if (map.is_object())
        if (const auto it = map.find(key); it != map.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    return fallback;
}

// Takes the first farm row of the reply, or none when the reply has no farm list or an empty one.
std::optional<qint64> firstFarmOf(const sync::SyncResult &result)
{
    if (result.farms && !result.farms->empty())
        return result.farms->front().farmId.value();
    return std::nullopt;
}

/// The job step that hands the written reply to `afterwards`; none without one. Made outside the coroutines
/// that use it: a lambda made inside one may not copy what it captures.
std::function<void(db::FarmDatabase &)> afterWriting(std::function<void(db::FarmDatabase &, const sync::SyncResult &)> afterwards,
                                                     std::shared_ptr<const sync::SyncResult> result)
{
    if (!afterwards)
        return {};
    // The shared pointer captured here keeps the reply alive until the job step has run, whatever
    // the coroutine that made it does meanwhile.
    return [afterwards = std::move(afterwards), result = std::move(result)](db::FarmDatabase &db) { afterwards(db, *result); };
}

/// The path rows of a structure reply are whole records: a building, section or coop a row leaves out is none.
/// The reply's rows are written as partial rows, which keep a stored column the row leaves out, so a structure
/// moved up to a building or to the farm level would still name its old place here.
void clearPlacesLeftOut(db::FarmDatabase &db, const sync::SyncResult &result)
{
    // A reply that says nothing of paths leaves the stored places as they are.
    if (!result.paths)
        return;
    const auto &table = db.paths();
    for (const db::PathsCompanion &path : *result.paths) {
        // Without both ids the stored row cannot be addressed.
        if (!path.pathId.hasValue() || !path.farmId.hasValue())
            continue;
        // Only the columns the row leaves out are set to null. A path 12 that names building 3 but
        // no section or coop gets section and coop cleared, and its building is not touched. A
        // null sent explicitly is not absent, so it is left to the normal write of the reply.
        db::PathsCompanion cleared;
        if (path.buildingId.isAbsent())
            cleared.buildingId = db::sql::null;
        if (path.sectionId.isAbsent())
            cleared.sectionId = db::sql::null;
        if (path.coopId.isAbsent())
            cleared.coopId = db::sql::null;
        // A row that names all three places has nothing to clear, and no update is run for it.
        if (cleared.buildingId.isPresent() || cleared.sectionId.isPresent() || cleared.coopId.isPresent())
            db.update(table)
                .where(table.pathId().eq(*path.pathId.value()) && table.farmId().eq(*path.farmId.value()))
                .write(cleared);
    }
    // Reached also when no row needed clearing; only a reply without paths returns before it.
    db.notifyChanged();
}

} // namespace

Wording operationUnavailableWords()
{
    return wordsOf(u"farmOutcomes.operationUnavailable"_s);
}

RequestId requestIdOf(const FarmOperationsState &state)
{
    return requestIdIn(state);
}

QString describe(const FarmOperationsState &state)
{
    return opstates::describeState(state);
}

// Builds the settings request from two shapes of input: flat keys, and groups such as
// "unitPreferences" whose entries are renamed to the flat keys. Keys outside both tables are
// dropped. Groups are applied last and win: {"weightUnit": "kg", "unitPreferences": {"weight":
// "lb"}} sends weightUnit "lb".
json farmSettingsBody(qint64 farmId, const json &settings)
{
    json body{{"farmId", farmId}};
    // Settings that are no object give a body with the farm id alone.
    if (!settings.is_object())
        return body;
    static const char *const flat[] = {"weightUnit",         "volumeUnit",         "temperatureUnit",
                                       "areaUnit",           "lengthUnit",         "primaryProduceId",
                                       "primaryProduceName", "secondaryProduceIds", "produceMarketPrice",
                                       "feedMarketPrice",    "timezone"};
    // A flat key that is present with null is copied as null, unlike a null inside a group, which
    // is skipped below. "farmId" is not in the list, so the settings cannot replace the id set
    // above.
    for (const char *key : flat)
        if (const auto it = settings.find(key); it != settings.end())
            body[key] = *it;
    struct Group {
        const char *name;
        // Pairs of the name inside the group and the flat key it is sent as.
        std::vector<std::pair<const char *, const char *>> keys;
    };
    static const Group groups[] = {
        {"unitPreferences",
         {{"weight", "weightUnit"}, {"volume", "volumeUnit"}, {"temperature", "temperatureUnit"}, {"area", "areaUnit"}}},
        {"primaryProduce", {{"id", "primaryProduceId"}, {"name", "primaryProduceName"}}},
        {"marketPrices", {{"primaryProducePrice", "produceMarketPrice"}, {"feedPrice", "feedMarketPrice"}}},
    };
    for (const Group &group : groups) {
        const auto it = settings.find(group.name);
        if (it == settings.end() || !it->is_object() || it->empty())
            continue;
        // A null entry is passed over, so it does not wipe a value the flat key has already given.
        for (const auto &[from, to] : group.keys)
            if (const auto sub = it->find(from); sub != it->end() && !sub->is_null())
                body[to] = *sub;
    }
    return body;
}

// The parameter is moved into `m_services` and `m_api` is then built from that member, so
// `m_services` has to stay declared before `m_api`.
FarmOperationsController::FarmOperationsController(FarmOperationsServices services, QObject *parent)
    : OperationController(FarmOperationsIdle{}, parent), m_services(std::move(services)), m_api(m_services.transport, m_services.apiTimings)
{
    // Each handler starts as its event arrives, so a slow request does not hold up the next one.
    // Outcomes can therefore come in another order than the events, and the request id tells them
    // apart.
    constexpr auto overlap = engine::Concurrency::Overlapping;
    on(&FarmOperationsController::onCreateFarm, overlap);
    on(&FarmOperationsController::onDeleteFarm, overlap);
    on(&FarmOperationsController::onUpdateFarmSettings, overlap);
    on(&FarmOperationsController::onCreateOrUpdateType, overlap);
    on(&FarmOperationsController::onDeleteAllFarms, overlap);
    on(&FarmOperationsController::onFarmsRequested, overlap);
    on(&FarmOperationsController::onCreateFlock, overlap);
    on(&FarmOperationsController::onDeleteFlock, overlap);
    on(&FarmOperationsController::onAddAnimals, overlap);
    on(&FarmOperationsController::onRemoveAnimals, overlap);
    on(&FarmOperationsController::onUpdateStaff, overlap);
    on(&FarmOperationsController::onDeleteStaff, overlap);
    on(&FarmOperationsController::onUpdateStructures, overlap);
// The trailing ""_s carries the literal suffix, which cannot be attached to a macro argument
// directly: "createCoopFailed" becomes u"farmOutcomes.createCoopFailed"_s by joining the
// neighbouring literals.
#define TOLVANE_REGISTER_ABSENT(Event, code, failure) registerAbsent<Event>(code, u"farmOutcomes." failure ""_s);
    TOLVANE_ABSENT_FARM_OPERATIONS(TOLVANE_REGISTER_ABSENT)
#undef TOLVANE_REGISTER_ABSENT
}

FarmOperationsController::~FarmOperationsController() = default;

// Registers a handler that sends nothing. It passes through the loading state like a real
// operation, so a sender waiting for an outcome gets one under its request id, marked as not
// applied by the server.
template<typename Event>
void FarmOperationsController::registerAbsent(qint64 featureCode, QString failureKey)
{
    std::function<QCoro::Task<>(const Event &, Emitter &)> handler =
        [this, featureCode, failureKey](const Event &event, Emitter &emit) -> QCoro::Task<> {
        if (featureCode != 0 && !checkAccess(featureCode, event.requestId, emit))
            co_return;
        emit(OperationLoading{event.requestId});
        failWith(emit, event.requestId, failureKey, operationUnavailableWords(), OutcomeKind::Failed, false);
        // The body never waits; this statement is what makes it the coroutine that the handler
        // type asks for.
        co_return;
    };
    on<Event>(std::move(handler), engine::Concurrency::Overlapping);
}

// False ends the request: the callers return at once and emit nothing more themselves.
bool FarmOperationsController::checkAccess(qint64 featureCode, RequestId id, Emitter &emit)
{
    return accessAllowed<OperationAccessDenied>(m_services.access, featureCode, id, emit);
}

// The feature code and the failure key are not sent on: callers use them before the request and
// after a failure. `call` is a reference, so the caller has to keep it alive until the reply is
// there.
QCoro::Task<sync::OperationReply> FarmOperationsController::send(const Call &call)
{
    // A named local: GCC 12 loses track of an aggregate temporary built inside a co_await expression.
    OperationCall request{call.method, call.path, call.body, call.tag, call.refusalKey, call.once};
    co_return co_await sendOperation(m_api, std::move(request));
}

// Writes a reply to the local database and then runs `afterwards`, when there is one. Failures of
// single kinds do not throw here; they come back as `failed`, which lets an operation the server
// carried out still end as a success with a mark.
QCoro::Task<FarmOperationsController::Applied>
FarmOperationsController::apply(std::shared_ptr<const sync::SyncResult> result, std::optional<qint64> deletionsFarmId,
                                std::function<void(db::FarmDatabase &)> afterwards)
{
    Applied applied;
    applied.kinds = co_await applyOperationResult(m_services.database, std::move(result), deletionsFarmId,
                                                  std::move(afterwards));
    applied.failed = anyFailed(applied.kinds);
    co_return applied;
}

// Ends a request well: the state is emitted first, then the outcome is reported. A failed local
// write does not change the ending; it travels in the outcome as `localWriteFailed`.
void FarmOperationsController::succeed(Emitter &emit, RequestId id, Wording words,
                                       std::shared_ptr<const sync::SyncResult> result, bool localWriteFailed)
{
    OperationOutcome outcome{id, OutcomeKind::Succeeded, {}, {}, std::move(result), true, localWriteFailed};
    setWording(outcome, std::move(words));
    // The message is copied out of `outcome`, so this has to stay before the move into `report`.
    emit(OperationSucceeded{outcome.message, id});
    report(std::move(outcome));
}

void FarmOperationsController::fail(Emitter &emit, RequestId id, Wording words, OutcomeKind kind, bool serverApplied)
{
    // The flag is used twice: when the server carried the operation out and it still failed here,
    // the local write counts as failed as well.
    OperationOutcome outcome{id, kind, {}, {}, {}, serverApplied, serverApplied};
    setWording(outcome, std::move(words));
    emit(OperationFailed{outcome.message, id});
    report(std::move(outcome));
}

void FarmOperationsController::failWith(Emitter &emit, RequestId id, const QString &key, Wording error,
                                        OutcomeKind kind, bool serverApplied)
{
    fail(emit, id, wordsAround(key, std::move(error)), kind, serverApplied);
}

void FarmOperationsController::refresh(FarmRefresh request)
{
    // The refresh service is optional; without one the request is dropped.
    if (m_services.refresh)
        m_services.refresh(std::move(request));
}

void FarmOperationsController::later(engine::Duration delay, std::function<void()> action)
{
    // The controller is the timer's context: a pending action ends with it, and a closed one runs nothing.
    QTimer::singleShot(delay, this, [this, action = std::move(action)] {
        // Tested when the timer fires, not when it is set, since the controller can be closed in
        // between while the object still exists.
        if (!isClosed())
            action();
    });
}

void FarmOperationsController::later(engine::Duration delay, FarmRefresh request)
{
    later(delay, [this, request] { refresh(request); });
}

void FarmOperationsController::announceLater(engine::Duration delay, const QString &event, const QString &name)
{
    // Built outside any coroutine body: a lambda made inside one may not copy what it captures.
    later(delay, [this, event, name] {
        if (m_services.announce)
            m_services.announce(event, name);
    });
}

QString FarmOperationsController::selectedFarmKey() const
{
    // One key per user: the user id "u7" gives "selectedFarmId_u7". With nobody signed in it is
    // the bare prefix.
    return u"selectedFarmId_"_s + m_services.auth.userId().value_or(QString());
}

QCoro::Task<> FarmOperationsController::forgetSelectedFarm(qint64 farmId, const Emitter &emit)
{
    // Taken before the first wait, so the key read and the key removed are the same even if the
    // signed-in user changes meanwhile.
    const QString key = selectedFarmKey();
    const std::optional<QString> stored = co_await m_services.secure.read(key);
    if (!stored || !emit.isActive())
        co_return;
    // Set to false when the text is not one whole number. After farm 12 is deleted, a stored "12"
    // or "12x" is removed and a stored "15" stays.
    bool whole = false;
    const qint64 value = stored->trimmed().toLongLong(&whole);
    // A value that is no farm id can never be selected: it goes too, rather than failing a deletion the
    // server has already carried out.
    if (!whole || value == farmId)
        co_await m_services.secure.remove(key);
}

// The common path of the operations whose reply is written locally. None means the request is
// already over, because access was refused, a failure was emitted or the emitter is no longer
// active, so the caller just returns. With a value the reply has been written, and the caller
// still owes the refresh and the closing `succeed`.
QCoro::Task<std::optional<FarmOperationsController::Served>>
FarmOperationsController::serve(RequestId id, Emitter &emit, Call call, Deletions deletions, AfterWrite afterwards)
{
    if (call.featureCode != 0 && !checkAccess(call.featureCode, id, emit))
        co_return std::nullopt;
    emit(OperationLoading{id});
    // Splits the failures in the catch below. Before the reply the kind follows from the
    // exception; after it the outcome is a plain failure marked as applied by the server, since
    // repeating the request could carry it out twice.
    bool serverApplied = false;
    try {
        Served served;
        served.reply = co_await send(call);
        if (!emit.isActive())
            co_return std::nullopt;
        serverApplied = true;
        // Shared from here on by the local write, the step after it and the outcome.
        served.result = std::make_shared<const sync::SyncResult>(served.reply.parsed);
        // Decides which farm the reply's deletions belong to. FirstFarmOfReply takes it from the
        // reply, so the farms 31 and 8 give 31 and a reply without farms gives 0. Farm uses the id
        // of the request; without one the call fails only if the reply really deletes rows.
        std::optional<qint64> farmId = deletions.farmId;
        if (deletions.scope == Deletions::Scope::FirstFarmOfReply)
            farmId = firstFarmOf(*served.result).value_or(0);
        else if (deletions.scope == Deletions::Scope::Farm && !farmId && served.result->hasDeletions())
            throw std::runtime_error("the request names no integer farmId for the rows the reply deleted");
        // This scope passes no farm on, even when an id was filled in.
        if (deletions.scope == Deletions::Scope::None)
            farmId = std::nullopt;
        const Applied applied = co_await apply(served.result, farmId, afterWriting(std::move(afterwards), served.result));
        if (!emit.isActive())
            co_return std::nullopt;
        // A failed write does not stop the operation: the caller goes on to `succeed` and hands
        // this flag along.
        served.localWriteFailed = applied.failed;
        co_return served;
    } catch (const std::exception &e) {
        if (emit.isActive())
            failWith(emit, id, call.failureKey, errorWordsOf(e), serverApplied ? OutcomeKind::Failed : failureKindOf(e),
                 serverApplied);
    }
    co_return std::nullopt;
}

// Deletes on the server first and locally second, so a refusal leaves the local rows in place. Two
// try blocks keep the halves apart: a failure of the request uses the call's text and counts as
// not applied, a failure after it uses `local.failureKey` and counts as applied.
QCoro::Task<> FarmOperationsController::deletion(RequestId id, Emitter &emit, Call call, LocalDeletion local)
{
    if (!checkAccess(call.featureCode, id, emit))
        co_return;
    emit(OperationLoading{id});
    sync::OperationReply reply;
    try {
        reply = co_await send(call);
    } catch (const std::exception &e) {
        if (emit.isActive())
            failWith(emit, id, call.failureKey, errorWordsOf(e), failureKindOf(e), false);
        co_return;
    }
    if (!emit.isActive())
        co_return;
    // Kept for the outcome only; unlike in `serve`, its rows are not written.
    auto result = std::make_shared<const sync::SyncResult>(reply.parsed);
    try {
        // The reply's change marks stay unused: only a sync moves a table's mark (see SyncResultApplier).
        auto job = [options = m_services.database, local]() {
            // The job holds copies of the options and of `local` and no pointer to the controller,
            // so it can finish after the controller is gone.
            try {
                withOwnDatabase(options, [&](db::FarmDatabase &db) {
                    if (local.what == LocalDeletion::What::Farm)
                        db::deleteFarmData(db, local.farmId);
                    else
                        db::deleteFlockWithAnimals(db, local.flockId, local.farmId);
                });
            } catch (const std::exception &e) {
                throw DatabaseJobError(QString::fromUtf8(e.what()));
            }
        };
        co_await engine::runInBackground(std::move(job));
        if (!emit.isActive())
            co_return;
        // Only a deleted farm can leave a stored selection behind. It is removed before the
        // refresh is requested, so a reload cannot find the deleted farm still stored as selected.
        if (local.what == LocalDeletion::What::Farm)
            co_await forgetSelectedFarm(local.farmId, emit);
        if (!emit.isActive())
            co_return;
        refresh(RefreshData{});
        succeed(emit, id, wordsOf(local.successKey), std::move(result), false);
    } catch (const std::exception &e) {
        // Also reached when forgetting the selection fails after the rows are gone; that too is
        // reported as a failure the server has applied.
        if (emit.isActive())
            failWith(emit, id, local.failureKey, errorWordsOf(e), OutcomeKind::Failed, true);
    }
}

// Creates the farm, stores it as the user's selection and only then reports success. It asks for
// no refresh at once, unlike the other handlers built on `serve`: the reload and the assistant's
// announcement are put on timers after the outcome.
QCoro::Task<> FarmOperationsController::onCreateFarm(const CreateFarmEvent &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    const Call call{1300, u"POST"_s, u"/farm/create"_s, event.payload, u"createFarm"_s,
                    u"farmOutcomes.refused.createFarm"_s, u"farmOutcomes.createFarmFailed"_s};
    // A farm without a name is named by the assistant in the language it speaks.
    const QString farmName = textIn(event.payload, "farmName", QString());
    const std::optional<Served> served = co_await serve(id, emit, call, Deletions{Deletions::Scope::FirstFarmOfReply, std::nullopt});
    if (!served)
        co_return;
    try {
        // The new farm is the one to select next.
        if (const std::optional<qint64> farmId = firstFarmOf(*served->result)) {
            // The controller may go (a sign-out) between the writes: each reads its services only while it lives.
            const QString key = selectedFarmKey();
            settings::SecureStorage &secure = m_services.secure;
            // The key without a user id is removed as well, so that only the user's own key names
            // a selection.
            co_await secure.remove(u"selected_farm_id"_s);
            if (emit.isActive())
                co_await secure.remove(key);
            if (emit.isActive())
                co_await secure.write(key, QString::number(*farmId));
        }
    } catch (const std::exception &e) {
        // The farm exists by now, so this failure is marked as applied by the server, although
        // only the selection could not be stored.
        if (emit.isActive())
            failWith(emit, id, call.failureKey, errorWordsOf(e), OutcomeKind::Failed, true);
        co_return;
    }
    if (!emit.isActive())
        co_return;
    succeed(emit, id, wordsOf(u"farmOutcomes.farmCreated"_s, u"count"_s, QString::number(countOf(served->reply))),
            served->result, served->localWriteFailed);
    later(m_services.timings.createdFarmReload, FarmRefresh(RefreshData{}));
    announceLater(m_services.timings.createdFarmAnnouncement, u"FarmCreatedAssistantEvent"_s, farmName);
}

QCoro::Task<> FarmOperationsController::onDeleteFarm(const DeleteFarm &event, Emitter &emit)
{
    const qint64 farmId = event.farmId;
    Call call{1301, u"DELETE"_s, farmPath(u"/farm/delete/"_s, farmId), std::nullopt,
              u"deleteFarm"_s, u"farmOutcomes.refused.deleteFarm"_s, u"farmOutcomes.deleteFarmFailed"_s};
    // The 0 stands in the place of the flock id, which a farm deletion does not read.
    LocalDeletion local{LocalDeletion::What::Farm, farmId, 0, u"farmOutcomes.deleteFarmLocallyFailed"_s, u"farms"_s,
                        u"farmOutcomes.farmDeleted"_s};
    co_await deletion(event.requestId, emit, std::move(call), std::move(local));
}

QCoro::Task<> FarmOperationsController::onUpdateFarmSettings(const UpdateFarmSettingsEvent &event, Emitter &emit)
{
    const qint64 farmId = event.farmId;
    const Call call{1302, u"PUT"_s, farmPath(u"/farm/update/settings/"_s, farmId),
                    farmSettingsBody(farmId, event.settings), u"updateFarmSettings"_s,
                    u"farmOutcomes.refused.updateSettings"_s, u"farmOutcomes.updateSettingsFailed"_s};
    const std::optional<Served> served = co_await serve(event.requestId, emit, call, Deletions::of(farmId));
    if (!served)
        co_return;
    // Names the table to reload only if the reply brought farm rows; otherwise the selective
    // refresh goes out with an empty list.
    const QStringList tables = served->result->farms ? QStringList{u"farms"_s} : QStringList{};
    refresh(RefreshDataSelective{tables, u"farm_settings_update"_s});
    succeed(emit, event.requestId, wordsOf(u"farmOutcomes.settingsUpdated"_s), served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onCreateOrUpdateType(const CreateOrUpdateTypeEvent &event, Emitter &emit)
{
    const qint64 farmId = event.farmId;
    const auto typeId = event.typeData.is_object() ? event.typeData.find("typeId") : event.typeData.end();
    // Chooses the wording of the success and nothing else, as the request is the same in both
    // cases. A missing, null or empty typeId means created; a typeId of 7 means updated.
    const bool creates = !event.typeData.is_object() || typeId == event.typeData.end() || typeId->is_null()
                         || (typeId->is_string() && typeId->get<std::string>().empty());
    // Feature code 0: this operation runs without an access check.
    const Call call{0, u"POST"_s, u"/farm/create/farm/%1/type"_s.arg(farmId), event.typeData,
                    u"createOrUpdateType"_s, u"farmOutcomes.refused.processType"_s, u"farmOutcomes.processTypeFailed"_s};
    const std::optional<Served> served = co_await serve(event.requestId, emit, call, Deletions::of(farmId));
    if (!served)
        co_return;
    const QStringList tables = served->result->types ? QStringList{u"types"_s} : QStringList{};
    refresh(RefreshDataSelective{tables, u"type_operation"_s});
    succeed(emit, event.requestId, wordsOf(creates ? u"farmOutcomes.typeCreated"_s : u"farmOutcomes.typeUpdated"_s),
            served->result, served->localWriteFailed);
}

// Removes the signed-in user's own farms from the local database and forgets the selection. No
// request is sent, so a failure is reported as not applied by the server.
QCoro::Task<> FarmOperationsController::onDeleteAllFarms(const DeleteAllFarmsEvent &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    emit(OperationLoading{id});
    try {
        // Read here and copied into the job, so the pool thread never touches the auth state.
        const std::optional<QString> owner = m_services.auth.userId();
        if (!owner)
            throw std::runtime_error("nobody is signed in");
        auto job = [options = m_services.database, owner = *owner]() {
            try {
                withOwnDatabase(options, [&](db::FarmDatabase &db) {
                    for (const qint64 farmId : db::farmIdsOfOwner(db, owner))
                        db::deleteFarmData(db, farmId);
                });
            } catch (const std::exception &e) {
                throw DatabaseJobError(QString::fromUtf8(e.what()));
            }
        };
        co_await engine::runInBackground(std::move(job));
        if (!emit.isActive())
            co_return;
        // Removed without comparing the stored id, unlike in `forgetSelectedFarm`, and again
        // before the refresh is requested.
        co_await m_services.secure.remove(selectedFarmKey());
        if (!emit.isActive())
            co_return;
        refresh(RefreshData{});
        succeed(emit, id, wordsOf(u"farmOutcomes.allFarmsDeleted"_s), {}, false);
    } catch (const std::exception &e) {
        if (emit.isActive())
            failWith(emit, id, u"farmOutcomes.deleteAllFarmsFailed"_s, errorWordsOf(e), OutcomeKind::Failed,
                 false);
    }
}

QCoro::Task<> FarmOperationsController::onFarmsRequested(const FarmsRequested &event, Emitter &emit)
{
    // A background fetch: no states, and every failure stays quiet (the caller of run still learns it).
    try {
        // The failure key stays empty because this handler words no failure state; its catch
        // reports the error's own text.
        const Call call{0, u"GET"_s, u"/farm/get/accessible"_s, std::nullopt, u"getAccessibleFarms"_s,
                        u"farmOutcomes.refused.fetchAccessible"_s, QString()};
        sync::OperationReply reply = co_await send(call);
        if (!emit.isActive())
            co_return;
        auto result = std::make_shared<const sync::SyncResult>(reply.parsed);
        const Applied applied = co_await apply(result, std::nullopt);
        if (!emit.isActive())
            co_return;
        // A reply without data changes nothing on the screens, so no reload is requested for it.
        if (result->hasData())
            refresh(RefreshData{});
        report(OperationOutcome{event.requestId, OutcomeKind::Succeeded, QString(), {}, result, true, applied.failed, {}});
    } catch (const std::exception &e) {
        // Logged before the emitter is tested, so a failure that arrives after the session has
        // ended still leaves a trace.
        qCInfo(lcFarm) << "fetching the accessible farms failed:" << operationErrorText(e);
        if (emit.isActive())
            report(OperationOutcome{event.requestId, failureKindOf(e), operationErrorText(e), {}, {}, false, false,
                                    errorWordsOf(e)});
    }
}

QCoro::Task<> FarmOperationsController::onCreateFlock(const CreateFlockEvent &event, Emitter &emit)
{
    const Call call{1312, u"POST"_s, u"/farm/create/flock"_s, event.payload, u"createFlock"_s,
                    u"farmOutcomes.refused.createFlock"_s, u"farmOutcomes.createFlockFailed"_s};
    const QString flockName = textIn(event.payload, "flockName", QString());
    // The farm id comes from the payload and may be missing or no integer. `serve` then fails only
    // if the reply deletes rows, and does so after the server has created the flock.
    const std::optional<Served> served = co_await serve(
        event.requestId, emit, call, Deletions{Deletions::Scope::Farm, integerIn(event.payload, "farmId")});
    if (!served)
        co_return;
    refresh(RefreshData{});
    announceLater(m_services.timings.createdFlockAnnouncement, u"FlockAddedAssistantEvent"_s, flockName);
    // Counts the animal rows of the reply, not flocks: a new flock that came with 25 animals is
    // worded with 25, one without an animal list with 0.
    succeed(emit, event.requestId,
            wordsOf(u"farmOutcomes.flockCreated"_s, u"count"_s, QString::number(rowsIn(served->result->animals))),
            served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onDeleteFlock(const DeleteFlockEvent &event, Emitter &emit)
{
    Call call{1314, u"DELETE"_s,
              u"/farm/delete/flock/%1/%2"_s.arg(event.farmId).arg(event.flockId), std::nullopt, u"deleteFlock"_s,
              u"farmOutcomes.refused.deleteFlock"_s, u"farmOutcomes.deleteFlockFailed"_s};
    // Carries both ids, as the local deletion looks the flock up together with its farm.
    LocalDeletion local{LocalDeletion::What::Flock, event.farmId, event.flockId, u"farmOutcomes.deleteFlockLocallyFailed"_s,
                        u"flocks"_s, u"farmOutcomes.flockDeleted"_s};
    co_await deletion(event.requestId, emit, std::move(call), std::move(local));
}

QCoro::Task<> FarmOperationsController::onAddAnimals(const AddAnimalsEvent &event, Emitter &emit)
{
    const Call call{1330, u"PUT"_s,
                    u"/farm/update/flock/add-animals/%1/%2"_s.arg(event.farmId).arg(event.flockId), event.payload,
                    u"addAnimalsToFlock"_s, u"farmOutcomes.refused.addAnimals"_s, u"farmOutcomes.addAnimalsFailed"_s};
    const std::optional<Served> served = co_await serve(event.requestId, emit, call, Deletions::of(event.farmId));
    if (!served)
        co_return;
    refresh(RefreshData{});
    // The number is that of the animal rows the server sent back, not of the animals asked for in
    // the payload.
    succeed(emit, event.requestId,
            wordsOf(u"farmOutcomes.animalsAdded"_s, u"count"_s, QString::number(rowsIn(served->result->animals))),
            served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onRemoveAnimals(const RemoveAnimalsEvent &event, Emitter &emit)
{
    const Call call{1331, u"PUT"_s,
                    u"/farm/update/flock/remove-animals/%1/%2"_s.arg(event.farmId).arg(event.flockId),
                    json{{"animalIds", event.animalIds}}, u"removeAnimalsFromFlock"_s,
                    u"farmOutcomes.refused.removeAnimals"_s, u"farmOutcomes.removeAnimalsFailed"_s};
    const std::optional<Served> served = co_await serve(event.requestId, emit, call, Deletions::of(event.farmId));
    if (!served)
        co_return;
    refresh(RefreshData{});
    // Two separate numbers: `count` is how many animal ids the reply lists as deleted, `updated`
    // is the reply's own count. Three deleted ids and a count of 2 are worded as 3 and 2.
    succeed(emit, event.requestId,
            wordsOf(u"farmOutcomes.animalsRemoved"_s, u"count"_s,
                    QString::number(deletedIdsOf(*served->result, u"animals"_s)), u"updated"_s,
                    QString::number(countOf(served->reply))),
            served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onUpdateStaff(const UpdateStaffRequested &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    // Checked here and not in `serve`, so that a user without access is refused before the ids are
    // looked at. The call below carries feature code 0 to avoid a second check.
    if (!checkAccess(1322, id, emit))
        co_return;
    const std::optional<qint64> staffId = integerIn(event.staffChanges, "staffId");
    // Ids enter the path only as integers, so a change map cannot steer the request elsewhere.
    const std::optional<qint64> farmId = integerIn(event.staffChanges, "farmId");
    if (!staffId || !farmId) {
        // `serve` is not reached on this branch, so the loading state that precedes an ending is
        // emitted here.
        emit(OperationLoading{id});
        // Names the first id that is missing; when both are, the text speaks of staffId.
        failWith(emit, id, u"farmOutcomes.updateStaffFailed"_s,
                 sameWords(u"the staff change names no integer "_s + (staffId ? u"farmId"_s : u"staffId"_s)),
                 OutcomeKind::Failed, false);
        co_return;
    }
    const Call call{0, u"PUT"_s, u"/farm/update/staff/%1/%2"_s.arg(*farmId).arg(*staffId),
                    event.staffChanges, u"updateStaff"_s, u"farmOutcomes.refused.updateStaff"_s,
                    u"farmOutcomes.updateStaffFailed"_s};
    const std::optional<Served> served = co_await serve(id, emit, call, Deletions{});
    if (!served)
        co_return;
    refresh(RefreshData{});
    succeed(emit, id, wordsOf(u"farmOutcomes.staffUpdated"_s), served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onDeleteStaff(const DeleteStaffRequested &event, Emitter &emit)
{
    // Uses the same path as the staff update; only the method tells the two requests apart.
    const Call call{1323,
                    u"DELETE"_s,
                    u"/farm/update/staff/%1/%2"_s.arg(event.farmId).arg(event.staffId),
                    std::nullopt,
                    u"deleteStaff"_s,
                    u"farmOutcomes.refused.deleteStaff"_s,
                    u"farmOutcomes.deleteStaffFailed"_s,
                    m_deletions};
    const std::optional<Served> served = co_await serve(event.requestId, emit, call, Deletions::of(event.farmId));
    if (!served)
        co_return;
    refresh(RefreshData{});
    succeed(emit, event.requestId, wordsOf(u"farmOutcomes.staffDeleted"_s), served->result, served->localWriteFailed);
}

QCoro::Task<> FarmOperationsController::onUpdateStructures(const UpdateStructuresEvent &event, Emitter &emit)
{
    const Call call{111, u"PUT"_s, farmPath(u"/farm/update/structures/"_s, event.farmId),
                    event.structureChanges, u"updateFarmStructures"_s, u"farmOutcomes.refused.updateStructures"_s,
                    u"farmOutcomes.updateStructuresFailed"_s};
    // `clearPlacesLeftOut` runs as the step after the reply's rows are written, so it corrects
    // rows that are already stored, including those the reply has just added.
    const std::optional<Served> served =
        co_await serve(event.requestId, emit, call, Deletions::of(event.farmId), &clearPlacesLeftOut);
    if (!served)
        co_return;
    refresh(RefreshData{});
    // `removed` adds up the deleted ids of the whole reply, while `updated` is the count the
    // server gave.
    succeed(emit, event.requestId,
            wordsOf(u"farmOutcomes.structuresUpdated"_s, u"updated"_s, QString::number(countOf(served->reply)),
                    u"removed"_s, QString::number(served->result->deletedIdCount())),
            served->result, served->localWriteFailed);
}

} // namespace tolvane::farm
