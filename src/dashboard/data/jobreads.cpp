#include "dashboard/data/jobreads.h"

#include "dashboard/data/logging.h"

#include <cmath>

namespace tolvane::dashboard {

std::vector<db::TypeRow> readFarmTypes(db::FarmDatabase &database, qint64 farmId)
{
    std::vector<db::TypeRow> out;
    for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        out.push_back(db::TypeRow::fromType(type));
    return out;
}

db::sql::Value idListParameter(const QSet<qint64> &ids)
{
    nlohmann::json list = nlohmann::json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return db::sql::Value(QString::fromStdString(list.dump()));
}

QHash<qint64, QString> readNamesById(db::FarmDatabase &database, std::string_view table, std::string_view idColumn,
                                     std::string_view nameColumn, qint64 farmId, const QSet<qint64> &ids)
{
    QHash<qint64, QString> names;
    if (ids.isEmpty())
        return names;
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE farm_id = ? AND %1 IN (SELECT value FROM json_each(?))").arg(
        QString::fromLatin1(idColumn), QString::fromLatin1(nameColumn), QString::fromLatin1(table));
    for (const db::sql::Row &row : database.customSelect(sql, {farmId, idListParameter(ids)}).get()) {
        const qint64 *id = row.at(0).integer();
        const QString *name = row.at(1).text();
        if (id && name)
            names.insert(*id, *name);
    }
    return names;
}

std::optional<qint64> rowInteger(const db::sql::Row &row, std::size_t column)
{
    const qint64 *v = row.at(column).integer();
    return v ? std::optional<qint64>(*v) : std::nullopt;
}

std::optional<double> rowNumber(const db::sql::Row &row, std::size_t column)
{
    if (const double *v = row.at(column).real())
        return std::isfinite(*v) ? std::optional<double>(*v) : std::nullopt;
    if (const qint64 *v = row.at(column).integer())
        return double(*v);
    return std::nullopt;
}

std::optional<QString> rowText(const db::sql::Row &row, std::size_t column)
{
    const QString *v = row.at(column).text();
    return v ? std::optional<QString>(*v) : std::nullopt;
}

void logJobFailure(const char *job, const std::exception &e)
{
    qCWarning(lcDashboard) << job << "read failed, giving its empty result:" << e.what();
}

std::optional<qint64> jsonInteger(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9.0e15)
            return qint64(v);
    }
    return std::nullopt;
}

std::optional<QString> jsonText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> jsonNumber(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> jsonListLength(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    return qint64(it->size());
}

double feedStockQuantity(db::FarmDatabase &database, qint64 farmId)
{
    const auto rows =
        database
            .customSelect(QStringLiteral("SELECT COALESCE(SUM(i.quantity), 0) FROM inventories i WHERE i.farm_id = ? "
                                         "AND (i.item_name = 'Feed' OR EXISTS (SELECT 1 FROM types t WHERE t.type_id = "
                                         "i.item_type_id AND t.farm_id = i.farm_id AND t.type_type = 'feed_type'))"),
                          {farmId})
            .get();
    if (rows.empty())
        return 0.0;
    const double stock = rowNumber(rows.front(), 0).value_or(0.0);
    return std::isfinite(stock) ? stock : 0.0;
}

nlohmann::json msSinceEpochOrNull(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return nullptr;
    return time->toMSecsSinceEpoch();
}

} // namespace tolvane::dashboard
