// Farm visits, item movements, sanitation, medication, daily health and inventory rows.
#include "wirebytes.h"

#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/dailysanitationstatus.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/medicationapplication.pb.h"

#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::listOf;
using test::WireBytes;
using test::with;
namespace pb = tolvane::devserver;

TEST(FarmVisitDecoder, FollowsItsFieldTable)
{
    using R = db::FarmVisitsCompanion;
    pb::FarmVisit v;
    v.set_visit_id(7);
    v.set_visit_date(2001);
    v.set_visitor_type_id(2);
    v.set_visitor_name("Vet");
    v.set_visitor_contact("555");
    v.set_purpose("check-up");
    v.set_scope_type_id(3);
    // The ids come out as decimal text joined by commas in the order they were added, here
    // "3,10,12".
    for (int id : {3, 10, 12})
        v.add_scope_ids(id);
    v.set_arrival_time(36000);
    v.set_departure_time(39600);
    v.set_authorized_by(4);
    v.set_farm_id(12);
    v.set_created_at(1);
    v.set_updated_at(2);
    pb::FarmVisit bare;
    bare.set_visit_id(7);
    // An id alone still sets date, name and farm, to 0, an empty text and 0; the other columns
    // stay unset. The cases below lay their one difference over this row.
    const R bareRow{.visitId = 7, .visitDate = 0, .visitorName = u""_s, .farmId = 0};

    // Fields 2 and 9 both get -5, and only the date keeps it. For field 8 each run replaces the
    // one before, so {1, 2} then {9} gives "9". In the last case the bytes after the tag are 1 and
    // 42: the 1 is taken as a run of one byte, and that byte is the id 42.
    test::expectRows<R>(
        {
            {"every field", encode(v),
             {.visitId = 7, .visitDate = 2001, .visitorTypeId = 2, .visitorName = u"Vet"_s,
              .visitorContact = u"555"_s, .purpose = u"check-up"_s, .scopeTypeId = 3, .scopeIds = u"3,10,12"_s,
              .arrivalTime = 36000, .departureTime = 39600, .authorizedBy = 4, .farmId = 12, .createdAt = 1,
              .updatedAt = 2}},
            {"only field 1", encode(bare), bareRow},
            // The date is NOT NULL: day 0 (the default) and the days before it are dates like any other.
            {"a negative date is kept, a negative time unset",
             WireBytes(encode(bare)).varint(2, -5).varint(9, -5).build(),
             with(bareRow, [](R &r) { r.visitDate = -5; })},
            {"the second occurrence of the ids replaces the first",
             WireBytes(encode(bare)).packed(8, {1, 2}).packed(8, {9}).build(),
             with(bareRow, [](R &r) { r.scopeIds = u"9"_s; })},
            // Read as a packed run whatever the wire type: the varint is the run's length.
            {"ids under a varint tag are read as a run", WireBytes(encode(bare)).varint(8, 1).rawVarint(42).build(),
             with(bareRow, [](R &r) { r.scopeIds = u"42"_s; })},
        },
        [](const QByteArray &b) { return decodeFarmVisit(b); },
        [](const QByteArray &b) { return decodeFarmVisitList(b); });

    pb::FarmVisit second = bare;
    second.set_visit_id(8);
    // Two messages with different ids show that the rows keep the order of the list and stay
    // apart; run together, they would come to one row with id 8.
    const auto rows = decodeFarmVisitList(listOf({encode(bare), encode(second)}));
    // The checks below index both rows, so a wrong count must end the test.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].visitId.value(), 7);
    EXPECT_EQ(rows[1].visitId.value(), 8);
}

