#pragma once

#include "database/sql/row.h"
#include "database/sql/value.h"

#include <QtCore/QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tolvane::db::sql {

/// What a statement that writes reports back.
struct ExecResult {
    qint64 changes = 0;
    qint64 lastInsertRowid = 0;
};

/// One prepared statement, kept in its connection's cache between uses.
class PreparedStatement {
public:
    PreparedStatement(sqlite3 *db, sqlite3_stmt *stmt, std::string sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    const std::string &sql() const { return m_sql; }

    /// Binds `params` to ?1..?n. Texts and blobs are bound without copying: they must outlive the step.
    void bindAll(std::span<const Value> params);
    /// Runs a statement that returns no rows (rows it does return are skipped).
    ExecResult execute(std::span<const Value> params);
    /// Runs a query and collects its rows.
    std::vector<Row> query(std::span<const Value> params);
    /// Runs a query and hands each row's values (as `query` reads them) to `row`, in one buffer reused from row
    /// to row: for readers of many rows that keep a few fields of each.
    void queryEach(std::span<const Value> params, const std::function<void(std::span<const Value> values)> &row);
    /// Runs a query and hands the statement itself to `row` at each of its rows, for readers of many rows that
    /// read most columns straight from SQLite (what they do not read straight, `columnValue` reads as `query`).
    void stepEach(std::span<const Value> params, const std::function<void(sqlite3_stmt *statement)> &row);
    /// Column `column` of the statement's current row, as `query` reads it.
    static Value columnValue(sqlite3_stmt *statement, int column);
    /// Runs a query and collects the first column of its rows, when every one is an integer; nullopt (the
    /// statement reset) as soon as one is anything else. For long key lists, without a row object per row.
    std::optional<std::vector<qint64>> queryIntegers(std::span<const Value> params);
    /// Clears bindings and resets the statement for its next use.
    void reset();

    std::uint64_t lastUse = 0;

private:
    [[noreturn]] void fail(int rc);
    Row readRow();
    void readValues(std::vector<Value> &values);
    std::shared_ptr<const std::vector<std::string>> columnNames();

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    std::string m_sql;
    std::shared_ptr<const std::vector<std::string>> m_names;
};

/// A native SQLite connection with a cache of prepared statements. Not thread-safe by itself: the database
/// object that owns it serialises every use under its lock.
class Connection {
public:
    struct OpenOptions {
        /// Creates a missing file readable and writable by its owner only; SQLite gives the WAL and SHM files the
        /// same mode as the database file.
        bool createOwnerOnly = true;
        std::chrono::milliseconds busyTimeout{5000};
        std::size_t statementCacheSize = 128;
    };

    /// Opens (and, when missing, creates) the file at `path`. Throws SqlError.
    static std::unique_ptr<Connection> open(const QString &path, const OpenOptions &options);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Finalises the cached statements and closes the handle; throws SqlError when SQLite refuses.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    /// Runs one or more statements without parameters (pragmas, BEGIN, DDL).
    void executeScript(const std::string &sql);
    /// Prepares (or takes from the cache) and runs one statement.
    ExecResult execute(const std::string &sql, const std::vector<Value> &params = {});
    std::vector<Row> query(const std::string &sql, const std::vector<Value> &params = {});
    /// The cached prepared statement for `sql`, prepared on first use. It stays valid while the caller holds
    /// it, even if the cache lets it go meanwhile.
    std::shared_ptr<PreparedStatement> prepare(const std::string &sql);

    bool inTransaction() const;
    std::size_t cachedStatementCount() const { return m_cache.size(); }

private:
    Connection(sqlite3 *db, QString path, std::size_t cacheSize);
    void evictOne();

    sqlite3 *m_db;
    QString m_path;
    std::size_t m_cacheSize;
    std::uint64_t m_useCounter = 0;
    std::unordered_map<std::string, std::shared_ptr<PreparedStatement>> m_cache;
};

/// The error of the last call on `db` as an SqlError.
[[noreturn]] void throwSqlError(sqlite3 *db, int rc, const std::string &sql = {});

} // namespace tolvane::db::sql
