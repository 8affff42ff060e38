#pragma once

#include "database/sql/connection.h"
#include "database/sql/table.h"

#include <functional>
#include <span>
#include <string_view>

namespace tolvane::db::sql {

/// What a migration step may do to the schema. Every statement runs inside the upgrade's transaction.
class Migrator {
public:
    explicit Migrator(Connection &connection) : m_connection(connection) {}

    /// The table's CREATE TABLE IF NOT EXISTS statement: an existing table of that name stays untouched.
    void createTable(const TableBase &table);
    /// Every table, one after another, in the given order.
    void createAll(std::span<const TableBase *const> tables);
    /// DROP TABLE IF EXISTS "name"; dropping a table that does not exist succeeds.
    void dropTableIfExists(std::string_view name);
    void execute(const std::string &sql);

    Connection &connection() { return m_connection; }

private:
    Connection &m_connection;
};

/// What the before-open step learns about the opening.
struct OpeningDetails {
    int versionBefore = 0; ///< the stored version found (0 for a new file)
    int versionNow = 0;
    bool wasCreated() const { return versionBefore == 0; }
    bool hadUpgrade() const { return versionBefore != 0 && versionBefore != versionNow; }
};

/// The steps a database object runs when it opens its file: create (stored version 0), upgrade (any other
/// version than the current one) and, always, before open.
struct MigrationStrategy {
    std::function<void(Migrator &)> onCreate{};
    std::function<void(Migrator &, int from, int to)> onUpgrade{};
    std::function<void(Connection &, const OpeningDetails &)> beforeOpen{};
};

/// SQLite's user version of the file.
int readUserVersion(Connection &connection);

/// Brings the file to `schemaVersion`. When the stored version differs, the create or upgrade step and the new
/// user version are written in one exclusive transaction, so a failure leaves the file as it was and fails the
/// opening; the stored version is read again inside it, because another connection may have upgraded the file
/// meanwhile. The before-open step runs afterwards in every case.
OpeningDetails runMigration(Connection &connection, int schemaVersion, const MigrationStrategy &strategy);

} // namespace tolvane::db::sql
