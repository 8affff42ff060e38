// The entity list dispatcher, and what every decoder does with empty, truncated and malformed input.
#include "wirebytes.h"

#include "devserver/proto/farm.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"

#include "wire/entitydispatcher.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::listOf;
using test::WireBytes;
namespace pb = tolvane::devserver;
using K = EntityKind;

namespace {

// A small valid farm record, used where a test needs a good item next to a broken one.
QByteArray farmMessage(qint64 id)
{
    pb::Farm f;
    f.set_farm_id(id);
    f.set_farm_name("Hill");
    return encode(f);
}

/// One name per kind, from the server's own table keys.
const std::map<K, QString> &serverKeys()
{
    // Built once and returned by reference. The tests that loop over it cover just the kinds
    // listed, so a new kind needs a row here to be tested.
    static const std::map<K, QString> keys = {
        {K::Farm, u"farms"_s}, {K::Type, u"types"_s}, {K::Building, u"buildings"_s}, {K::Section, u"sections"_s},
        {K::Coop, u"coops"_s}, {K::Flock, u"flocks"_s}, {K::Animal, u"animals"_s}, {K::Account, u"accounts"_s},
        {K::Transaction, u"transactions"_s}, {K::Staff, u"staff"_s}, {K::Path, u"paths"_s},
        {K::Inventory, u"inventories"_s}, {K::ActivityMaster, u"activities_master"_s},
        {K::ActivityCompletion, u"activity_completions"_s},
        {K::FeedProduceWeightReport, u"feed_and_produce_weight_reports"_s},
        {K::AnimalFeedProduceWeightDirect, u"animal_feed_and_produce_weight_direct"_s},
        {K::DailyHealthStatus, u"daily_health_status"_s}, {K::MedicationApplication, u"medication_applications"_s},
        {K::DailySanitationStatus, u"daily_sanitation_status"_s}, {K::ItemMovement, u"item_movements"_s},
        {K::FarmVisit, u"farm_visits"_s}, {K::MortalityReport, u"mortality_reports"_s},
        {K::ProduceSale, u"produce_sales"_s}, {K::DataReport, u"data_reports"_s},
        {K::FarmWidgetInsight, u"farm_widget_insights"_s}, {K::EntitySync, u"entity_syncs"_s},
    };
    return keys;
}

} // namespace

TEST(EntityNames, AcceptOnlyTheListedNamesInAnyCasing)
{
    // Several names may lead to one kind: "ACTIVITY" and "activities" both give ActivityMaster,
    // and "illnessreports" gives MedicationApplication.
    const std::pair<const char16_t *, K> accepted[] = {
        {u"animal", K::Animal}, {u"Flocks", K::Flock}, {u"ACTIVITY", K::ActivityMaster},
        {u"activities", K::ActivityMaster}, {u"activity_completion", K::ActivityCompletion},
        {u"feedAndProduceReports", K::FeedProduceWeightReport},
        {u"animal_feed_and_produce_weight_direct", K::AnimalFeedProduceWeightDirect},
        {u"Inventory", K::Inventory}, {u"illnessreports", K::MedicationApplication},
        {u"sanitation_reports", K::DailySanitationStatus}, {u"FaRmS", K::Farm}, {u"staffs", K::Staff},
        {u"entity_sync", K::EntitySync}, {u"dataReports", K::DataReport},
        {u"farm_widget_insights", K::FarmWidgetInsight},
    };
    for (const auto &[name, kind] : accepted) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(entityKindForName(QString::fromUtf16(name)), kind);
    }
    // Near misses must give no kind. Spaces are not trimmed, and singular forms or underscores are
    // not worked out: "dataReports" is accepted above, yet "datareport" and "data_report" are not.
    for (const char16_t *name :
         {u" farms", u"farms ", u"datareport", u"data_report", u"farmwidgetinsight", u"farm_widget_insight",
          u"feed_and_produce_weight_report", u"animal_feed_and_produce_weight_directs", u"illness_reports", u"",
          u"farmz"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(entityKindForName(QString::fromUtf16(name)), std::nullopt);
    }
    // The server's own table keys must be accepted as names, since the decoder tests below pass
    // them straight to the dispatcher.
    for (const auto &[kind, key] : serverKeys())
        EXPECT_EQ(entityKindForName(key), kind) << key.toStdString();
}

