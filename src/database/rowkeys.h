#pragma once

// The conditions that single out stored rows by key and by farm, and the readers that turn a key-only result row
// back into the same key value. Every value is bound, never spliced into SQL text.
//
//     db.deleteFrom(db.coops()).where(rowKeyFilter(db.coops(), coopId, farmId)).go();

#include "database/rows/tables.h"
#include "database/sql/expression.h"
#include "database/sql/row.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <concepts>
#include <type_traits>

namespace tolvane::db {

/// Tables whose key value within a farm is one integer: an id, or a day number for the day-keyed tables.
/// `daily_sanitation_statuses` counts among them: its key value is the day, standing for every scope type.
template<typename T>
concept IntegerKeyedTable = std::derived_from<T, sql::TableBase> && !std::same_as<T, FarmsTable> &&
                            !std::same_as<T, EntitySyncsTable> && !std::same_as<T, FarmWidgetInsightsTable> &&
                            !std::same_as<T, AnimalFeedProduceWeightDirectsTable>;

/// The key of an animal's direct report: the animal and the report's day number.
struct AnimalDayKey {
    qint64 animalId = 0;
    qint64 reportDate = 0;
    friend bool operator==(const AnimalDayKey &, const AnimalDayKey &) = default;
};

namespace detail {
sql::Expr columnEquals(const sql::ColumnRef &column, sql::Value value);
/// The first key column of the table: the one the key value fills.
sql::ColumnRef keyValueColumn(const sql::TableBase &table);
/// The value of `column` in a key-only result row; ArgumentError when it is missing or null.
const sql::Value &keyValueIn(const sql::TableBase &table, const sql::Row &row, const sql::ColumnRef &column);
} // namespace detail

template<IntegerKeyedTable T>
sql::Expr rowKeyFilter(const T &table, qint64 key, qint64 farmId)
{
    return detail::columnEquals(detail::keyValueColumn(table), key) && table.farmId().eq(farmId);
}
/// The key of a farm is its id: no second term.
sql::Expr rowKeyFilter(const FarmsTable &table, qint64 farmId);
sql::Expr rowKeyFilter(const FarmWidgetInsightsTable &table, const QString &insightId, qint64 farmId);
sql::Expr rowKeyFilter(const AnimalFeedProduceWeightDirectsTable &table, const AnimalDayKey &key, qint64 farmId);
/// A loosely typed key with exactly "animal_id" and "report_date", both integers; ArgumentError otherwise.
sql::Expr rowKeyFilter(const AnimalFeedProduceWeightDirectsTable &table, const QVariantMap &key, qint64 farmId);

/// Every row of one farm.
template<typename T>
    requires std::derived_from<T, sql::TableBase>
sql::Expr farmRowsFilter(const T &table, qint64 farmId)
{
    return table.farmId().eq(farmId);
}

template<IntegerKeyedTable T>
qint64 readRowKey(const T &table, const sql::Row &row)
{
    const sql::ColumnRef column = detail::keyValueColumn(table);
    return *sql::readAs<qint64>(detail::keyValueIn(table, row, column));
}
QString readRowKey(const FarmWidgetInsightsTable &table, const sql::Row &row);
/// A fresh map: "animal_id" first, "report_date" second.
QVariantMap readRowKey(const AnimalFeedProduceWeightDirectsTable &table, const sql::Row &row);

} // namespace tolvane::db
