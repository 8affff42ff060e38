/*
 * Describes accounts, transactions and staff as column lists that TOLVANE_TABLE receives along
 * with the type names. A transaction points at its account by account_id, and a transfer also at
 * the receiving one by to_account_id, both within one farm_id. Nothing in the database enforces
 * these links, so an account's transactions are to be deleted before it, through
 * dependentRowsFilter, which also matches rows whose deleted_at is set. The bookings' search index
 * stores its texts under each transaction's rowid, so that table has to keep its implicit rowid.
 */
#pragma once

// Finance accounts, their transactions, and the farm's staff. Id lists are decimal ids joined by ",".
// `date` of a transaction is a day number; `record_type` is "I", "E" or "T".

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// Key columns are account_id and farm_id together, with the id first because the generic
// rowKeyFilter fills the table's first key column. exclude_from_stats is NotNull without a
// default, so an insert has to supply it, while is_active and is_default may be null: a condition
// is_active = 1 passes over null rows, and so does is_active = 0. balance is Real, a binary
// floating-point number in which 0.1 + 0.2 gives 0.30000000000000004, so sums should not be
// compared for exact equality.
#define TOLVANE_ACCOUNTS(C)                                                                                 \
    C(accountId, "account_id", Integer, NotNull, Key, none)                                                 \
    C(accountName, "account_name", Text, NotNull, NoKey, none)                                              \
    C(currency, "currency", Text, NotNull, NoKey, none)                                                     \
    C(currencyId, "currency_id", Integer, Nullable, NoKey, none)                                            \
    C(balance, "balance", Real, Nullable, NoKey, none)                                                      \
    C(accountTypeId, "account_type_id", Integer, Nullable, NoKey, none)                                     \
    C(excludeFromStats, "exclude_from_stats", Boolean, NotNull, NoKey, none)                                \
    C(isActive, "is_active", Boolean, Nullable, NoKey, none)                                                \
    C(isDefault, "is_default", Boolean, Nullable, NoKey, none)                                              \
    C(rateMultiplier, "rate_multiplier", Real, Nullable, NoKey, none)                                       \
    C(color, "color", Text, Nullable, NoKey, none)                                                          \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
// In the lists below, id lists kept as text need splitting at "," before a comparison: a substring
// search for 2 in "4,12" would hit the 12. Staff rows default is_whole_farm_assigned and
// has_finance_access to false, so a row inserted without them grants neither, whereas is_active
// has no default and must be given. As with the other tables, the SQL names here have to agree
// with the drop lists in migration.cpp, or an upgrade would leave the old table standing when it
// recreates the rest.
TOLVANE_TABLE(Account, AccountsCompanion, AccountsTable, "accounts", TOLVANE_ACCOUNTS, ImplicitRowid)

#define TOLVANE_TRANSACTIONS(C)                                                                             \
    C(transactionId, "transaction_id", Integer, NotNull, Key, none)                                         \
    C(accountId, "account_id", Integer, NotNull, NoKey, none)                                               \
    C(toAccountId, "to_account_id", Integer, Nullable, NoKey, none)                                         \
    C(recordType, "record_type", Text, NotNull, NoKey, none)                                                \
    C(amount, "amount", Real, NotNull, NoKey, none)                                                         \
    C(subcategory, "subcategory", Integer, Nullable, NoKey, none)                                           \
    C(date, "date", Integer, NotNull, NoKey, none)                                                          \
    C(description, "description", Text, Nullable, NoKey, none)                                              \
    C(labelId, "label_id", Integer, Nullable, NoKey, none)                                                  \
    C(paymentMethodId, "payment_method_id", Integer, Nullable, NoKey, none)                                 \
    C(orderId, "order_id", Integer, Nullable, NoKey, none)                                                  \
    C(produceSalesIds, "produce_sales_ids", Text, Nullable, NoKey, none)                                    \
    C(createdBy, "created_by", Integer, Nullable, NoKey, none)                                              \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)                                              \
    C(deletedAt, "deleted_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Transaction, TransactionsCompanion, TransactionsTable, "transactions", TOLVANE_TRANSACTIONS,
              ImplicitRowid)

#define TOLVANE_STAFFS(C)                                                                                   \
    C(staffId, "staff_id", Integer, NotNull, Key, none)                                                     \
    C(userId, "user_id", Text, Nullable, NoKey, none)                                                       \
    C(name, "name", Text, NotNull, NoKey, none)                                                             \
    C(role, "role", Text, Nullable, NoKey, none)                                                            \
    C(contact, "contact", Text, Nullable, NoKey, none)                                                      \
    C(skills, "skills", Text, Nullable, NoKey, none)                                                        \
    C(isWholeFarmAssigned, "is_whole_farm_assigned", Boolean, NotNull, NoKey, defaultTo(false))             \
    C(assignedBuildingIds, "assigned_building_ids", Text, Nullable, NoKey, none)                            \
    C(assignedSectionIds, "assigned_section_ids", Text, Nullable, NoKey, none)                              \
    C(assignedCoopIds, "assigned_coop_ids", Text, Nullable, NoKey, none)                                    \
    C(assignedFlockIds, "assigned_flock_ids", Text, Nullable, NoKey, none)                                  \
    C(assignedAnimalIds, "assigned_animal_ids", Text, Nullable, NoKey, none)                                \
    C(hasFinanceAccess, "has_finance_access", Boolean, NotNull, NoKey, defaultTo(false))                    \
    C(isActive, "is_active", Boolean, NotNull, NoKey, none)                                                 \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Staff, StaffsCompanion, StaffsTable, "staffs", TOLVANE_STAFFS, ImplicitRowid)

} // namespace tolvane::db
