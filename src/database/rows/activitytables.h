/*
 * Describes two tables as column lists, each handed to TOLVANE_TABLE together with the names of
 * its row, companion and table types. A completion belongs to the master whose activity_id equals
 * its parent_activity_id within the same farm_id. The database does not enforce that link, so code
 * that deletes a master has to delete its completions first, through dependentRowsFilter. Stored
 * tables are never altered in place: a changed column list reaches existing files only through a
 * version step that drops and recreates the table.
 */
#pragma once

// Scheduled activities and their completions. `repeat_frequency` is one byte of weekday bits (bit 0 Sunday to
// bit 6 Saturday), null for an activity that does not repeat; `completion_time` is a packed time.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// Each entry gives the member name, SQL name, storage type, nullability, key membership and
// default. activity_id and farm_id form the key together, so activity 7 may exist in farm 1 and in
// farm 2. A master with a null scope_type_id is not matched by the scope overload of
// dependentRowsFilter, because null equals nothing in SQL. repeat_frequency is a blob: Monday and
// Friday are bits 1 and 5, 2 + 32 = 34, stored as the byte 0x22, and SQLite does not treat that
// blob as equal to the integer 34.
#define TOLVANE_ACTIVITY_MASTERS(C)                                                                         \
    C(activityId, "activity_id", Integer, NotNull, Key, none)                                               \
    C(activityTypeId, "activity_type_id", Integer, Nullable, NoKey, none)                                   \
    C(scopeTypeId, "scope_type_id", Integer, Nullable, NoKey, none)                                         \
    C(scopeId, "scope_id", Integer, NotNull, NoKey, none)                                                   \
    C(pathId, "path_id", Integer, Nullable, NoKey, none)                                                    \
    C(staffIds, "staff_ids", Text, Nullable, NoKey, none)                                                   \
    C(expectedExecutionDate, "expected_execution_date", Integer, Nullable, NoKey, none)                     \
    C(expectedExecutionTime, "expected_execution_time", Integer, Nullable, NoKey, none)                     \
    C(expectedCompletionTime, "expected_completion_time", Integer, Nullable, NoKey, none)                   \
    C(priorityId, "priority_id", Integer, Nullable, NoKey, none)                                            \
    C(reportedValue, "reported_value", Real, Nullable, NoKey, none)                                         \
    C(secondaryValue, "secondary_value", Integer, Nullable, NoKey, none)                                    \
    C(valueType, "value_type", Integer, Nullable, NoKey, none)                                              \
    C(repeatFrequency, "repeat_frequency", Blob, Nullable, NoKey, none)                                     \
    C(repeatEndDate, "repeat_end_date", Integer, Nullable, NoKey, none)                                     \
    C(notes, "notes", Text, Nullable, NoKey, none)                                                          \
    C(createdBy, "created_by", Integer, Nullable, NoKey, none)                                              \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
// The SQL name is repeated as plain text in the drop lists of migration.cpp; a rename made only
// here would leave upgrades dropping the old name and not the new one.
TOLVANE_TABLE(ActivityMaster, ActivityMastersCompanion, ActivityMastersTable, "activity_masters",
              TOLVANE_ACTIVITY_MASTERS, ImplicitRowid)

#define TOLVANE_ACTIVITY_COMPLETIONS(C)                                                                     \
    C(completionId, "completion_id", Integer, NotNull, Key, none)                                           \
    C(parentActivityId, "parent_activity_id", Integer, NotNull, NoKey, none)                                \
    C(completionDate, "completion_date", Integer, Nullable, NoKey, none)                                    \
    C(completionTime, "completion_time", Integer, Nullable, NoKey, none)                                    \
    C(reportedValue, "reported_value", Real, Nullable, NoKey, none)                                         \
    C(secondaryValue, "secondary_value", Real, Nullable, NoKey, none)                                       \
    C(valueType, "value_type", Integer, Nullable, NoKey, none)                                              \
    C(reportedBy, "reported_by", Integer, Nullable, NoKey, none)                                            \
    C(completionPercentage, "completion_percentage", Integer, NotNull, NoKey, none)                         \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(ActivityCompletion, ActivityCompletionsCompanion, ActivityCompletionsTable, "activity_completions",
              TOLVANE_ACTIVITY_COMPLETIONS, ImplicitRowid)

} // namespace tolvane::db
