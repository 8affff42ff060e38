/*
 * Turns the JSON reply of an operation into a SyncResult without touching the database. Entity
 * lists pass from JSON value to payload, to bytes, to a decoder. A list that does not decode is
 * left out and its kind noted in undecodableKinds, while a plain value of the wrong type raises an
 * error and ends the parse. Deleted keys are gathered from three places of the reply into one
 * ordered map, where a later place replaces an earlier one. The list macro of the header drives
 * parsing, hasData and syncResultKinds, so a new list reaches all three.
 */
#include "sync/syncresult.h"

#include "wire/decodeerror.h"
#include "wire/entitydecoders.h"
#include "wire/payload.h"

#include <QtCore/QCborValue>

#include <array>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tolvane::sync {

namespace {

// Gives readPayloadBytes one input type whatever form the list has. Null never arrives here,
// because readEntityListField has already returned for it.
wire::Payload replyPayloadOf(const nlohmann::json &value)
{
    if (value.is_string()) // base64 text, the usual form: no detour through CBOR
        return wire::Payload(QCborValue(QString::fromStdString(value.get<std::string>())));
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(value);
    return wire::Payload(QCborValue::fromCbor(QByteArray(reinterpret_cast<const char *>(cbor.data()),
                                                         qsizetype(cbor.size()))));
}

// Three outcomes rather than a bool, so that readKind can tell a list that was not sent from one
// whose rows were lost.
enum class ListRead { Absent, Rows, Undecodable };

// The rows under `key`: absent for a missing key, null, or a payload without bytes; undecodable when the
// payload is in no byte form or one of its items fails.
template<typename Companion, typename Decoder>
ListRead readEntityListField(const nlohmann::json &reply, const char *key, Decoder decode,
                             std::optional<std::vector<Companion>> &out)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return ListRead::Absent;
    const wire::Payload payload = replyPayloadOf(*it);
    const std::optional<QByteArray> bytes = wire::readPayloadBytes(payload);
    if (!bytes)
        return ListRead::Undecodable;
    if (bytes->isEmpty())
        return ListRead::Absent;
    // `out` is assigned after the decoder has returned, so a list that fails halfway leaves no
    // partial rows behind.
    try {
        std::vector<Companion> rows = decode(wire::Payload(*bytes));
        // Keeps the rule that a list which is present has at least one row.
        if (rows.empty())
            return ListRead::Absent;
        out = std::move(rows);
        return ListRead::Rows;
    } catch (const std::exception &) {
        return ListRead::Undecodable;
    }
}

// Reads the main key, then the alternate if the main one gave no rows. With "types" undecodable
// and "customTypes" good, the rows are taken and nothing is reported. With "types" undecodable and
// "customTypes" missing, the kind stays undecodable.
template<typename Companion, typename Decoder>
void readKind(const nlohmann::json &reply, const char *key, const char *alternate, Decoder decode,
              std::optional<std::vector<Companion>> &out, QStringList &undecodable)
{
    ListRead read = readEntityListField<Companion>(reply, key, decode, out);
    if (read != ListRead::Rows && *alternate) {
        const ListRead second = readEntityListField<Companion>(reply, alternate, decode, out);
        // An absent alternate must not hide a main list that failed, so the second outcome counts
        // if it brought rows or the first was plainly absent.
        if (second == ListRead::Rows || read == ListRead::Absent)
            read = second;
    }
    // The main key is noted even when the alternate failed, because the applier looks kinds up by
    // that name.
    if (read == ListRead::Undecodable)
        undecodable.append(QString::fromLatin1(key));
}

struct DeletedIdsKey {
    const char *replyKey;
    const char *kind;
};

// The flat reply keys and the kind each one stands for. The array size must match the rows: with
// fewer rows the remaining entries would hold null pointers, which parseDeletedIds would pass to
// find().
constexpr std::array<DeletedIdsKey, 24> kDeletedIdsKeys{{
    {"deletedFarmIds", "farms"},
    {"deletedBuildingIds", "buildings"},
    {"deletedSectionIds", "sections"},
    {"deletedCoopIds", "coops"},
    {"deletedFlockIds", "flocks"},
    {"deletedAnimalIds", "animals"},
    {"deletedStaffIds", "staff"},
    {"deletedPathIds", "paths"},
    {"deletedTypeIds", "types"},
    {"deletedAccountIds", "accounts"},
    {"deletedTransactionIds", "transactions"},
    {"deletedInventoryIds", "inventories"},
    {"deletedItemMovementIds", "itemMovements"},
    {"deletedActivityMasterIds", "activityMasters"},
    {"deletedActivityCompletionIds", "activityCompletions"},
    {"deletedFeedProduceWeightReportIds", "feedProduceWeightReports"},
    {"deletedMedicationApplicationIds", "medicationApplications"},
    {"deletedFarmVisitIds", "farmVisits"},
    {"deletedDataReportIds", "dataReports"},
    {"deletedProduceSaleIds", "produceSales"},
    {"deletedAnimalFeedProduceWeightDirects", "animalFeedProduceWeightDirects"},
    {"deletedDailyHealthStatuses", "dailyHealthStatuses"},
    {"deletedDailySanitationStatuses", "dailySanitationStatuses"},
    {"deletedMortalityReports", "mortalityReports"},
}};

