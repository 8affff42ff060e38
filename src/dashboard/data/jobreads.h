#pragma once

// Small readers the dashboard jobs share: the farm's types and names by id, each read in one statement
// whatever the number of ids, and typed reads of a stored JSON object where a mistyped value is none.

#include "database/farmdatabase.h"
#include "database/jsonform.h"
#include "database/rows/typerow.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The farm's type rows.
std::vector<db::TypeRow> readFarmTypes(db::FarmDatabase &database, qint64 farmId);

/// A bound list of ids for `IN (SELECT value FROM json_each(?))`: one statement text for any number of ids.
db::sql::Value idListParameter(const QSet<qint64> &ids);

/// id -> name of the rows of `table` among `ids` ("SELECT idColumn, nameColumn FROM table WHERE farm_id = ?
/// AND idColumn IN ..."); the names come from our own declarations only.
QHash<qint64, QString> readNamesById(db::FarmDatabase &database, std::string_view table, std::string_view idColumn,
                                     std::string_view nameColumn, qint64 farmId, const QSet<qint64> &ids);

/// The kinds of place a list names.
enum class PlaceKind { Building, Section, Coop };

/// id -> shown name of every place of `kind` on the farm, told apart from its namesakes as the pickers and tiles
/// do ("A wing · Barn 2"), read in one statement with the names of the places that hold each.
QHash<qint64, QString> readPlaceLabels(db::FarmDatabase &database, PlaceKind kind, qint64 farmId);

/// Which kinds of place a reader wants named.
struct PlaceKinds {
    bool buildings = false;
    bool sections = false;
    bool coops = false;
};

/// The shown names of the wanted kinds, as `readPlaceLabels` gives them, from one read of the farm's places.
struct PlaceLabelSet {
    QHash<qint64, QString> buildings, sections, coops;
};
PlaceLabelSet readPlaceLabelSet(db::FarmDatabase &database, qint64 farmId, PlaceKinds kinds);

/// The feed in the farm's stock: every inventory item of a feed type, and items named "Feed" (stock recorded
/// before it had a type). 0 when there is none.
double feedStockQuantity(db::FarmDatabase &database, qint64 farmId);

/// `object[key]` as an integer: a JSON integer, or a real with no fraction; none otherwise.
std::optional<qint64> jsonInteger(const nlohmann::json &object, const char *key);
/// `object[key]` as a text; none when it is not one.
std::optional<QString> jsonText(const nlohmann::json &object, const char *key);
/// `object[key]` as a finite number; none otherwise.
std::optional<double> jsonNumber(const nlohmann::json &object, const char *key);
/// The number of entries of the list `object[key]`; none when it is not a list.
std::optional<qint64> jsonListLength(const nlohmann::json &object, const char *key);

/// Typed reads of one column of a result row: none for null or another type. `rowNumber` takes integers too.
std::optional<qint64> rowInteger(const db::sql::Row &row, std::size_t column);
std::optional<double> rowNumber(const db::sql::Row &row, std::size_t column);
std::optional<QString> rowText(const db::sql::Row &row, std::size_t column);

void logJobFailure(const char *job, const std::exception &e);

/// What the list and map jobs give when one of their reads fails: `empty`, logged. A cancelled job still
/// fails (its result is void anyway, and the store must not take the empty value for a computed one).
template<typename Fn>
nlohmann::json emptyOnFailure(const std::atomic_bool &cancelled, const char *job, nlohmann::json empty, Fn &&fn)
{
    try {
        return fn();
    } catch (const std::exception &e) {
        if (cancelled.load())
            throw;
        logJobFailure(job, e);
        return empty;
    }
}

/// The most rows one page of a list request holds: a larger asked limit is cut to it.
inline constexpr qint64 kMaxListLimit = 1000;

/// A time as milliseconds since the epoch in JSON: null for none or an invalid time.
nlohmann::json msSinceEpochOrNull(const std::optional<QDateTime> &time);

using db::orNull;

} // namespace tolvane::dashboard
