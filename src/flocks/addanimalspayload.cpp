#include "flocks/addanimalspayload.h"

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 daysSince1970(const QDate &date)
{
    return date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

nlohmann::json addAnimalsPayload(std::span<const StagedBatch> batches, std::optional<qint64> animalTypeId,
                                 bool useBatchDOB, std::optional<QDate> batchDate)
{
    nlohmann::json animals = nlohmann::json::array();
    for (const StagedBatch &batch : batches) {
        nlohmann::json entry{{"pathId", batch.pathId}, {"number", batch.number}};
        if (batch.dateOfBirth && batch.dateOfBirth->isValid())
            entry["dateOfBirth"] = batch.dateOfBirth->toString(u"yyyy-MM-dd'T'00:00:00.000"_s).toStdString();
        entry["animalTypeId"] = animalTypeId ? nlohmann::json(*animalTypeId) : nlohmann::json();
        animals.push_back(std::move(entry));
    }
    return nlohmann::json{{"animals", std::move(animals)},
                          {"useBatchDOB", useBatchDOB},
                          {"batchDateOfBirth", batchDate && batchDate->isValid()
                                                   ? nlohmann::json(daysSince1970(*batchDate))
                                                   : nlohmann::json()}};
}

qint64 stagedTotal(std::span<const StagedBatch> batches)
{
    qint64 total = 0;
    for (const StagedBatch &batch : batches)
        total += batch.number;
    return total;
}

} // namespace tolvane::flocks
