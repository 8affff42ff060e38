#pragma once

#include "database/sql/column.h"
#include "database/sql/columnmap.h"
#include "database/sql/columnspec.h"
#include "database/sql/errors.h"
#include "database/sql/integrity.h"
#include "database/sql/row.h"
#include "database/sql/rowops.h"

#include <QtCore/QString>

#include <optional>
#include <string>
#include <vector>

namespace tolvane::db::sql {

class DatabaseBase;

/// A table object: one table of one database object, optionally under an alias. It names the table in
/// statements, makes its CREATE text, checks column maps before writes and lists its columns.
class TableBase {
public:
    TableBase(const TableSchema &schema, DatabaseBase *database, std::optional<QString> alias);

    const TableSchema &schema() const { return *m_schema; }
    QString sqlName() const;
    /// The alias when there is one, else the SQL name; columns are qualified by it.
    const QString &nameInQueries() const { return m_nameInQueries; }
    const std::optional<QString> &alias() const { return m_alias; }
    DatabaseBase *database() const { return m_database; }

    /// A new list of the column definitions, in column order.
    std::vector<ColumnRef> columns() const;
    /// The key columns, in key order (the conflict target of every insert-or-update).
    std::vector<ColumnRef> keyColumns() const;
    ColumnRef columnAt(int index) const { return ColumnRef(m_schema->columns[std::size_t(index)], m_nameInQueries); }

    /// CREATE TABLE IF NOT EXISTS "name" (...column parts..., PRIMARY KEY (...));
    std::string createStatement() const;

    /// The checks of a write: for an insert, required columns must be present; a present null in a NOT NULL
    /// column always fails; a present text must keep its length bounds.
    IntegrityReport checkIntegrity(const ColumnMap &map, bool isInserting = false) const;

    /// "name" for statements that address the table itself (INSERT INTO, CREATE).
    const std::string &quotedSqlName() const { return m_quotedSqlName; }
    /// "name" or "name" AS "alias", for FROM, UPDATE and DELETE.
    std::string fromClause() const;
    /// The quoted `nameInQueries`, which qualifies columns.
    const std::string &qualifier() const { return m_qualifier; }

    /// Same table and same name in queries.
    friend bool operator==(const TableBase &a, const TableBase &b)
    {
        return a.m_schema == b.m_schema && a.m_nameInQueries == b.m_nameInQueries;
    }
    std::size_t hash() const;

protected:
    /// Reads one record field for mapRow: NOT NULL columns must yield a value.
    template<typename F>
    void readField(F &field, const Row &row, std::string_view prefix, std::size_t index) const;

private:
    const TableSchema *m_schema;
    DatabaseBase *m_database;
    std::optional<QString> m_alias;
    QString m_nameInQueries;
    std::string m_quotedSqlName;
    std::string m_qualifier;
};

inline std::size_t qHash(const TableBase &table, std::size_t seed = 0)
{
    return table.hash() ^ seed;
}

[[noreturn]] void throwMissingValue(const TableSchema &schema, const ColumnSpec &column, std::string_view prefix);

template<typename F>
void TableBase::readField(F &field, const Row &row, std::string_view prefix, std::size_t index) const
{
    const ColumnSpec &column = m_schema->columns[index];
    const Value *stored = row.find(prefix, column.sqlName, index);
    if constexpr (detail::IsOptional<F>::value) {
        field = stored ? readAs<typename F::value_type>(*stored) : std::nullopt;
    } else {
        std::optional<F> value = stored ? readAs<F>(*stored) : std::nullopt;
        if (!value)
            throwMissingValue(*m_schema, column, prefix);
        field = std::move(*value);
    }
}

/// The typed half of a table object: row mapping into its record and checks of its record and partial row.
template<typename Schema, typename Record, typename Companion>
class Table : public TableBase {
public:
    using RecordType = Record;
    using CompanionType = Companion;

    explicit Table(DatabaseBase *database = nullptr, std::optional<QString> alias = std::nullopt)
        : TableBase(Schema::table, database, std::move(alias))
    {
    }

    static const TableSchema &staticSchema() { return Schema::table; }

    /// The record of one result row. Each column is read under prefix + "." + its SQL name (the bare name when
    /// the prefix is empty); a NOT NULL column without a value throws MapRowError.
    Record mapRow(const Row &row, QStringView prefix = {}) const
    {
        const std::string prefixUtf8 = prefix.toUtf8().toStdString();
        Record record;
        std::size_t i = 0;
        Record::visitMembers([&](auto member) {
            readField(record.*member, row, prefixUtf8, i++);
            return true;
        });
        return record;
    }

    using TableBase::checkIntegrity;
    IntegrityReport checkIntegrity(const Companion &companion, bool isInserting = false) const
    {
        return TableBase::checkIntegrity(companion.columnMap(), isInserting);
    }
    IntegrityReport checkIntegrity(const Record &record, bool isInserting = false) const
    {
        return TableBase::checkIntegrity(record.columnMap(), isInserting);
    }

protected:
    template<typename T>
    Column<T> typedColumn(int index) const
    {
        return Column<T>(Schema::columns[std::size_t(index)], nameInQueries());
    }
};

} // namespace tolvane::db::sql
