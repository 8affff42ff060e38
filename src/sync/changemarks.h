#pragma once

// The server's change marks as its messages carry them ("entitySync"): an object with "entity_syncs", or a byte
// buffer {"type": "Buffer", "data": [...]} holding an encoded entity-sync list.

#include "database/farmdatabase.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <vector>

namespace tolvane::sync {

/// The entries of a member, each {"entity_table", "last_modified", "is_high_volume", "farm_id"} (a decoded
/// buffer entry with "is_high_volume" false when absent); nullopt when the member holds no list. Throws when a
/// buffer does not decode.
std::optional<std::vector<nlohmann::json>> changeMarkEntries(const nlohmann::json &member);

/// A "last_modified" value: an integer, or a text read as a decimal integer; nullopt otherwise.
std::optional<qint64> markValue(const nlohmann::json &value);

/// Records the marks of `successfulTables` for `farmId`. Entries labelled with another farm, and entries whose
/// mark or volume flag cannot be read, are skipped; an entry whose table is not a text ends the step. Returns the number
/// of marks written; no failure leaves it.
std::size_t saveChangeMarks(db::FarmDatabase &db, const nlohmann::json &member, qint64 farmId,
                            const std::set<QString> &successfulTables);

} // namespace tolvane::sync
