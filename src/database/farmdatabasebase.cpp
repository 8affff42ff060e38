/*
 * Gives the generic database layer its table list and its steps for creating, upgrading and
 * opening the schema, both built from TOLVANE_ALL_TABLES.
 */
#include "database/farmdatabasebase.h"

#include "database/migration.h"

namespace tolvane::db {

FarmDatabaseBase::FarmDatabaseBase(Opener opener) : sql::DatabaseBase(std::move(opener)) {}

std::array<const sql::TableBase *, kTableCount> FarmDatabaseBase::allTables() const
{
#define TOLVANE_DETAIL_TABLE_POINTER(TableClass, accessor) &m_##accessor,
    return {TOLVANE_ALL_TABLES(TOLVANE_DETAIL_TABLE_POINTER)};
#undef TOLVANE_DETAIL_TABLE_POINTER
}

sql::MigrationStrategy FarmDatabaseBase::migrationStrategy()
{
    // The callbacks copy this array because they may run after this function returns; its pointers
    // refer to members of this object, which must outlive them.
    const auto tables = allTables();
    return {
        .onCreate = [tables](sql::Migrator &m) { createAllTablesOnCreate(m, tables); },
        .onUpgrade = [tables](sql::Migrator &m, int from, int to) { upgradeSchema(m, from, to, tables); },
        .beforeOpen =
            [](sql::Connection &c, const sql::OpeningDetails &) {
                disableForeignKeysBeforeOpen(c);
                addMissingLocalIndexes(c);
            },
    };
}

} // namespace tolvane::db