TEST(EntityDispatcher, DecodesByNameIntoTheTablesRows)
{
    const EntityList list = decodeEntityList(u"FARMS"_s, QCborValue(listOf({farmMessage(1), farmMessage(2)})));
    ASSERT_EQ(entityKindOf(list), K::Farm);
    // The list is a variant whose first alternative belongs to no kind, so the rows of a kind sit
    // at its enum value plus one. Reordering the enum or the variant alone would break this.
    const auto &farms = std::get<1 + int(K::Farm)>(list);
    ASSERT_EQ(farms.size(), 2u);
    EXPECT_EQ(farms[1].farmId.value(), 2);
    EXPECT_EQ(tableName(K::Farm), "farms");
    // The local table name can differ from the server's key: here it is the plural
    // "daily_health_statuses", while the key is "daily_health_status".
    EXPECT_EQ(tableName(K::DailyHealthStatus), "daily_health_statuses");

    // Every payload form reaches the decoder.
    const QByteArray bytes = listOf({farmMessage(3)});
    QCborArray numbers;
    // The cast keeps bytes from 0x80 upwards as 128 to 255. A plain char may be signed and would
    // give negative numbers, which are no byte values.
    for (char b : bytes)
        numbers.append(static_cast<unsigned char>(b));
    // The same bytes as raw data, as a list of numbers, as a map of type "Buffer" holding that
    // list, and as Base64 text. Each must give the one farm.
    for (const Payload &payload :
         {Payload(bytes), Payload(numbers), Payload(QCborMap{{u"type"_s, u"Buffer"_s}, {u"data"_s, numbers}}),
          Payload(QString::fromLatin1(bytes.toBase64()))}) {
        EXPECT_EQ(rowCount(decodeEntityList(u"farm"_s, payload)), 1u);
    }
}

TEST(EntityDispatcher, TellsAFailedListFromAnEmptyOne)
{
    // The second record announces 20 bytes but 2 follow, so the list itself is cut short.
    const QByteArray truncatedSecond = WireBytes().item(farmMessage(1)).tag(1, 2).rawVarint(20).raw("\x08\x02");
    // Here the list is whole and the fault lies inside the second record, whose field 3 announces
    // 50 bytes and has 1.
    const QByteArray badItem = listOf({farmMessage(1), WireBytes().tag(3, 2).rawVarint(50).raw("x")});

    // Unknown names fail only when there are bytes to decode.
    EXPECT_EQ(decodeEntityList(u"Data_Report"_s, Payload()).index(), 0u);
    try {
        decodeEntityList(u"Data_Report"_s, listOf({farmMessage(1)}));
        ADD_FAILURE() << "no error";
    } catch (const DecodeError &e) {
        EXPECT_EQ(e.kind(), DecodeError::Kind::UnknownType);
        // The message repeats the name in the caller's casing, not in a lowered form.
        EXPECT_EQ(e.message(), u"Unknown entity type: Data_Report"_s);
    }

    // Both faults go through the three entry points: the plain one throws, the OrEmpty one gives
    // no rows, and the try form reports the error. The good first farm is dropped in each case.
    for (const QByteArray &bad : {truncatedSecond, badItem}) {
        EXPECT_THROW(decodeEntityList(u"farms"_s, bad), DecodeError);
        const EntityList none = decodeEntityListOrEmpty(u"farms"_s, bad);
        // Even after a failure the empty list keeps its kind, so a caller can still tell which
        // table it is for.
        EXPECT_EQ(entityKindOf(none), K::Farm);
        EXPECT_EQ(rowCount(none), 0u) << "never a part of a list";
        const EntityListResult result = tryDecodeEntityList(u"farms"_s, bad);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(rowCount(result.rows), 0u);
    }
    EXPECT_EQ(tryDecodeEntityList(u"farms"_s, truncatedSecond).error->kind(), DecodeError::Kind::OutOfRange);

    // The reporting form: empty payloads are lists without rows, unreadable ones and unknown names are failures.
    const EntityListResult empty = tryDecodeEntityList(u"farms"_s, QCborArray{});
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(entityKindOf(empty.rows), K::Farm);
    EXPECT_EQ(rowCount(empty.rows), 0u);
    // With nothing to decode, an unknown name passes in the reporting form as well.
    EXPECT_TRUE(tryDecodeEntityList(u"nothing"_s, Payload()).ok());
    // None of these can be turned into bytes: a list holding 2.5, text that is not Base64, a bare
    // number, and a map without the "Buffer" shape.
    for (const Payload &unreadable : {Payload(QCborArray{1, 2.5}), Payload(u"#!"_s), Payload(QCborValue(7)),
                                      Payload(QCborMap{{u"rows"_s, QCborArray{1}}})}) {
        const EntityListResult r = tryDecodeEntityList(u"farms"_s, unreadable);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error->kind(), DecodeError::Kind::UnreadablePayload);
        EXPECT_EQ(rowCount(decodeEntityListOrEmpty(u"farms"_s, unreadable)), 0u);
    }
    EXPECT_EQ(tryDecodeEntityList(u"farmz"_s, listOf({farmMessage(1)})).error->kind(),
              DecodeError::Kind::UnknownType);
    // The OrEmpty form also swallows the unknown name. With no kind to go by, it returns index 0
    // and not an empty list of some table.
    EXPECT_EQ(decodeEntityListOrEmpty(u"farmz"_s, listOf({farmMessage(1)})).index(), 0u);

    // Insight lists hide their failures from the plain form, not from the reporting one.
    pb::FarmWidgetInsight insight;
    insight.set_insight_id("a");
    // One good insight, then a record that announces 9 bytes with none left.
    const QByteArray badInsights = WireBytes().item(encode(insight)).tag(1, 2).rawVarint(9);
    // The same call throws for farms. For insights it returns no rows at all, not even the good
    // first one, so a caller that must notice the failure needs the try form.
    EXPECT_EQ(rowCount(decodeEntityList(u"farm_widget_insights"_s, badInsights)), 0u);
    EXPECT_FALSE(tryDecodeEntityList(u"farm_widget_insights"_s, badInsights).ok());
}

