#pragma once

#include "database/sql/databasebase.h"
#include "database/sql/sqlbuilder.h"
#include "database/sql/writecheck.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::db::sql {

/// One result row of a joined select; each table's record is read with its `nameInQueries` as the prefix.
class TypedResult {
public:
    explicit TypedResult(Row row) : m_row(std::move(row)) {}

    const Row &row() const { return m_row; }

    template<typename T>
    typename T::RecordType read(const T &table) const
    {
        return table.mapRow(m_row, table.nameInQueries());
    }

    /// For the table of a left outer join: none when the join found no row (every key column is NULL).
    template<typename T>
    std::optional<typename T::RecordType> readOrNull(const T &table) const
    {
        const std::string prefix = table.nameInQueries().toStdString();
        for (const ColumnSpec &c : table.schema().columns) {
            if (!c.isKey())
                continue;
            const Value *v = m_row.find(prefix, c.sqlName);
            if (v && !v->isNull())
                return read(table);
        }
        return std::nullopt;
    }

private:
    Row m_row;
};

/// A select of our own text.
class CustomSelect {
public:
    CustomSelect(DatabaseBase &db, std::string sql, std::vector<Value> args)
        : m_db(&db), m_sql(std::move(sql)), m_args(std::move(args))
    {
    }

    std::vector<Row> get() const
    {
        return m_db->withConnection([&](Connection &c) { return c.query(m_sql, m_args); });
    }
    /// The first column of every row when each is an integer, none when one is anything else.
    std::optional<std::vector<qint64>> integers() const
    {
        return m_db->withConnection([&](Connection &c) { return c.prepare(m_sql)->queryIntegers(m_args); });
    }
    /// The first row, none when there is none.
    std::optional<Row> getSingleOrNull() const
    {
        auto rows = get();
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    const std::string &sql() const { return m_sql; }

private:
    DatabaseBase *m_db;
    std::string m_sql;
    std::vector<Value> m_args;
};

/// What selects share: conditions, ordering, limits and the rows they fetch.
template<typename Derived>
class SelectBase {
public:
    /// Adds a condition (several are joined with AND).
    Derived &where(const Expr &condition)
    {
        m_parts.where = m_parts.where ? (*m_parts.where && condition) : condition;
        return self();
    }
    Derived &orderBy(std::vector<OrderingTerm> terms)
    {
        m_parts.orderBy = std::move(terms);
        return self();
    }
    Derived &limit(qint64 limit, std::optional<qint64> offset = std::nullopt)
    {
        m_parts.limit = limit;
        m_parts.offset = offset;
        return self();
    }

    std::string sql() const { return m_parts.sql(); }

protected:
    SelectBase(DatabaseBase &db, SelectParts parts) : m_db(&db), m_parts(std::move(parts)) {}

    std::vector<Row> fetchRows() const
    {
        const std::string sql = m_parts.sql();
        const std::vector<Value> params = m_parts.params();
        return m_db->withConnection([&](Connection &c) { return c.query(sql, params); });
    }

    DatabaseBase *m_db;
    SelectParts m_parts;

private:
    Derived &self() { return static_cast<Derived &>(*this); }
};

/// A select over joined tables.
class JoinedSelect : public SelectBase<JoinedSelect> {
public:
    JoinedSelect(DatabaseBase &db, SelectParts parts) : SelectBase(db, std::move(parts)) {}

    std::vector<TypedResult> get() const
    {
        auto rows = fetchRows();
        std::vector<TypedResult> out;
        out.reserve(rows.size());
        for (Row &row : rows)
            out.emplace_back(std::move(row));
        return out;
    }
};

/// A select over one table, returning its records.
template<typename T>
class Select : public SelectBase<Select<T>> {
    using Base = SelectBase<Select<T>>;

public:
    using Record = typename T::RecordType;

    Select(DatabaseBase &db, const T &table) : Base(db, SelectParts{table, {}, {}, {}, {}, {}}), m_table(table) {}

    std::vector<Record> get() const
    {
        const auto rows = this->fetchRows();
        std::vector<Record> out;
        out.reserve(rows.size());
        for (const Row &row : rows)
            out.push_back(m_table.mapRow(row));
        return out;
    }

    /// The one matching record, none when nothing matches; more than one match is an error.
    std::optional<Record> getSingleOrNull() const
    {
        auto records = get();
        if (records.size() > 1)
            throw ArgumentError(QStringLiteral("Expected at most one row from %1, got %2")
                                    .arg(m_table.sqlName())
                                    .arg(records.size()));
        if (records.empty())
            return std::nullopt;
        return std::move(records.front());
    }

