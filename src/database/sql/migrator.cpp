/*
 * Compares the file's stored user version with the wanted one and, when they differ, runs the
 * create or upgrade step and stores the new version in one exclusive transaction. The step gets a
 * Migrator on the same connection, so its statements belong to that transaction. The before-open
 * step comes after the commit.
 */
#include "database/sql/migrator.h"

#include "database/sql/expression.h"

namespace tolvane::db::sql {

void Migrator::createTable(const TableBase &table)
{
    m_connection.executeScript(table.createStatement());
}

void Migrator::createAll(std::span<const TableBase *const> tables)
{
    for (const TableBase *table : tables)
        createTable(*table);
}

void Migrator::dropTableIfExists(std::string_view name)
{
    m_connection.executeScript("DROP TABLE IF EXISTS " + quoteIdentifier(name) + ";");
}

void Migrator::execute(const std::string &sql)
{
    m_connection.executeScript(sql);
}

int readUserVersion(Connection &connection)
{
    const auto rows = connection.query("PRAGMA user_version;");
    if (rows.empty())
        return 0;
    return int(readAs<qint64>(rows.front().at(0)).value_or(0));
}

OpeningDetails runMigration(Connection &connection, int schemaVersion, const MigrationStrategy &strategy)
{
    OpeningDetails details{readUserVersion(connection), schemaVersion};
    if (details.versionBefore != schemaVersion) {
        connection.executeScript("BEGIN EXCLUSIVE;");
        try {
            // If this connection read 1, wants 3 and another got there first, the second read
            // gives 3: no step runs and the details report no upgrade.
            details.versionBefore = readUserVersion(connection);
            if (details.versionBefore != schemaVersion) {
                Migrator migrator(connection);
                if (details.versionBefore == 0) {
                    if (strategy.onCreate)
                        strategy.onCreate(migrator);
                } else if (strategy.onUpgrade) {
                    // A stored version above the wanted one also lands here, so `from` can be
                    // greater than `to`.
                    strategy.onUpgrade(migrator, details.versionBefore, schemaVersion);
                }
                connection.executeScript("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
            }
            connection.executeScript("COMMIT;");
        } catch (...) {
            // SQLite ends the transaction itself on some errors, and a ROLLBACK would then fail.
            if (connection.inTransaction()) {
                try {
                    connection.executeScript("ROLLBACK;");
                } catch (...) {
                    // The original error says more than the failed rollback.
                }
            }
            throw;
        }
    }
    if (strategy.beforeOpen)
        strategy.beforeOpen(connection, details);
    return details;
}

} // namespace tolvane::db::sql
