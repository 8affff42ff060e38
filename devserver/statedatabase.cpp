/*
 * Keeps the server's state in one SQLite connection and converts between SQLite's column types and
 * SqlValue. exec(), query() and queryOne() all end in run(), which prepares, checks, binds and
 * steps a single statement and hands each row to a sink. Failures there are thrown as StateError,
 * while open() reports through its error string and leaves the object closed. open() must succeed
 * before any statement runs.
 */
#include "devserver/statedatabase.h"

#include <QtCore/QFile>

#include <sqlite3.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

qint64 SqlValue::toInt() const
{
    if (const auto *integer = std::get_if<qint64>(&m_value))
        return *integer;
    // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (const auto *real = std::get_if<double>(&m_value))
        return static_cast<qint64>(*real);
    // Text must be a number as a whole: "12" gives 12, but "12abc" gives 0, just as NULL and blobs
    // do.
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->toLongLong();
    return 0;
}

double SqlValue::toReal() const
{
    if (const auto *real = std::get_if<double>(&m_value))
        return *real;
    if (const auto *integer = std::get_if<qint64>(&m_value))
        return static_cast<double>(*integer);
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->toDouble();
    return 0;
}

QString SqlValue::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto *integer = std::get_if<qint64>(&m_value))
        return QString::number(*integer);
    // 17 significant digits let a double survive the trip through text unchanged, at the price of
    // longer output: 0.1 reads "0.10000000000000001".
    if (const auto *real = std::get_if<double>(&m_value))
        return QString::number(*real, 'g', std::numeric_limits<double>::max_digits10);
    if (const auto *blob = std::get_if<QByteArray>(&m_value))
        return QString::fromUtf8(*blob);
    return {};
}

QByteArray SqlValue::toBlob() const
{
    if (const auto *blob = std::get_if<QByteArray>(&m_value))
        return *blob;
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->toUtf8();
    // Numbers are not turned into digits here; like NULL they give an empty array.
    return {};
}

SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

const SqlValue &SqlRow::operator[](const QString &column) const
{
    // The match is case-sensitive, and of two columns with the same name the first is found; at()
    // reaches the other by position. The returned reference lives only as long as the row.
    const qsizetype index = m_columns->indexOf(column);
    if (index < 0)
        throw std::out_of_range(u"No column \"%1\" in the row"_s.arg(column).toStdString());
    return m_values.at(std::size_t(index));
}

StateDatabase::~StateDatabase()
{
    close();
}

void StateDatabase::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        // Clearing the pointer makes a second close() do nothing and isOpen() return false.
        m_db = nullptr;
    }
}