    /// The one matching record; none or several is an error.
    Record getSingle() const
    {
        auto record = getSingleOrNull();
        if (!record)
            throw ArgumentError(QStringLiteral("Expected one row from %1, got none").arg(m_table.sqlName()));
        return std::move(*record);
    }

    JoinedSelect join(std::vector<Join> joins) const
    {
        SelectParts parts = this->m_parts;
        parts.joins = std::move(joins);
        return JoinedSelect(*this->m_db, std::move(parts));
    }

private:
    T m_table;
};

/// What updates and deletes share: the table, the condition and running the statement.
template<typename T, typename Derived>
class FilteredWrite {
public:
    /// Adds a condition (several are joined with AND); without one the statement touches every row.
    Derived &where(const Expr &condition)
    {
        m_where = m_where ? (*m_where && condition) : condition;
        return static_cast<Derived &>(*this);
    }

protected:
    FilteredWrite(DatabaseBase &db, const T &table) : m_db(&db), m_table(table) {}

    /// Runs `sql` with `params` followed by the condition's values; returns the changed rows.
    qint64 run(const std::string &sql, std::vector<Value> params) const
    {
        if (m_where)
            params.insert(params.end(), m_where->params().begin(), m_where->params().end());
        return m_db->withConnection([&](Connection &c) { return c.execute(sql, params); }).changes;
    }

    DatabaseBase *m_db;
    T m_table;
    std::optional<Expr> m_where;
};

/// Inserts into one table. Every write runs the table's integrity check first.
template<typename T>
class Insert {
public:
    using Record = typename T::RecordType;
    using Companion = typename T::CompanionType;

    Insert(DatabaseBase &db, const T &table) : m_db(&db), m_table(table) {}

    /// Inserts the row's present columns; the others take their defaults or NULL. Returns the new row id.
    qint64 insert(const Companion &row, InsertMode mode = InsertMode::Insert) const { return write(row, mode); }
    /// Inserts a whole record (its NOT NULL columns and the nullable ones that hold a value).
    qint64 insertRecord(const Record &record, InsertMode mode = InsertMode::Insert) const
    {
        return write(record, mode);
    }

    /// Inserts the row, or, when its primary key is stored, updates exactly its present columns.
    qint64 insertOnConflictUpdate(const Companion &row) const
    {
        ColumnMap map = checkedColumnMap(m_table, row, true);
        const std::string sql = upsertSql(m_table, map);
        return run(sql, std::move(map));
    }

private:
    template<typename Instance>
    qint64 write(const Instance &instance, InsertMode mode) const
    {
        ColumnMap map = checkedColumnMap(m_table, instance, true);
        const std::string sql = insertSql(m_table, map, mode);
        return run(sql, std::move(map));
    }

    qint64 run(const std::string &sql, ColumnMap map) const
    {
        const auto params = std::move(map).takeValues();
        return m_db->withConnection([&](Connection &c) { return c.execute(sql, params); }).lastInsertRowid;
    }

    DatabaseBase *m_db;
    T m_table;
};

/// Sets columns of the rows a condition selects (all rows without one).
template<typename T>
class Update : public FilteredWrite<T, Update<T>> {
public:
    using Companion = typename T::CompanionType;

    Update(DatabaseBase &db, const T &table) : FilteredWrite<T, Update<T>>(db, table) {}

    /// Sets exactly the row's present columns and returns the number of changed rows. A row without present
    /// members changes nothing and does not reach the database.
    qint64 write(const Companion &row) const
    {
        ColumnMap map = checkedColumnMap(this->m_table, row, false);
        if (map.isEmpty())
            return 0;
        const std::string sql = updateSql(this->m_table, map, this->m_where);
        return this->run(sql, std::move(map).takeValues());
    }
};

/// Deletes the rows a condition selects (all rows without one).
template<typename T>
class Delete : public FilteredWrite<T, Delete<T>> {
public:
    Delete(DatabaseBase &db, const T &table) : FilteredWrite<T, Delete<T>>(db, table) {}

    /// Returns the number of deleted rows.
    qint64 go() const { return this->run(deleteSql(this->m_table, this->m_where), {}); }
};

template<typename T>
Select<T> DatabaseBase::select(const T &table)
{
    return Select<T>(*this, table);
}
template<typename T>
Insert<T> DatabaseBase::into(const T &table)
{
    return Insert<T>(*this, table);
}
template<typename T>
Update<T> DatabaseBase::update(const T &table)
{
    return Update<T>(*this, table);
}
template<typename T>
Delete<T> DatabaseBase::deleteFrom(const T &table)
{
    return Delete<T>(*this, table);
}

} // namespace tolvane::db::sql
