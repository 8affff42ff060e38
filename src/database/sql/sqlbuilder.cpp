/*
 * Turns select parts and column maps into SQL text, with values left as parameters. The order of
 * those parameters ties text and values together: params() walks joins, condition and limit in the
 * order sql() writes them, and the write statements follow the column map's order. An update's
 * condition comes after its SET list, so its values must be bound after the map's.
 */
#include "database/sql/sqlbuilder.h"

namespace tolvane::db::sql {

namespace {

void appendColumnList(std::string &sql, const ColumnMap &map)
{
    bool first = true;
    for (const auto &entry : map) {
        sql += first ? "" : ", ";
        first = false;
        sql += quoteIdentifier(entry.name());
    }
}

// `first` is passed by reference so that the comma state carries over from one table's columns to
// the next table's.
void appendSelectColumns(std::string &sql, const TableBase &table, bool prefixed, bool &first)
{
    for (const ColumnSpec &c : table.schema().columns) {
        sql += first ? "" : ", ";
        first = false;
        // Result names are only fixed by an AS clause: the bare SQL name, or "<nameInQueries>.<sql name>".
        sql += table.qualifier() + "." + quoteIdentifier(c.sqlName) + " AS ";
        sql += prefixed ? quoteIdentifier(table.nameInQueries().toStdString() + "." + std::string(c.sqlName))
                        : quoteIdentifier(c.sqlName);
    }
}

} // namespace

std::string SelectParts::sql() const
{
    const bool prefixed = !joins.empty();
    std::string out = "SELECT ";
    bool first = true;
    appendSelectColumns(out, from, prefixed, first);
    for (const Join &j : joins)
        appendSelectColumns(out, j.table, prefixed, first);
    out += " FROM " + from.fromClause();
    for (const Join &j : joins) {
        out += j.kind == JoinKind::Inner ? " INNER JOIN " : " LEFT OUTER JOIN ";
        out += j.table.fromClause() + " ON " + j.on.sql();
    }
    if (where)
        out += " WHERE " + where->sql();
    if (!orderBy.empty()) {
        out += " ORDER BY ";
        for (std::size_t i = 0; i < orderBy.size(); ++i)
            out += (i ? ", " : "") + orderBy[i].toSql();
    }
    // SQLite accepts OFFSET only after LIMIT, so an offset without a limit is dropped. params()
    // nests the same two tests, which keeps the number of values equal to the number of marks.
    if (limit) {
        out += " LIMIT ?";
        if (offset)
            out += " OFFSET ?";
    }
    return out;
}

std::vector<Value> SelectParts::params() const
{
    std::vector<Value> out;
    // ON conditions stand before WHERE in the text, so their values go first. One join value, two
    // condition values, a limit and an offset give 1 + 2 + 1 + 1 = 5 values in that order.
    for (const Join &j : joins)
        out.insert(out.end(), j.on.params().begin(), j.on.params().end());
    if (where)
        out.insert(out.end(), where->params().begin(), where->params().end());
    if (limit) {
        out.emplace_back(*limit);
        if (offset)
            out.emplace_back(*offset);
    }
    return out;
}

std::string insertSql(const TableBase &table, const ColumnMap &map, InsertMode mode)
{
    std::string sql;
    switch (mode) {
    case InsertMode::Insert:
        sql = "INSERT INTO ";
        break;
    case InsertMode::InsertOrReplace:
        sql = "INSERT OR REPLACE INTO ";
        break;
    case InsertMode::InsertOrIgnore:
        sql = "INSERT OR IGNORE INTO ";
        break;
    }
    sql += table.quotedSqlName();
    // An empty column list is not valid SQL in SQLite, so a row without columns needs this form,
    // which binds nothing.
    if (map.isEmpty())
        return sql + " DEFAULT VALUES";
    sql += " (";
    appendColumnList(sql, map);
    sql += ") VALUES (";
    for (std::size_t i = 0; i < map.size(); ++i)
        sql += i ? ", ?" : "?";
    return sql + ")";
}

std::string upsertSql(const TableBase &table, const ColumnMap &map)
{
    // With no columns there is nothing to set on a conflict, so this becomes a plain insert.
    if (map.isEmpty())
        return insertSql(table, map, InsertMode::Insert);
    std::string sql = "INSERT INTO " + table.quotedSqlName() + " (";
    appendColumnList(sql, map);
    sql += ") VALUES (";
    // Numbered parameters let each value be bound once and used twice: columns a and b give VALUES
    // (?1, ?2) here and "a" = ?1, "b" = ?2 in the SET list.
    for (std::size_t i = 0; i < map.size(); ++i)
        sql += (i ? ", ?" : "?") + std::to_string(i + 1);
    sql += ") ON CONFLICT (";
    bool first = true;
    // A composite key lists all its columns. The table needs at least one key column, or the
    // parentheses stay empty and SQLite rejects the statement.
    for (const ColumnSpec &c : table.schema().columns) {
        if (c.isKey()) {
            sql += (first ? "" : ", ") + quoteIdentifier(c.sqlName);
            first = false;
        }
    }
    sql += ") DO UPDATE SET ";
    // The update takes the partial row's own values (the same numbered parameters), so only its present
    // columns change and the stored values of the others stay.
    std::size_t i = 0;
    for (const auto &entry : map) {
        sql += (i ? ", " : "") + quoteIdentifier(entry.name()) + " = ?" + std::to_string(i + 1);
        ++i;
    }
    return sql;
}

std::string updateSql(const TableBase &table, const ColumnMap &map, const std::optional<Expr> &where)
{
    // The map must not be empty, or SET would have no assignments; Update::write returns before
    // calling this in that case.
    std::string sql = "UPDATE " + table.fromClause() + " SET ";
    bool first = true;
    for (const auto &entry : map) {
        sql += (first ? "" : ", ") + quoteIdentifier(entry.name()) + " = ?";
        first = false;
    }
    if (where)
        sql += " WHERE " + where->sql();
    return sql;
}

std::string deleteSql(const TableBase &table, const std::optional<Expr> &where)
{
    std::string sql = "DELETE FROM " + table.fromClause();
    // Without a condition the statement covers every row of the table.
    if (where)
        sql += " WHERE " + where->sql();
    return sql;
}

} // namespace tolvane::db::sql
