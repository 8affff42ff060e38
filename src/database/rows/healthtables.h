/*
 * Declares four per-farm tables for animal health: daily illness status, medication applications,
 * sanitation and mortality. Each table is written once as a column list, a macro that applies its
 * parameter C to one entry per column; TOLVANE_TABLE then takes that list with the row, companion
 * and table type names, the SQL name and the rowid kind. Every key contains farm_id, so several
 * farms can share a table without clashing. Illness, sanitation and mortality rows are keyed by
 * day, while a medication application has an id of its own, so one farm can have many on the same
 * day.
 */
#pragma once

// The animal health record as the server keeps it. Dates are day numbers. Id sets come in two forms: text
// (decimal ids joined by ",") and bitmask (a blob where id n is bit (n - 1) mod 8 of byte (n - 1) div 8).

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// An entry gives member, SQL column, type, nullability, key part and default, in that order. Two
// entries are marked Key, so the key is the pair report_date and farm_id: farms 3 and 4 can both
// have a row for day 100, but farm 3 cannot have two. The affected animals are held in both set
// forms: animals 3 and 10 are the text "3,10", and in the blob bit 2 of byte 0 and bit 1 of byte
// 1. Both columns are nullable and separate, so a change to the set has to reach both. Id 0 has no
// bit, as numbering starts at 1.
#define TOLVANE_DAILY_HEALTH_STATUSES(C)                                                                    \
    C(reportDate, "report_date", Integer, NotNull, Key, none)                                               \
    C(illAnimalCount, "ill_animal_count", Integer, NotNull, NoKey, none)                                    \
    C(affectedAnimalsIds, "affected_animals_ids", Text, Nullable, NoKey, none)                              \
    C(affectedAnimalsBitmask, "affected_animals_bitmask", Blob, Nullable, NoKey, none)                      \
    C(illnessTypeCountsJson, "illness_type_counts_json", Text, Nullable, NoKey, none)                       \
    C(symptomsNotesJson, "symptoms_notes_json", Text, Nullable, NoKey, none)                                \
    C(treatmentStatusJson, "treatment_status_json", Text, Nullable, NoKey, none)                            \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
// The list is passed by its bare name, which leaves it unexpanded until TOLVANE_TABLE supplies a
// macro for C. A list is one logical line held together by backslashes, so a // comment between
// entries would swallow the entries after it, and an entry added at the end needs a backslash on
// the one before. ImplicitRowid suits all four tables: SQLite lets a key stand for the rowid only
// when it is a single integer column, and these keys have two or three. For sanitation, a second
// insert with a null scope type adds a row instead of conflicting with the first.
TOLVANE_TABLE(DailyHealthStatus, DailyHealthStatusesCompanion, DailyHealthStatusesTable, "daily_health_statuses",
              TOLVANE_DAILY_HEALTH_STATUSES, ImplicitRowid)

#define TOLVANE_MEDICATION_APPLICATIONS(C)                                                                  \
    C(applicationId, "application_id", Integer, NotNull, Key, none)                                         \
    C(applicationDate, "application_date", Integer, NotNull, NoKey, none)                                   \
    C(medicationId, "medication_id", Integer, Nullable, NoKey, none)                                        \
    C(dosage, "dosage", Integer, Nullable, NoKey, none)                                                     \
    C(buildingIds, "building_ids", Text, Nullable, NoKey, none)                                             \
    C(sectionIds, "section_ids", Text, Nullable, NoKey, none)                                               \
    C(coopIds, "coop_ids", Text, Nullable, NoKey, none)                                                     \
    C(buildingBitmask, "building_bitmask", Blob, Nullable, NoKey, none)                                     \
    C(sectionBitmask, "section_bitmask", Blob, Nullable, NoKey, none)                                       \
    C(coopBitmask, "coop_bitmask", Blob, Nullable, NoKey, none)                                             \
    C(treatedAnimalsIds, "treated_animals_ids", Text, Nullable, NoKey, none)                                \
    C(treatedAnimalsBitmask, "treated_animals_bitmask", Blob, Nullable, NoKey, none)                        \
    C(administeredBy, "administered_by", Integer, Nullable, NoKey, none)                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(MedicationApplication, MedicationApplicationsCompanion, MedicationApplicationsTable,
              "medication_applications", TOLVANE_MEDICATION_APPLICATIONS, ImplicitRowid)

// `scope_type_id` is part of the key and yet nullable: SQLite treats the nulls in it as distinct, so rows
// without a scope type never collide on the key.
#define TOLVANE_DAILY_SANITATION_STATUSES(C)                                                                \
    C(sanitationDate, "sanitation_date", Integer, NotNull, Key, none)                                       \
    C(scopeTypeId, "scope_type_id", Integer, Nullable, Key, none)                                           \
    C(cleanedBuildingsIds, "cleaned_buildings_ids", Text, Nullable, NoKey, none)                            \
    C(cleanedBuildingsBitmask, "cleaned_buildings_bitmask", Blob, Nullable, NoKey, none)                    \
    C(cleanedSectionsIds, "cleaned_sections_ids", Text, Nullable, NoKey, none)                              \
    C(cleanedSectionsBitmask, "cleaned_sections_bitmask", Blob, Nullable, NoKey, none)                      \
    C(cleanedCoopsIds, "cleaned_coops_ids", Text, Nullable, NoKey, none)                                    \
    C(cleanedCoopsBitmask, "cleaned_coops_bitmask", Blob, Nullable, NoKey, none)                            \
    C(cleanedAnimalsIds, "cleaned_animals_ids", Text, Nullable, NoKey, none)                                \
    C(cleanedAnimalsBitmask, "cleaned_animals_bitmask", Blob, Nullable, NoKey, none)                        \
    C(cleanedBy, "cleaned_by", Integer, Nullable, NoKey, none)                                              \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(DailySanitationStatus, DailySanitationStatusesCompanion, DailySanitationStatusesTable,
              "daily_sanitation_statuses", TOLVANE_DAILY_SANITATION_STATUSES, ImplicitRowid)

#define TOLVANE_MORTALITY_REPORTS(C)                                                                        \
    C(mortalityDate, "mortality_date", Integer, NotNull, Key, none)                                         \
    C(totalMortalityCount, "total_mortality_count", Integer, NotNull, NoKey, none)                          \
    C(mortalityCauseCountsJson, "mortality_cause_counts_json", Text, Nullable, NoKey, none)                 \
    C(primaryCauseId, "primary_cause_id", Integer, Nullable, NoKey, none)                                   \
    C(secondaryCauseIds, "secondary_cause_ids", Text, Nullable, NoKey, none)                                \
    C(affectedAnimalsIds, "affected_animals_ids", Text, Nullable, NoKey, none)                              \
    C(affectedAnimalsBitmask, "affected_animals_bitmask", Blob, Nullable, NoKey, none)                      \
    C(notes, "notes", Text, Nullable, NoKey, none)                                                          \
    C(reportedBy, "reported_by", Integer, Nullable, NoKey, none)                                            \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(MortalityReport, MortalityReportsCompanion, MortalityReportsTable, "mortality_reports",
              TOLVANE_MORTALITY_REPORTS, ImplicitRowid)

} // namespace tolvane::db
