/*
 * Turns a filled record into the JSON body of the create-flock request. The functions keep no
 * state and only read the record; optional ids, dates and the custom type lists are converted
 * first, then written key by key. Since ordered_json keeps insertion order, the order of the
 * assignments in createFlockPayload is the order of the keys on the wire.
 */
#include "flocks/flockpayload.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace tolvane::flocks {

namespace {

// A custom type yields null even if the record still holds an id.
ordered_json optionalId(const std::optional<qint64> &id, bool custom)
{
    if (!id || custom)
        return nullptr;
    return *id;
}

} // namespace

QString localMidnightText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s) + u"T00:00:00.000"_s;
}

ordered_json createFlockPayload(const AddAnimalsFormData &record, qint64 farmId)
{
    ordered_json details = ordered_json::array();
    for (const AssignmentEntry &entry : record.flockDetails) {
        ordered_json item{{"pathId", entry.pathId}, {"number", entry.number}};
        // An entry's date counts only while individual dates are on; otherwise the key is missing,
        // not null.
        if (record.useIndividualDates && entry.dateOfBirth)
            item["dateOfBirth"] = localMidnightText(*entry.dateOfBirth).toStdString();
        details.push_back(std::move(item));
    }
    // json and ordered_json are distinct types, so each item is carried over through its text.
    // Keys inside an item keep the sorted order nlohmann::json gave them.
    const auto list = [](const std::vector<nlohmann::json> &items) {
        ordered_json array = ordered_json::array();
        for (const nlohmann::json &item : items)
            array.push_back(ordered_json::parse(item.dump()));
        return array;
    };
    ordered_json payload;
    payload["flockName"] = record.flockName.toStdString();
    // Both branches are wrapped in ordered_json because the conditional operator needs one common
    // type.
    payload["dateAtDayOld"] = record.dateAtDayOld && !record.useIndividualDates
                                  ? ordered_json(localMidnightText(*record.dateAtDayOld).toStdString())
                                  : ordered_json(nullptr);
    payload["flockType"] = record.flockType.toStdString();
    payload["animalType"] = record.animalType.toStdString();
    payload["flockTypeId"] = optionalId(record.flockTypeId, record.isCustomFlockType);
    payload["animalTypeId"] = optionalId(record.animalTypeId, record.isCustomAnimalType);
    payload["genetics"] = record.genetics.toStdString();
    payload["totalNumberOfFlock"] = record.totalNumberOfFlock;
    payload["farmId"] = farmId;
    payload["flockDetails"] = std::move(details);
    payload["useIndividualDates"] = record.useIndividualDates;
    payload["customFlockTypes"] = list(record.customFlockTypes);
    payload["customAnimalTypes"] = list(record.customAnimalTypes);
    payload["isCustomFlockType"] = record.isCustomFlockType;
    payload["isCustomAnimalType"] = record.isCustomAnimalType;
    // A type only defined in the picker has no id yet: 0 would name no produce.
    if (record.needsPrimaryProduce && record.primaryProduceId && *record.primaryProduceId > 0)
        payload["primaryProduceId"] = *record.primaryProduceId;
    return payload;
}

} // namespace tolvane::flocks