// Keeps empty arrays out of the map, and so stops an empty list from replacing a filled one read
// earlier.
bool isNonEmptyArray(const nlohmann::json &value)
{
    return value.is_array() && !value.empty();
}

// Takes kind names as the reply spells them, so alternates such as "staffs" can enter the map. A
// repeated kind is replaced, not joined: "deletedFarmIds" [1] followed by "deleted_ids" {"farms":
// [2, 3]} leaves farms with [2, 3], in its first place.
void copyNestedLists(const nlohmann::json &reply, const char *key, DeletedKeys &out)
{
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_object())
        return;
    for (const auto &[kind, ids] : it->items())
        if (isNonEmptyArray(ids))
            out.set(QString::fromStdString(kind), ids);
}

// A value read without conversion: absent when missing or null, a type error when of another type.
template<typename Check>
const nlohmann::json *plainValue(const nlohmann::json &reply, const char *key, Check isRightType,
                                 const char *expected)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return nullptr;
    if (!isRightType(*it))
        throw SyncResultTypeError(std::string("\"") + key + "\" is not " + expected);
    // Points into `reply`, so it is valid only while that object lives unchanged.
    return &*it;
}

} // namespace

SyncResult SyncResult::parse(const SyncResponse &response)
{
    const nlohmann::json &reply = response.data;
    if (!reply.is_object())
        throw SyncResultTypeError("the reply is not a JSON object");
    SyncResult result;
// For the types entry this expands to readKind<db::TypesCompanion>(reply, "types", "customTypes",
// &wire::decodeTypeList, result.types, result.undecodableKinds).
#define TOLVANE_SYNC_RESULT_READ(member, key, alternate, Decoder, Companion)                                \
    readKind<db::Companion>(reply, key, alternate, &wire::decode##Decoder##List, result.member,             \
                            result.undecodableKinds);
    TOLVANE_SYNC_RESULT_LISTS(TOLVANE_SYNC_RESULT_READ)
#undef TOLVANE_SYNC_RESULT_READ

    if (const auto it = reply.find("farmWidgetInsights"); it != reply.end() && it->is_array())
        result.farmWidgetInsights = it->get<std::vector<nlohmann::json>>();
    result.deletedKeys = parseDeletedIds(response);

    const auto isObject = [](const nlohmann::json &v) { return v.is_object(); };
    if (const auto *v = plainValue(reply, "message", [](const auto &j) { return j.is_string(); }, "text"))
        result.message = QString::fromStdString(v->template get<std::string>());
    if (const auto *v = plainValue(reply, "success", [](const auto &j) { return j.is_boolean(); }, "a boolean"))
        result.success = v->template get<bool>();
    // The JSON number 3 is accepted, but 3.0 is a float and raises the type error.
    if (const auto *v = plainValue(reply, "count", [](const auto &j) { return j.is_number_integer(); }, "an integer"))
        result.count = v->template get<qint64>();
    if (const auto *v = plainValue(reply, "aggregatedValues", isObject, "an object"))
        result.aggregatedValues = *v;
    if (const auto *v = plainValue(reply, "inventoryChanges", isObject, "an object"))
        result.inventoryChanges = *v;
    result.reply = reply;
    return result;
}

// Returns an empty map for a reply that is no object, where parse raises.
DeletedKeys SyncResult::parseDeletedIds(const SyncResponse &response)
{
    DeletedKeys out;
    const nlohmann::json &reply = response.data;
    if (!reply.is_object())
        return out;
    // Flat keys enter in table order, whatever their order in the reply. Deletions later run in
    // the order of this map.
    for (const DeletedIdsKey &entry : kDeletedIdsKeys)
        if (const auto it = reply.find(entry.replyKey); it != reply.end() && isNonEmptyArray(*it))
            out.set(QString::fromLatin1(entry.kind), *it);
    copyNestedLists(reply, "deleted_ids", out);
    copyNestedLists(reply, "deletedRows", out);
    return out;
}

// Message, success, count and the two value objects do not count as data, so a reply with nothing
// else gives false.
bool SyncResult::hasData() const
{
    bool any = false;
#define TOLVANE_SYNC_RESULT_ANY(member, key, alternate, Decoder, Companion) any = any || member.has_value();
    TOLVANE_SYNC_RESULT_LISTS(TOLVANE_SYNC_RESULT_ANY)
#undef TOLVANE_SYNC_RESULT_ANY
    return any || !undecodableKinds.isEmpty() || farmWidgetInsights.has_value() || hasDeletions();
}

// Farms [1] and coops [4, 5] give 3. The array test is needed because deletedKeys is a public
// field that can be filled without parsing.
std::size_t SyncResult::deletedIdCount() const
{
    std::size_t total = 0;
    for (const auto &[kind, ids] : deletedKeys.entries())
        total += ids.is_array() ? ids.size() : 0;
    return total;
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const QStringList &syncResultKinds()
{
    static const QStringList kinds = [] {
        QStringList out;
#define TOLVANE_SYNC_RESULT_KIND(member, key, alternate, Decoder, Companion) out.append(QString::fromLatin1(key));
        TOLVANE_SYNC_RESULT_LISTS(TOLVANE_SYNC_RESULT_KIND)
#undef TOLVANE_SYNC_RESULT_KIND
        return out;
    }();
    return kinds;
}

} // namespace tolvane::sync
