/*
 * Runs SQL through SQLite's C interface and turns failing result codes into exceptions. A call on
 * a connection looks its text up in a cache of compiled statements, binds the values, steps
 * through the rows and resets the statement for the next call. Statements are shared between the
 * cache and their callers, so one may outlive both its cache entry and the connection object.
 * Values bound without copying must live until the reset that clears them.
 */
#include "database/sql/connection.h"

#include "database/sql/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace tolvane::db::sql {

// Without a handle, only the generic text for `rc` is available. `rc` also stands in when the
// handle itself reports no error.
void throwSqlError(sqlite3 *db, int rc, const std::string &sql)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqlError(code ? code : rc, message, QString::fromStdString(sql));
}

PreparedStatement::PreparedStatement(sqlite3 *db, sqlite3_stmt *stmt, std::string sql)
    : m_db(db), m_stmt(stmt), m_sql(std::move(sql))
{
}

PreparedStatement::~PreparedStatement()
{
    sqlite3_finalize(m_stmt);
}

void PreparedStatement::fail(int rc)
{
    // Read the message before resetting: reset may replace it.
    const int code = sqlite3_extended_errcode(m_db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The statement usually stays in the cache, so the next caller with the same text must find it
    // ready to bind.
    reset();
    throw SqlError(code ? code : rc, message, QString::fromStdString(m_sql));
}

void PreparedStatement::bindAll(std::span<const Value> params)
{
    // This is the highest parameter index, not the number of marks: "a = ?1 OR b = ?1" takes one
    // value. SQLite would run a parameter left unbound as NULL, hence the exact match.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != int(params.size())) {
        reset();
        throw ArgumentError(QStringLiteral("The statement takes %1 parameters but %2 were given (%3)")
                                .arg(expected)
                                .arg(params.size())
                                .arg(QString::fromStdString(m_sql)));
    }
    // SQLite numbers parameters from 1, so params[0] goes to index 1.
    for (int i = 0; i < int(params.size()); ++i) {
        const Value &v = params[std::size_t(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case Value::Type::Null:
            rc = sqlite3_bind_null(m_stmt, i + 1);
            break;
        case Value::Type::Integer:
            rc = sqlite3_bind_int64(m_stmt, i + 1, *v.integer());
            break;
        case Value::Type::Real:
            // SQLite binds a NaN as NULL: a nullable column would take it in silence.
            if (std::isnan(*v.real())) {
                reset();
                throw ArgumentError(QStringLiteral("Parameter %1 is not a number (NaN), which SQLite would store as "
                                                   "NULL (%2)")
                                        .arg(i + 1)
                                        .arg(QString::fromStdString(m_sql)));
            }
            rc = sqlite3_bind_double(m_stmt, i + 1, *v.real());
            break;
        case Value::Type::Boolean:
            // SQLite has no boolean type: true is bound as the integer 1, and columnValue has no
            // case that turns it back into a bool.
            rc = sqlite3_bind_int64(m_stmt, i + 1, *v.boolean() ? 1 : 0);
            break;
        case Value::Type::Text: {
            // The length passed for UTF-16 is in bytes: "abc" has 3 units and is bound with 6.
            const QString &s = *v.text();
            // An empty text must stay an empty text: a null pointer would bind NULL.
            rc = s.isEmpty() ? sqlite3_bind_text(m_stmt, i + 1, "", 0, SQLITE_STATIC)
                             : sqlite3_bind_text16(m_stmt, i + 1, s.utf16(), int(s.size() * 2), SQLITE_STATIC);
            break;
        }
        case Value::Type::Blob: {
            const QByteArray &b = *v.blob();
            // A zero-length blob keeps an empty value distinct from NULL.
            rc = b.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, i + 1, 0)
                             : sqlite3_bind_blob(m_stmt, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

ExecResult PreparedStatement::execute(std::span<const Value> params)
{
    bindAll(params);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    // Both numbers belong to the connection, not to this statement: after anything but an INSERT,
    // UPDATE or DELETE they still tell of an earlier write.
    ExecResult result{sqlite3_changes64(m_db), sqlite3_last_insert_rowid(m_db)};
    reset();
    return result;
}

std::vector<Row> PreparedStatement::query(std::span<const Value> params)
{
    bindAll(params);
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW)
        rows.push_back(readRow());
    if (rc != SQLITE_DONE)
        fail(rc);
    reset();
    return rows;
}

// Column types are checked row by row, as SQLite types values rather than columns. First columns
// 4, 7, NULL give nullopt and drop the 4 and 7 already read, while a query without rows gives an
// empty list.
std::optional<std::vector<qint64>> PreparedStatement::queryIntegers(std::span<const Value> params)
{
    bindAll(params);
    std::vector<qint64> values;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(m_stmt, 0) != SQLITE_INTEGER) {
            reset();
            return std::nullopt;
        }
        values.push_back(sqlite3_column_int64(m_stmt, 0));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    reset();
    return values;
}

// Clearing the bindings matters as much as the reset: texts and blobs are bound as pointers into
// the caller's values, which may be gone afterwards. The result of sqlite3_reset is ignored
// because it only repeats the error of the last step.
void PreparedStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::shared_ptr<const std::vector<std::string>> PreparedStatement::columnNames()
{
    // Built at the first row and then shared, so that a result of many rows holds its column names
    // once.
    if (!m_names) {
        auto names = std::make_shared<std::vector<std::string>>();
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            const char *name = sqlite3_column_name(m_stmt, i);
            names->emplace_back(name ? name : "");
        }
        m_names = std::move(names);
    }
    return m_names;
}

Value PreparedStatement::columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        // The text is fetched before its size: sqlite3_column_bytes then counts the bytes of this
        // UTF-8 form, even if the database stores UTF-16.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        return size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray("");
    }
    default:
        return {};
    }
}

