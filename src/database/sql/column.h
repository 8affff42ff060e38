#pragma once

#include "database/sql/columnspec.h"
#include "database/sql/expression.h"

#include <QtCore/QString>

#include <concepts>
#include <string>
#include <vector>

namespace tolvane::db::sql {

class ColumnRef;

/// One term of an ORDER BY.
struct OrderingTerm {
    enum class Mode : std::uint8_t { Asc, Desc };
    enum class Nulls : std::uint8_t { Default, First, Last };
    std::string sql{}; ///< the qualified column (or an expression of ours)
    Mode mode = Mode::Asc;
    Nulls nulls = Nulls::Default;

    std::string toSql() const;
};

/// A column definition as a table object holds it: the declaration plus the qualifying table name (the table
/// object's `nameInQueries`). Expressions made from it qualify the column with that name.
class ColumnRef {
public:
    ColumnRef(const ColumnSpec &spec, QString tableName);

    const ColumnSpec &spec() const { return *m_spec; }
    QString sqlName() const;
    QString fieldName() const;
    /// The qualifying table name: the alias of the table object when it has one, else the table's SQL name.
    const QString &tableName() const { return m_tableName; }
    ColumnKind kind() const { return m_spec->kind; }
    bool isNullable() const { return m_spec->isNullable(); }
    bool isKey() const { return m_spec->isKey(); }
    const DefaultValue &defaultValue() const { return m_spec->options.defaultValue; }

    /// "table"."column"
    const std::string &qualifiedSql() const { return m_qualified; }

    Expr isNull() const { return Expr(m_qualified + " IS NULL"); }
    Expr isNotNull() const { return Expr(m_qualified + " IS NOT NULL"); }
    Expr isIn(const std::vector<Value> &values) const;

    OrderingTerm asc(OrderingTerm::Nulls nulls = OrderingTerm::Nulls::Default) const
    {
        return {m_qualified, OrderingTerm::Mode::Asc, nulls};
    }
    OrderingTerm desc(OrderingTerm::Nulls nulls = OrderingTerm::Nulls::Default) const
    {
        return {m_qualified, OrderingTerm::Mode::Desc, nulls};
    }

    friend bool operator==(const ColumnRef &a, const ColumnRef &b)
    {
        return a.m_spec == b.m_spec && a.m_tableName == b.m_tableName;
    }

protected:
    // `op` is always one of the typed Column's own operators.
    Expr compare(const char *op, Value value) const { return Expr(m_qualified + op + "?", {std::move(value)}); }
    Expr compare(const char *op, const ColumnRef &other) const { return Expr(m_qualified + op + other.m_qualified); }

private:
    const ColumnSpec *m_spec;
    QString m_tableName;
    std::string m_qualified;
};

/// A column whose values are of type T (qint64, double, bool, QString or QByteArray).
template<typename T>
class Column : public ColumnRef {
public:
    using ColumnRef::ColumnRef;
    using ValueType = T;

    Expr eq(const T &v) const { return compare(" = ", Value(v)); }
    Expr notEq(const T &v) const { return compare(" <> ", Value(v)); }
    Expr lt(const T &v) const { return compare(" < ", Value(v)); }
    Expr le(const T &v) const { return compare(" <= ", Value(v)); }
    Expr gt(const T &v) const { return compare(" > ", Value(v)); }
    Expr ge(const T &v) const { return compare(" >= ", Value(v)); }
    Expr eq(const Column &other) const { return compare(" = ", other); }
    Expr isIn(const std::vector<T> &values) const
    {
        std::vector<Value> bound(values.begin(), values.end());
        return ColumnRef::isIn(bound);
    }
    Expr isNotIn(const std::vector<T> &values) const { return !isIn(values); }

    /// Text columns: LIKE with the argument taken literally (its '%' and '_' match themselves).
    Expr contains(const QString &text) const
        requires std::same_as<T, QString>
    {
        return like("%" + escapeLikePattern(text) + "%");
    }
    Expr startsWith(const QString &text) const
        requires std::same_as<T, QString>
    {
        return like(escapeLikePattern(text) + "%");
    }
    Expr endsWith(const QString &text) const
        requires std::same_as<T, QString>
    {
        return like("%" + escapeLikePattern(text));
    }

private:
    Expr like(const std::string &pattern) const
    {
        return Expr(qualifiedSql() + " LIKE ? ESCAPE '\\'", {QString::fromStdString(pattern)});
    }
};

} // namespace tolvane::db::sql
