/*
 * Turns a static table schema into the SQL text and checks that a table object needs. The
 * constructor settles the quoted names once, and the FROM text, column lists and hash are built
 * from them or from the schema. Column maps are checked in memory against the same column specs
 * that produce the CREATE text, and problems come back as a report instead of an exception. Only a
 * missing value during row mapping throws here.
 */
#include "database/sql/table.h"

#include "database/sql/expression.h"

#include <QtCore/QHashFunctions>

#include <cmath>

namespace tolvane::db::sql {

namespace {

const char *declaredType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        return "INTEGER";
    case ColumnKind::Text:
        return "TEXT";
    case ColumnKind::Real:
        return "REAL";
    case ColumnKind::Blob:
        return "BLOB";
    }
    return "";
}

std::string defaultLiteral(const DefaultValue &d)
{
    switch (d.kind) {
    case DefaultValue::Kind::None:
        return {};
    case DefaultValue::Kind::Integer:
        return std::to_string(d.integer);
    case DefaultValue::Kind::Real:
        return formatReal(d.real).toStdString();
    case DefaultValue::Kind::Boolean:
        return d.boolean ? "1" : "0";
    // Embedded quotes are doubled so the text stays one SQL literal: it's becomes 'it''s'.
    case DefaultValue::Kind::Text: {
        std::string out = "'";
        for (char ch : d.text) {
            if (ch == '\'')
                out += '\'';
            out += ch;
        }
        return out + "'";
    }
    }
    return {};
}

} // namespace

// Initialisation follows the member order in the class: m_nameInQueries reads m_alias after the
// move into it, and m_qualifier reads m_nameInQueries. Keep that declaration order. The schema is
// held by pointer, so it must outlive the table object.
TableBase::TableBase(const TableSchema &schema, DatabaseBase *database, std::optional<QString> alias)
    : m_schema(&schema), m_database(database), m_alias(std::move(alias)),
      m_nameInQueries(m_alias ? *m_alias : QString::fromLatin1(schema.sqlName)),
      m_quotedSqlName(quoteIdentifier(schema.sqlName)), m_qualifier(quoteIdentifier(m_nameInQueries.toStdString()))
{
}

QString TableBase::sqlName() const
{
    return QString::fromLatin1(m_schema->sqlName);
}

std::vector<ColumnRef> TableBase::columns() const
{
    std::vector<ColumnRef> out;
    out.reserve(m_schema->columns.size());
    for (const ColumnSpec &c : m_schema->columns)
        out.emplace_back(c, m_nameInQueries);
    return out;
}

std::vector<ColumnRef> TableBase::keyColumns() const
{
    std::vector<ColumnRef> out;
    for (const ColumnSpec &c : m_schema->columns) {
        if (c.isKey())
            out.emplace_back(c, m_nameInQueries);
    }
    return out;
}

std::string TableBase::createStatement() const
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + m_quotedSqlName + " (";
    std::string keys;
    bool first = true;
    for (const ColumnSpec &c : m_schema->columns) {
        if (!first)
            sql += ", ";
        first = false;
        const std::string name = quoteIdentifier(c.sqlName);
        sql += name + " " + declaredType(c.kind) + (c.isNullable() ? " NULL" : " NOT NULL");
        if (c.hasDefault())
            sql += " DEFAULT " + defaultLiteral(c.options.defaultValue);
        // A NULL in a nullable Boolean column still passes, since SQL rejects a row only when a
        // CHECK is false, not when it is unknown.
        if (c.kind == ColumnKind::Boolean)
            sql += " CHECK (" + name + " IN (0, 1))";
        if (c.isKey())
            keys += (keys.empty() ? "" : ", ") + name;
    }
    // Keys are collected during the loop and written as one table constraint, which allows
    // composite keys: key columns a and b give PRIMARY KEY ("a", "b").
    sql += ", PRIMARY KEY (" + keys + "));";
    return sql;
}

IntegrityReport TableBase::checkIntegrity(const ColumnMap &map, bool isInserting) const
{
    IntegrityReport report;
    const auto &columns = m_schema->columns;
    const auto fail = [&](const ColumnSpec &c, QString reason) {
        report.failures.push_back({QString::fromLatin1(c.fieldName), std::move(reason)});
    };
    auto entry = map.begin();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec &c = columns[i];
        // Map entries follow column order, so one pass over both finds each column's entry.
        const Value *value = nullptr;
        // The cursor moves only on a match. With entries for columns 0 and 2, it waits at column
        // 1, which counts as absent, then matches at 2. An out-of-order entry would stall it and
        // make later columns look absent.
        if (entry != map.end() && (*entry).index == int(i)) {
            value = &(*entry).value;
            ++entry;
        }
        // Absent differs from null: an update may leave out any column, while an explicit null is
        // checked below in both modes.
        if (!value) {
            if (isInserting && m_schema->isRequiredAtInsert(c))
                fail(c, reasons::required);
            continue;
        }
        if (value->isNull()) {
            if (!c.isNullable())
                fail(c, reasons::notNullable);
            continue;
        }
        // SQLite stores NaN as NULL, so it is refused even for nullable columns.
        if (const double *real = value->real(); real && std::isnan(*real)) {
            fail(c, reasons::notANumber);
            continue;
        }
        if (const QString *text = value->text()) {
            // A negative bound means no limit. Sizes count UTF-16 code units, so an emoji outside
            // the basic plane counts as two.
            if (c.options.minLength >= 0 && text->size() < c.options.minLength)
                fail(c, reasons::tooShort(c.options.minLength));
            else if (c.options.maxLength >= 0 && text->size() > c.options.maxLength)
                fail(c, reasons::tooLong(c.options.maxLength));
        }
    }
    return report;
}

std::string TableBase::fromClause() const
{
    if (!m_alias)
        return m_quotedSqlName;
    return m_quotedSqlName + " AS " + m_qualifier;
}

// Agrees with operator==: equal tables share a schema pointer, hence the SQL name, and the name in
// queries.
std::size_t TableBase::hash() const
{
    const QLatin1StringView sqlName(m_schema->sqlName.data(), qsizetype(m_schema->sqlName.size()));
    return qHashMulti(0, m_nameInQueries, sqlName);
}

void throwMissingValue(const TableSchema &schema, const ColumnSpec &column, std::string_view prefix)
{
    const QString key = prefix.empty() ? QString::fromLatin1(column.sqlName)
                                       : QString::fromUtf8(prefix.data(), qsizetype(prefix.size())) + u'.' +
                                             QString::fromLatin1(column.sqlName);
    // The multi-argument arg() substitutes in one pass, so a percent marker inside a name is left
    // alone.
    throw MapRowError(QStringLiteral("No value for the non-nullable column %1 of %2 (result key \"%3\")")
                          .arg(QString::fromLatin1(column.fieldName), QString::fromLatin1(schema.sqlName), key));
}

} // namespace tolvane::db::sql