void PreparedStatement::readValues(std::vector<Value> &values)
{
    const int count = sqlite3_column_count(m_stmt);
    // Clearing keeps the capacity, so the buffer that queryEach passes for each row is not
    // allocated anew.
    values.clear();
    values.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        values.push_back(columnValue(m_stmt, i));
}

Row PreparedStatement::readRow()
{
    std::vector<Value> values;
    readValues(values);
    return Row(columnNames(), std::move(values));
}

// The span given to `row` is valid only during that call, since the next row overwrites the
// buffer.
void PreparedStatement::queryEach(std::span<const Value> params,
                                  const std::function<void(std::span<const Value> values)> &row)
{
    std::vector<Value> values;
    stepEach(params, [&](sqlite3_stmt *) {
        readValues(values);
        row(values);
    });
}

// `row` must not run the same SQL text on this connection: the cache would hand out this very
// statement, and SQLite refuses to bind one in the middle of its rows.
void PreparedStatement::stepEach(std::span<const Value> params, const std::function<void(sqlite3_stmt *)> &row)
{
    bindAll(params);
    int rc;
    try {
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW)
            row(m_stmt);
    } catch (...) {
        // Without this, an exception from `row` would leave the statement halfway, with its read
        // still open and its bindings pointing at the caller's values.
        reset();
        throw;
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    reset();
}

// Takes over `db`. A cache size of 0 becomes 1, as prepare keeps the statement it has just
// compiled in any case.
Connection::Connection(sqlite3 *db, QString path, std::size_t cacheSize)
    : m_db(db), m_path(std::move(path)), m_cacheSize(std::max<std::size_t>(cacheSize, 1))
{
}

