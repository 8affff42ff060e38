#pragma once

// Deleting local rows together with the rows that depend on them, each deletion in one transaction.

#include "database/farmdatabase.h"

namespace tolvane::db {

/// Every row of every table that belongs to the farm, the farm row itself included.
void deleteFarmData(FarmDatabase &db, qint64 farmId);
/// Every row of every table that belongs to a farm other than those of `keep`, in one transaction; rows of
/// no farm stay. Then notifyChanged.
void deleteFarmsOtherThan(FarmDatabase &db, const std::vector<qint64> &keep);

/// Deletes one row after the rows that depend on it: an activity master's completions; an account's
/// transactions and the transfers into it; an animal's direct reports and the activity masters scoped to it;
/// a flock's animals and scoped activity masters; the scoped activity masters of a coop, section or building.
/// Scoped masters stay where the farm has no scope type of that name. Then notifyChanged.
void deleteWithDependents(FarmDatabase &db, const ActivityMastersTable &table, qint64 activityId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const AccountsTable &table, qint64 accountId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const AnimalsTable &table, qint64 animalId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const FlocksTable &table, qint64 flockId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const CoopsTable &table, qint64 coopId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const SectionsTable &table, qint64 sectionId, qint64 farmId);
void deleteWithDependents(FarmDatabase &db, const BuildingsTable &table, qint64 buildingId, qint64 farmId);

/// Marks the account of that farm inactive and changes nothing else, its transactions included: the server
/// keeps a soft-deleted account for the history that refers to it. Returns the rows changed (0 when the farm has
/// no such account), then notifyChanged.
qint64 softDeleteAccount(FarmDatabase &db, qint64 farmId, qint64 accountId);

/// A flock after the server deleted it: the activity masters scoped to it, its animals, then the flock, in
/// one transaction. The animals' own direct reports and scoped masters stay.
void deleteFlockWithAnimals(FarmDatabase &db, qint64 flockId, qint64 farmId);

} // namespace tolvane::db
