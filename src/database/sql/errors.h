#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tolvane::db::sql {

/// Base of every error the database layer raises; `message()` is the text for logs and callers.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

/// SQLite refused a statement or the file: `code` is SQLite's extended result code.
class SqlError : public DatabaseError {
public:
    SqlError(int code, const QString &message, const QString &sql = {})
        : DatabaseError(sql.isEmpty() ? message : message + QStringLiteral(" (while running: ") + sql + u')'),
          m_code(code), m_sql(sql)
    {
    }
    int code() const { return m_code; }
    /// SQLite's primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
    int primaryCode() const { return m_code & 0xff; }
    const QString &sql() const { return m_sql; }

private:
    int m_code;
    QString m_sql;
};

/// A write was refused by the table's integrity check before any SQL ran; nothing was written.
class InvalidDataError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// A result row lacked a value for a NOT NULL column; no record was made.
class MapRowError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// An operation on a database object that was closed.
class DatabaseClosedError : public DatabaseError {
public:
    DatabaseClosedError()
        : DatabaseError(QStringLiteral("This database has been closed and cannot be opened again; make a new "
                                       "database object."))
    {
    }
};

/// A caller passed something the layer cannot use (a key column missing from a result row, a bad argument).
class ArgumentError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace tolvane::db::sql
