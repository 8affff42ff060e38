/*
 * Reads shared by the dashboard's jobs: a farm's types, names by id, place labels and feed stock,
 * along with helpers that turn database cells and JSON members into optionals. A value that is
 * missing or of the wrong kind comes back as nullopt, so callers choose their own default. For
 * place labels, readPlaceLabelSet collects buildings, sections, paths and coops through
 * stepFarmRows, links them in memory and hands each place with its holders to
 * farm::shownPlaceNames.
 */
#include "dashboard/data/jobreads.h"

#include "dashboard/data/logging.h"
#include "farm/placenames.h"

#include "database/sql/connection.h"

#include <sqlite3.h>

#include <cmath>
#include <functional>

namespace tolvane::dashboard {

// The query sets no order, so callers that need one must sort or index the result themselves.
std::vector<db::TypeRow> readFarmTypes(db::FarmDatabase &database, qint64 farmId)
{
    std::vector<db::TypeRow> out;
    for (const db::Type &type : database.select(database.types()).where(database.types().farmId().eq(farmId)).get())
        out.push_back(db::TypeRow::fromType(type));
    return out;
}

// Writes the ids as JSON array text, such as [3,7], which json_each unpacks in the query. A set of
// any size thus takes one bound parameter and leaves the SQL text unchanged. The order of the ids
// is not fixed.
db::sql::Value idListParameter(const QSet<qint64> &ids)
{
    nlohmann::json list = nlohmann::json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return db::sql::Value(QString::fromStdString(list.dump()));
}

// Table and column names cannot be bound as parameters, so they are put into the SQL text and must
// be fixed identifiers from the code. The farm id and the ids are bound.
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
        // Ids without a text name are left out, so a caller has to expect fewer entries than it
        // asked for.
        if (id && name)
            names.insert(*id, *name);
    }
    return names;
}

namespace {

// The stored type is checked first because sqlite3_column_int64 converts whatever it finds: a NULL
// would read as 0 and look like a real id.
std::optional<qint64> stepInteger(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) != SQLITE_INTEGER)
        return std::nullopt;
    return qint64(sqlite3_column_int64(s, column));
}

std::optional<QString> stepText(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) != SQLITE_TEXT)
        return std::nullopt;
    // The text is copied into the QString here, since SQLite's pointer does not outlive the
    // current row. Passing the byte count keeps text that contains a zero byte whole.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

/// Steps the rows of `sql` (one farm id bound) straight from the statement.
void stepFarmRows(db::FarmDatabase &database, const char *sql, qint64 farmId,
                  const std::function<void(sqlite3_stmt *)> &row)
{
    database.withConnection([&](db::sql::Connection &c) {
        const db::sql::Value params[] = {db::sql::Value(farmId)};
        c.prepare(sql)->stepEach(params, row);
    });
}

// A place as read from its table. pathId stays empty for buildings, whose query selects NULL in
// that column, and for places stored without a path.
struct NamedPlace {
    qint64 id = 0;
    QString name;
    std::optional<qint64> pathId;
};

/// The places of one table that have a whole-number id and a text name, as stored.
std::vector<NamedPlace> readNamedPlaces(db::FarmDatabase &database, const char *sql, qint64 farmId)
{
    std::vector<NamedPlace> places;
    stepFarmRows(database, sql, farmId, [&](sqlite3_stmt *s) {
        const std::optional<qint64> id = stepInteger(s, 0);
        std::optional<QString> name = stepText(s, 1);
        // An empty name passes this test and is kept; only a missing or non-text one drops the
        // row.
        if (id && name)
            places.push_back({*id, std::move(*name), stepInteger(s, 2)});
    });
    return places;
}

} // namespace

