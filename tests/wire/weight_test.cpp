// Feed and produce weight reports and the direct records of single animals, with their quantity maps.
#include "wirebytes.h"

#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"

#include "wire/entitydecoders.h"

#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::listOf;
using test::WireBytes;
using test::with;
namespace db = tolvane::db;
namespace pb = tolvane::devserver;
namespace sql = tolvane::db::sql;

namespace {

// Appends one entry to the repeated field behind a map. Nothing looks up the key first, so the
// same key can be added twice and entries keep their order of insertion; the repeated-key case
// below depends on both.
void addEntry(google::protobuf::RepeatedPtrField<pb::QuantityEntry> *map, qint64 key, double amount)
{
    // The repeated field owns the new entry, so the pointer is just for filling it in and is not
    // deleted here.
    pb::QuantityEntry *e = map->Add();
    e->set_key(key);
    e->set_amount(amount);
}

} // namespace

// Pairs encoded messages with the rows they must give. Apart from the full record, the cases start
// from one nearly empty report and its row, so each shows the effect of a single change.
TEST(FeedProduceWeightReportDecoder, FollowsItsFieldTable)
{
    using R = db::FeedProduceWeightReportsCompanion;
    pb::FeedProduceWeightReport r;
    r.set_report_id(1);
    r.set_report_date(2006);
    r.set_scope_type_id(2);
    r.set_scope_id(3);
    addEntry(r.mutable_feed_quantities(), 3, 2.5);
    addEntry(r.mutable_feed_quantities(), 7, 1.25);
    r.set_feed_animal_count(40);
    r.set_water_volume(15000);
    addEntry(r.mutable_produce_quantities(), 12, 30);
    r.set_animal_count(41);
    // Set as 42 and expected as 42.0: the column holds a real. The value is nonzero because an
    // average of 0 comes out as null, which the bare report checks.
    r.set_avg_weight(42);
    r.set_report_time(3600);
    r.set_reported_by(4);
    r.set_farm_id(12);
    r.set_created_at(5);
    r.set_updated_at(6);
    pb::FeedProduceWeightReport bare;
    bare.set_report_id(1);
    bare.set_avg_weight(0);
    // The quantity maps are written as null here because WholeRecord for this row type does not
    // fill them. Report date, scope id and farm id are expected as 0, not null, when the message
    // leaves them out; avgWeight stays unlisted and is completed to null.
    const R bareRow{.reportId = 1, .reportDate = 0, .scopeId = 0, .feedQuantities = sql::null,
                    .produceQuantities = sql::null, .farmId = 0};
    pb::FeedProduceWeightReport repeatedKey = bare;
    addEntry(repeatedKey.mutable_feed_quantities(), 3, 2.5);
    addEntry(repeatedKey.mutable_feed_quantities(), 5, 1.0);
    // Key 3 arrives as 2.5, then key 5 as 1.0, then key 3 again as 4.0. The expected text is
    // {"3":4,"5":1}: one entry for each key, the later amount kept, whole amounts printed without
    // a decimal point.
    addEntry(repeatedKey.mutable_feed_quantities(), 3, 4.0);
    pb::FeedProduceWeightReport partialEntries = bare;
    // The missing key is tried in the feed map and the missing amount in the produce map, so one
    // message covers both defaults.
    partialEntries.add_feed_quantities()->set_amount(9.5);
    partialEntries.add_produce_quantities()->set_key(8);
    pb::FeedProduceWeightReport extremes = bare;
    // JSON object keys are strings, so -1 must appear quoted, while 1e300 stays an unquoted
    // number, written 1e+300.
    addEntry(extremes.mutable_feed_quantities(), -1, 1e300);
    addEntry(extremes.mutable_feed_quantities(), 2, -0.1);

    // Two later cases add bytes by hand to the encoded bare report. varint(5, 3) writes tag 0x28
    // and 0x03, which must leave the feed map null. The other writes field 5 as length-delimited:
    // key tag 0x0D (field 1, wire type 5) followed by varint 6, amount tag 0x10 (field 2, wire
    // type 0) followed by the eight bytes of 0.5, then a text field 3. The expected map is
    // {"6":0.5}, so the field number decides how a value is read, not its wire type.
    test::expectRows<R>(
        {
            {"every field; avg_weight as a real", encode(r),
             {.reportId = 1, .reportDate = 2006, .scopeTypeId = 2, .scopeId = 3,
              .feedQuantities = uR"({"3":2.5,"7":1.25})"_s, .feedAnimalCount = 40, .waterVolume = 15000,
              .produceQuantities = uR"({"12":30})"_s, .animalCount = 41, .avgWeight = 42.0, .reportTime = 3600,
              .reportedBy = 4, .farmId = 12, .createdAt = 5, .updatedAt = 6}},
            {"no maps: both null; avg_weight 0 unset", encode(bare), bareRow},
            {"a key that comes again replaces its amount and keeps its place", encode(repeatedKey),
             with(bareRow, [](R &e) { e.feedQuantities = uR"({"3":4,"5":1})"_s; })},
            {"an entry without key goes under 0, one without amount stores 0", encode(partialEntries),
             with(bareRow, [](R &e) {
                 e.feedQuantities = uR"({"0":9.5})"_s;
                 e.produceQuantities = uR"({"8":0})"_s;
             })},
            {"negative keys and extreme amounts keep a JSON number form", encode(extremes),
             with(bareRow, [](R &e) { e.feedQuantities = uR"({"-1":1e+300,"2":-0.1})"_s; })},
            {"an entry with varint wire type is skipped", WireBytes(encode(bare)).varint(5, 3).build(), bareRow},
            {"inside an entry: field 1 any wire type, field 2 eight bytes, others skipped",
             WireBytes(encode(bare))
                 .bytes(5, WireBytes().tag(1, 5).rawVarint(6).tag(2, 0).raw(test::realBytes(0.5)).text(3, "x"))
                 .build(),
             with(bareRow, [](R &e) { e.feedQuantities = uR"({"6":0.5})"_s; })},
        },
        [](const QByteArray &b) { return decodeFeedProduceWeightReport(b); },
        [](const QByteArray &b) { return decodeFeedProduceWeightReportList(b); });
}

