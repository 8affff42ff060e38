#pragma once

#include "database/sql/migrator.h"

#include <span>
#include <string_view>

namespace tolvane::db {

/// Creates every table, one after another, in catalogue order, then the local indexes.
void createAllTablesOnCreate(sql::Migrator &migrator, std::span<const sql::TableBase *const> tables);

/// Rebuilds an older file's tables by dropping and creating them (no table is ever altered). Three independent
/// steps, by stored version: below 4 drops the tables of the old names too; below 5 rebuilds
/// `farm_widget_insights`; below 6 rebuilds all 26. A version above 6 runs none of them. Every statement runs in
/// the opening's one transaction, so a failing drop fails the opening instead of leaving an old-shaped table
/// behind a new version number.
void upgradeSchema(sql::Migrator &migrator, int from, int to, std::span<const sql::TableBase *const> tables);

/// PRAGMA foreign_keys = OFF: no table declares foreign keys, and none may be enforced.
void disableForeignKeysBeforeOpen(sql::Connection &connection);

/// Creates the local indexes a file lacks (a file made before they existed, or one whose upgrade rebuilt the
/// tables), all in one write transaction; a file that has them all is only read. The indexes change no table,
/// so the schema version stays and an older build still opens the file as it is.
void addMissingLocalIndexes(sql::Connection &connection);

} // namespace tolvane::db
