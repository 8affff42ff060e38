/*
 * Builds the request body that adds staged animal batches, and finds or drafts the animal type
 * they can refer to. A typed name is looked up among the given type rows, and a draft row can be
 * made for a name that none of them carries. The functions share no state and work only on their
 * arguments.
 */
#include "flocks/addanimalspayload.h"

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

qint64 daysSince1970(const QDate &date)
{
    // Julian day numbers make this a plain subtraction: 1970-01-02 gives 1 and 1969-12-31 gives
    // -1.
    return date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

nlohmann::json addAnimalsPayload(std::span<const StagedBatch> batches, std::optional<qint64> animalTypeId,
                                 bool useBatchDOB, std::optional<QDate> batchDate)
{
    nlohmann::json animals = nlohmann::json::array();
    for (const StagedBatch &batch : batches) {
        nlohmann::json entry{{"pathId", batch.pathId}, {"number", batch.number}};
        // An invalid date is left out just like an absent one, as its text would be empty.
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

std::optional<qint64> animalTypeNamed(std::span<const db::TypeRow> types, const QString &flockTypeName,
                                      const QString &name)
{
    std::optional<qint64> other;
    for (const db::TypeRow &row : types) {
        // Rows with an id of 0 or less are passed over, so an unsaved draft is not taken for a
        // stored type.
        if (row.typeType != u"animal_type"_s || row.typeId <= 0 ||
            row.typeName.compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (row.detail && *row.detail == flockTypeName)
            return row.typeId;
        // The first match under another flock type is only remembered; the loop runs on because a
        // row of the wanted flock type may still follow.
        if (!other)
            other = row.typeId;
    }
    return other;
}

db::TypeRow customAnimalTypeDraft(const QString &name, const QString &flockTypeName)
{
    db::TypeRow draft;
    // Id 0 marks the row as not stored yet, which animalTypeNamed relies on to skip it.
    draft.typeId = 0;
    draft.typeName = name.trimmed();
    draft.typeType = u"animal_type"_s;
    if (!flockTypeName.isEmpty())
        draft.detail = flockTypeName;
    draft.isSystem = false;
    return draft;
}

} // namespace tolvane::flocks
