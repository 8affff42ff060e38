/*
 * Turns key values into bound SQL conditions, and key-only result rows back into key values.
 * Except for a farm's own key, each filter joins the key with farm_id, so equal ids in two farms
 * stay apart. The readers take their values through keyValueIn, which throws on a missing or null
 * one, so they dereference the converted value without a test of their own.
 */
#include "database/rowkeys.h"

#include "database/sql/errors.h"

using namespace Qt::StringLiterals;

namespace tolvane::db {

namespace detail {

sql::Expr columnEquals(const sql::ColumnRef &column, sql::Value value)
{
    return sql::Expr(column.qualifiedSql() + " = ?", {std::move(value)});
}

sql::ColumnRef keyValueColumn(const sql::TableBase &table)
{
    // The id or day must come ahead of farm_id among the key columns; otherwise the generic filter
    // would compare the key with the farm's column.
    return table.keyColumns().front();
}

const sql::Value &keyValueIn(const sql::TableBase &table, const sql::Row &row, const sql::ColumnRef &column)
{
    const std::string name = column.sqlName().toStdString();
    const sql::Value *value = row.find(name);
    if (!value)
        value = row.find(table.nameInQueries().toStdString(), name);
    if (!value || value->isNull())
        throw sql::ArgumentError(u"The result row has no value for key column %1 of %2"_s.arg(
            column.sqlName(), table.nameInQueries()));
    return *value;
}

} // namespace detail

sql::Expr rowKeyFilter(const FarmsTable &table, qint64 farmId)
{
    return table.farmId().eq(farmId);
}

sql::Expr rowKeyFilter(const FarmWidgetInsightsTable &table, const QString &insightId, qint64 farmId)
{
    return table.insightId().eq(insightId) && table.farmId().eq(farmId);
}

sql::Expr rowKeyFilter(const AnimalFeedProduceWeightDirectsTable &table, const AnimalDayKey &key, qint64 farmId)
{
    return table.animalId().eq(key.animalId) && table.reportDate().eq(key.reportDate) &&
           table.farmId().eq(farmId);
}

sql::Expr rowKeyFilter(const AnimalFeedProduceWeightDirectsTable &table, const QVariantMap &key, qint64 farmId)
{
    // An absent entry gives an invalid QVariant, which reaches the default branch and throws, as a
    // string "12" or a double does.
    const auto part = [&](const QString &name) {
        const QVariant value = key.value(name);
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return value.toLongLong();
        default:
            throw sql::ArgumentError(u"The key of an animal's direct report needs an integer %1"_s.arg(name));
        }
    };
    // The count rejects extra entries and part() rejects wrong names: {animal_id, date} passes
    // here but fails on report_date.
    if (key.size() != 2)
        throw sql::ArgumentError(u"The key of an animal's direct report has exactly animal_id and report_date"_s);
    return rowKeyFilter(table, AnimalDayKey{part(u"animal_id"_s), part(u"report_date"_s)}, farmId);
}

QString readRowKey(const FarmWidgetInsightsTable &table, const sql::Row &row)
{
    return *sql::readAs<QString>(detail::keyValueIn(table, row, table.insightId()));
}

QVariantMap readRowKey(const AnimalFeedProduceWeightDirectsTable &table, const sql::Row &row)
{
    // Both values go in as qint64, a type part() accepts, so this map can be handed back to
    // rowKeyFilter.
    QVariantMap key;
    key.insert(u"animal_id"_s, *sql::readAs<qint64>(detail::keyValueIn(table, row, table.animalId())));
    key.insert(u"report_date"_s, *sql::readAs<qint64>(detail::keyValueIn(table, row, table.reportDate())));
    return key;
}

} // namespace tolvane::db
