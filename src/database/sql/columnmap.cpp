/*
 * Looks up, compares, hashes and prints the map, whose values are packed without gaps while the
 * mask tells which columns they belong to.
 */
#include "database/sql/columnmap.h"

namespace tolvane::db::sql {

const Value *ColumnMap::find(std::string_view sqlName) const
{
    // The entry is a temporary, but its value refers into m_values, so the returned pointer
    // outlives the loop and holds until the map changes.
    for (const Entry e : *this) {
        if (e.name() == sqlName)
            return &e.value;
    }
    return nullptr;
}

const Value *ColumnMap::findIndex(int index) const
{
    if (index < 0 || index >= 64 || !((m_mask >> index) & 1u))
        return nullptr;
    // The values of the columns before `index` come first.
    const std::uint64_t before = m_mask & ((std::uint64_t(1) << index) - 1);
    // With mask 71 (columns 0, 1, 2 and 6), index 6 gives before = 71 & 63 = 7, three set bits,
    // hence m_values[3].
    return &m_values[std::size_t(std::popcount(before))];
}

QStringList ColumnMap::keys() const
{
    QStringList names;
    names.reserve(qsizetype(m_values.size()));
    for (const Entry e : *this)
        names.append(QString::fromLatin1(e.name()));
    return names;
}

bool operator==(const ColumnMap &a, const ColumnMap &b)
{
    // Equal masks also mean equally many entries, so the loop below need only test one iterator
    // for its end.
    if (a.m_mask != b.m_mask || a.m_values != b.m_values)
        return false;
    // Same positions: the same names, unless the maps belong to tables of different shapes.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if ((*ia).name() != (*ib).name())
            return false;
    }
    return true;
}

std::size_t ColumnMap::hash() const
{
    std::size_t h = 0x2545f491u;
    for (const Entry e : *this) {
        // The running hash feeds each step, so the order of entries counts as well as their
        // content.
        h ^= std::hash<std::string_view>{}(e.name()) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= e.value.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

QString ColumnMap::toString() const
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const Entry e : *this) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += QString::fromLatin1(e.name()) + QStringLiteral(": ") + e.value.toString();
    }
    return out + u'}';
}

} // namespace tolvane::db::sql
