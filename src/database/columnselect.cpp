/*
 * Builds one SELECT text from table, columns and condition, then runs it in one of three ways:
 * collected rows, values per row, or the bare statement per row. The condition supplies both the
 * SQL text and the bound parameters, so the two stay in step.
 */
#include "database/columnselect.h"

#include "database/sql/connection.h"

namespace tolvane::db {

namespace {

// Needs at least one column and a condition with text, since SELECT and WHERE are written
// unconditionally. Two columns a and b give "SELECT a, b FROM ...".
std::string selectText(const sql::TableBase &table, std::initializer_list<sql::ColumnRef> columns,
                       const sql::Expr &where, const std::vector<sql::OrderingTerm> &orderBy)
{
    std::string sql = "SELECT ";
    bool first = true;
    // The sequence here fixes the positions by which callers read the values.
    for (const sql::ColumnRef &column : columns) {
        if (!first)
            sql += ", ";
        sql += column.qualifiedSql();
        first = false;
    }
    sql += " FROM " + table.fromClause() + " WHERE " + where.sql();
    if (!orderBy.empty()) {
        sql += " ORDER BY ";
        for (std::size_t i = 0; i < orderBy.size(); ++i)
            sql += (i ? ", " : "") + orderBy[i].toSql();
    }
    return sql;
}

} // namespace

std::vector<sql::Row> selectColumns(sql::DatabaseBase &db, const sql::TableBase &table,
                                    std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                                    const std::vector<sql::OrderingTerm> &orderBy)
{
    const std::string sql = selectText(table, columns, where, orderBy);
    return db.withConnection([&](sql::Connection &c) { return c.query(sql, where.params()); });
}

void selectColumnsEach(sql::DatabaseBase &db, const sql::TableBase &table,
                       std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                       const std::function<void(std::span<const sql::Value> values)> &row)
{
    const std::string sql = selectText(table, columns, where, {});
    // `row` runs inside the `withConnection` call, while the statement is still being read. No
    // ordering terms are passed, so callers cannot rely on the sequence of rows.
    db.withConnection([&](sql::Connection &c) { c.prepare(sql)->queryEach(where.params(), row); });
}

void selectColumnsStep(sql::DatabaseBase &db, const sql::TableBase &table,
                       std::initializer_list<sql::ColumnRef> columns, const sql::Expr &where,
                       const std::function<void(sqlite3_stmt *statement)> &row)
{
    const std::string sql = selectText(table, columns, where, {});
    db.withConnection([&](sql::Connection &c) { c.prepare(sql)->stepEach(where.params(), row); });
}

} // namespace tolvane::db
