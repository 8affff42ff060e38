#pragma once

// The body of adding a batch of animals to a flock: the staged batches with the chosen animal type, whether the
// batch shares one date of birth and that date.

#include "database/rows/typerow.h"
#include "flocks/addanimalsformdata.h"

#include <QtCore/QDate>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tolvane::flocks {

/// New animals at one location, as the placement step staged them (with a date per location only).
using StagedBatch = AssignmentEntry;

/// The calendar days from 1970-01-01 to `date`: the batch date's number on the wire. Counted on the calendar, so a
/// summer date in a zone whose 1970 offset differs does not lose a day (as subtracting local midnights would).
qint64 daysSince1970(const QDate &date);

/// {"animals": [{"pathId", "number", ["dateOfBirth": "yyyy-MM-ddT00:00:00.000"], "animalTypeId": id or null}],
///  "useBatchDOB": bool, "batchDateOfBirth": days since 1970 or null}. The batch date goes whenever one was chosen,
/// also with the switch off.
nlohmann::json addAnimalsPayload(std::span<const StagedBatch> batches, std::optional<qint64> animalTypeId,
                                 bool useBatchDOB, std::optional<QDate> batchDate);

/// The animals staged in all batches.
qint64 stagedTotal(std::span<const StagedBatch> batches);

/// The farm's animal type that a name typed on the page stands for (any case): preferably one of the flock type
/// `flockTypeName`, else any animal type of that name (the farm keeps one type per name and category). None when
/// the farm has none: it is to be created first.
std::optional<qint64> animalTypeNamed(std::span<const db::TypeRow> types, const QString &flockTypeName,
                                      const QString &name);

/// The draft of a new custom animal type named `name` belonging to the flock type `flockTypeName` (its detail).
db::TypeRow customAnimalTypeDraft(const QString &name, const QString &flockTypeName);

} // namespace tolvane::flocks