PlaceLabelSet readPlaceLabelSet(db::FarmDatabase &database, qint64 farmId, PlaceKinds kinds)
{
    // Each table read once, straight from its statement, and the holders of each place found in maps: joining
    // a coop's path, section and building per row cost a third of a list job that names coops.
    PlaceLabelSet out;
    // With no kind asked for, no table is read.
    if (!kinds.buildings && !kinds.sections && !kinds.coops)
        return out;
    // Sections and coops both find their holders through paths, and coops also need the section
    // names, so either kind loads both tables.
    const bool held = kinds.sections || kinds.coops;
    // Read for every kind, because a building can be the holder of a section or a coop.
    const std::vector<NamedPlace> buildings =
        readNamedPlaces(database, "SELECT building_id, building_name, NULL FROM buildings WHERE farm_id = ?", farmId);
    std::vector<NamedPlace> sections;
    if (held)
        sections = readNamedPlaces(database, "SELECT section_id, section_name, path_id FROM sections WHERE farm_id = ?",
                                   farmId);
    struct PathHolders {
        std::optional<qint64> buildingId, sectionId;
    };
    QHash<qint64, PathHolders> paths;
    if (held) {
        stepFarmRows(database, "SELECT path_id, building_id, section_id FROM paths WHERE farm_id = ?", farmId,
                     [&](sqlite3_stmt *s) {
                         // The first row of an id wins, as in the name maps below; a plain insert
                         // would let a later row replace it.
                         if (const std::optional<qint64> id = stepInteger(s, 0); id && !paths.contains(*id))
                             paths.insert(*id, {stepInteger(s, 1), stepInteger(s, 2)});
                     });
    }
    // The values point at names inside the two vectors above, which must not grow or change from
    // here on.
    QHash<qint64, const QString *> buildingNames, sectionNames;
    for (const NamedPlace &b : buildings) {
        if (!buildingNames.contains(b.id))
            buildingNames.insert(b.id, &b.name);
    }
    for (const NamedPlace &sec : sections) {
        if (!sectionNames.contains(sec.id))
            sectionNames.insert(sec.id, &sec.name);
    }
    // Adds a holder's name only if the id is set, known and has a non-empty name. Otherwise the
    // list just stays shorter, with no blank entry in it.
    const auto holder = [](const QHash<qint64, const QString *> &names, const std::optional<qint64> &id,
                           QStringList &holders) {
        if (!id)
            return;
        const auto it = names.constFind(*id);
        if (it != names.cend() && !(*it)->isEmpty())
            holders.append(**it);
    };
    // Gives null for a place without a path or with a path that is not stored; such a place is
    // still labelled, with no holders.
    const auto pathOf = [&](const std::optional<qint64> &pathId) -> const PathHolders * {
        if (!pathId)
            return nullptr;
        const auto it = paths.constFind(*pathId);
        return it == paths.cend() ? nullptr : &*it;
    };
    // Each place with its holders' names, nearest first: a section's building; a coop's section, then building.
    if (kinds.buildings) {
        std::vector<farm::HeldPlace> places;
        places.reserve(buildings.size());
        for (const NamedPlace &b : buildings)
            places.push_back({b.id, b.name, {}});
        out.buildings = farm::shownPlaceNames(places);
    }
    if (kinds.sections) {
        std::vector<farm::HeldPlace> places;
        places.reserve(sections.size());
        for (const NamedPlace &sec : sections) {
            farm::HeldPlace place{sec.id, sec.name, {}};
            // Only the path's building is used: the section on that path is not looked up as a
            // holder of a section.
            if (const PathHolders *path = pathOf(sec.pathId))
                holder(buildingNames, path->buildingId, place.holders);
            places.push_back(std::move(place));
        }
        out.sections = farm::shownPlaceNames(places);
    }
    if (kinds.coops) {
        std::vector<farm::HeldPlace> places;
        for (const NamedPlace &coop :
             readNamedPlaces(database, "SELECT coop_id, coop_name, path_id FROM coops WHERE farm_id = ?", farmId)) {
            farm::HeldPlace place{coop.id, coop.name, {}};
            // A coop whose path has section 2 "North" and building 1 "Barn" gets the holders
            // "North", "Barn". If the path has no section, the list is just "Barn". The order of
            // the two calls sets the order of the holders.
            if (const PathHolders *path = pathOf(coop.pathId)) {
                holder(sectionNames, path->sectionId, place.holders);
                holder(buildingNames, path->buildingId, place.holders);
            }
            places.push_back(std::move(place));
        }
        out.coops = farm::shownPlaceNames(places);
    }
    return out;
}

// Runs readPlaceLabelSet with a single kind switched on and moves that map out. A caller that
// needs several kinds does better to ask for the set once, since each call here reads the holder
// tables again.
QHash<qint64, QString> readPlaceLabels(db::FarmDatabase &database, PlaceKind kind, qint64 farmId)
{
    PlaceLabelSet set = readPlaceLabelSet(database, farmId,
                                          {kind == PlaceKind::Building, kind == PlaceKind::Section, kind == PlaceKind::Coop});
    return kind == PlaceKind::Building ? std::move(set.buildings)
           : kind == PlaceKind::Section ? std::move(set.sections)
                                        : std::move(set.coops);
}

std::optional<qint64> rowInteger(const db::sql::Row &row, std::size_t column)
{
    const qint64 *v = row.at(column).integer();
    return v ? std::optional<qint64>(*v) : std::nullopt;
}

// Whole numbers can be stored as integers, so an integer cell is accepted too: 5 gives 5.0. A real
// that is infinite or not a number counts as absent.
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

// Only writes the warning; the empty result it mentions is up to the caller.
void logJobFailure(const char *job, const std::exception &e)
{
    qCWarning(lcDashboard) << job << "read failed, giving its empty result:" << e.what();
}

// Accepts a whole number in either JSON form: 12 and 12.0 both give 12, while 12.5 and the string
// "12" give nullopt.
std::optional<qint64> jsonInteger(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // The bound lies just under 2^53 (about 9.007e15), below which a double holds every whole
        // number exactly, and it keeps the cast within range of qint64.
        if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9.0e15)
            return qint64(v);
    }
    return std::nullopt;
}

// An empty string is returned as a value, so callers that treat it as missing have to test for it.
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

// An empty list gives 0 and a missing or non-list member gives nullopt, so the two stay distinct.
std::optional<qint64> jsonListLength(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    return qint64(it->size());
}

// Sums the stored quantities of items named "Feed" or typed by one of the farm's feed types. The
// type is tested with EXISTS instead of a join, so an item that meets both conditions counts once:
// 100 of "Feed" with a feed type adds 100, not 200.
double feedStockQuantity(db::FarmDatabase &database, qint64 farmId)
{
    const auto rows =
        database
            .customSelect(QStringLiteral("SELECT COALESCE(SUM(i.quantity), 0) FROM inventories i WHERE i.farm_id = ? "
                                         "AND (i.item_name = 'Feed' OR EXISTS (SELECT 1 FROM types t WHERE t.type_id = "
                                         "i.item_type_id AND t.farm_id = i.farm_id AND t.type_type = 'feed_type'))"),
                          {farmId})
            .get();
    // An aggregate without GROUP BY yields a row even for a farm with no items, where COALESCE
    // turns the NULL sum into 0. This guards the front() call below.
    if (rows.empty())
        return 0.0;
    const double stock = rowNumber(rows.front(), 0).value_or(0.0);
    return std::isfinite(stock) ? stock : 0.0;
}

// An invalid time is written as null just like a missing one, so no meaningless number reaches the
// JSON.
nlohmann::json msSinceEpochOrNull(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return nullptr;
    return time->toMSecsSinceEpoch();
}

} // namespace tolvane::dashboard