TEST(EveryDecoder, RejectsEmptyAndTruncatedInput)
{
    // Fields 2 and 3 are not list records, and field 1 comes with wire type 0 instead of 2. All
    // are skipped, which leaves a valid list without rows.
    const QByteArray onlyOtherRecords = WireBytes().varint(2, 5).text(3, "x").tag(1, 0).rawVarint(4).build();
    const QByteArray emptyRecord = WireBytes().tag(1, 2).rawVarint(0);
    // The record announces 5 bytes and 2 remain.
    const QByteArray recordPastTheEnd = WireBytes().tag(1, 2).rawVarint(5).raw("\x08\x01");
    // The length is -2 written as an unsigned 64-bit varint. It must be refused as out of range
    // and not move the reading position backwards.
    const QByteArray negativeLength = WireBytes().tag(1, 2).rawVarint(quint64(-2)).raw("\x08\x01");
    for (const auto &[kind, key] : serverKeys()) {
        SCOPED_TRACE(key.toStdString());
        for (const QByteArray &empty : {QByteArray(), onlyOtherRecords}) {
            const EntityListResult r = tryDecodeEntityList(key, empty);
            EXPECT_TRUE(r.ok());
            EXPECT_EQ(entityKindOf(r.rows), kind);
            EXPECT_EQ(rowCount(r.rows), 0u);
        }
        for (const QByteArray &bad : {recordPastTheEnd, negativeLength})
            EXPECT_EQ(tryDecodeEntityList(key, bad).error->kind(), DecodeError::Kind::OutOfRange);
        const EntityListResult withEmptyRecord = tryDecodeEntityList(key, emptyRecord);
        // Insights are the exception: a record of zero bytes is a row of defaults there, while the
        // other kinds refuse it as empty input.
        if (kind == K::FarmWidgetInsight) {
            EXPECT_EQ(rowCount(withEmptyRecord.rows), 1u); // a row of defaults
        } else {
            ASSERT_FALSE(withEmptyRecord.ok());
            EXPECT_EQ(withEmptyRecord.error->kind(), DecodeError::Kind::EmptyInput);
        }
    }
}

