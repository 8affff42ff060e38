#pragma once

#include "database/sql/connection.h"
#include "database/sql/errors.h"
#include "database/sql/lazyconnection.h"
#include "database/sql/migrator.h"

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace tolvane::db::sql {

class Batch;
class CustomSelect;
template<typename T>
class Select;
template<typename T>
class Insert;
template<typename T>
class Update;
template<typename T>
class Delete;

/// The typed layer's database object: a lazily opened connection, the migration that runs at its opening, and
/// the operations on it. One object may be used from several threads: every operation holds the object's
/// lock, so its statements never interleave, and a transaction keeps the lock until it ends.
class DatabaseBase {
public:
    using Opener = LazyConnection::Opener;

    explicit DatabaseBase(Opener opener);
    virtual ~DatabaseBase();
    DatabaseBase(const DatabaseBase &) = delete;
    DatabaseBase &operator=(const DatabaseBase &) = delete;

    /// The schema version the migration brings every file to.
    virtual int schemaVersion() const = 0;
    /// The steps of the opening (asked once, at the opening).
    virtual MigrationStrategy migrationStrategy() = 0;

    // Statement builders. The first operation of any kind opens the connection and runs the migration.
    template<typename T>
    Select<T> select(const T &table);
    template<typename T>
    Insert<T> into(const T &table);
    template<typename T>
    Update<T> update(const T &table);
    template<typename T>
    Delete<T> deleteFrom(const T &table);
    /// A select of our own text; every value in it must be a "?" parameter bound from `args`.
    CustomSelect customSelect(QString sql, std::vector<Value> args = {});
    /// One statement of our own text, with bound parameters.
    ExecResult customStatement(const QString &sql, const std::vector<Value> &args = {});

    /// Runs `fn` in a write transaction (BEGIN IMMEDIATE; nested calls use savepoints). It commits when `fn`
    /// returns and rolls back when it throws; the exception reaches the caller.
    template<typename Fn>
    auto transaction(Fn &&fn) -> std::invoke_result_t<Fn>;

    /// Runs the statements that `fill` adds in one write transaction: all take effect or none. A row that fails
    /// its integrity check, a statement the database refuses, or an exception of `fill` rolls back the whole
    /// batch. `fill` runs inside the transaction, so it should only add statements.
    void batch(const std::function<void(Batch &)> &fill);

    /// Runs `fn(connection)` under the lock, opening first.
    template<typename Fn>
    auto withConnection(Fn &&fn) -> std::invoke_result_t<Fn, Connection &>
    {
        std::lock_guard lock(m_mutex);
        return fn(ensureOpen());
    }

    /// Closes the connection (after an opening in progress). Nothing is opened when it never started. The
    /// opener's retained error, if it failed, is raised after the object is closed.
    void closeConnection();

    bool isClosed() const { return m_lazy.isClosed(); }
    /// How often the opener ran: 0 before the first operation, 1 after.
    int openerRuns() const { return m_lazy.openerRuns(); }

private:
    Connection &ensureOpen();
    void beginTransaction(Connection &connection);
    void commitTransaction(Connection &connection);
    void rollbackTransaction(Connection &connection) noexcept;

    std::recursive_mutex m_mutex;
    LazyConnection m_lazy;
    bool m_migrated = false;
    std::exception_ptr m_migrationError;
    int m_transactionDepth = 0;
};

template<typename Fn>
auto DatabaseBase::transaction(Fn &&fn) -> std::invoke_result_t<Fn>
{
    std::lock_guard lock(m_mutex);
    Connection &connection = ensureOpen();
    beginTransaction(connection);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
            fn();
            commitTransaction(connection);
        } else {
            auto result = fn();
            commitTransaction(connection);
            return result;
        }
    } catch (...) {
        rollbackTransaction(connection);
        throw;
    }
}

} // namespace tolvane::db::sql
