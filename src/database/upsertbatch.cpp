#include "database/upsertbatch.h"

#include "database/rowkeys.h"

#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::db {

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
        throw;
    } catch (const sql::DatabaseError &e) {
        throw UpsertBatchError(table, rowIndex, e.message());
    }
}

} // namespace detail

void upsertRowsInBatch(sql::Batch &batch, const DailySanitationStatusesTable &table,
                       std::span<const DailySanitationStatusesCompanion> rows)
{
    std::set<std::pair<qint64, qint64>> replacedDays;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DailySanitationStatusesCompanion &row = rows[i];
        try {
            const bool scopeless = !row.scopeTypeId.hasValue();
            const auto &day = row.sanitationDate.value();
            const auto &farm = row.farmId.value();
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
            detail::rethrowForRow(table.sqlName(), i);
        }
    }
}

} // namespace tolvane::db
