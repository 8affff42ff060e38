// Farms, buildings, sections, coops and paths: every column set, unset or defaulted as its field table says.
#include "wirebytes.h"

#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"

#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::RowCase;
using test::WireBytes;
using test::with;
namespace pb = tolvane::devserver;

namespace {

/// A structural system as field 5 frames it: a varint length, then the text.
std::string framed(const std::string &text)
{
    // The length is a single byte, which is a valid varint up to 127, so longer texts must not be
    // passed in. "Free range" has ten characters and becomes the byte 0x0A and the text; an empty
    // text becomes one zero byte.
    return static_cast<char>(text.size()) + text;
}

// Holds the columns that a farm gets even when the message lacks them; the rest stay unset. The
// cases below start from this row, so changing a default in the decoder means changing it here as
// well.
db::FarmsCompanion farmDefaults(qint64 farmId)
{
    db::FarmsCompanion row;
    row.farmId = farmId;
    row.organicCertification = false;
    row.farmManager = 1;
    row.timezone = u"UTC"_s;
    row.primaryProduceId = 1;
    row.produceMarketPrice = 0.5;
    row.feedMarketPrice = 0.3;
    return row;
}

// Pairs with fullFarmRow(): each setter here has its column there, and the two must be changed
// together.
pb::Farm fullFarm()
{
    pb::Farm f;
    f.set_farm_id(12);
    f.set_farm_owner("Ada");
    f.set_farm_name("Hill farm");
    f.set_farm_type("Poultry");
    // The text ends up framed twice, once by the message as a record of field 5 and once inside
    // that record. The expected column has neither length.
    f.add_structural_system(framed("Free range"));
    f.set_location("Kent");
    f.set_ventilation_details("Natural");
    f.set_livestock_count(420);
    f.set_organic_certification(true);
    f.set_created_at(100);
    f.set_updated_at(200);
    f.set_farm_manager(3);
    f.set_timezone("Europe/London");
    f.set_primary_produce_id(4);
    f.add_secondary_produce_ids(5);
    f.add_secondary_produce_ids(6);
    f.set_weight_unit(7);
    f.set_volume_unit(8);
    f.set_temperature_unit(9);
    f.set_area_unit(10);
    f.set_length_unit(11);
    f.set_currency_id(12);
    f.set_produce_market_price(1.75);
    f.set_feed_market_price(0.25);
    f.set_deleted_at(300);
    f.set_last_ai_analysis_date(400);
    f.set_last_ai_analysis_status("done");
    f.set_ai_analysis_session_id("s-1");
    return f;
}

db::FarmsCompanion fullFarmRow()
{
    // Starts from an empty row instead of farmDefaults(), so a column forgotten below fails the
    // comparison and is not covered by a default.
    db::FarmsCompanion r;
    r.farmId = 12;
    r.farmOwner = u"Ada"_s;
    r.farmName = u"Hill farm"_s;
    r.farmType = u"Poultry"_s;
    r.structuralSystem = u"Free range"_s;
    r.location = u"Kent"_s;
    r.ventilationDetails = u"Natural"_s;
    r.livestockCount = 420;
    r.organicCertification = true;
    r.createdAt = 100;
    r.updatedAt = 200;
    r.farmManager = 3;
    r.timezone = u"Europe/London"_s;
    r.primaryProduceId = 4;
    r.secondaryProduceIds = u"5,6"_s;
    r.weightUnit = 7;
    r.volumeUnit = 8;
    r.temperatureUnit = 9;
    r.areaUnit = 10;
    r.lengthUnit = 11;
    r.currencyId = 12;
    r.produceMarketPrice = 1.75;
    r.feedMarketPrice = 0.25;
    r.deletedAt = 300;
    r.lastAiAnalysisDate = 400;
    r.lastAiAnalysisStatus = u"done"_s;
    r.aiAnalysisSessionId = u"s-1"_s;
    return r;
}

// Takes the message by value, so an edit does not leak into later cases that start from the same
// message.
template<typename Message, typename Edit>
QByteArray encodeWith(Message message, Edit &&edit)
{
    edit(message);
    return encode(message);
}

} // namespace

