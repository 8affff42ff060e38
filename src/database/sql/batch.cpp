#include "database/sql/batch.h"

namespace tolvane::db::sql {

void Batch::deleteWhere(const TableBase &table, const Expr &where)
{
    m_operations.push_back({intern(deleteSql(table, where)), where.params()});
}

void Batch::customStatement(const QString &sql, std::vector<Value> args)
{
    m_operations.push_back({intern(sql.toStdString()), std::move(args)});
}

std::uint32_t Batch::writeSql(const TableBase &table, const ColumnMap &map, Kind kind)
{
    const auto key = std::make_tuple(&table.schema(), kind, map.presenceMask());
    auto it = m_writeSql.find(key);
    if (it != m_writeSql.end())
        return it->second;
    std::string sql = kind == Kind::Upsert ? upsertSql(table, map) : insertSql(table, map, InsertMode(int(kind)));
    const std::uint32_t index = intern(std::move(sql));
    m_writeSql.emplace(key, index);
    return index;
}

std::uint32_t Batch::intern(std::string sql)
{
    m_sql.push_back(std::move(sql));
    return std::uint32_t(m_sql.size() - 1);
}

} // namespace tolvane::db::sql
