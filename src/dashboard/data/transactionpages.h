#pragma once

// The transactions screen's list, a page at a time with a search and filters, and the recent-transactions
// card's latest few: one read of the farm's live bookings, newest day first, each with its accounts' names.

#include "dashboard/data/money.h"
#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// Every filter is optional; the day range applies only when both ends are given.
struct TransactionFilters {
    std::optional<qint64> accountId{};
    /// "I", "E" or "T".
    std::optional<QString> recordType{};
    std::optional<qint64> startDay{};
    std::optional<qint64> endDay{};
    /// Bounds of the amount's size (whatever its sign), compared in cents.
    std::optional<double> minAmount{};
    std::optional<double> maxAmount{};

    bool empty() const;
    /// The filters as a request input (null when empty) and back; a value of the wrong type is left out.
    nlohmann::json toJson() const;
    static TransactionFilters fromJson(const nlohmann::json &value);
    bool operator==(const TransactionFilters &) const = default;
};

struct TransactionQuery {
    qint64 farmId = 0;
    /// Clamped to 0 and above.
    qint64 offset = 0;
    /// Clamped to 1..1000.
    qint64 limit = 20;
    /// Matched literally ("%" and "_" are no wildcards), ignoring ASCII case, against the account's name, the
    /// amount's text and the transaction id's digits.
    QString search{};
    TransactionFilters filters{};
    /// False: no count of every match (the page's totalCount is then its offset and its own rows).
    bool withCount = true;
};

/// One transaction with its account's and destination account's names.
struct TransactionEntry {
    qint64 transactionId = 0;
    qint64 accountId = 0;
    std::optional<qint64> toAccountId;
    QString recordType;
    Cents amount = 0;
    std::optional<qint64> subcategory;
    qint64 date = 0;
    std::optional<qint64> labelId, paymentMethodId, orderId;
    std::optional<QString> description;
    /// The English table's "Unknown Account" for an account the farm lacks (the job has no language's table).
    QString accountName;
    QString currency = QStringLiteral("USD");
    qint64 accountTypeId = 0;
    std::optional<QString> accountColor, toAccountName, toCurrency;

    nlohmann::json toJson() const;
};

struct TransactionPage {
    std::vector<TransactionEntry> entries;
    qint64 totalCount = 0;
    qint64 offset = 0;
    qint64 limit = 20;

    bool hasMore() const { return offset + limit < totalCount; }
    /// {"transactions", "totalCount", "hasMore", "currentOffset" (of the next page), "lastUpdated"}.
    nlohmann::json toJson(const QDateTime &now) const;
};

/// The page: one count and one read of its rows, whatever the offset. Errors reach the caller.
TransactionPage readTransactionPage(db::FarmDatabase &database, const TransactionQuery &query);

/// A page of the transactions screen under "paginatedTransactionsData_transaction_screen". The search and
/// filters are part of the key: a new search starts a new list, and a page joins the list only at its own
/// offset of the same search.
struct RequestPaginatedTransactionsData {
    qint64 farmId = 0;
    qint64 offset = 0;
    qint64 limit = 20;
    std::optional<QString> searchQuery{};
    TransactionFilters filters{};
    QString source{};
};
/// Its row: feature 806, 500 ms throttle, pages appended by "transactionId".
const RequestSpec &transactionPagesSpec();
DashboardRequest toRequest(const RequestPaginatedTransactionsData &event);

/// The recent-transactions card's list, "recentTransactionsData": {"transactions", "totalCount", "lastUpdated"}.
struct RequestRecentTransactionsData {
    qint64 farmId = 0;
    qint64 limit = 6;
};
/// Its row: feature 806, 1 s throttle; the limit is clamped to 1..50.
const RequestSpec &recentTransactionsSpec();
DashboardRequest toRequest(const RequestRecentTransactionsData &event);

} // namespace tolvane::dashboard
