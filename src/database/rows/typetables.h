/*
 * Declares three tables as macro lists that hand each column to C as field, SQL name, kind,
 * nullability, key role and options; TOLVANE_TABLE takes a list together with the record,
 * partial-row and table names. List order is column order, which numbers ColumnMap's positions and
 * mask bits, so a moved line shifts them: farm_id is position 6 in types, 8 in inventories and 17
 * in item_movements. Each table keys on its own id plus farm_id, so keyIsRowid counts two keys and
 * returns false, and an insert must bring both. A quantity is Integer in inventories but Real in
 * item_movements, where 2.5 is possible.
 */
#pragma once

// The farm's type catalogue, its stock items and the movements of items between places. A type id column
// elsewhere holds the `type_id` of a `types` row of the same farm, in the category fixed for that column.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// `type_name` is the one column of the schema with a value check (1 to 50 UTF-16 code units); the CREATE text
// carries no such rule.
#define TOLVANE_TYPES(C)                                                                                    \
    C(typeId, "type_id", Integer, NotNull, Key, none)                                                       \
    C(typeName, "type_name", Text, NotNull, NoKey, lengthBetween(1, 50))                                    \
    C(typeType, "type_type", Text, NotNull, NoKey, none)                                                    \
    C(detail, "detail", Text, Nullable, NoKey, none)                                                        \
    C(secondaryDetail, "secondary_detail", Real, Nullable, NoKey, none)                                     \
    C(isSystem, "is_system", Boolean, NotNull, NoKey, defaultTo(false))                                     \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
// isRequiredAtInsert holds for type_id, type_name, type_type and farm_id. The is_system column is
// NOT NULL too, but its default of false lets an insert leave it out. The smallest insert
// therefore fills positions 0, 1, 2 and 6, a presence mask of 1 + 2 + 4 + 64 = 71. The key is the
// pair of ids, so type 7 of farm 1 and type 7 of farm 2 are separate rows, and a lookup by type_id
// alone may find more than one. For type_name, an empty text and one of 51 units fall outside the
// bound, while one of 50 is within it.
TOLVANE_TABLE(Type, TypesCompanion, TypesTable, "types", TOLVANE_TYPES, ImplicitRowid)

#define TOLVANE_INVENTORIES(C)                                                                              \
    C(inventoryId, "inventory_id", Integer, NotNull, Key, none)                                             \
    C(itemTypeId, "item_type_id", Integer, Nullable, NoKey, none)                                           \
    C(itemName, "item_name", Text, Nullable, NoKey, none)                                                   \
    C(quantity, "quantity", Integer, Nullable, NoKey, none)                                                 \
    C(location, "location", Text, Nullable, NoKey, none)                                                    \
    C(expiryDate, "expiry_date", Integer, Nullable, NoKey, none)                                            \
    C(unitCost, "unit_cost", Real, Nullable, NoKey, none)                                                   \
    C(notes, "notes", Text, Nullable, NoKey, none)                                                          \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Inventory, InventoriesCompanion, InventoriesTable, "inventories", TOLVANE_INVENTORIES,
              ImplicitRowid)

#define TOLVANE_ITEM_MOVEMENTS(C)                                                                           \
    C(movementId, "movement_id", Integer, NotNull, Key, none)                                               \
    C(movementDate, "movement_date", Integer, NotNull, NoKey, none)                                         \
    C(itemTypeId, "item_type_id", Integer, Nullable, NoKey, none)                                           \
    C(quantity, "quantity", Real, Nullable, NoKey, none)                                                    \
    C(fromScopeTypeId, "from_scope_type_id", Integer, Nullable, NoKey, none)                                \
    C(fromScopeId, "from_scope_id", Integer, Nullable, NoKey, none)                                         \
    C(toScopeTypeId, "to_scope_type_id", Integer, Nullable, NoKey, none)                                    \
    C(toScopeId, "to_scope_id", Integer, Nullable, NoKey, none)                                             \
    C(externalDestinationName, "external_destination_name", Text, Nullable, NoKey, none)                    \
    C(externalReceiverName, "external_receiver_name", Text, Nullable, NoKey, none)                          \
    C(externalReceiverContact, "external_receiver_contact", Text, Nullable, NoKey, none)                    \
    C(currentLocation, "current_location", Text, Nullable, NoKey, none)                                     \
    C(deliveryVerificationCode, "delivery_verification_code", Integer, Nullable, NoKey, none)               \
    C(statusId, "status_id", Integer, Nullable, NoKey, none)                                                \
    C(movedBy, "moved_by", Integer, Nullable, NoKey, none)                                                  \
    C(createdBy, "created_by", Integer, Nullable, NoKey, none)                                              \
    C(notes, "notes", Text, Nullable, NoKey, none)                                                          \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(ItemMovement, ItemMovementsCompanion, ItemMovementsTable, "item_movements", TOLVANE_ITEM_MOVEMENTS,
              ImplicitRowid)

} // namespace tolvane::db
