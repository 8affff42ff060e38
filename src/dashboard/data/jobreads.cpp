#include "dashboard/data/jobreads.h"

#include "dashboard/data/logging.h"
#include "farm/placenames.h"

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

QHash<qint64, QString> readPlaceLabels(db::FarmDatabase &database, PlaceKind kind, qint64 farmId)
{
    // Each place with its holders' names, nearest first: a section's building; a coop's section, then building.
    static const QString buildings = QStringLiteral(
        "SELECT building_id, building_name FROM buildings WHERE farm_id = ?");
    static const QString sections = QStringLiteral(
        "SELECT s.section_id, s.section_name, b.building_name FROM sections s"
        " LEFT JOIN paths p ON p.farm_id = s.farm_id AND p.path_id = s.path_id"
        " LEFT JOIN buildings b ON b.farm_id = s.farm_id AND b.building_id = p.building_id"
        " WHERE s.farm_id = ?");
    static const QString coops = QStringLiteral(
        "SELECT c.coop_id, c.coop_name, s.section_name, b.building_name FROM coops c"
        " LEFT JOIN paths p ON p.farm_id = c.farm_id AND p.path_id = c.path_id"
        " LEFT JOIN sections s ON s.farm_id = c.farm_id AND s.section_id = p.section_id"
        " LEFT JOIN buildings b ON b.farm_id = c.farm_id AND b.building_id = p.building_id"
        " WHERE c.farm_id = ?");
    const QString &sql = kind == PlaceKind::Building ? buildings : kind == PlaceKind::Section ? sections : coops;
    std::vector<farm::HeldPlace> places;
    for (const db::sql::Row &row : database.customSelect(sql, {farmId}).get()) {
        const qint64 *id = row.at(0).integer();
        const QString *name = row.at(1).text();
        if (!id || !name)
            continue;
        farm::HeldPlace place{*id, *name, {}};
        for (std::size_t column = 2; column < row.size(); ++column) {
            if (const QString *holder = row.at(column).text(); holder && !holder->isEmpty())
                place.holders.append(*holder);
        }
        places.push_back(std::move(place));
    }
    return farm::shownPlaceNames(places);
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
