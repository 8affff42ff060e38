/*
 * Carries out account and transaction changes: each handler builds an operation (feature code,
 * request, message keys), has access checked, sends the request, stores the reply locally and
 * reports one outcome under the request's id. Creates and updates share `write`, which may first
 * create a label; deletions run their own sequence, and the two fetches end in failure without a
 * request. `serve` does the sending and storing and has already dealt with any failure when it
 * returns nothing, so its callers just stop. After each wait the emitter is checked, and a handler
 * whose emitter is no longer active ends silently.
 */
#include "finance/financeoperationscontroller.h"

#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "database/deletion.h"
#include "engine/background.h"
#include "farm/farmoperationevents.h"
#include "farm/operationcalls.h"
#include "farm/owndatabase.h"
#include "net/authcontroller.h"

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::finance {

using farm::RequestId;

namespace {

// A missing key and a null count alike as no value, as does a map that is no object. Zero and an
// empty string are values.
bool hasValue(const json &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && !it->is_null();
}

/// The reason a change map cannot name its row in a request path (a caller's fault, worded for the log);
/// empty when both ids are integers.
QString unnamedIdsText(const std::optional<qint64> &farmId, const char *idKey, const std::optional<qint64> &id)
{
    if (farmId && id)
        return {};
    // When both ids are missing, only "farmId" is named.
    return u"the change names no integer "_s + (farmId ? QString::fromUtf8(idKey) : u"farmId"_s);
}

/// Applies the server's soft deletion to the local copy: the farm's account goes inactive. The reply's change
/// marks stay unused: only a sync moves a table's mark (see SyncResultApplier).
void softDeleteLocally(const db::FarmDatabaseOptions &options, qint64 farmId, qint64 accountId)
{
    // Takes the database options instead of an open database, so it can run as a background job. A
    // standard exception leaves as a DatabaseJobError with the same text, which `onDeleteAccount`
    // turns into its failure message.
    try {
        farm::withOwnDatabase(options, [&](db::FarmDatabase &db) { db::softDeleteAccount(db, farmId, accountId); });
    } catch (const std::exception &e) {
        throw farm::DatabaseJobError(QString::fromUtf8(e.what()));
    }
}

/// Refuses a record of no farm before anything is sent: the key of its failure, empty for a record of a farm.
QString farmIdCheck(const json &record)
{
    // Tests presence only; a "farmId" of the wrong type still passes.
    return hasValue(record, "farmId") ? QString() : u"financeOutcomes.farmIdRequired"_s;
}

} // namespace

RequestId requestIdOf(const FinanceState &state)
{
    return farm::requestIdIn(state);
}

QString describe(const FinanceState &state)
{
    return farm::opstates::describeState(state);
}

json roundedToCents(json map)
{
    if (!map.is_object())
        return map;
    // Only floating-point numbers are touched: integers are whole already, and text stays as it
    // is. 12.346 becomes 1234.6, rounds to 1235 and is stored as 12.35; halves round away from
    // zero. NaN and infinity are left alone.
    for (const char *key : {"amount", "balance"}) {
        const auto it = map.find(key);
        if (it == map.end() || !it->is_number_float())
            continue;
        const double value = it->get<double>();
        if (std::isfinite(value))
            *it = std::round(value * 100.0) / 100.0;
    }
    return map;
}

// The transport and timings are read from `m_services`, since `services` has been moved from by
// then. This needs `m_services` declared before `m_api`.
FinanceOperationsController::FinanceOperationsController(FinanceOperationsServices services, QObject *parent)
    : OperationController(FinanceIdle{}, parent), m_services(std::move(services)),
      m_api(m_services.transport, m_services.apiTimings)
{
    // Operations may overlap, so handlers keep their progress in locals and pass the request id
    // along; a member holding "the current request" would mix them up.
    constexpr auto overlap = engine::Concurrency::Overlapping;
    on(&FinanceOperationsController::onCreateAccount, overlap);
    on(&FinanceOperationsController::onUpdateAccount, overlap);
    on(&FinanceOperationsController::onDeleteAccount, overlap);
    on(&FinanceOperationsController::onCreateTransaction, overlap);
    on(&FinanceOperationsController::onUpdateTransaction, overlap);
    on(&FinanceOperationsController::onDeleteTransaction, overlap);
    on(&FinanceOperationsController::onFetchAccounts, overlap);
    on(&FinanceOperationsController::onFetchTransactions, overlap);
}

FinanceOperationsController::~FinanceOperationsController() = default;

std::optional<QString> FinanceOperationsController::currentUserId() const
{
    return m_services.auth.userId();
}

// On false the callers return at once and emit nothing more, so the denial has to be announced in
// here, under the same request id.
bool FinanceOperationsController::checkAccess(qint64 featureCode, RequestId id, Emitter &emit)
{
    return accessAllowed<FinanceAccessDenied>(m_services.access, featureCode, id, emit);
}

void FinanceOperationsController::succeed(Emitter &emit, RequestId id, const QString &key,
                                          std::shared_ptr<const sync::SyncResult> result, bool localWriteFailed)
{
    // The state goes out before the outcome. The fixed true is the flag that `fail` fills with
    // `serverApplied`: success is reported only after the server has accepted the request, even if
    // storing the reply partly failed.
    emit(FinanceSuccess{id});
    OperationOutcome outcome{id, OutcomeKind::Succeeded, {}, {}, std::move(result), true, localWriteFailed};
    farm::setWording(outcome, farm::wordsOf(key));
    report(std::move(outcome));
}

void FinanceOperationsController::fail(Emitter &emit, RequestId id, const QString &key, farm::Wording error,
                                       OutcomeKind kind, bool serverApplied, const QString &labelName,
                                       const QString &within)
{
    // `serverApplied` fills two flags: a failure after the server took the change also counts as a
    // failed local write, since the local copy may lack it.
    OperationOutcome outcome{id, kind, {}, {}, {}, serverApplied, serverApplied};
    // The message is kept as a function of the translations, not as finished text, so everything
    // it needs is captured by value.
    farm::Wording words = [key, labelName, error = std::move(error)](const locale::Translations &t) {
        locale::TranslationParams params{{u"error"_s, error ? error(t) : QString()}};
        if (!labelName.isEmpty())
            params.prepend({u"name"_s, labelName});
        return t.translate(key, params);
    };
    // Puts the finished message inside another as its "error". A label that could not be saved
    // while recording a transaction thus reads as the transaction's failure, with the label's
    // failure as the reason.
    if (!within.isEmpty())
        words = [within, inner = std::move(words)](const locale::Translations &t) {
            return t.translate(within, {{u"error"_s, inner(t)}});
        };
    farm::setWording(outcome, std::move(words));
    // The message is read after `setWording` has set it and before `report` takes the outcome
    // away.
    emit(FinanceFailure{outcome.message, id});
    report(std::move(outcome));
}

void FinanceOperationsController::refresh(farm::FarmRefresh request)
{
    // The callback is optional; without one, no refresh is requested.
    if (m_services.refresh)
        m_services.refresh(std::move(request));
}

// An empty result means the matter is closed: either the failure has been reported or the emitter
// is no longer active. Callers must not report again. `operation` and `labelName` are taken by
// value because they are used after the waits.
QCoro::Task<std::optional<FinanceOperationsController::Served>>
FinanceOperationsController::serve(RequestId id, Emitter &emit, Operation operation, std::optional<qint64> deletionsFarmId,
                                   QString labelName)
{
    bool serverApplied = false;
    try {
        sync::OperationReply reply = co_await farm::sendOperation(m_api, operation.call);
        if (!emit.isActive())
            co_return std::nullopt;
        // Set as soon as the reply is in, so the catch below can tell a failed request from a
        // reply that could not be processed or stored.
        serverApplied = true;
        auto result = std::make_shared<const sync::SyncResult>(std::move(reply.parsed));
        // An empty `noData` key means the operation may come back without data, as for a deletion
        // or a label.
        if (!operation.noData.isEmpty() && !result->hasData()) {
            fail(emit, id, operation.noData, {}, OutcomeKind::Failed, true, labelName, operation.within);
            co_return std::nullopt;
        }
        // `deletionsFarmId` is set only by `onDeleteTransaction`.
        const sync::KindResults kinds = co_await farm::applyOperationResult(m_services.database, result, deletionsFarmId);
        if (!emit.isActive())
            co_return std::nullopt;
        // A reply stored only in part is still served; the flag travels on to the success outcome.
        co_return Served{std::move(result), farm::anyFailed(kinds)};
    } catch (const std::exception &e) {
        // Once the server has answered, the error no longer describes the request, so
        // `failureKindOf` is asked only before that point.
        if (emit.isActive())
            fail(emit, id, operation.failure, farm::errorWordsOf(e),
                 serverApplied ? OutcomeKind::Failed : farm::failureKindOf(e), serverApplied, labelName, operation.within);
    }
    co_return std::nullopt;
}

// `precheck` is a failure key worked out by the handler, empty when the record may be sent. It is
// looked at after the access check and the loading state, so a user without access learns only of
// the denial, and a refused record still goes from loading to failure.
QCoro::Task<> FinanceOperationsController::write(RequestId id, Emitter &emit, Operation operation,
                                                 QString precheck, farm::Wording precheckError)
{
    if (!checkAccess(operation.featureCode, id, emit))
        co_return;
    emit(FinanceLoading{id});
    if (!precheck.isEmpty()) {
        fail(emit, id, precheck, std::move(precheckError), OutcomeKind::Failed, false);
        co_return;
    }
    // Replaces a new label's name by its id. {"farmId": 3, "labelName": "Feed"} creates the label
    // first and, if that gets id 7, is sent as {"farmId": 3, "labelId": 7}. "labelName" is removed
    // in every case: a "labelId" already there wins, and without a text name or an integer
    // "farmId" the record goes out with no new label.
    if (operation.call.body && operation.call.body->contains("labelName")) {
        nlohmann::ordered_json &body = *operation.call.body;
        // Copied, not referenced, because the next line erases the entry.
        const nlohmann::ordered_json name = body["labelName"];
        body.erase("labelName");
        const std::optional<qint64> farmId = farm::integerIn(body, "farmId");
        if (name.is_string() && farmId && !body.contains("labelId")) {
            const std::optional<qint64> labelId = co_await createLabel(
                id, emit, *farmId, QString::fromStdString(name.get<std::string>()), operation.failure);
            // `createLabel` has reported the failure if there was one; the record itself is not
            // sent without its label.
            if (!labelId)
                co_return;
            body["labelId"] = *labelId;
        }
    }
    // Copied first, as the next call moves `operation` away.
    const QString success = operation.success;
    const std::optional<Served> served = co_await serve(id, emit, std::move(operation), std::nullopt);
    if (!served)
        co_return;
    refresh(farm::RefreshData{});
    succeed(emit, id, success, served->result, served->localWriteFailed);
}

// Creates a label and returns its row id, or nothing once a failure has been reported or the
// emitter has gone inactive. `within` is the failure key of the record that wanted the label and
// wraps every message from here.
QCoro::Task<std::optional<qint64>> FinanceOperationsController::createLabel(RequestId id, Emitter &emit, qint64 farmId,
                                                                         QString name, QString within)
{
    // Feature code 0 is never checked: `write` has already checked access for the record, and
    // `serve` does not read the code. The success key is empty because the record's own outcome
    // speaks for both.
    Operation operation{0,
                        {u"POST"_s, u"/farm/create/farm/%1/type"_s.arg(farmId),
                         nlohmann::ordered_json{{"typeType", "record_label"}, {"typeName", name.toStdString()}},
                         u"createOrUpdateType"_s, u"farmOutcomes.refused.processType"_s},
                        u"financeOutcomes.labelNotSaved"_s,
                        {},
                        {},
                        within};
    const std::optional<Served> served = co_await serve(id, emit, std::move(operation), std::nullopt, name);
    if (!served)
        co_return std::nullopt;
    // The id is taken from the reply: the first "record_label" row with the wanted name, ignoring
    // case, so "feed" finds a stored "Feed". A row without a name compares as empty text.
    if (served->result->types) {
        for (const db::TypesCompanion &type : *served->result->types) {
            if (type.typeType.value() == u"record_label"_s
                && type.typeName.value().value_or(QString()).compare(name, Qt::CaseInsensitive) == 0)
                co_return type.typeId.value();
        }
    }
    // The server accepted the label but the reply does not show it, so this failure is marked as
    // applied on the server.
    fail(emit, id, u"financeOutcomes.labelNotSent"_s, {}, OutcomeKind::Failed, true, name, within);
    co_return std::nullopt;
}

// For operations that send no request. Access check and loading state still come first, so the
// requester sees the same sequence as for any other failure.
QCoro::Task<> FinanceOperationsController::unavailable(RequestId id, Emitter &emit, qint64 featureCode,
                                                       QString failureKey)
{
    if (!checkAccess(featureCode, id, emit))
        co_return;
    emit(FinanceLoading{id});
    fail(emit, id, failureKey, farm::operationUnavailableWords(), OutcomeKind::Failed, false);
}

QCoro::Task<> FinanceOperationsController::onCreateAccount(const CreateAccountRequested &event, Emitter &emit)
{
    // 1200 is the feature code `write` checks. `roundedToCents` works on a copy, so the event
    // keeps its amounts as given.
    Operation operation{1200,
                        {u"POST"_s, u"/farm/create/account"_s, roundedToCents(event.account), u"createAccount"_s,
                         u"financeOutcomes.refused.createAccount"_s},
                        u"financeOutcomes.createAccountFailed"_s,
                        u"financeOutcomes.noAccountReceived"_s,
                        u"financeOutcomes.accountCreated"_s};
    co_await write(event.requestId, emit, std::move(operation), farmIdCheck(event.account));
}

QCoro::Task<> FinanceOperationsController::onUpdateAccount(const UpdateAccountRequested &event, Emitter &emit)
{
    // Ids enter the path only as integers, so a change map cannot steer the request elsewhere.
    const std::optional<qint64> farmId = farm::integerIn(event.changes, "farmId");
    const std::optional<qint64> accountId = farm::integerIn(event.changes, "accountId");
    const QString unnamed = unnamedIdsText(farmId, "accountId", accountId);
    // A missing id appears as 0 in the path, but such a path is never sent: `unnamed` is then
    // filled, and the precheck ends `write` before the request.
    Operation operation{1201,
                        {u"PUT"_s, u"/farm/update/account/%1/%2"_s.arg(farmId.value_or(0)).arg(accountId.value_or(0)),
                         roundedToCents(event.changes), u"updateAccount"_s, u"financeOutcomes.refused.updateAccount"_s},
                        u"financeOutcomes.updateAccountFailed"_s,
                        u"financeOutcomes.noUpdatedAccountReceived"_s,
                        u"financeOutcomes.accountUpdated"_s};
    QString precheck;
    // The failure key has to be copied before `operation` is moved into `write`.
    if (!unnamed.isEmpty())
        precheck = operation.failure;
    co_await write(event.requestId, emit, std::move(operation), precheck, farm::sameWords(unnamed));
}

// Does not use `serve`, because the local copy is changed by a soft deletion of its own and not by
// storing the reply. The request and the local change have separate try blocks, so each failure
// can say whether the server had already applied the deletion.
QCoro::Task<> FinanceOperationsController::onDeleteAccount(const DeleteAccountRequested &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    const qint64 farmId = event.farmId;
    const qint64 accountId = event.accountId;
    if (!checkAccess(1202, id, emit))
        co_return;
    emit(FinanceLoading{id});
    const farm::OperationCall call{u"PATCH"_s, u"/farm/delete/account/soft/%1/%2"_s.arg(farmId).arg(accountId),
                                   std::nullopt, u"softDeleteAccount"_s, u"financeOutcomes.refused.deleteAccount"_s};
    sync::OperationReply reply;
    try {
        reply = co_await farm::sendOperation(m_api, call);
    } catch (const std::exception &e) {
        if (emit.isActive())
            fail(emit, id, u"financeOutcomes.deleteAccountFailed"_s, farm::errorWordsOf(e), farm::failureKindOf(e),
                 false);
        co_return;
    }
    if (!emit.isActive())
        co_return;
    auto result = std::make_shared<const sync::SyncResult>(std::move(reply.parsed));
    try {
        // The job captures copies of the options and ids, so it needs nothing from the controller
        // while it runs in the background.
        auto job = [options = m_services.database, farmId, accountId]() {
            softDeleteLocally(options, farmId, accountId);
        };
        co_await engine::runInBackground(std::move(job));
    } catch (const std::exception &e) {
        // The server's deletion stands; the next sync brings the local copy in line.
        if (emit.isActive())
            fail(emit, id, u"financeOutcomes.deleteAccountLocallyFailed"_s, farm::errorWordsOf(e), OutcomeKind::Failed,
                 true);
        co_return;
    }
    if (!emit.isActive())
        co_return;
    refresh(farm::RefreshData{});
    // A failed local write has returned above, so the flag is false here.
    succeed(emit, id, u"financeOutcomes.accountDeleted"_s, std::move(result), false);
}

QCoro::Task<> FinanceOperationsController::onCreateTransaction(const CreateTransactionRequested &event, Emitter &emit)
{
    // A "labelName" in the map is handled by `write`, before the transaction is sent.
    Operation operation{1203,
                        {u"POST"_s, u"/farm/create/transaction"_s, roundedToCents(event.transaction),
                         u"createTransaction"_s, u"financeOutcomes.refused.createTransaction"_s},
                        u"financeOutcomes.createTransactionFailed"_s,
                        u"financeOutcomes.noTransactionReceived"_s,
                        u"financeOutcomes.transactionRecorded"_s};
    // As for an account: a transaction of no farm is never sent.
    co_await write(event.requestId, emit, std::move(operation), farmIdCheck(event.transaction));
}

QCoro::Task<> FinanceOperationsController::onUpdateTransaction(const UpdateTransactionRequested &event, Emitter &emit)
{
    const std::optional<qint64> farmId = farm::integerIn(event.transaction, "farmId");
    const std::optional<qint64> transactionId = farm::integerIn(event.transaction, "transactionId");
    Operation operation{1204,
                        {u"PUT"_s,
                         u"/farm/update/transaction/%1/%2"_s.arg(farmId.value_or(0)).arg(transactionId.value_or(0)),
                         roundedToCents(event.transaction), u"updateTransaction"_s,
                         u"financeOutcomes.refused.updateTransaction"_s},
                        u"financeOutcomes.updateTransactionFailed"_s,
                        u"financeOutcomes.noUpdatedTransactionReceived"_s,
                        u"financeOutcomes.transactionUpdated"_s};
    QString precheck;
    const QString unnamed = unnamedIdsText(farmId, "transactionId", transactionId);
    // An absent or null id gets its own message. One that is present but not an integer, or a
    // missing "farmId", gives the general failure with `unnamed` as the reason.
    if (!hasValue(event.transaction, "transactionId"))
        precheck = u"financeOutcomes.transactionIdRequired"_s;
    else if (!unnamed.isEmpty())
        precheck = operation.failure;
    co_await write(event.requestId, emit, std::move(operation), precheck, farm::sameWords(unnamed));
}

QCoro::Task<> FinanceOperationsController::onDeleteTransaction(const DeleteTransactionRequested &event, Emitter &emit)
{
    const RequestId id = event.requestId;
    if (!checkAccess(1205, id, emit))
        co_return;
    emit(FinanceLoading{id});
    // The event carries no farm, so the selected one is asked for here and held in a local; a
    // change of selection during the request does not affect it. A missing callback counts as no
    // farm selected.
    const std::optional<qint64> farmId = m_services.selectedFarmId ? m_services.selectedFarmId() : std::nullopt;
    if (!farmId) {
        fail(emit, id, u"financeOutcomes.deleteTransactionNoFarm"_s,
             {}, OutcomeKind::Failed, false);
        co_return;
    }
    Operation operation{1205,
                        {u"DELETE"_s, u"/farm/delete/transaction/%1/%2"_s.arg(*farmId).arg(event.transactionId),
                         std::nullopt, u"deleteTransaction"_s, u"financeOutcomes.refused.deleteTransaction"_s,
                         m_deletions},
                        u"financeOutcomes.deleteTransactionFailed"_s,
                        {},
                        u"financeOutcomes.transactionDeleted"_s};
    const QString operationSuccess = operation.success;
    // The farm id goes along so that deletions in the reply are applied for this farm. With an
    // empty `noData` key, a reply without data is no failure.
    const std::optional<Served> served = co_await serve(id, emit, std::move(operation), *farmId);
    if (!served)
        co_return;
    // Names the two tables to reload, where the other writes ask for a plain RefreshData.
    refresh(farm::RefreshDataSelective{{u"transactions"_s, u"accounts"_s}, u"transaction_deletion"_s});
    succeed(emit, id, operationSuccess, served->result, served->localWriteFailed);
}

QCoro::Task<> FinanceOperationsController::onFetchAccounts(const FetchAccountsRequested &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1206, u"financeOutcomes.fetchAccountsFailed"_s);
}

QCoro::Task<> FinanceOperationsController::onFetchTransactions(const FetchTransactionsRequested &event, Emitter &emit)
{
    co_await unavailable(event.requestId, emit, 1207, u"financeOutcomes.fetchTransactionsFailed"_s);
}

} // namespace tolvane::finance
