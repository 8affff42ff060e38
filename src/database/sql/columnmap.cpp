#include "database/sql/columnmap.h"

namespace tolvane::db::sql {

const Value *ColumnMap::find(std::string_view sqlName) const
{
    for (const Entry &e : m_entries) {
        if (e.name() == sqlName)
            return &e.value;
    }
    return nullptr;
}

QStringList ColumnMap::keys() const
{
    QStringList names;
    names.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        names.append(QString::fromLatin1(e.name()));
    return names;
}

std::vector<Value> ColumnMap::takeValues() &&
{
    std::vector<Value> values;
    values.reserve(m_entries.size());
    for (Entry &e : m_entries)
        values.push_back(std::move(e.value));
    m_entries.clear();
    m_mask = 0;
    return values;
}

bool operator==(const ColumnMap &a, const ColumnMap &b)
{
    if (a.m_mask != b.m_mask || a.m_entries.size() != b.m_entries.size())
        return false;
    for (std::size_t i = 0; i < a.m_entries.size(); ++i) {
        if (a.m_entries[i].name() != b.m_entries[i].name() || !(a.m_entries[i].value == b.m_entries[i].value))
            return false;
    }
    return true;
}

std::size_t ColumnMap::hash() const
{
    std::size_t h = 0x2545f491u;
    for (const Entry &e : m_entries) {
        h ^= std::hash<std::string_view>{}(e.name()) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= e.value.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

QString ColumnMap::toString() const
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const Entry &e : m_entries) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += QString::fromLatin1(e.name()) + QStringLiteral(": ") + e.value.toString();
    }
    return out + u'}';
}

} // namespace tolvane::db::sql
