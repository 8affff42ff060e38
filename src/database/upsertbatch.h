#pragma once

// Server rows enter the database as partial rows, one batch per table: each row an insert that updates the
// stored row on its primary key, changing only the columns the partial row carries.

#include "database/farmdatabase.h"
#include "database/sql/errors.h"

#include <QtCore/QString>

#include <cstddef>
#include <span>
#include <vector>

namespace tolvane::db {

/// A batch that failed: nothing of it was written. `rowIndex` is the position of the partial row that failed
/// (its check or its statement).
class UpsertBatchError : public sql::DatabaseError {
public:
    UpsertBatchError(const QString &table, std::size_t rowIndex, const QString &reason);
    std::size_t rowIndex() const { return m_rowIndex; }

private:
    std::size_t m_rowIndex;
};

namespace detail {
[[noreturn]] void rethrowForRow(const QString &table, std::size_t rowIndex);
} // namespace detail

/// Adds one upsert per partial row, in order, to an open batch. A row that fails its table's insert check
/// throws before any SQL of it runs, which rolls the whole batch back.
template<typename T>
void upsertRowsInBatch(sql::Batch &batch, const T &table, std::span<const typename T::CompanionType> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            batch.insertOnConflictUpdate(table, rows[i]);
        } catch (const sql::DatabaseError &) {
            detail::rethrowForRow(table.sqlName(), i);
        }
    }
}

/// Rows without a scope type never meet their stored row on the key (NULL is distinct from NULL in a key), so
/// for each day and farm they arrive for, the stored scope-less rows are replaced by the arriving ones.
void upsertRowsInBatch(sql::Batch &batch, const DailySanitationStatusesTable &table,
                       std::span<const DailySanitationStatusesCompanion> rows);

/// One table's batch in its own transaction, then notifyChanged. Returns the number of rows written; throws
/// UpsertBatchError (nothing written) when a row fails.
template<typename T>
std::size_t upsertRows(FarmDatabase &db, const T &table, std::span<const typename T::CompanionType> rows)
{
    if (rows.empty())
        return 0;
    db.batch([&](sql::Batch &batch) { upsertRowsInBatch(batch, table, rows); });
    db.notifyChanged();
    return rows.size();
}

} // namespace tolvane::db