TEST(ItemMovementDecoder, FollowsItsFieldTable)
{
    using R = db::ItemMovementsCompanion;
    pb::ItemMovement m;
    m.set_movement_id(1);
    m.set_movement_date(2002);
    m.set_item_type_id(2);
    m.set_quantity(2.5);
    m.set_from_scope_type_id(3);
    m.set_from_scope_id(4);
    m.set_to_scope_type_id(5);
    m.set_to_scope_id(6);
    m.set_external_destination_name("Depot");
    m.set_external_receiver_name("Sam");
    m.set_external_receiver_contact("777");
    m.set_delivery_verification_code(4321);
    m.set_status_id(7);
    m.set_moved_by(8);
    m.set_notes("boxed");
    m.set_farm_id(12);
    m.set_created_at(9);
    m.set_updated_at(10);
    // The creator is separate from moved_by. The values 11 and 8 differ, so a mix-up of the two
    // columns would show.
    m.set_created_by(11);
    // Date and farm are set to 0 without being sent. The quantity is missing from this row, which
    // makes it the expected result for the rejected quantities.
    const R bare{.movementId = 1, .movementDate = 0, .farmId = 0};

    // A quantity is stored when it is above zero: 2.5 is kept, 0.0 and -2.5 are not. The crafted
    // cases put the number into field 4 directly, so 0.0 really is in the bytes and must still be
    // dropped. Inventory quantities follow another rule and keep a negative number.
    test::expectRows<R>(
        {
            {"every field; created_by from field 19, no current location", encode(m),
             {.movementId = 1, .movementDate = 2002, .itemTypeId = 2, .quantity = 2.5, .fromScopeTypeId = 3,
              .fromScopeId = 4, .toScopeTypeId = 5, .toScopeId = 6, .externalDestinationName = u"Depot"_s,
              .externalReceiverName = u"Sam"_s, .externalReceiverContact = u"777"_s,
              .deliveryVerificationCode = 4321, .statusId = 7, .movedBy = 8, .createdBy = 11, .notes = u"boxed"_s,
              .farmId = 12, .createdAt = 9, .updatedAt = 10}},
            {"quantity 0.0 is unset", WireBytes().varint(1, 1).real(4, 0.0).build(), bare},
            {"quantity -2.5 is unset", WireBytes().varint(1, 1).real(4, -2.5).build(), bare},
        },
        [](const QByteArray &b) { return decodeItemMovement(b); },
        [](const QByteArray &b) { return decodeItemMovementList(b); });
}

TEST(DailySanitationStatusDecoder, FollowsItsFieldTable)
{
    using R = db::DailySanitationStatusesCompanion;
    pb::DailySanitationStatus s;
    s.set_sanitation_date(2003);
    s.set_scope_type_id(2);
    // Each scope has an id list and a bitmask with values of its own, so a field that lands in the
    // column of another scope is noticed.
    s.add_cleaned_buildings_ids(1);
    s.set_cleaned_buildings_bitmask("\x01");
    s.add_cleaned_sections_ids(2);
    s.set_cleaned_sections_bitmask("\x02");
    s.add_cleaned_coops_ids(3);
    s.set_cleaned_coops_bitmask("\x04");
    s.add_cleaned_animals_ids(4);
    s.add_cleaned_animals_ids(9);
    // The bytes fit the ids 4 and 9 if an id stands for bit id - 1, lowest byte first: 4 is bit 3
    // of the first byte, 0x08, and 9 is bit 0 of the second, 0x01. The expected row has the same
    // two bytes in the same order.
    s.set_cleaned_animals_bitmask(std::string("\x08\x01", 2));
    s.set_cleaned_by(5);
    s.set_farm_id(12);
    s.set_created_at(6);
    s.set_updated_at(7);
    pb::DailySanitationStatus dayZero;
    dayZero.set_sanitation_date(0);
    dayZero.set_farm_id(12);
    // Only the date and the farm are set; id lists, bitmasks, scope type and cleaner have no
    // default and stay unset.
    const R dayZeroRow{.sanitationDate = 0, .farmId = 12};

    // The two kinds of field differ under a wrong wire type. Ids sent as a varint are skipped, and
    // field 11 behind them is still read, so the skip must consume exactly that value. A bitmask
    // ignores the wire type: after the tag, 1 is its length and 0x05 its single byte.
    test::expectRows<R>(
        {
            {"every field", encode(s),
             {.sanitationDate = 2003, .scopeTypeId = 2, .cleanedBuildingsIds = u"1"_s,
              .cleanedBuildingsBitmask = QByteArray("\x01"), .cleanedSectionsIds = u"2"_s,
              .cleanedSectionsBitmask = QByteArray("\x02"), .cleanedCoopsIds = u"3"_s,
              .cleanedCoopsBitmask = QByteArray("\x04"), .cleanedAnimalsIds = u"4,9"_s,
              .cleanedAnimalsBitmask = QByteArray("\x08\x01", 2), .cleanedBy = 5, .farmId = 12, .createdAt = 6,
              .updatedAt = 7}},
            // The date is a key of its table and NOT NULL: day 0 is a date like any other.
            {"day 0 is kept", encode(dayZero), dayZeroRow},
            {"ids with varint wire type are skipped and reading goes on",
             WireBytes(encode(dayZero)).varint(3, 1).varint(11, 5).build(),
             with(dayZeroRow, [](R &r) { r.cleanedBy = 5; })},
            {"an empty bitmask is unset", WireBytes(encode(dayZero)).bytes(4, {}).build(), dayZeroRow},
            {"a bitmask is read as length and bytes whatever the wire type",
             WireBytes(encode(dayZero)).tag(6, 0).rawVarint(1).raw("\x05").build(),
             with(dayZeroRow, [](R &r) { r.cleanedSectionsBitmask = QByteArray("\x05"); })},
        },
        [](const QByteArray &b) { return decodeDailySanitationStatus(b); },
        [](const QByteArray &b) { return decodeDailySanitationStatusList(b); });
}

