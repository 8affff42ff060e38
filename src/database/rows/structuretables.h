/*
 * Declares the farm table and the buildings, sections, coops and paths that belong to a farm
 * through farm_id. Farms are keyed by farm_id alone, the others by their own id plus farm_id, so a
 * join has to match both: path 1 can occur once for each farm. Links run both ways, as a building,
 * section or coop has a nullable path_id and a path has nullable building, section and coop ids.
 * Creation stamps counted from 2020 need 1577836800 added to become Unix seconds; 86400 is
 * 2020-01-02 00:00 UTC. That offset does not apply to created_at of paths.
 */
#pragma once

// The farms the signed-in user sees and their physical structure: farm, buildings, sections, coops and the
// paths that address every place. Times: `created_at` of farms, buildings, sections and coops counts seconds
// since 2020-01-01 00:00 UTC; the other stamps are stored and returned unchanged.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// `structural_system` and `secondary_produce_ids` hold lists joined by "," (an empty list is null). The five
// unit columns hold the `type_id` of the farm's chosen unit in `types`.
#define TOLVANE_FARMS(C)                                                                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                      \
    C(farmOwner, "farm_owner", Text, NotNull, NoKey, none)                                                  \
    C(farmName, "farm_name", Text, NotNull, NoKey, none)                                                    \
    C(farmType, "farm_type", Text, NotNull, NoKey, none)                                                    \
    C(structuralSystem, "structural_system", Text, Nullable, NoKey, none)                                   \
    C(location, "location", Text, Nullable, NoKey, none)                                                    \
    C(ventilationDetails, "ventilation_details", Text, Nullable, NoKey, none)                               \
    C(livestockCount, "livestock_count", Integer, Nullable, NoKey, none)                                    \
    C(organicCertification, "organic_certification", Boolean, Nullable, NoKey, none)                        \
    C(farmManager, "farm_manager", Integer, NotNull, NoKey, defaultTo(1))                                   \
    C(timezone, "timezone", Text, NotNull, NoKey, defaultTo("UTC"))                                         \
    C(primaryProduceId, "primary_produce_id", Integer, NotNull, NoKey, defaultTo(1))                        \
    C(secondaryProduceIds, "secondary_produce_ids", Text, Nullable, NoKey, none)                            \
    C(weightUnit, "weight_unit", Integer, Nullable, NoKey, none)                                            \
    C(volumeUnit, "volume_unit", Integer, Nullable, NoKey, none)                                            \
    C(temperatureUnit, "temperature_unit", Integer, Nullable, NoKey, none)                                  \
    C(areaUnit, "area_unit", Integer, Nullable, NoKey, none)                                                \
    C(lengthUnit, "length_unit", Integer, Nullable, NoKey, none)                                            \
    C(currencyId, "currency_id", Integer, Nullable, NoKey, none)                                            \
    C(produceMarketPrice, "produce_market_price", Real, NotNull, NoKey, defaultTo(0.5))                     \
    C(feedMarketPrice, "feed_market_price", Real, NotNull, NoKey, defaultTo(0.3))                           \
    C(lastAiAnalysisDate, "last_ai_analysis_date", Integer, Nullable, NoKey, none)                          \
    C(lastAiAnalysisStatus, "last_ai_analysis_status", Text, Nullable, NoKey, none)                         \
    C(aiAnalysisSessionId, "ai_analysis_session_id", Text, Nullable, NoKey, none)                           \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)                                              \
    C(deletedAt, "deleted_at", Integer, Nullable, NoKey, none)
// KeyIsRowid fits because farm_id is the whole key and an integer, which SQLite can use as the
// rowid itself; the four tables below have two-column keys and use ImplicitRowid. An insert must
// supply the id, owner, name and type of the farm. The manager, time zone, primary produce and
// both market prices are NotNull too, but fall back to 1, "UTC", 1, 0.5 and 0.3 when left out. A
// stored 0.5 therefore does not show whether a price was entered or defaulted. The unit columns
// have no default, so a reader must handle a farm with no unit chosen.
TOLVANE_TABLE(Farm, FarmsCompanion, FarmsTable, "farms", TOLVANE_FARMS, KeyIsRowid)

// `primary_caretaker` is the `staff_id` of the caretaker in `staffs` of the same farm.
#define TOLVANE_BUILDINGS(C)                                                                                \
    C(buildingId, "building_id", Integer, NotNull, Key, none)                                               \
    C(buildingName, "building_name", Text, NotNull, NoKey, none)                                            \
    C(pathId, "path_id", Integer, Nullable, NoKey, none)                                                    \
    C(primaryCaretaker, "primary_caretaker", Integer, NotNull, NoKey, defaultTo(1))                         \
    C(overallCapacity, "overall_capacity", Integer, Nullable, NoKey, none)                                  \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Building, BuildingsCompanion, BuildingsTable, "buildings", TOLVANE_BUILDINGS, ImplicitRowid)

#define TOLVANE_SECTIONS(C)                                                                                 \
    C(sectionId, "section_id", Integer, NotNull, Key, none)                                                 \
    C(sectionName, "section_name", Text, NotNull, NoKey, none)                                              \
    C(pathId, "path_id", Integer, Nullable, NoKey, none)                                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Section, SectionsCompanion, SectionsTable, "sections", TOLVANE_SECTIONS, ImplicitRowid)

#define TOLVANE_COOPS(C)                                                                                    \
    C(coopId, "coop_id", Integer, NotNull, Key, none)                                                       \
    C(coopName, "coop_name", Text, NotNull, NoKey, none)                                                    \
    C(pathId, "path_id", Integer, Nullable, NoKey, none)                                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Coop, CoopsCompanion, CoopsTable, "coops", TOLVANE_COOPS, ImplicitRowid)

// A place in the farm's hierarchy; path id 1 is the farm level itself.
#define TOLVANE_PATHS(C)                                                                                    \
    C(pathId, "path_id", Integer, NotNull, Key, none)                                                       \
    C(buildingId, "building_id", Integer, Nullable, NoKey, none)                                            \
    C(sectionId, "section_id", Integer, Nullable, NoKey, none)                                              \
    C(coopId, "coop_id", Integer, Nullable, NoKey, none)                                                    \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Path, PathsCompanion, PathsTable, "paths", TOLVANE_PATHS, ImplicitRowid)

} // namespace tolvane::db
