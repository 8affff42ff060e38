/*
 * Opens and migrates the database on first use and runs work on it in nested transactions.
 * Operations take the object's lock and then reach the connection through ensureOpen, which lets
 * them through only after a successful migration. The depth counter, guarded by the same lock,
 * decides between a real transaction and a savepoint.
 */
#include "database/sql/databasebase.h"

#include "database/sql/batch.h"
#include "database/sql/statements.h"

namespace tolvane::db::sql {

DatabaseBase::DatabaseBase(Opener opener) : m_lazy(std::move(opener)) {}

DatabaseBase::~DatabaseBase() = default;

// Call with the lock held. A failed migration is kept and rethrown to later callers instead of
// being tried again.
Connection &DatabaseBase::ensureOpen()
{
    Connection &connection = m_lazy.get();
    if (m_migrationError)
        std::rethrow_exception(m_migrationError);
    if (!m_migrated) {
        try {
            runMigration(connection, schemaVersion(), migrationStrategy());
            m_migrated = true;
        } catch (...) {
            m_migrationError = std::current_exception();
            throw;
        }
    }
    return connection;
}

// At depth 0 this begins the transaction, at depth 1 it sets savepoint tolvane_1. The depth grows
// only after SQLite agreed, so a failed begin needs no rollback.
void DatabaseBase::beginTransaction(Connection &connection)
{
    if (m_transactionDepth == 0)
        connection.executeScript("BEGIN IMMEDIATE;");
    else
        connection.executeScript("SAVEPOINT tolvane_" + std::to_string(m_transactionDepth) + ";");
    ++m_transactionDepth;
}

void DatabaseBase::commitTransaction(Connection &connection)
{
    if (m_transactionDepth == 1)
        connection.executeScript("COMMIT;");
    else
        connection.executeScript("RELEASE tolvane_" + std::to_string(m_transactionDepth - 1) + ";");
    // Not reached when the commit throws: rollbackTransaction then still finds the depth it has to
    // undo.
    --m_transactionDepth;
}

void DatabaseBase::rollbackTransaction(Connection &connection) noexcept
{
    try {
        if (m_transactionDepth == 1) {
            // SQLite may already have rolled back on its own (after SQLITE_FULL, SQLITE_IOERR, ...).
            if (connection.inTransaction())
                connection.executeScript("ROLLBACK;");
        } else {
            const std::string name = "tolvane_" + std::to_string(m_transactionDepth - 1);
            // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE has to remove it.
            connection.executeScript("ROLLBACK TO " + name + "; RELEASE " + name + ";");
        }
    } catch (...) {
        // The error that caused the rollback is what the caller needs to see.
    }
    --m_transactionDepth;
}

CustomSelect DatabaseBase::customSelect(QString sql, std::vector<Value> args)
{
    return CustomSelect(*this, sql.toStdString(), std::move(args));
}

ExecResult DatabaseBase::customStatement(const QString &sql, const std::vector<Value> &args)
{
    const std::string text = sql.toStdString();
    return withConnection([&](Connection &c) { return c.execute(text, args); });
}

void DatabaseBase::batch(const std::function<void(Batch &)> &fill)
{
    transaction([&] {
        // The lock is already held here, by `transaction`.
        Batch batch(ensureOpen());
        fill(batch);
    });
}

void DatabaseBase::closeConnection()
{
    std::lock_guard lock(m_mutex);
    m_lazy.close();
}

} // namespace tolvane::db::sql
