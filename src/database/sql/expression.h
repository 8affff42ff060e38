#pragma once

#include "database/sql/value.h"

#include <string>
#include <utility>
#include <vector>

namespace tolvane::db::sql {

/// A boolean SQL expression: text with "?" placeholders and the values bound to them, in order. Expressions are
/// made from table columns (`table.farmId().eq(5)`) and combined with &&, || and !; values are always bound,
/// never spliced into the text.
class Expr {
public:
    Expr(std::string sql, std::vector<Value> params = {}) : m_sql(std::move(sql)), m_params(std::move(params)) {}

    const std::string &sql() const { return m_sql; }
    const std::vector<Value> &params() const { return m_params; }

    friend Expr operator&&(const Expr &a, const Expr &b) { return combine(a, " AND ", b); }
    friend Expr operator||(const Expr &a, const Expr &b) { return combine(a, " OR ", b); }
    friend Expr operator!(const Expr &a) { return Expr("NOT (" + a.m_sql + ")", a.m_params); }

    /// Always true / always false, as neutral starts for folds.
    static Expr alwaysTrue() { return Expr("1"); }
    static Expr alwaysFalse() { return Expr("0"); }

private:
    static Expr combine(const Expr &a, const char *op, const Expr &b)
    {
        std::vector<Value> params = a.m_params;
        params.insert(params.end(), b.m_params.begin(), b.m_params.end());
        return Expr("(" + a.m_sql + ")" + op + "(" + b.m_sql + ")", std::move(params));
    }

    std::string m_sql;
    std::vector<Value> m_params;
};

/// The LIKE pattern that matches `text` literally: '%', '_' and the escape character '\' are escaped. Use it
/// with ESCAPE '\'.
std::string escapeLikePattern(const QString &text);

/// An SQL identifier in double quotes, inner double quotes doubled.
std::string quoteIdentifier(std::string_view name);

} // namespace tolvane::db::sql
