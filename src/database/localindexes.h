#pragma once

// The indexes this device keeps beside the tables' keys, for the dashboards' range reads. They are local: the
// server knows nothing of them, and an upgrade that rebuilds a table drops its indexes with it.

#include "database/sql/connection.h"

#include <span>
#include <string_view>

namespace tolvane::db {

struct LocalIndex {
    std::string_view name;
    /// The whole CREATE INDEX IF NOT EXISTS statement.
    std::string_view create;
};

/// Every local index, in the order they are created.
std::span<const LocalIndex> localIndexes();

/// Creates every local index that the file lacks (an existing one of the same name stays as it is).
void createLocalIndexes(sql::Connection &connection);

/// The bookings' search index: a trigram full-text table of each booking's amount and id as text (the texts the
/// transactions search matches), under the booking's rowid, kept by triggers on the bookings table. Each text ends
/// in two kSearchPadding characters, so that every one- or two-character piece of it begins one of its trigrams.
inline constexpr std::string_view kTransactionSearchTable = "local_transactions_search";
/// The index's terms (its trigrams), for the pieces shorter than a trigram.
inline constexpr std::string_view kTransactionSearchTerms = "local_transactions_search_terms";
inline constexpr char16_t kSearchPadding = u'\x03';

/// True when the file holds the bookings' search index with the triggers that keep it.
bool hasTransactionSearch(sql::Connection &connection);

/// The text a query repeats to read a data report's sale id through its index: the index is on this exact
/// expression, and the json_valid guard keeps one malformed report from failing every write to the table.
inline constexpr std::string_view kReportSaleIdExpression =
    "(CASE WHEN json_valid(raw_data_json) THEN json_extract(raw_data_json, '$.saleId') END)";

} // namespace tolvane::db