// JSON has no number form for NaN or infinity, so decoding must throw instead of storing text that
// is not JSON.
TEST(FeedProduceWeightReportDecoder, FailsOnAnAmountWithoutJsonForm)
{
    for (double amount : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        pb::FeedProduceWeightReport r;
        r.set_report_id(1);
        addEntry(r.mutable_produce_quantities(), 3, amount);
        EXPECT_THROW(decodeFeedProduceWeightReport(encode(r)), DecodeError);
        // One such record fails the whole list call; no rows are returned for it.
        EXPECT_THROW(decodeFeedProduceWeightReportList(listOf({encode(r)})), DecodeError);
    }
}

// Same approach for the records of single animals. Their WholeRecord fills both quantity maps, so
// the expected rows here need not spell out null maps.
TEST(AnimalFeedProduceWeightDirectDecoder, FollowsItsFieldTable)
{
    using R = db::AnimalFeedProduceWeightDirectsCompanion;
    pb::AnimalFeedProduceWeightDirect d;
    d.set_animal_id(30);
    d.set_report_date(2007);
    addEntry(d.mutable_feed_quantities(), 4, 0.75);
    d.set_weight(12.5);
    addEntry(d.mutable_produce_quantities(), 5, 2);
    d.set_water_volume(3);
    d.set_farm_id(12);
    d.set_created_at(1);
    d.set_updated_at(2);
    pb::AnimalFeedProduceWeightDirect dayZero;
    dayZero.set_animal_id(30);
    dayZero.set_report_date(0);
    // Zero weight and zero water are expected as null, while date 0 stays 0. farm_id is not set at
    // all and is still expected as 0.
    dayZero.set_weight(0.0);
    dayZero.set_water_volume(0);

    test::expectRows<R>(
        {
            {"every field; water volume as a real", encode(d),
             {.animalId = 30, .reportDate = 2007, .feedQuantities = uR"({"4":0.75})"_s, .weight = 12.5,
              .produceQuantities = uR"({"5":2})"_s, .waterVolume = 3.0, .farmId = 12, .createdAt = 1,
              .updatedAt = 2}},
            // The date is a key of its table and NOT NULL: day 0 is a date like any other.
            {"day 0 kept; no maps, weight 0 and water 0 unset", encode(dayZero),
             {.animalId = 30, .reportDate = 0, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeAnimalFeedProduceWeightDirect(b); },
        [](const QByteArray &b) { return decodeAnimalFeedProduceWeightDirectList(b); });
}