bool StateDatabase::open(const QString &path, QString *error)
{
    // An earlier connection is dropped first, so a failed open() never leaves the old database in
    // use.
    close();
    {
        // The permissions apply only when the file is created here; SQLite gives its WAL and SHM files the same.
        QFile file(path);
        // ReadWrite creates a missing file but does not truncate an existing one. The enclosing
        // block closes this handle before SQLite opens the file.
        if (!file.open(QIODevice::ReadWrite, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = u"Cannot create the state database %1: %2"_s.arg(path, file.errorString());
            return false;
        }
    }
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must never use it at the
    // same time.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = u"Cannot open the state database %1: %2"_s.arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
        // SQLite usually hands out a handle even when opening fails, and it has to be released; a
        // null one is accepted too.
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // A statement that meets another connection's lock waits up to five seconds before it
        // fails. This comes first so that the switch of the journal mode can wait as well.
        sqlite3_busy_timeout(m_db, 5000);
        query("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        // SQLite keeps this setting per connection, not in the file, so it is repeated on every
        // open.
        exec("PRAGMA foreign_keys = ON");
    } catch (const StateError &e) {
        *error = u"Cannot set up the state database %1: %2"_s.arg(path, QString::fromUtf8(e.what()));
        close();
        return false;
    }
    return true;
}

// Runs one statement to its end and calls `sink` once per row, in result order. A failure in the
// middle of stepping throws after earlier rows have already reached the sink.
template<typename RowSink>
int StateDatabase::run(Sql sql, const std::vector<SqlValue> &params, RowSink &&sink)
{
    if (!m_db)
        throw StateError("The state database is not open");
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.text(), -1, &raw, &tail) != SQLITE_OK)
        throw StateError(std::string("SQL error: ") + sqlite3_errmsg(m_db));
    // From here on every exit, including the throws below, finalizes the statement.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, &sqlite3_finalize);
    // Text holding only blanks or comments prepares without an error but yields no statement.
    if (!statement)
        throw StateError("SQL error: the statement is empty");
    // Blanks and semicolons may follow the statement: "SELECT 1; " passes, while "SELECT 1; SELECT
    // 2" is refused before anything runs.
    while (tail && (*tail == ' ' || *tail == '\n' || *tail == '\t' || *tail == '\r' || *tail == ';'))
        ++tail;
    if (tail && *tail)
        throw StateError("SQL error: one statement at a time");
    // SQLite would treat an unbound parameter as NULL without complaint, so a wrong count is
    // stopped here.
    if (sqlite3_bind_parameter_count(raw) != int(params.size())) {
        throw StateError("SQL error: the statement has " + std::to_string(sqlite3_bind_parameter_count(raw))
                         + " parameters, " + std::to_string(params.size()) + " given");
    }

    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] goes to index 1.
        const int index = int(i) + 1;
        int rc = SQLITE_OK;
        const SqlValue::Variant &value = params[i].variant();
        if (const auto *integer = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(raw, index, *integer);
        } else if (const auto *real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(raw, index, *real);
        } else if (const auto *text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy; `utf8` is gone at the end of this
            // branch, before the first step.
            rc = sqlite3_bind_text64(raw, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else if (const auto *blob = std::get_if<QByteArray>(&value)) {
            rc = sqlite3_bind_blob64(raw, index, blob->constData(), sqlite3_uint64(blob->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(raw, index);
        }
        if (rc != SQLITE_OK)
            throw StateError(std::string("SQL error: ") + sqlite3_errmsg(m_db));
    }

    std::shared_ptr<QStringList> columns;
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw StateError(std::string("SQL error: ") + sqlite3_errmsg(m_db));
        const int count = sqlite3_column_count(raw);
        // The names are collected at the first row and shared by all rows of the result.
        if (!columns) {
            columns = std::make_shared<QStringList>();
            for (int c = 0; c < count; ++c)
                columns->append(QString::fromUtf8(sqlite3_column_name(raw, c)));
        }
        std::vector<SqlValue> values;
        values.reserve(std::size_t(count));
        for (int c = 0; c < count; ++c) {
            // The type is asked before the value is read, since a converting read can make it
            // undefined.
            switch (sqlite3_column_type(raw, c)) {
            case SQLITE_INTEGER:
                values.emplace_back(qint64(sqlite3_column_int64(raw, c)));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(sqlite3_column_double(raw, c));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
                // The byte count is taken after the text call, so it is the length of the UTF-8
                // form, and text with embedded zero bytes is not cut short.
                values.emplace_back(QString::fromUtf8(text, sqlite3_column_bytes(raw, c)));
                break;
            }
            case SQLITE_BLOB: {
                const auto *data = static_cast<const char *>(sqlite3_column_blob(raw, c));
                values.emplace_back(QByteArray(data, sqlite3_column_bytes(raw, c)));
                break;
            }
            default:
                values.emplace_back();
                break;
            }
        }
        sink(SqlRow(columns, std::move(values)));
    }
    // SQLite changes this count only on INSERT, UPDATE or DELETE; after other statements it still
    // holds the previous figure.
    return sqlite3_changes(m_db);
}

int StateDatabase::exec(Sql sql, const std::vector<SqlValue> &params)
{
    // Rows the statement produces are stepped through and dropped.
    return run(sql, params, [](SqlRow &&) {});
}

std::vector<SqlRow> StateDatabase::query(Sql sql, const std::vector<SqlValue> &params)
{
    std::vector<SqlRow> rows;
    run(sql, params, [&rows](SqlRow &&row) { rows.push_back(std::move(row)); });
    return rows;
}

std::optional<SqlRow> StateDatabase::queryOne(Sql sql, const std::vector<SqlValue> &params)
{
    // The whole result is read before the first row is picked, so a large one is better limited in
    // the SQL.
    std::vector<SqlRow> rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

qint64 StateDatabase::lastInsertId() const
{
    // Gives 0 when closed or before the first insert. An insert that was ignored leaves the
    // earlier id in place.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

} // namespace tolvane::devserver
