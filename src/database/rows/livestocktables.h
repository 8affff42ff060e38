/*
 * Declares the tables for flocks and for single animals, both keyed by their own id together with
 * farm_id. An animal refers to its flock through flock_id, which is nullable, so an animal can be
 * stored without one. A lookup from animal to flock has to match farm_id as well, because flock 4
 * of farm 1 and flock 4 of farm 2 are different rows.
 */
#pragma once

// Flocks and single animals. `birth_date` is a day number; the eight status flags are true, false or null.

#include "database/sql/tabledeclaration.h"

namespace tolvane::db {

// Only the two key columns and initial_animal_count must have a value. current_animal_count and
// death_rate may be null, which is not the same as 0: arithmetic on a null in SQL gives null, so a
// sum such as initial minus current has no result for such a flock. Both key parts are needed to
// address one row.
#define TOLVANE_FLOCKS(C)                                                                                   \
    C(flockId, "flock_id", Integer, NotNull, Key, none)                                                     \
    C(flockName, "flock_name", Text, Nullable, NoKey, none)                                                 \
    C(flockTypeId, "flock_type_id", Integer, Nullable, NoKey, none)                                         \
    C(initialAnimalCount, "initial_animal_count", Integer, NotNull, NoKey, none)                            \
    C(currentAnimalCount, "current_animal_count", Integer, Nullable, NoKey, none)                           \
    C(deathRate, "death_rate", Real, Nullable, NoKey, none)                                                 \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
// ImplicitRowid is used here and for animals because each key has two columns, which SQLite cannot
// map to the rowid. In the animal table the nullable flags need a three-way test: a row whose
// is_alive is null matches neither is_alive = 1 nor is_alive = 0, so counts of the two do not have
// to add up to the number of animals.
TOLVANE_TABLE(Flock, FlocksCompanion, FlocksTable, "flocks", TOLVANE_FLOCKS, ImplicitRowid)

#define TOLVANE_ANIMALS(C)                                                                                  \
    C(animalId, "animal_id", Integer, NotNull, Key, none)                                                   \
    C(pathId, "path_id", Integer, Nullable, NoKey, none)                                                    \
    C(flockId, "flock_id", Integer, Nullable, NoKey, none)                                                  \
    C(animalTypeId, "animal_type_id", Integer, Nullable, NoKey, none)                                       \
    C(birthDate, "birth_date", Integer, Nullable, NoKey, none)                                              \
    C(isAlive, "is_alive", Boolean, Nullable, NoKey, none)                                                  \
    C(isHealthy, "is_healthy", Boolean, Nullable, NoKey, none)                                              \
    C(isQuarantined, "is_quarantined", Boolean, Nullable, NoKey, none)                                      \
    C(needsAttention, "needs_attention", Boolean, Nullable, NoKey, none)                                    \
    C(isPregnant, "is_pregnant", Boolean, Nullable, NoKey, none)                                            \
    C(isLactating, "is_lactating", Boolean, Nullable, NoKey, none)                                          \
    C(isReproductiveAge, "is_reproductive_age", Boolean, Nullable, NoKey, none)                             \
    C(isVaccinated, "is_vaccinated", Boolean, Nullable, NoKey, none)                                        \
    C(farmId, "farm_id", Integer, NotNull, Key, none)                                                       \
    C(createdAt, "created_at", Integer, Nullable, NoKey, none)                                              \
    C(updatedAt, "updated_at", Integer, Nullable, NoKey, none)
TOLVANE_TABLE(Animal, AnimalsCompanion, AnimalsTable, "animals", TOLVANE_ANIMALS, ImplicitRowid)

} // namespace tolvane::db
