#pragma once

// Picks the list decoder of an entity payload by the server's name for its table.

#include "wire/decodeerror.h"
#include "wire/entitydecoders.h"

#include <QtCore/QString>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane::wire {

/// The 26 entity kinds, one per table, in the order of TOLVANE_WIRE_ENTITIES.
enum class EntityKind : int {
#define TOLVANE_WIRE_KIND(Name, Companion, ItemInput) Name,
    TOLVANE_WIRE_ENTITIES(TOLVANE_WIRE_KIND)
#undef TOLVANE_WIRE_KIND
};
inline constexpr int kEntityKindCount = 26;

/// The partial rows of one table. Alternative 0 (std::monostate) is "no rows" of a name that is not known
/// (only a payload without bytes gives it); alternative 1 + int(kind) holds the rows of `kind`.
using EntityList = std::variant<std::monostate
#define TOLVANE_WIRE_ROWS(Name, Companion, ItemInput) , std::vector<db::Companion>
                                    TOLVANE_WIRE_ENTITIES(TOLVANE_WIRE_ROWS)
#undef TOLVANE_WIRE_ROWS
                                >;

/// The kind whose rows the list holds; nullopt for std::monostate.
std::optional<EntityKind> entityKindOf(const EntityList &list);
/// The number of rows held.
std::size_t rowCount(const EntityList &list);
/// The SQL table of a kind ("farms", "daily_health_statuses", ...).
std::string_view tableName(EntityKind kind);

/// The kind an entity type name selects: compared after lower-casing, for exact equality (no trimming).
std::optional<EntityKind> entityKindForName(const QString &type);

/// The partial rows of the table that `type` names. A payload without bytes gives no rows whatever the name;
/// otherwise an unknown name raises DecodeError "Unknown entity type: <type as given>", and whatever the list
/// decoder raises is passed on.
EntityList decodeEntityList(const QString &type, const Payload &payload);

/// decodeEntityList that never fails: any error gives no rows (of the named kind; std::monostate for an
/// unknown name).
EntityList decodeEntityListOrEmpty(const QString &type, const Payload &payload);

/// The outcome of a decode that reports its failure instead of hiding it.
struct EntityListResult {
    EntityList rows;                 ///< empty when the decode failed: never a part of a list
    std::optional<DecodeError> error; ///< why the list could not be decoded

    bool ok() const { return !error.has_value(); }
};

/// The form for the synchronisation, which must not mark a table as synced past rows it could not decode.
/// Unlike decodeEntityListOrEmpty it reports every failure: an unknown name with bytes, a failing item
/// (insight lists included, whose own list decoder hides its failures), and a payload in a form that holds
/// no message bytes (a number, a list with a non-integer, text that is not base64, a map without "data" or
/// "buffer"). A payload that holds zero bytes (null, an empty list or text) is a list without rows.
EntityListResult tryDecodeEntityList(const QString &type, const Payload &payload);

} // namespace tolvane::wire