TEST(FarmDecoder, FollowsItsFieldTable)
{
    using R = db::FarmsCompanion;
    pb::Farm onlyId;
    onlyId.set_farm_id(7);
    // Zeros meet two kinds of column here. Manager, primary produce and both prices take the sent
    // 0 in place of their defaults, and the timezone does not fall back to UTC. Owner, livestock
    // count, creation time, weight unit and deletion time stay unset.
    pb::Farm zeros;
    zeros.set_farm_id(0);
    zeros.set_farm_owner("");
    zeros.set_livestock_count(0);
    zeros.set_organic_certification(false);
    zeros.set_created_at(0);
    zeros.set_farm_manager(0);
    zeros.set_timezone("");
    zeros.set_primary_produce_id(0);
    zeros.set_weight_unit(0);
    zeros.set_produce_market_price(0.0);
    zeros.set_feed_market_price(0.0);
    zeros.set_deleted_at(0);

    // Some cases check more than their name says. In the one on later occurrences the id goes from
    // 7 to 8, and a livestock count of 5 followed by 0 ends up unset, not 5. Field 33 is 32 + 1,
    // so a decoder that kept just the low five bits of the number would take it for the farm id
    // and store 1.
    const std::vector<RowCase<R>> cases = {
        {"only the id: the defaults", encode(onlyId), farmDefaults(7)},
        {"every field", encode(fullFarm()), fullFarmRow()},
        {"zeros sent explicitly", encode(zeros), with(farmDefaults(0), [](R &r) {
             // These are the columns where a sent zero differs from a missing field: without the
             // field they would be 1, UTC, 1, 0.5 and 0.3.
             r.farmManager = 0;
             r.timezone = {};
             r.primaryProduceId = 0;
             r.produceMarketPrice = 0.0;
             r.feedMarketPrice = 0.0;
         })},
        {"negative counts and times leave their columns unset", encodeWith(onlyId, [](pb::Farm &f) {
             // A count, a time and an id are each given a negative value, and none of them may
             // reach the row or disturb the defaults.
             f.set_livestock_count(-3);
             f.set_created_at(-1);
             f.set_currency_id(-9);
         }), farmDefaults(7)},
        {"structural systems joined in record order", encodeWith(onlyId, [](pb::Farm &f) {
             // Records of field 5 add up, joined by a comma, whereas for the packed field 15 the
             // last record replaces the earlier ones.
             f.add_structural_system(framed("Barn"));
             f.add_structural_system(framed("Free range"));
         }), with(farmDefaults(7), [](R &r) { r.structuralSystem = u"Barn,Free range"_s; })},
        {"an empty structural system still counts", encodeWith(onlyId, [](pb::Farm &f) {
             // The record holds just the zero length byte. It must set the column to an empty
             // text, which differs from the unset column of a farm without any record.
             f.add_structural_system(framed(""));
         }), with(farmDefaults(7), [](R &r) { r.structuralSystem = u""_s; })},
        {"structural system with varint wire type is skipped",
         WireBytes().varint(1, 7).varint(5, 3).build(), farmDefaults(7)},
        {"the last packed record of field 15 counts",
         WireBytes().varint(1, 7).packed(15, {4, 5}).packed(15, {6}).build(),
         with(farmDefaults(7), [](R &r) { r.secondaryProduceIds = u"6"_s; })},
        {"an empty packed record leaves the ids unset",
         WireBytes().varint(1, 7).packed(15, {4}).packed(15, {}).build(), farmDefaults(7)},
        {"field 15 with varint wire type is skipped", WireBytes().varint(1, 7).varint(15, 4).build(),
         farmDefaults(7)},
        {"prices take eight bytes whatever the wire type",
         WireBytes().varint(1, 7).tag(22, 0).raw(test::realBytes(1.25)).build(),
         with(farmDefaults(7), [](R &r) { r.produceMarketPrice = 1.25; })},
        {"text read as length and bytes under a varint tag", WireBytes().varint(1, 7).tag(3, 0).rawVarint(2).raw("Oz").build(),
         with(farmDefaults(7), [](R &r) { r.farmName = u"Oz"_s; })},
        {"a later occurrence replaces an earlier one",
         WireBytes().varint(1, 7).text(3, "Old").text(3, "New").varint(8, 5).varint(8, 0).varint(1, 8).build(),
         with(farmDefaults(8), [](R &r) { r.farmName = u"New"_s; })},
        {"unknown, zero and out-of-range field numbers are skipped",
         WireBytes().varint(0, 5).varint(1, 7).text(24, "x").real(28, 2.0).varint(33, 1).varint(63, 1).tag(40, 3)
             .tag(40, 4).build(),
         farmDefaults(7)},
        {"UTF-8 text, malformed bytes replaced",
         WireBytes().varint(1, 7).bytes(3, "\xC3\xA9").bytes(2, "a\xFF").build(), with(farmDefaults(7), [](R &r) {
             // The bytes C3 A9 form one character, U+00E9. The lone FF turns into U+FFFD while the
             // letter before it survives, so a malformed byte costs neither the text nor the row.
             r.farmName = u"\u00E9"_s;
             r.farmOwner = u"a\uFFFD"_s;
         })},
        {"a varint cut short ends the message", WireBytes().varint(1, 7).varint(8, 9).raw("\x58\x80").build(),
         with(farmDefaults(7), [](R &r) { r.livestockCount = 9; })},
    };
    // In the last case 0x58 is 11 * 8 + 0, the tag of field 11 as a varint, and 0x80 announces
    // another byte that never comes. Decoding ends there without an error, and what was read
    // before it, the id and the count of 9, is kept.
    test::expectRows(cases, [](const QByteArray &b) { return decodeFarm(b); },
                     [](const QByteArray &b) { return decodeFarmList(b); });
}

