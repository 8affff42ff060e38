#pragma once

#include "database/sql/columnspec.h"
#include "database/sql/value.h"

#include <QtCore/QStringList>

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane::db::sql {

/// An ordered map from a column's SQL name to the value to write, in the table's column order. Integrity checks,
/// inserts, upserts and updates work on it; records and partial rows each make one (see their `columnMap`).
/// The values are kept together, so a write binds them straight from here.
class ColumnMap {
public:
    /// One entry as iteration shows it.
    struct Entry {
        const ColumnSpec *column;
        int index; ///< position of the column in its table
        const Value &value;

        std::string_view name() const { return column->sqlName; }
    };

    class Iterator {
    public:
        Entry operator*() const
        {
            const int index = std::countr_zero(m_rest);
            return Entry{&m_map->m_columns[std::size_t(index)], index, m_map->m_values[m_position]};
        }
        Iterator &operator++()
        {
            m_rest &= m_rest - 1;
            ++m_position;
            return *this;
        }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a.m_rest == b.m_rest; }

    private:
        friend class ColumnMap;
        Iterator(const ColumnMap *map, std::uint64_t rest) : m_map(map), m_rest(rest) {}
        const ColumnMap *m_map;
        std::uint64_t m_rest;
        std::size_t m_position = 0;
    };

    ColumnMap() = default;
    /// An empty map for a table with these columns.
    explicit ColumnMap(std::span<const ColumnSpec> columns) : m_columns(columns) { m_values.reserve(columns.size()); }

    /// Entries must be appended in column order (the record and partial-row templates do).
    void append(int index, Value value)
    {
        m_values.push_back(std::move(value));
        m_mask |= std::uint64_t(1) << index;
    }

    bool isEmpty() const { return m_mask == 0; }
    std::size_t size() const { return m_values.size(); }
    Iterator begin() const { return Iterator(this, m_mask); }
    Iterator end() const { return Iterator(this, 0); }

    bool contains(std::string_view sqlName) const { return find(sqlName) != nullptr; }
    /// The bound value under a column's SQL name, or nullptr when the map has no such entry.
    const Value *find(std::string_view sqlName) const;
    /// The bound value of the column at `index`, or nullptr.
    const Value *findIndex(int index) const;

    /// The SQL names in map order.
    QStringList keys() const;
    /// Bit i set when the column at position i has an entry: two maps of one table with the same mask produce
    /// the same statement text.
    std::uint64_t presenceMask() const { return m_mask; }

    /// The bound values in map order.
    const std::vector<Value> &values() const { return m_values; }
    std::vector<Value> takeValues() && { return std::move(m_values); }

    friend bool operator==(const ColumnMap &a, const ColumnMap &b);
    std::size_t hash() const;

    /// "{farm_id: 1, farm_name: North}" (for diagnostics).
    QString toString() const;

private:
    std::span<const ColumnSpec> m_columns;
    std::vector<Value> m_values;
    std::uint64_t m_mask = 0;
};

inline std::size_t qHash(const ColumnMap &map, std::size_t seed = 0)
{
    return map.hash() ^ seed;
}

} // namespace tolvane::db::sql