TEST(MedicationApplicationDecoder, FollowsItsFieldTable)
{
    using R = db::MedicationApplicationsCompanion;
    pb::MedicationApplication m;
    m.set_application_id(1);
    m.set_application_date(2004);
    m.set_medication_id(2);
    m.set_dosage(3);
    m.add_treated_animals_ids(4);
    m.add_treated_animals_ids(9);
    // By the numbering that fits the sanitation data, 0x08 stands for id 4 alone, while the id
    // list has 4 and 9. Both are expected as sent, so neither column may be worked out from the
    // other.
    m.set_treated_animals_bitmask("\x08");
    m.set_administered_by(5);
    m.set_farm_id(12);
    m.set_created_at(6);
    m.set_updated_at(7);
    m.add_building_ids(4);
    m.add_building_ids(9);
    m.add_section_ids(10);
    m.add_coop_ids(11);
    // These three bytes and the 0x08 of the treated animals all differ, so a bitmask stored under
    // the wrong scope is noticed.
    m.set_building_bitmask("\x01");
    m.set_section_bitmask("\x02");
    m.set_coop_bitmask("\x03");
    const R bare{.applicationId = 1, .applicationDate = 0, .farmId = 0};

    // Fields 5 and 11 are both id lists, and a plain varint in either is skipped, not read as a
    // list of one. A date written out as 0 gives the same row as a date that is missing.
    test::expectRows<R>(
        {
            {"every field", encode(m),
             {.applicationId = 1, .applicationDate = 2004, .medicationId = 2, .dosage = 3, .buildingIds = u"4,9"_s,
              .sectionIds = u"10"_s, .coopIds = u"11"_s, .buildingBitmask = QByteArray("\x01"),
              .sectionBitmask = QByteArray("\x02"), .coopBitmask = QByteArray("\x03"),
              .treatedAnimalsIds = u"4,9"_s, .treatedAnimalsBitmask = QByteArray("\x08"), .administeredBy = 5,
              .farmId = 12, .createdAt = 6, .updatedAt = 7}},
            {"ids need wire type 2", WireBytes().varint(1, 1).varint(5, 4).varint(11, 4).build(), bare},
            {"a zero date is kept", WireBytes().varint(1, 1).varint(2, 0).build(), bare},
        },
        [](const QByteArray &b) { return decodeMedicationApplication(b); },
        [](const QByteArray &b) { return decodeMedicationApplicationList(b); });
}