TEST(StructureDecoders, FollowTheirFieldTables)
{
    pb::Building building;
    building.set_building_id(3);
    building.set_building_name("Barn A");
    building.set_path_id(9);
    building.set_farm_id(12);
    building.set_created_at(1);
    building.set_updated_at(2);
    building.set_primary_caretaker(5);
    building.set_overall_capacity(800);
    db::BuildingsCompanion buildingRow{.buildingId = 3, .buildingName = u"Barn A"_s, .pathId = 9,
                                       .primaryCaretaker = 5, .overallCapacity = 800, .farmId = 12, .createdAt = 1,
                                       .updatedAt = 2};
    // Carries the id and the farm alone, and the expected row then names caretaker 1 and an empty
    // name.
    pb::Building bareBuilding;
    bareBuilding.set_building_id(3);
    bareBuilding.set_farm_id(12);
    // Adds three zeros to the sparse message. They are not treated alike: caretaker 0 replaces the
    // default of 1, while path 0 and capacity 0 leave their columns unset.
    pb::Building zeroBuilding = bareBuilding;
    zeroBuilding.set_primary_caretaker(0);
    zeroBuilding.set_path_id(0);
    zeroBuilding.set_overall_capacity(0);
    test::expectRows<db::BuildingsCompanion>(
        {
            {"every field", encode(building), buildingRow},
            {"no name, no caretaker: defaults", encode(bareBuilding),
             {.buildingId = 3, .buildingName = u""_s, .primaryCaretaker = 1, .farmId = 12}},
            {"caretaker 0 is set, path and capacity 0 are not", encode(zeroBuilding),
             {.buildingId = 3, .buildingName = u""_s, .primaryCaretaker = 0, .farmId = 12}},
        },
        [](const QByteArray &b) { return decodeBuilding(b); }, [](const QByteArray &b) { return decodeBuildingList(b); });

    pb::Section section;
    section.set_section_id(4);
    section.set_section_name("North");
    section.set_path_id(10);
    section.set_farm_id(12);
    section.set_created_at(5);
    section.set_updated_at(6);
    // A path id of 0 counts as no path, so the column is unset. The farm id is missing altogether
    // and still set to 0.
    pb::Section bareSection;
    bareSection.set_section_id(4);
    bareSection.set_path_id(0);
    test::expectRows<db::SectionsCompanion>(
        {
            {"every field", encode(section),
             {.sectionId = 4, .sectionName = u"North"_s, .pathId = 10, .farmId = 12, .createdAt = 5, .updatedAt = 6}},
            {"missing name and farm are set to defaults", encode(bareSection),
             {.sectionId = 4, .sectionName = u""_s, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeSection(b); }, [](const QByteArray &b) { return decodeSectionList(b); });

    pb::Coop coop;
    coop.set_coop_id(5);
    coop.set_coop_name("Coop 1");
    coop.set_path_id(11);
    coop.set_farm_id(12);
    // The negative creation time must be dropped without touching the update time beside it, which
    // is kept as 8.
    coop.set_created_at(-4);
    coop.set_updated_at(8);
    test::expectRows<db::CoopsCompanion>(
        {
            {"every field, a negative time unset", encode(coop),
             {.coopId = 5, .coopName = u"Coop 1"_s, .pathId = 11, .farmId = 12, .updatedAt = 8}},
        },
        [](const QByteArray &b) { return decodeCoop(b); }, [](const QByteArray &b) { return decodeCoopList(b); });

    pb::Path path;
    path.set_path_id(6);
    path.set_building_id(3);
    path.set_section_id(4);
    path.set_coop_id(5);
    path.set_farm_id(12);
    path.set_created_at(1);
    path.set_updated_at(2);
    // A path without building, section or coop: those three columns must be unset and not 0, so
    // that the row does not point at an id 0.
    pb::Path farmLevel;
    farmLevel.set_path_id(1);
    farmLevel.set_farm_id(12);
    test::expectRows<db::PathsCompanion>(
        {
            {"every field", encode(path),
             {.pathId = 6, .buildingId = 3, .sectionId = 4, .coopId = 5, .farmId = 12, .createdAt = 1,
              .updatedAt = 2}},
            {"fields 1 and 5 only", encode(farmLevel), {.pathId = 1, .farmId = 12}},
        },
        [](const QByteArray &b) { return decodePath(b); }, [](const QByteArray &b) { return decodePathList(b); });
}
