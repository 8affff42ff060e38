#pragma once

// The one place where the server's table keys ("staff", "inventory", "activities_master", ...) meet the local
// tables. Each operation of the synchronisation accepts its own set of names; a name no entry accepts does
// nothing (the server's names are never used as SQL).

#include "database/farmdatabase.h"
#include "wire/decodeerror.h"
#include "wire/payload.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tolvane::sync {

enum class TableOperation { Write, LocalKeys, Cleanup, Reset };

/// How a local table's rows are keyed within a farm, and the JSON form of such a key.
enum class KeyShape {
    Farm,      ///< the farm row itself: the farm id
    Integer,   ///< one integer column (an id or a day number)
    Text,      ///< one text column
    AnimalDay, ///< {"animal_id", "report_date"}
};

/// What writing a table's payload did.
struct TableWrite {
    std::size_t written = 0;
    /// Records left out because a real of theirs has no stored form (NaN, an infinity); the rest was written.
    wire::SkippedRecords skipped;
};

struct SyncTable {
    QString sqlName;
    KeyShape keyShape;
    /// Decodes the payload and writes its rows in one batch. An item whose only fault is a real without a
    /// stored form is left out and listed; any other fault throws wire::DecodeError, and a row the batch
    /// refuses a database error: nothing is written then.
    TableWrite (*write)(db::FarmDatabase &db, const wire::Payload &payload);
    /// The farm's keys in the database's order, in the JSON form of the key shape.
    nlohmann::json (*localKeys)(db::FarmDatabase &db, qint64 farmId);
    /// The same keys as integers, for the Integer shape (nullopt for the others, or a key that is no integer):
    /// a long key list is compared without a JSON value per key.
    std::optional<std::vector<qint64>> (*localIntegerKeys)(db::FarmDatabase &db, qint64 farmId);
    /// The same of the table keyed by an animal and a day, as (animal, day) pairs; nullopt for the others.
    std::optional<std::vector<std::pair<qint64, qint64>>> (*localPairKeys)(db::FarmDatabase &db, qint64 farmId);
    /// How many keys localKeys() gives, counted by the database: a table of millions of rows is counted without
    /// holding its keys.
    qint64 (*localCount)(db::FarmDatabase &db, qint64 farmId);
    /// Deletes the farm's rows with these keys in one transaction; keys that do not read as keys of the shape
    /// are skipped. The number of keys deleted by.
    std::size_t (*deleteKeys)(db::FarmDatabase &db, qint64 farmId, const std::vector<nlohmann::json> &keys);
    /// Deletes every row of the farm (for farms the farm's own row) and the farm's change mark named `markName`.
    void (*reset)(db::FarmDatabase &db, qint64 farmId, const QString &markName);
};

/// The table that `operation` reaches under `name` (compared exactly), or nullptr.
const SyncTable *syncTableFor(TableOperation operation, const QString &name);

/// The names the operation accepts, in catalogue order.
QStringList acceptedNames(TableOperation operation);

/// The 26 table keys of the server, in its order (also the order of a request for every table).
const QStringList &serverTableKeys();

} // namespace tolvane::sync
