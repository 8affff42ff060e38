#pragma once

// The body of adding a batch of animals to a flock: the staged batches with the chosen animal type, whether the
// batch shares one date of birth and that date.

#include <QtCore/QDate>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tolvane::flocks {

/// New animals at one location, as the placement step staged them.
struct StagedBatch {
    qint64 pathId = 0;
    qint64 number = 0;
    /// With a date per location only.
    std::optional<QDate> dateOfBirth{};
};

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

} // namespace tolvane::flocks
