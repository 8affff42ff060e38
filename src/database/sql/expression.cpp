/*
 * Escapes names and search texts so that their characters have no special meaning in SQL.
 */
#include "database/sql/expression.h"

namespace tolvane::db::sql {

std::string escapeLikePattern(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(std::size_t(utf8.size()) + 4);
    // Going byte by byte works because UTF-8 never uses these ASCII values inside a longer
    // character; 50% becomes 50\%.
    for (char ch : utf8) {
        if (ch == '%' || ch == '_' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char ch : name) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

} // namespace tolvane::db::sql
