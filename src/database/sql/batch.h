#pragma once

#include "database/sql/columnmap.h"
#include "database/sql/sqlbuilder.h"
#include "database/sql/table.h"
#include "database/sql/writecheck.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace tolvane::db::sql {

/// Statements collected for one transaction (see DatabaseBase::batch). Every write is checked when it is
/// added: a row that fails its table's integrity check throws InvalidDataError here, before anything runs.
class Batch {
public:
    struct Operation {
        std::uint32_t sqlIndex;
        std::vector<Value> params;
    };

    template<typename T>
    void insert(const T &table, const typename T::CompanionType &row, InsertMode mode = InsertMode::Insert)
    {
        ColumnMap map = checkedColumnMap(table, row, true);
        const std::uint32_t sql = writeSql(table, map, Kind(int(mode)));
        add(sql, std::move(map));
    }

    /// An insert that updates the stored row on a primary-key conflict, changing only the row's present
    /// columns. Checked as an insert: even a row that will only update must carry every required column.
    template<typename T>
    void insertOnConflictUpdate(const T &table, const typename T::CompanionType &row)
    {
        ColumnMap map = checkedColumnMap(table, row, true);
        const std::uint32_t sql = writeSql(table, map, Kind::Upsert);
        add(sql, std::move(map));
    }

    template<typename T>
    void insertAllOnConflictUpdate(const T &table, std::span<const typename T::CompanionType> rows)
    {
        m_operations.reserve(m_operations.size() + rows.size());
        for (const auto &row : rows)
            insertOnConflictUpdate(table, row);
    }

    /// Sets the row's present columns on the rows `where` selects. A row without present members adds nothing.
    template<typename T>
    void update(const T &table, const typename T::CompanionType &row, const Expr &where)
    {
        ColumnMap map = checkedColumnMap(table, row, false);
        if (map.isEmpty())
            return;
        std::string sql = updateSql(table, map, where);
        std::vector<Value> params = std::move(map).takeValues();
        params.insert(params.end(), where.params().begin(), where.params().end());
        m_operations.push_back({intern(std::move(sql)), std::move(params)});
    }

    void deleteWhere(const TableBase &table, const Expr &where);
    void customStatement(const QString &sql, std::vector<Value> args = {});

    bool isEmpty() const { return m_operations.empty(); }
    std::size_t size() const { return m_operations.size(); }
    const std::vector<Operation> &operations() const { return m_operations; }
    const std::string &sqlOf(const Operation &op) const { return m_sql[op.sqlIndex]; }

private:
    enum class Kind : std::uint8_t { Insert, InsertOrReplace, InsertOrIgnore, Upsert };

    // Texts of writes depend only on the table, the kind and which columns are present: made once per batch.
    std::uint32_t writeSql(const TableBase &table, const ColumnMap &map, Kind kind);
    std::uint32_t intern(std::string sql);
    void add(std::uint32_t sqlIndex, ColumnMap map) { m_operations.push_back({sqlIndex, std::move(map).takeValues()}); }

    std::vector<std::string> m_sql;
    std::map<std::tuple<const TableSchema *, Kind, std::uint64_t>, std::uint32_t> m_writeSql;
    std::vector<Operation> m_operations;
};

} // namespace tolvane::db::sql
