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

/// The text a query repeats to read a data report's sale id through its index: the index is on this exact
/// expression, and the json_valid guard keeps one malformed report from failing every write to the table.
inline constexpr std::string_view kReportSaleIdExpression =
    "(CASE WHEN json_valid(raw_data_json) THEN json_extract(raw_data_json, '$.saleId') END)";

} // namespace tolvane::db
