#pragma once

#include "database/sql/columnspec.h"
#include "database/sql/value.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvane::db::sql {

/// An ordered map from a column's SQL name to the value to write, in the table's column order. Integrity checks,
/// inserts, upserts and updates work on it; records and partial rows each make one (see their `columnMap`).
class ColumnMap {
public:
    struct Entry {
        const ColumnSpec *column;
        int index; ///< position of the column in its table
        Value value;

        std::string_view name() const { return column->sqlName; }
    };

    ColumnMap() = default;
    explicit ColumnMap(std::size_t capacity) { m_entries.reserve(capacity); }

    /// Entries must be appended in column order (the record and partial-row templates do).
    void append(int index, const ColumnSpec &column, Value value)
    {
        m_entries.push_back(Entry{&column, index, std::move(value)});
        m_mask |= std::uint64_t(1) << index;
    }

    bool isEmpty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool contains(std::string_view sqlName) const { return find(sqlName) != nullptr; }
    /// The bound value under a column's SQL name, or nullptr when the map has no such entry.
    const Value *find(std::string_view sqlName) const;
    bool containsIndex(int index) const { return (m_mask >> index) & 1u; }

    /// The SQL names in map order.
    QStringList keys() const;
    /// Bit i set when the column at position i has an entry: two maps of one table with the same mask produce
    /// the same statement text.
    std::uint64_t presenceMask() const { return m_mask; }

    /// Moves the bound values out, in map order (for binding).
    std::vector<Value> takeValues() &&;

    friend bool operator==(const ColumnMap &a, const ColumnMap &b);
    std::size_t hash() const;

    /// "{farm_id: 1, farm_name: North}" (for diagnostics).
    QString toString() const;

private:
    std::vector<Entry> m_entries;
    std::uint64_t m_mask = 0;
};

inline std::size_t qHash(const ColumnMap &map, std::size_t seed = 0)
{
    return map.hash() ^ seed;
}

} // namespace tolvane::db::sql
