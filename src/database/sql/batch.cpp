/*
 * Prepares and runs a batch's statements, counting each after it has executed; row writes keep
 * their prepared statement for reuse, while other statements call prepare each time.
 */
#include "database/sql/batch.h"

namespace tolvane::db::sql {

void Batch::deleteWhere(const TableBase &table, const Expr &where)
{
    run(deleteSql(table, where), where.params());
}

void Batch::customStatement(const QString &sql, const std::vector<Value> &args)
{
    run(sql.toStdString(), args);
}

void Batch::write(const TableBase &table, const ColumnMap &map, Kind kind)
{
    // Rows that differ only in their values get the same key, and so the same prepared statement.
    const auto key = std::make_tuple(&table.schema(), kind, map.presenceMask());
    auto it = m_writes.find(key);
    if (it == m_writes.end()) {
        // For the other kinds, the cast restores the InsertMode that insert() turned into a Kind.
        const std::string sql =
            kind == Kind::Upsert ? upsertSql(table, map) : insertSql(table, map, InsertMode(int(kind)));
        it = m_writes.emplace(key, m_connection.prepare(sql)).first;
    }
    it->second->execute(map.values());
    ++m_count;
}

void Batch::run(const std::string &sql, std::span<const Value> params)
{
    m_connection.prepare(sql)->execute(params);
    ++m_count;
}

} // namespace tolvane::db::sql
