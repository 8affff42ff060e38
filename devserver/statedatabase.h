#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

struct sqlite3;

namespace tolvane::devserver {

/// SQL text. Only a compile-time constant converts to it, so a value can never be spliced into a statement: every
/// value goes in as a bound parameter.
class Sql
{
public:
    consteval Sql(const char *text) : m_text(text) {} // NOLINT(google-explicit-constructor): literals read best
    const char *text() const { return m_text; }

private:
    const char *m_text;
};

/// A value bound to a statement or read from a row: NULL, integer, real, text or blob.
class SqlValue
{
public:
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    template<std::integral T>
        requires(!std::same_as<T, bool>)
    SqlValue(T value) : m_value(static_cast<qint64>(value))
    {
    }
    SqlValue(bool value) : m_value(qint64(value ? 1 : 0)) {}
    SqlValue(double value) : m_value(value) {}
    SqlValue(const QString &value) : m_value(value) {}
    SqlValue(const QByteArray &value) : m_value(value) {} ///< a blob
    SqlValue(const char *) = delete;                         ///< say QString (text) or QByteArray (blob)
    template<typename T>
    SqlValue(const std::optional<T> &value)
    {
        if (value)
            *this = SqlValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    /// Integers as they are, reals truncated, text parsed; 0 for anything else.
    qint64 toInt() const;
    double toReal() const;
    QString toText() const;
    QByteArray toBlob() const;

    using Variant = std::variant<std::monostate, qint64, double, QString, QByteArray>;
    const Variant &variant() const { return m_value; }
    bool operator==(const SqlValue &) const = default;

private:
    Variant m_value;
};

/// One result row; columns are looked up by the names the statement gave them.
class SqlRow
{
public:
    SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values);
    /// Throws std::out_of_range for a column the statement does not have.
    const SqlValue &operator[](const QString &column) const;
    const SqlValue &at(std::size_t index) const { return m_values.at(index); }
    std::size_t size() const { return m_values.size(); }
    const QStringList &columns() const { return *m_columns; }

private:
    std::shared_ptr<const QStringList> m_columns;
    std::vector<SqlValue> m_values;
};

/// A failed statement (or opening); the message is SQLite's, never a bound value.
class StateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The server's own state: one SQLite file, one connection, used from the server's thread.
class StateDatabase
{
public:
    StateDatabase() = default;
    ~StateDatabase();
    StateDatabase(const StateDatabase &) = delete;
    StateDatabase &operator=(const StateDatabase &) = delete;

    /// Opens the file, creating it owner-only (its WAL and SHM files follow the file's mode).
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    /// Runs one statement with `params` bound to its "?" in order; returns the number of rows an INSERT, UPDATE
    /// or DELETE changed.
    /// Throws StateError on any failure, or when the number of parameters does not match.
    int exec(Sql sql, const std::vector<SqlValue> &params = {});
    /// Runs one statement and returns all its rows. Throws StateError.
    std::vector<SqlRow> query(Sql sql, const std::vector<SqlValue> &params = {});
    /// The first row, or nullopt when there is none. Throws StateError.
    std::optional<SqlRow> queryOne(Sql sql, const std::vector<SqlValue> &params = {});
    /// The rowid of the last successful INSERT on this connection.
    qint64 lastInsertId() const;

private:
    template<typename RowSink>
    int run(Sql sql, const std::vector<SqlValue> &params, RowSink &&sink);

    sqlite3 *m_db = nullptr;
};

} // namespace tolvane::devserver
