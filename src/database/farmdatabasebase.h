#pragma once

#include "database/rows/tables.h"
#include "database/sql/databasebase.h"

#include <array>

namespace tolvane::db {

/// The schema half of the farm database: the 26 table objects of this database object, in catalogue order,
/// and the migration between schema versions.
class FarmDatabaseBase : public sql::DatabaseBase {
public:
    static constexpr int kSchemaVersion = 6;

    explicit FarmDatabaseBase(Opener opener);

#define TOLVANE_DETAIL_TABLE_ACCESSOR(TableClass, accessor)                                                 \
    const TableClass &accessor() const { return m_##accessor; }
    TOLVANE_ALL_TABLES(TOLVANE_DETAIL_TABLE_ACCESSOR)
#undef TOLVANE_DETAIL_TABLE_ACCESSOR

    /// The 26 table objects in catalogue order, the order in which they are created.
    std::array<const sql::TableBase *, kTableCount> allTables() const;

    int schemaVersion() const override { return kSchemaVersion; }
    sql::MigrationStrategy migrationStrategy() override;

private:
#define TOLVANE_DETAIL_TABLE_MEMBER(TableClass, accessor) TableClass m_##accessor{this};
    TOLVANE_ALL_TABLES(TOLVANE_DETAIL_TABLE_MEMBER)
#undef TOLVANE_DETAIL_TABLE_MEMBER
};

} // namespace tolvane::db
