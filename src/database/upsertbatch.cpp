/*
 * Writes sanitation status rows into an open batch and ties a database error to the row that
 * caused it. Both public functions run the same loop; the pointer they pass decides whether a
 * refused row ends the batch or is noted and skipped. The detail helpers rethrow the exception in
 * flight to sort it by type, so they must be called from inside a catch block.
 */
#include "database/upsertbatch.h"

#include "database/refusedrows.h"
#include "database/rowkeys.h"

#include <sqlite3.h>

#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::db {

// All three texts go into one arg call, so a %1 inside the reason is not replaced again. The index
// counts from zero.
UpsertBatchError::UpsertBatchError(const QString &table, std::size_t rowIndex, const QString &reason)
    : sql::DatabaseError(u"Row %1 of the batch for %2 was refused; nothing was written: %3"_s.arg(
          QString::number(rowIndex), table, reason)),
      m_rowIndex(rowIndex)
{
}

namespace detail {

void rethrowForRow(const QString &table, std::size_t rowIndex)
{
    try {
        throw;
    } catch (const UpsertBatchError &) {
        // Already carries its row; the next handler would match it too and wrap it twice.
        throw;
    } catch (const sql::DatabaseError &e) {
        throw UpsertBatchError(table, rowIndex, e.message());
    }
}

void leaveOutOrRethrow(const QString &table, std::size_t rowIndex, RefusedRows &leftOut)
{
    try {
        throw;
    } catch (const sql::InvalidDataError &e) {
        leftOut.push_back({rowIndex, e.message()});
    } catch (const sql::SqlError &e) {
        // A constraint failure concerns this row alone; any other code, such as SQLITE_BUSY, ends
        // the batch.
        if (e.primaryCode() != SQLITE_CONSTRAINT)
            throw UpsertBatchError(table, rowIndex, e.message());
        leftOut.push_back({rowIndex, e.message()});
    } catch (const sql::DatabaseError &e) {
        throw UpsertBatchError(table, rowIndex, e.message());
    }
}

} // namespace detail

namespace {

/// Without `leftOut` a failing row fails the batch; with it the row is left out.
void sanitationRows(sql::Batch &batch, const DailySanitationStatusesTable &table,
                    std::span<const DailySanitationStatusesCompanion> rows, RefusedRows *leftOut)
{
    std::set<std::pair<qint64, qint64>> replacedDays;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DailySanitationStatusesCompanion &row = rows[i];
        try {
            const bool scopeless = !row.scopeTypeId.hasValue();
            const auto &day = row.sanitationDate.value();
            const auto &farm = row.farmId.value();
            // emplace reports true just for the first such row of a day and farm. With two for day
            // 5 and farm 7, the first deletes the stored rows and the second only inserts;
            // deleting again would remove the first arrival.
            if (scopeless && day && farm && replacedDays.emplace(*day, *farm).second) {
                batch.deleteWhere(table, rowKeyFilter(table, *day, *farm) && table.scopeTypeId().isNull());
            }
            if (scopeless) {
                // An absent scope type is stored as NULL too; insert it as such so the row is new.
                DailySanitationStatusesCompanion fresh = row;
                fresh.scopeTypeId = sql::null;
                batch.insert(table, fresh);
            } else {
                batch.insertOnConflictUpdate(table, row);
            }
        } catch (const sql::DatabaseError &) {
            if (leftOut)
                detail::leaveOutOrRethrow(table.sqlName(), i, *leftOut);
            else
                detail::rethrowForRow(table.sqlName(), i);
        }
    }
}

} // namespace

void upsertRowsInBatch(sql::Batch &batch, const DailySanitationStatusesTable &table,
                       std::span<const DailySanitationStatusesCompanion> rows)
{
    sanitationRows(batch, table, rows, nullptr);
}

void upsertHoldableRowsInBatch(sql::Batch &batch, const DailySanitationStatusesTable &table,
                               std::span<const DailySanitationStatusesCompanion> rows, RefusedRows &leftOut)
{
    sanitationRows(batch, table, rows, &leftOut);
}

} // namespace tolvane::db
