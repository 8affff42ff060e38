/*
 * Declares three report tables that differ in how a row is identified. Data reports and scope
 * figures are each keyed by report_id and farm_id, while the per-animal figures are keyed by
 * animal, day and farm. For the scope figures the day is outside the key, so the key itself does
 * not prevent several rows for the same scope and day. The two figure tables share column names
 * but not all types: water_volume is an integer per scope and a real per animal, so 2.5 fits the
 * second as it is but must be rounded for the first.
 */
#pragma once

// Submitted data reports (details as one JSON text) and the feed, produce and weight figures per scope and per
// animal. Only the server creates these rows. `report_date` is a day number, `report_time` seconds of the day;
// the quantities columns are JSON objects from type id (decimal text) to quantity.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// Only report_id, report_type_id and farm_id must be present; the JSON texts, the day and the time
// may all be null, so a reader has to test them before parsing. report_date is NotNull in the
// other two tables but not here, and a range filter on the day leaves out rows where it is null. A
// report_time of 52200 is 14:30:00, from 14 * 3600 + 30 * 60. The three deletion columns are
// nullable separately, so none of them can be inferred from another by this declaration alone.
#define TOLVANE_DATA_REPORTS(C)                                                                             \
    C(reportId, "report_id", Integer, NotNull, Key, none)                                                   \
    C(reportTypeId, "report_type_id", Integer, NotNull, NoKey, none)                                        \
    C(reportedByStaffId, "reported_by_staff_id", Integer, Nullable, NoKey, none)                            \
    C(rawDataJson, "raw_data_json", Text, Nullable, NoKey, none)                                            \
    C(affectedRowsJson, "affected_rows_json", Text, Nullable, NoKey, none)                                  \
    C(activityCompletionsJson, "activity_completions_json", Text, Nullable, NoKey, none)                    \
    C(reportDate, "report_date", Integer, Nullable, NoKey, none)                                            \
    C(reportTime, "report_time", Integer, Nullable, NoKey, none)                                            \
    C(deletionStatus, "deletion_status", Text, Nullable, NoKey, none)                                       \
    C(deletionError, "deletion_error", Text, Nullable, NoKey, none)                                         \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)                                              \
    C(deletedAt, "deleted_at", Integer, Nullable, NoKey, none)
// The keys of all three report tables have more than one column, hence ImplicitRowid for each. In
// the figure tables the quantities need two steps to read: first parse the text, then look up the
// type id as a string, since JSON object keys are strings. With {"3": 12.5}, type 3 has the
// quantity 12.5 and a lookup for type 4 finds nothing. A null column holds no object at all and
// has to be handled before parsing.
TOLVANE_TABLE(DataReport, DataReportsCompanion, DataReportsTable, "data_reports", TOLVANE_DATA_REPORTS,
              ImplicitRowid)

#define TOLVANE_FEED_PRODUCE_WEIGHT_REPORTS(C)                                                              \
    C(reportId, "report_id", Integer, NotNull, Key, none)                                                   \
    C(reportDate, "report_date", Integer, NotNull, NoKey, none)                                             \
    C(scopeTypeId, "scope_type_id", Integer, Nullable, NoKey, none)                                         \
    C(scopeId, "scope_id", Integer, NotNull, NoKey, none)                                                   \
    C(feedQuantities, "feed_quantities", Text, Nullable, NoKey, none)                                       \
    C(feedAnimalCount, "feed_animal_count", Integer, Nullable, NoKey, none)                                 \
    C(waterVolume, "water_volume", Integer, Nullable, NoKey, none)                                          \
    C(produceQuantities, "produce_quantities", Text, Nullable, NoKey, none)                                 \
    C(animalCount, "animal_count", Integer, Nullable, NoKey, none)                                          \
    C(avgWeight, "avg_weight", Real, Nullable, NoKey, none)                                                 \
    C(reportTime, "report_time", Integer, Nullable, NoKey, none)                                            \
    C(reportedBy, "reported_by", Integer, Nullable, NoKey, none)                                            \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(FeedProduceWeightReport, FeedProduceWeightReportsCompanion, FeedProduceWeightReportsTable,
              "feed_produce_weight_reports", TOLVANE_FEED_PRODUCE_WEIGHT_REPORTS, ImplicitRowid)

// At most one row per animal, day and farm; no id column of its own.
#define TOLVANE_ANIMAL_FEED_PRODUCE_WEIGHT_DIRECTS(C)                                                       \
    C(animalId, "animal_id", Integer, NotNull, Key, none)                                                   \
    C(reportDate, "report_date", Integer, NotNull, Key, none)                                               \
    C(feedQuantities, "feed_quantities", Text, Nullable, NoKey, none)                                       \
    C(weight, "weight", Real, Nullable, NoKey, none)                                                        \
    C(produceQuantities, "produce_quantities", Text, Nullable, NoKey, none)                                 \
    C(waterVolume, "water_volume", Real, Nullable, NoKey, none)                                             \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(AnimalFeedProduceWeightDirect, AnimalFeedProduceWeightDirectsCompanion,
              AnimalFeedProduceWeightDirectsTable, "animal_feed_produce_weight_directs",
              TOLVANE_ANIMAL_FEED_PRODUCE_WEIGHT_DIRECTS, ImplicitRowid)

} // namespace tolvane::db