std::unique_ptr<Connection> Connection::open(const QString &path, const OpenOptions &options)
{
    if (options.createOwnerOnly && !QFileInfo::exists(path)) {
        // Made here rather than by SQLite so that the file starts owner-only; a concurrent creator may win the
        // race, which NewOnly turns into a harmless failure.
        QFile file(path);
        // SQLite takes an empty file as a new database.
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            file.close();
    }
    sqlite3 *db = nullptr;
    const QByteArray utf8 = QFile::encodeName(path);
    // NOMUTEX leaves out SQLite's own locking of the handle, so callers must not use it from two
    // threads at once.
    const int rc = sqlite3_open_v2(utf8.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing a null one does nothing.
        sqlite3_close_v2(db);
        throw SqlError(rc, QStringLiteral("Cannot open the database file %1: %2").arg(path, message));
    }
    // From here codes carry their detail: a broken UNIQUE constraint gives 2067, whose low byte,
    // 2067 & 0xff = 19, is SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(db, 1);
    // Concurrent writers wait for each other instead of failing at once.
    sqlite3_busy_timeout(db, int(options.busyTimeout.count()));
    return std::unique_ptr<Connection>(new Connection(db, path, options.statementCacheSize));
}

Connection::~Connection()
{
    // Drops the cache's statements before the handle they were compiled on. If a caller still
    // holds one, sqlite3_close_v2 delays the real closing until it is finalised.
    m_cache.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
}

void Connection::close()
{
    if (!m_db)
        return;
    m_cache.clear();
    // Unlike sqlite3_close_v2, this refuses with SQLITE_BUSY while a caller still holds a
    // statement, which is how such a leftover is noticed.
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        // Leave the rest to SQLite: it frees the handle once its last statement is gone.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlError(rc, QStringLiteral("Closing the database failed: ") + message);
    }
    m_db = nullptr;
}

// Stops at the first failing statement. Those before it keep their effect unless a transaction
// around them is rolled back.
void Connection::executeScript(const std::string &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text is copied first, because SQLite allocated it and it must be freed before the
        // throw.
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqlError(sqlite3_extended_errcode(m_db), message, QString::fromStdString(sql));
    }
}

std::shared_ptr<PreparedStatement> Connection::prepare(const std::string &sql)
{
    // The key is the exact text, so two spellings of one query take two entries.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        if (m_cache.size() >= m_cacheSize)
            evictOne();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
        if (rc != SQLITE_OK)
            throwSqlError(m_db, rc, sql);
        // SQLite reports success without a statement for text that is empty or only a comment.
        if (!stmt)
            throw ArgumentError(QStringLiteral("No statement in: ") + QString::fromStdString(sql));
        if (tail && *tail) {
            // Only white space and comments may follow: a second statement would be silently dropped.
            std::string rest(tail);
            if (rest.find_first_not_of(" \t\r\n;") != std::string::npos) {
                sqlite3_finalize(stmt);
                throw ArgumentError(QStringLiteral("More than one statement in: ") + QString::fromStdString(sql));
            }
        }
        it = m_cache.emplace(sql, std::make_shared<PreparedStatement>(m_db, stmt, sql)).first;
    }
    // The counter only grows, so the smallest lastUse marks the entry unused for longest.
    // Preparing A, B, A leaves A at 3 and B at 2, and B goes first.
    it->second->lastUse = ++m_useCounter;
    return it->second;
}

// Scans the whole cache, which happens only when a new text meets a full one. Erasing drops just
// the cache's share; the statement is finalised once no caller holds it.
void Connection::evictOne()
{
    auto oldest = std::min_element(m_cache.begin(), m_cache.end(),
                                   [](const auto &a, const auto &b) { return a.second->lastUse < b.second->lastUse; });
    if (oldest != m_cache.end())
        m_cache.erase(oldest);
}

ExecResult Connection::execute(const std::string &sql, const std::vector<Value> &params)
{
    // The temporary shared pointer keeps the statement alive until the call returns.
    return prepare(sql)->execute(params);
}

std::vector<Row> Connection::query(const std::string &sql, const std::vector<Value> &params)
{
    return prepare(sql)->query(params);
}

bool Connection::inTransaction() const
{
    // Autocommit is off exactly while a transaction is open.
    return m_db && !sqlite3_get_autocommit(m_db);
}

} // namespace tolvane::db::sql
