#pragma once

// Selects of a few columns of one table, for readers that need a narrow view of many rows.

#include "database/sql/column.h"
#include "database/sql/databasebase.h"
#include "database/sql/row.h"
#include "database/sql/table.h"

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

struct sqlite3_stmt;

namespace tolvane::db {

/// The rows of `table` that match `where`, holding only `columns`, in the given order (read them by
/// position), ordered by `orderBy` when given. Names come from our own table declarations; values are bound.
std::vector<sql::Row> selectColumns(sql::DatabaseBase &db, const sql::TableBase &table,
                                    std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                                    const std::vector<sql::OrderingTerm> &orderBy = {});

/// The same select, with each row's values handed to `row` as they are read (by position, as above) instead of
/// collected: a long list becomes its summaries without a row object per row.
void selectColumnsEach(sql::DatabaseBase &db, const sql::TableBase &table,
                       std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                       const std::function<void(std::span<const sql::Value> values)> &row);

/// The same select, with the statement handed to `row` at each row (see PreparedStatement::stepEach): for the
/// longest lists, read without a value per column.
void selectColumnsStep(sql::DatabaseBase &db, const sql::TableBase &table,
                       std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                       const std::function<void(sqlite3_stmt *statement)> &row);

} // namespace tolvane::db