TEST(DailyHealthStatusDecoder, SetsEveryColumnButTheIds)
{
    using R = db::DailyHealthStatusesCompanion;
    pb::DailyHealthStatus h;
    h.set_report_date(2005);
    h.set_ill_animal_count(2);
    h.add_affected_animals_ids(3);
    h.add_affected_animals_ids(4);
    // The ids 3 and 4 would be bits 2 and 3, 0x04 + 0x08 = 0x0C.
    h.set_affected_animals_bitmask("\x0C");
    h.set_illness_type_counts_json(R"({"1":2})");
    h.set_symptoms_notes_json(R"({"3":"cough"})");
    h.set_treatment_status_json(R"({"3":"open"})");
    h.set_farm_id(12);
    h.set_created_at(1);
    h.set_updated_at(2);
    pb::DailyHealthStatus onlyFarm;
    onlyFarm.set_farm_id(5);
    // This decoder fills far more than the others in this file: the bitmask is set to empty bytes
    // and both times to 0, where the others leave such columns unset. The id list is the one
    // column left out.
    const R onlyFarmRow{.reportDate = 0, .illAnimalCount = 0, .affectedAnimalsBitmask = QByteArray(),
                        .illnessTypeCountsJson = u"{}"_s, .symptomsNotesJson = u"{}"_s,
                        .treatmentStatusJson = u"{}"_s, .farmId = 5, .createdAt = 0, .updatedAt = 0};

    // A JSON column becomes {} when its field is missing but stays empty when an empty text was
    // sent, so the decoder has to act on the presence of the field, not on the length of the text.
    test::expectRows<R>(
        {
            {"every field", encode(h),
             {.reportDate = 2005, .illAnimalCount = 2, .affectedAnimalsIds = u"3,4"_s,
              .affectedAnimalsBitmask = QByteArray("\x0C"), .illnessTypeCountsJson = uR"({"1":2})"_s,
              .symptomsNotesJson = uR"({"3":"cough"})"_s, .treatmentStatusJson = uR"({"3":"open"})"_s,
              .farmId = 12, .createdAt = 1, .updatedAt = 2}},
            {"only field 8: defaults everywhere, no ids", encode(onlyFarm), onlyFarmRow},
            {"ids need wire type 2", WireBytes(encode(onlyFarm)).varint(3, 3).build(), onlyFarmRow},
            {"an empty JSON text is kept as sent", WireBytes(encode(onlyFarm)).text(5, "").build(),
             with(onlyFarmRow, [](R &r) { r.illnessTypeCountsJson = u""_s; })},
        },
        [](const QByteArray &b) { return decodeDailyHealthStatus(b); },
        [](const QByteArray &b) { return decodeDailyHealthStatusList(b); });
}

// Name, quantity and farm are set even when missing; item type, location, expiry, cost, notes and
// times are not.
TEST(InventoryDecoder, FollowsItsFieldTable)
{
    pb::Inventory i;
    i.set_inventory_id(1);
    i.set_item_type_id(2);
    i.set_item_name("Feed bag");
    // An item movement drops a negative quantity, whereas here -4 must arrive as -4.
    i.set_quantity(-4);
    i.set_location("Shed");
    i.set_expiry_date(2400);
    i.set_unit_cost(12.75);
    i.set_notes("25 kg");
    i.set_farm_id(12);
    i.set_created_at(3);
    i.set_updated_at(4);
    pb::Inventory bare;
    bare.set_inventory_id(1);
    // The cost is set to 0.0 and the expected row has no unitCost, so a zero cost reads the same
    // as an unknown one.
    bare.set_unit_cost(0.0);
    test::expectRows<db::InventoriesCompanion>(
        {
            {"every field; a quantity is an integer, set also when negative", encode(i),
             {.inventoryId = 1, .itemTypeId = 2, .itemName = u"Feed bag"_s, .quantity = -4, .location = u"Shed"_s,
              .expiryDate = 2400, .unitCost = 12.75, .notes = u"25 kg"_s, .farmId = 12, .createdAt = 3,
              .updatedAt = 4}},
            {"no name, no quantity: still set", encode(bare),
             {.inventoryId = 1, .itemName = u""_s, .quantity = 0, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeInventory(b); },
        [](const QByteArray &b) { return decodeInventoryList(b); });
}
