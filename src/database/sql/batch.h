#pragma once

#include "database/sql/columnmap.h"
#include "database/sql/connection.h"
#include "database/sql/sqlbuilder.h"
#include "database/sql/table.h"
#include "database/sql/writecheck.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace tolvane::db::sql {

/// The statements of one transaction (see DatabaseBase::batch). Each statement runs as it is added, inside the
/// batch's transaction: when one fails, or a row fails its table's integrity check (before any SQL for it
/// runs), the error leaves the batch and every statement of it is rolled back.
class Batch {
public:
    explicit Batch(Connection &connection) : m_connection(connection) {}
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    template<typename T>
    void insert(const T &table, const typename T::CompanionType &row, InsertMode mode = InsertMode::Insert)
    {
        write(table, checkedColumnMap(table, row, true), Kind(int(mode)));
    }

    /// An insert that updates the stored row on a primary-key conflict, changing only the row's present
    /// columns. Checked as an insert: even a row that will only update must carry every required column.
    template<typename T>
    void insertOnConflictUpdate(const T &table, const typename T::CompanionType &row)
    {
        write(table, checkedColumnMap(table, row, true), Kind::Upsert);
    }

    template<typename T>
    void insertAllOnConflictUpdate(const T &table, std::span<const typename T::CompanionType> rows)
    {
        for (const auto &row : rows)
            insertOnConflictUpdate(table, row);
    }

    /// Sets the row's present columns on the rows `where` selects. A row without present members does nothing.
    template<typename T>
    void update(const T &table, const typename T::CompanionType &row, const Expr &where)
    {
        ColumnMap map = checkedColumnMap(table, row, false);
        if (map.isEmpty())
            return;
        const std::string sql = updateSql(table, map, where);
        std::vector<Value> params = std::move(map).takeValues();
        params.insert(params.end(), where.params().begin(), where.params().end());
        run(sql, params);
    }

    void deleteWhere(const TableBase &table, const Expr &where);
    void customStatement(const QString &sql, const std::vector<Value> &args = {});

    /// How many statements ran so far.
    std::size_t size() const { return m_count; }

private:
    enum class Kind : std::uint8_t { Insert, InsertOrReplace, InsertOrIgnore, Upsert };

    // Rows of one table, kind and set of present columns share a statement, made once per batch.
    void write(const TableBase &table, const ColumnMap &map, Kind kind);
    void run(const std::string &sql, std::span<const Value> params);

    Connection &m_connection;
    std::map<std::tuple<const TableSchema *, Kind, std::uint64_t>, std::shared_ptr<PreparedStatement>> m_writes;
    std::size_t m_count = 0;
};

} // namespace tolvane::db::sql
