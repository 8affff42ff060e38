#pragma once

#include "database/farmdatabase.h"
#include "farm/farmdataevents.h"
#include "farm/operationcalls.h"
#include "farm/operationoutcome.h"
#include "finance/financeoperationevents.h"
#include "net/apiclient.h"
#include "net/repeatrequestids.h"

#include <functional>
#include <optional>

namespace tolvane::access { class AccessController; }
namespace tolvane::net { class AuthController; class HttpTransport; }

namespace tolvane::finance {

using farm::OperationOutcome;
using farm::OutcomeKind;

/// What the controller works with. The hooks may be empty: nothing is refreshed then, and no farm is selected.
struct FinanceOperationsServices {
    net::AuthController &auth;
    access::AccessController &access;
    net::HttpTransport &transport;
    /// The local database file; every write runs in a background job on a database object of its own.
    db::FarmDatabaseOptions database;
    std::function<void(farm::FarmRefresh)> refresh;
    /// The farm data store's selected farm.
    std::function<std::optional<qint64>()> selectedFarmId;
    net::ApiClientTimings apiTimings{};
};

/// The one writer of finance accounts and transactions: each operation checks the user's access to its feature,
/// calls the farm API, writes the reply's entities into the local database and asks the farm data store to
/// reload. Handlers overlap; each state echoes the request id of its event, and `run` waits for one event's own
/// outcome.
class FinanceOperationsController final : public farm::OperationController<FinanceState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceOperationsController)
public:
    explicit FinanceOperationsController(FinanceOperationsServices services, QObject *parent = nullptr);
    ~FinanceOperationsController() override;

    /// The signed-in user's id; none while nobody is signed in.
    std::optional<QString> currentUserId() const;

private:
    /// One operation: its feature, the request, and the texts of its failures.
    struct Operation {
        qint64 featureCode = 0;
        farm::OperationCall call;
        /// The key of its failure text, which takes the server's or the lower layer's words as "{error}".
        QString failure;
        /// The key of the failure of a successful reply without any entity; empty when such a reply is fine.
        QString noData;
        /// The key of the outcome's text on success.
        QString success;
        /// The key of a failure text the failure is worded within, as its "{error}"; empty for none.
        QString within = {};
    };
    /// A call the server answered with success, written locally.
    struct Served {
        std::shared_ptr<const sync::SyncResult> result;
        bool localWriteFailed = false;
    };

    QCoro::Task<> onCreateAccount(const CreateAccountRequested &event, Emitter &emit);
    QCoro::Task<> onUpdateAccount(const UpdateAccountRequested &event, Emitter &emit);
    QCoro::Task<> onDeleteAccount(const DeleteAccountRequested &event, Emitter &emit);
    QCoro::Task<> onCreateTransaction(const CreateTransactionRequested &event, Emitter &emit);
    QCoro::Task<> onUpdateTransaction(const UpdateTransactionRequested &event, Emitter &emit);
    QCoro::Task<> onDeleteTransaction(const DeleteTransactionRequested &event, Emitter &emit);
    QCoro::Task<> onFetchAccounts(const FetchAccountsRequested &event, Emitter &emit);
    QCoro::Task<> onFetchTransactions(const FetchTransactionsRequested &event, Emitter &emit);

    /// The access check: true when the operation may go on; otherwise the denial is emitted and reported.
    bool checkAccess(qint64 featureCode, farm::RequestId id, Emitter &emit);
    /// Sends the call, checks the reply has data where it must and writes it (deleted ids within
    /// `deletionsFarmId` when given). None when it ended otherwise; the failure is emitted then. The caller has
    /// run the access check and emitted the loading state.
    /// `labelName` fills a failure text's "{name}" (the label being made).
    QCoro::Task<std::optional<Served>> serve(farm::RequestId id, Emitter &emit, Operation operation,
                                             std::optional<qint64> deletionsFarmId, QString labelName = {});
    /// The common course of a create or update: access check, loading, `precheck` (the key of a failure before
    /// any request when not empty, with `precheckError` as its "{error}"), call, write, refresh, success. A transaction whose label is named by
    /// "labelName" only (a label this device made) gets that label created on the server first.
    QCoro::Task<> write(farm::RequestId id, Emitter &emit, Operation operation,
                        QString precheck, farm::Wording precheckError = {});
    /// Creates the farm's record label `name` on the server and writes it here; its id, or none when that
    /// failed (the failure is emitted then, worded within the failure text of key `within`).
    QCoro::Task<std::optional<qint64>> createLabel(farm::RequestId id, Emitter &emit, qint64 farmId, QString name,
                                                   QString within);
    QCoro::Task<> unavailable(farm::RequestId id, Emitter &emit, qint64 featureCode, QString failureKey);

    /// The outcome is worded by the table key `key`; its message is the English.
    void succeed(Emitter &emit, farm::RequestId id, const QString &key, std::shared_ptr<const sync::SyncResult> result,
                 bool localWriteFailed);
    /// Fails with the text of `key`, `error`'s words as its "{error}" and `labelName` as its "{name}"; worded
    /// within the text of `within` (as its "{error}") when that is not empty.
    void fail(Emitter &emit, farm::RequestId id, const QString &key, farm::Wording error, OutcomeKind kind,
              bool serverApplied, const QString &labelName = {}, const QString &within = {});
    void refresh(farm::FarmRefresh request);

    FinanceOperationsServices m_services;
    net::ApiClient m_api;
    /// The ids of deletions under way, kept until each one succeeds.
    net::RepeatRequestIds m_deletions;
};

/// The map with its money members ("amount", "balance") rounded to whole cents, so that what is stored, summed
/// and compared on either side is the same value.
nlohmann::json roundedToCents(nlohmann::json map);

} // namespace tolvane::finance
