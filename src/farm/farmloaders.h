#pragma once

// The reads of the farm data store. The plain functions read through a given database object; the
// background forms run them on the background pool, each on a database object of its own over the same file,
// closed when the job ends (also after a failed query). A failure of a background job reaches the awaiting
// caller as a FarmLoadError with the cause's text.

#include "database/farmdatabase.h"
#include "engine/clock.h"
#include "farm/farmbundles.h"
#include "farm/owndatabase.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace tolvane::farm {

/// The failure of a background load, with its text.
using FarmLoadError = DatabaseJobError;

/// The day number of today's date in UTC (days since 2020-01-01), the scale of the report date columns.
qint64 todayDayNumber(const engine::Clock &clock);

/// The farm row by id, or none.
std::optional<db::Farm> loadFarmRow(db::FarmDatabase &db, qint64 farmId);
/// Structure, accounts, types, today's rows (of day `today`) and insights. Each query but the paths one falls
/// back to an empty result; a failed paths query fails the whole load.
StructureBundle loadStructure(db::FarmDatabase &db, qint64 farmId, qint64 today);
/// Living animals, flocks and staff; each query falls back to an empty list.
AnimalsFlocksStaffBundle loadAnimalsFlocksAndStaff(db::FarmDatabase &db, qint64 farmId);

QCoro::Task<std::optional<db::Farm>> loadFarmRowInBackground(db::FarmDatabaseOptions options, qint64 farmId);
QCoro::Task<StructureBundle> loadStructureBundle(db::FarmDatabaseOptions options, qint64 farmId, qint64 today);
QCoro::Task<AnimalsFlocksStaffBundle> loadAnimalsFlocksStaff(db::FarmDatabaseOptions options, qint64 farmId);

/// The three background loads a store runs (tests wrap them to hold a load back).
struct FarmDataLoaders {
    std::function<QCoro::Task<std::optional<db::Farm>>(db::FarmDatabaseOptions, qint64)> farmRow =
        &loadFarmRowInBackground;
    std::function<QCoro::Task<StructureBundle>(db::FarmDatabaseOptions, qint64, qint64)> structure =
        &loadStructureBundle;
    std::function<QCoro::Task<AnimalsFlocksStaffBundle>(db::FarmDatabaseOptions, qint64)> livestock =
        &loadAnimalsFlocksStaff;
};

/// The first staffs row of the farm with this staff id, or none.
std::optional<db::Staff> selectStaffRow(db::FarmDatabase &db, qint64 farmId, qint64 staffId);
/// The animals row of a farm with this id, none when there is none.
std::optional<db::Animal> selectAnimalRow(db::FarmDatabase &db, qint64 farmId, qint64 animalId);

} // namespace tolvane::farm
