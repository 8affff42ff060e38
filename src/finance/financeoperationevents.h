#pragma once

// The events and states of FinanceOperationsController. Each keeps its own fields in their order and adds the
// request id its outcome echoes (0 when the sender did not set one; `run` always sets one).

#include "farm/operationoutcome.h"
#include "farm/operationstates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace tolvane::finance {

using farm::RequestId;

/// The account map of the create-account screen, sent as it stands (amounts rounded to cents).
struct CreateAccountRequested {
    nlohmann::json account = nlohmann::json::object();
    RequestId requestId = 0;
};
/// An account change; it names its account with "farmId" and "accountId".
struct UpdateAccountRequested {
    nlohmann::json changes = nlohmann::json::object();
    RequestId requestId = 0;
};
struct DeleteAccountRequested {
    qint64 farmId = 0;
    qint64 accountId = 0;
    RequestId requestId = 0;
};
/// The transaction map of the record-transaction screen.
struct CreateTransactionRequested {
    nlohmann::json transaction = nlohmann::json::object();
    RequestId requestId = 0;
};
/// A changed transaction; it names itself with "farmId" and "transactionId".
struct UpdateTransactionRequested {
    nlohmann::json transaction = nlohmann::json::object();
    RequestId requestId = 0;
};
/// Deletes a transaction of the selected farm.
struct DeleteTransactionRequested {
    qint64 transactionId = 0;
    RequestId requestId = 0;
};
using FetchAccountsRequested = farm::opstates::Bare<struct FetchAccountsRequestedTag>;
using FetchTransactionsRequested = farm::opstates::Bare<struct FetchTransactionsRequestedTag>;

struct FinanceStateNames {
    static constexpr const char16_t *idle = u"FinanceIdle", *loading = u"FinanceLoading",
                                    *success = u"FinanceSuccess", *failure = u"FinanceFailure",
                                    *denied = u"FinanceAccessDenied";
};
using FinanceIdle = farm::opstates::Idle<FinanceStateNames>;
using FinanceLoading = farm::opstates::Loading<FinanceStateNames>;
using FinanceSuccess = farm::opstates::Done<FinanceStateNames>;
using FinanceFailure = farm::opstates::Ended<FinanceStateNames, farm::opstates::Ending::Failed>;
using FinanceAccessDenied = farm::opstates::AccessDenied<FinanceStateNames>;

using FinanceState = std::variant<FinanceIdle, FinanceLoading, FinanceSuccess, FinanceFailure, FinanceAccessDenied>;

/// The request id a state echoes; 0 for the idle state.
RequestId requestIdOf(const FinanceState &state);
/// "FinanceFailure(message: ...)", "FinanceLoading()", ... for logs and tests.
QString describe(const FinanceState &state);

} // namespace tolvane::finance
