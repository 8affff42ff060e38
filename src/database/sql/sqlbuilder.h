#pragma once

#include "database/sql/column.h"
#include "database/sql/columnmap.h"
#include "database/sql/expression.h"
#include "database/sql/table.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvane::db::sql {

/// How an insert treats a row whose key is already stored.
enum class InsertMode : std::uint8_t {
    Insert,          ///< fails on the key conflict
    InsertOrReplace, ///< deletes the stored row and inserts the new one
    InsertOrIgnore,  ///< keeps the stored row
};

enum class JoinKind : std::uint8_t { Inner, LeftOuter };

/// One joined table of a select.
struct Join {
    TableBase table;
    JoinKind kind;
    Expr on;
};
inline Join innerJoin(const TableBase &table, Expr on)
{
    return Join{table, JoinKind::Inner, std::move(on)};
}
inline Join leftOuterJoin(const TableBase &table, Expr on)
{
    return Join{table, JoinKind::LeftOuter, std::move(on)};
}

/// Everything a select statement says, before it becomes text.
struct SelectParts {
    TableBase from;
    std::vector<Join> joins;
    std::optional<Expr> where;
    std::vector<OrderingTerm> orderBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;

    /// The statement text. A select over one table names its columns by their SQL names; a joined select names
    /// every column "<nameInQueries>.<sql name>" so each table's rows map with its name as the prefix.
    std::string sql() const;
    std::vector<Value> params() const;
};

// Statement texts for writes. Values are always bound, in the column map's order.
std::string insertSql(const TableBase &table, const ColumnMap &map, InsertMode mode);
/// An insert that updates the stored row on a primary-key conflict, setting exactly the map's columns to the
/// same bound values.
std::string upsertSql(const TableBase &table, const ColumnMap &map);
std::string updateSql(const TableBase &table, const ColumnMap &map, const std::optional<Expr> &where);
std::string deleteSql(const TableBase &table, const std::optional<Expr> &where);

} // namespace tolvane::db::sql
