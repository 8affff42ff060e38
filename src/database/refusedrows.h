#pragma once

// Writing server rows without letting one row keep the others out: a row the table cannot hold (its insert
// check refuses it, or one of SQLite's constraints does, which undoes that statement only) is left out and
// recorded, the rest of the batch is written. Any other failure still rolls the whole batch back.

#include "database/upsertbatch.h"

#include <vector>

namespace tolvane::db {

/// A row that a lenient batch left out: its position among the batch's rows and why the table refused it.
struct RefusedRow {
    std::size_t index = 0;
    QString reason;
};
using RefusedRows = std::vector<RefusedRow>;

namespace detail {
/// Records the row when the error in flight says the table refused the row itself; rethrows anything else as
/// an UpsertBatchError for that row.
void leaveOutOrRethrow(const QString &table, std::size_t rowIndex, RefusedRows &leftOut);
} // namespace detail

template<typename T>
void upsertHoldableRowsInBatch(sql::Batch &batch, const T &table, std::span<const typename T::CompanionType> rows,
                               RefusedRows &leftOut)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            batch.insertOnConflictUpdate(table, rows[i]);
        } catch (const sql::DatabaseError &) {
            detail::leaveOutOrRethrow(table.sqlName(), i, leftOut);
        }
    }
}

/// The scope-less replacement of upsertRowsInBatch for daily sanitation statuses, leaving out refused rows.
void upsertHoldableRowsInBatch(sql::Batch &batch, const DailySanitationStatusesTable &table,
                               std::span<const DailySanitationStatusesCompanion> rows, RefusedRows &leftOut);

/// One table's batch in its own transaction, then notifyChanged. Returns the number of rows written; the rows
/// left out are added to `leftOut`.
template<typename T>
std::size_t upsertHoldableRows(FarmDatabase &db, const T &table, std::span<const typename T::CompanionType> rows,
                               RefusedRows &leftOut)
{
    if (rows.empty())
        return 0;
    const std::size_t before = leftOut.size();
    db.batch([&](sql::Batch &batch) { upsertHoldableRowsInBatch(batch, table, rows, leftOut); });
    db.notifyChanged();
    return rows.size() - (leftOut.size() - before);
}

} // namespace tolvane::db
