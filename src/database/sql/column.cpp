/*
 * Builds the SQL text for columns and ordering terms; values stay out of it as ? placeholders and
 * travel in the Expr.
 */
#include "database/sql/column.h"

namespace tolvane::db::sql {

std::string OrderingTerm::toSql() const
{
    std::string out = sql + (mode == Mode::Asc ? " ASC" : " DESC");
    if (nulls == Nulls::First)
        out += " NULLS FIRST";
    else if (nulls == Nulls::Last)
        out += " NULLS LAST";
    return out;
}

// m_tableName must stay declared before m_qualified, which is built from it. The spec is held by
// pointer and must outlive this object.
ColumnRef::ColumnRef(const ColumnSpec &spec, QString tableName)
    : m_spec(&spec), m_tableName(std::move(tableName)),
      m_qualified(quoteIdentifier(m_tableName.toStdString()) + "." + quoteIdentifier(spec.sqlName))
{
}

QString ColumnRef::sqlName() const
{
    return QString::fromLatin1(m_spec->sqlName);
}

QString ColumnRef::fieldName() const
{
    return QString::fromLatin1(m_spec->fieldName);
}

Expr ColumnRef::isIn(const std::vector<Value> &values) const
{
    // An empty list matches no row, and no IN () is written.
    if (values.empty())
        return Expr::alwaysFalse();
    std::string sql = m_qualified + " IN (";
    // Three values give (?, ?, ?), bound in the same order.
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += i == 0 ? "?" : ", ?";
    sql += ")";
    return Expr(std::move(sql), values);
}

} // namespace tolvane::db::sql