TEST(EveryDecoder, NamesItselfInTheEmptyInputError)
{
    // The names are compared exactly and follow no common style, for example "coops" beside
    // "farm", and "Account" beside "itemMovement". The insight decoder has no row because it
    // accepts empty input, as checked at the end.
    const std::pair<std::function<void()>, const char16_t *> cases[] = {
        {[] { decodeFarm({}); }, u"farm"}, {[] { decodeBuilding({}); }, u"building"},
        {[] { decodeSection({}); }, u"section"}, {[] { decodeCoop({}); }, u"coops"},
        {[] { decodePath({}); }, u"path"}, {[] { decodeStaff({}); }, u"staff"},
        {[] { decodeAccount({}); }, u"Account"}, {[] { decodeTransaction({}); }, u"Transaction"},
        {[] { decodeDataReport({}); }, u"data report"}, {[] { decodeProduceSale({}); }, u"ProduceSale"},
        {[] { decodeMortalityReport({}); }, u"MortalityReport"}, {[] { decodeEntitySync({}); }, u"EntitySync"},
        {[] { decodeFarmVisit({}); }, u"farmvisit"}, {[] { decodeItemMovement({}); }, u"itemMovement"},
        {[] { decodeDailySanitationStatus({}); }, u"Sanitation"},
        {[] { decodeMedicationApplication({}); }, u"medication"},
        {[] { decodeDailyHealthStatus({}); }, u"DailyHealthStatus"}, {[] { decodeInventory({}); }, u"inventory"},
        {[] { decodeFeedProduceWeightReport({}); }, u"FeedProduceWeightReport"},
        {[] { decodeAnimalFeedProduceWeightDirect({}); }, u"AnimalFeedProduceWeightDirect"},
        {[] { decodeActivityMaster({}); }, u"ActivityMaster"},
        {[] { decodeActivityCompletion({}); }, u"ActivityCompletion"}, {[] { decodeFlock({}); }, u"Flock"},
        {[] { decodeAnimal({}); }, u"Animal"}, {[] { decodeType({}); }, u"type"},
    };
    for (const auto &[decode, name] : cases) {
        try {
            decode();
            // Reached when a decoder returns without throwing, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << QString::fromUtf16(name).toStdString();
        } catch (const DecodeError &e) {
            EXPECT_EQ(e.kind(), DecodeError::Kind::EmptyInput);
            EXPECT_EQ(e.message(), u"Empty binary data for "_s + QString::fromUtf16(name));
        }
    }
    // Every item decoder reads every payload form: an empty JSON list is zero bytes too.
    EXPECT_THROW(decodeCoop(QCborArray{}), DecodeError);
    EXPECT_NO_THROW(decodeFarmWidgetInsight(QByteArrayView()));
}

TEST(EveryDecoder, FailsAnItemWhoseValueRunsPastTheEnd)
{
    // Each case opens with a valid id in field 1, so the failure comes from the field after it. In
    // the last one the outer length of 3 fits exactly, one byte for the inner length plus "ab",
    // but that inner length claims 9.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"text longer than what is left", WireBytes().varint(1, 1).tag(3, 2).rawVarint(10).raw("abc")},
        {"text with a negative length", WireBytes().varint(1, 1).tag(3, 2).rawVarint(quint64(-1)).raw("abc")},
        {"text with a length of 2^63", WireBytes().varint(1, 1).tag(3, 2).rawVarint(quint64(1) << 63)},
        {"real with fewer than eight bytes", WireBytes().varint(1, 1).tag(22, 1).raw("\x00\x00\x00\x00")},
        {"packed ids past the end", WireBytes().varint(1, 1).tag(15, 2).rawVarint(4).raw("\x01")},
        {"framed text past the end", WireBytes().varint(1, 1).tag(5, 2).rawVarint(3).rawVarint(9).raw("ab")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeFarm(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const DecodeError &e) {
            EXPECT_EQ(e.kind(), DecodeError::Kind::OutOfRange);
        }
        // The same bytes as the second item of a list must fail the whole list, although the first
        // farm is good.
        EXPECT_THROW(decodeFarmList(listOf({farmMessage(1), c.bytes})), DecodeError);
    }
    // A skipped field or a varint cut short ends the message quietly.
    EXPECT_NO_THROW(decodeFarm(WireBytes().varint(1, 1).tag(40, 2).rawVarint(100).raw("x").build()));
    EXPECT_NO_THROW(decodeFarm(WireBytes().varint(1, 1).tag(40, 1).raw("x").build()));
    EXPECT_NO_THROW(decodeFarm(WireBytes().varint(1, 1).tag(40, 2).rawVarint(quint64(-3)).build()));
    // Byte 0x40 is the tag of field 8 with wire type 0. Both bytes after it have the continuation
    // bit set, so the varint never finishes.
    EXPECT_NO_THROW(decodeFarm(WireBytes().varint(1, 1).raw("\x40\xFF\xFF").build()));
}
