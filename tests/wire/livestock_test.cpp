// Activities, flocks, animals with their status bits, and types.
#include "wirebytes.h"

#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/type.pb.h"

#include "wire/animalstatus.h"
#include "wire/entitydecoders.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::wire;
using test::encode;
using test::listOf;
using test::WireBytes;
using test::with;
namespace pb = tolvane::devserver;

// The decoder fills a row in which absent fields end in one of two ways: some ids are stored as 0,
// the other columns stay without a value. The table pins which column belongs to which group, so
// moving a column from one group to the other breaks a row here. The cases are handed over with
// both the single and the list decoder.
TEST(ActivityMasterDecoder, FollowsItsFieldTable)
{
    using R = db::ActivityMastersCompanion;
    pb::ActivityMaster a;
    a.set_activity_id(1);
    a.set_activity_type_id(2);
    a.set_scope_type_id(3);
    a.set_scope_id(4);
    a.set_path_id(5);
    // The repeated ids end up in one text column, joined by commas in wire order: 5 and 8 become
    // "5,8".
    a.add_staff_ids(5);
    a.add_staff_ids(8);
    a.set_expected_execution_date(2008);
    a.set_expected_execution_time(600);
    a.set_expected_completion_time(900);
    a.set_priority_id(2);
    a.set_reported_value(1.5);
    a.set_secondary_value(3);
    a.set_value_type(1);
    a.set_repeat_frequency("\x2A");
    a.set_repeat_end_date(2100);
    a.set_notes("weekly");
    a.set_created_by(6);
    a.set_created_at(7);
    a.set_updated_at(8);
    a.set_farm_id(12);
    // A message with nothing but the farm id serves as the base for the hand-written cases below,
    // which append raw fields to its encoding and so show the effect of just those fields.
    pb::ActivityMaster onlyFarm;
    onlyFarm.set_farm_id(9);
    // These five ids are 0 although the message never sets them. Every column not named here, such
    // as pathId, staffIds or createdAt, is expected to have no value at all, which is not the same
    // as 0.
    const R onlyFarmRow{.activityId = 0, .activityTypeId = 0, .scopeTypeId = 0, .scopeId = 0, .priorityId = 0,
                        .farmId = 9};

    // Packed staff records do not add up: {5, 8} followed by {2} leaves "2", not "5,8,2". An empty
    // repeat pattern and a reported value of 0.0 are present on the wire here, yet give the same
    // row as if they were absent. Fields 21 and 40 have to be stepped over by their wire type, one
    // a varint and one a text, without changing the row.
    test::expectRows<R>(
        {
            {"every field", encode(a),
             {.activityId = 1, .activityTypeId = 2, .scopeTypeId = 3, .scopeId = 4, .pathId = 5,
              .staffIds = u"5,8"_s, .expectedExecutionDate = 2008, .expectedExecutionTime = 600,
              .expectedCompletionTime = 900, .priorityId = 2, .reportedValue = 1.5, .secondaryValue = 3,
              .valueType = 1, .repeatFrequency = QByteArray("\x2A"), .repeatEndDate = 2100, .notes = u"weekly"_s,
              .createdBy = 6, .farmId = 12, .createdAt = 7, .updatedAt = 8}},
            {"only field 20", encode(onlyFarm), onlyFarmRow},
            {"a second staff record replaces the first",
             WireBytes(encode(onlyFarm)).packed(6, {5, 8}).packed(6, {2}).build(),
             with(onlyFarmRow, [](R &r) { r.staffIds = u"2"_s; })},
            {"an empty repeat pattern and a zero value are unset",
             WireBytes(encode(onlyFarm)).bytes(14, {}).real(11, 0.0).build(), onlyFarmRow},
            {"field numbers 21 and up are skipped", WireBytes(encode(onlyFarm)).varint(21, 4).text(40, "x").build(),
             onlyFarmRow},
        },
        [](const QByteArray &b) { return decodeActivityMaster(b); },
        [](const QByteArray &b) { return decodeActivityMasterList(b); });
}

// The second case matters most for a change: it fixes which zeros are kept as 0 and which turn
// into no value.
TEST(ActivityCompletionDecoder, FollowsItsFieldTable)
{
    pb::ActivityCompletion c;
    c.set_completion_id(1);
    c.set_parent_activity_id(2);
    c.set_completion_date(2009);
    c.set_completion_time(120);
    c.set_reported_value(4.5);
    c.set_secondary_value(1.5);
    c.set_value_type(2);
    c.set_reported_by(3);
    c.set_completion_percentage(80);
    c.set_farm_id(12);
    c.set_created_at(4);
    c.set_updated_at(5);
    // Time 0 and value 0.0 leave their columns without a value, so a stored row cannot tell a
    // completion at time 0 from one with no time. The parent, the percentage and the farm id are
    // never set here and still come out as 0.
    pb::ActivityCompletion bare;
    bare.set_completion_id(1);
    bare.set_completion_time(0);
    bare.set_reported_value(0.0);
    test::expectRows<db::ActivityCompletionsCompanion>(
        {
            {"every field; secondary value is a real", encode(c),
             {.completionId = 1, .parentActivityId = 2, .completionDate = 2009, .completionTime = 120,
              .reportedValue = 4.5, .secondaryValue = 1.5, .valueType = 2, .reportedBy = 3,
              .completionPercentage = 80, .farmId = 12, .createdAt = 4, .updatedAt = 5}},
            {"time 0 and value 0.0 unset; parent and percentage set", encode(bare),
             {.completionId = 1, .parentActivityId = 0, .completionPercentage = 0, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeActivityCompletion(b); },
        [](const QByteArray &b) { return decodeActivityCompletionList(b); });
}

// The two animal counts follow different rules, which is easy to lose when the decoder is edited:
// an initial count of 0 is stored as 0, while a current count of 0 leaves its column without a
// value.
TEST(FlockDecoder, FollowsItsFieldTable)
{
    pb::Flock f;
    f.set_flock_id(1);
    f.set_flock_name("Layers");
    f.set_flock_type_id(2);
    f.set_initial_animal_count(500);
    f.set_current_animal_count(480);
    f.set_death_rate(0.04);
    f.set_farm_id(12);
    f.set_created_at(3);
    f.set_updated_at(4);
    // The empty name and the death rate of 0.0 also end without a value. The flock type and the
    // farm are left out of the message and are expected as 0.
    pb::Flock zeros;
    zeros.set_flock_id(1);
    zeros.set_flock_name("");
    zeros.set_initial_animal_count(0);
    zeros.set_current_animal_count(0);
    zeros.set_death_rate(0.0);
    test::expectRows<db::FlocksCompanion>(
        {
            {"every field", encode(f),
             {.flockId = 1, .flockName = u"Layers"_s, .flockTypeId = 2, .initialAnimalCount = 500,
              .currentAnimalCount = 480, .deathRate = 0.04, .farmId = 12, .createdAt = 3, .updatedAt = 4}},
            {"empty name, zero counts and rate", encode(zeros),
             {.flockId = 1, .flockTypeId = 0, .initialAnimalCount = 0, .farmId = 0}},
        },
        [](const QByteArray &b) { return decodeFlock(b); }, [](const QByteArray &b) { return decodeFlockList(b); });
}

// The expected flags come from single bits of the status, except that healthy depends on two.
// Status 2 is healthy, but 6, which adds bit 2, is not.
TEST(AnimalStatusBits, UnfoldTheEightFlags)
{
    // alive, healthy, quarantined, vaccinated; the other four are always false.
    const struct {
        // The type is signed so that -1 can stand for all bits set. That row is alive, quarantined
        // and vaccinated but not healthy, because bit 2 is set too. 27 is 16 + 8 + 2 + 1, leaves
        // bit 2 clear and so gives all four. 224 sets only bits 5 to 7, which raise no flag.
        qint64 status;
        bool alive, healthy, quarantined, vaccinated;
    } cases[] = {
        {0, false, false, false, false},  {1, true, false, false, false},    {2, false, true, false, false},
        {6, false, false, false, false},  {4, false, false, false, false},   {27, true, true, true, true},
        {224, false, false, false, false}, {-1, true, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const auto flags = decodeAnimalStatusBits(c.status);
        // Arrays compare element by element, so the order of the names is part of the expectation
        // as well as the values.
        const std::array<AnimalStatusFlag, 8> expected = {{{u"isAlive"_s, c.alive},
                                                           {u"isHealthy"_s, c.healthy},
                                                           {u"isQuarantined"_s, c.quarantined},
                                                           {u"needsAttention"_s, false},
                                                           {u"isPregnant"_s, false},
                                                           {u"isLactating"_s, false},
                                                           {u"isReproductiveAge"_s, false},
                                                           {u"isVaccinated"_s, c.vaccinated}}};
        EXPECT_EQ(flags, expected);

        // The same status then goes through a whole animal record, which shows that the row's
        // columns get the flags that the bit function returns.
        pb::Animal a;
        a.set_animal_id(1);
        a.set_status(c.status);
        const db::AnimalsCompanion row = decodeAnimal(encode(a));
        EXPECT_EQ(row.isAlive.value(), c.alive);
        EXPECT_EQ(row.isHealthy.value(), c.healthy);
        EXPECT_EQ(row.isQuarantined.value(), c.quarantined);
        EXPECT_EQ(row.isVaccinated.value(), c.vaccinated);
        EXPECT_EQ(row.needsAttention.value(), false);
    }
}

// Beyond the plain fields, this covers a status that is missing or repeated and a birth date whose
// varint the end of the record cuts off.
TEST(AnimalDecoder, FollowsItsFieldTable)
{
    using R = db::AnimalsCompanion;
    pb::Animal a;
    a.set_animal_id(1);
    a.set_path_id(2);
    a.set_flock_id(3);
    a.set_animal_type_id(4);
    a.set_birth_date(1500);
    a.set_status(27);
    a.set_farm_id(12);
    a.set_created_at(5);
    a.set_updated_at(6);
    // A record without a status still stores false in all eight flag columns; none is left without
    // a value. The birth date is not named, so it has none.
    const R allFalse{.animalId = 1, .pathId = 0, .flockId = 0, .animalTypeId = 0, .isAlive = false,
                     .isHealthy = false, .isQuarantined = false, .needsAttention = false, .isPregnant = false,
                     .isLactating = false, .isReproductiveAge = false, .isVaccinated = false, .farmId = 0};
    // With status 27 followed by 0, the flags come from the last value alone; merging the bits of
    // both would leave the animal alive. In the cut-short case, 0x28 is the tag of field 5 with
    // wire type 0, and 0xC8 is the group 0x48 with its continuation bit set. The missing rest is
    // no error, and the birth date becomes 0x48, which is 72.
    test::expectRows<R>(
        {
            {"every field", encode(a),
             {.animalId = 1, .pathId = 2, .flockId = 3, .animalTypeId = 4, .birthDate = 1500, .isAlive = true,
              .isHealthy = true, .isQuarantined = true, .needsAttention = false, .isPregnant = false,
              .isLactating = false, .isReproductiveAge = false, .isVaccinated = true, .farmId = 12,
              .createdAt = 5, .updatedAt = 6}},
            {"no status: eight flags false", WireBytes().varint(1, 1).build(), allFalse},
            {"the last status counts", WireBytes().varint(1, 1).varint(6, 27).varint(6, 0).build(), allFalse},
            {"a varint cut short by the end keeps the bits read", WireBytes().varint(1, 1).raw("\x28\xC8").build(),
             with(allFalse, [](R &r) { r.birthDate = 0x48; })},
        },
        [](const QByteArray &b) { return decodeAnimal(b); }, [](const QByteArray &b) { return decodeAnimalList(b); });

    // A varint cut short at the end of a record that another record follows: the next record's bytes, which
    // a read ahead sees, never become part of it, whatever the number of groups read before the end.
    for (int groups = 1; groups <= 9; ++groups) {
        SCOPED_TRACE(std::to_string(groups) + " groups");
        // Each 0xFF byte carries seven one bits and announces another byte that the record does
        // not have. One group gives 127, two give 16383, and nine give the largest qint64.
        const QByteArray cutShort = WireBytes().varint(1, 1).tag(5, 0).raw(QByteArray(groups, '\xFF')).build();
        const auto rows = decodeAnimalList(test::listOf({cutShort, encode(a)}));
        // The checks below index both rows, so the test has to stop here if one is missing.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(test::sameColumns(rows[0], with(allFalse, [&](R &r) {
            r.birthDate = qint64((quint64(1) << (7 * groups)) - 1); // nine groups: 63 bits, past a signed shift
        })));
        // The second record must come out whole, which shows that the unfinished varint consumed
        // none of its bytes.
        EXPECT_EQ(rows[1].animalId.value(), 1);
        EXPECT_EQ(rows[1].updatedAt.value(), 6);
    }
}

// A value that runs past the end of a type record stops the reading without an error, and the
// fields read before it stay. Transactions behave differently: a real cut short there makes the
// list decoder throw.
TEST(TypeDecoder, EndsItsReadingAtATruncatedValue)
{
    using R = db::TypesCompanion;
    pb::Type t;
    t.set_type_id(4);
    t.set_type_name("Kilogram");
    t.set_type_type("weight_unit");
    t.set_detail("kg");
    t.set_secondary_detail(1000.0);
    t.set_is_system(true);
    t.set_farm_id(12);
    t.set_created_at(1);
    t.set_updated_at(2);
    pb::Type onlyId;
    onlyId.set_type_id(4);
    // Unlike the other rows in these tests, absent texts are stored as empty texts, and the absent
    // real and both times as 0. Only the detail column stays without a value.
    const R onlyIdRow{.typeId = 4, .typeName = u""_s, .typeType = u""_s, .secondaryDetail = 0.0,
                      .isSystem = false, .farmId = 0, .createdAt = 0, .updatedAt = 0};
    // The detail announces 10 bytes but only 3 follow. The name before it is complete and has to
    // survive.
    const QByteArray truncatedDetail = WireBytes(encode(onlyId)).text(2, "Kg").tag(4, 2).rawVarint(10).raw("abc");
    // A value of wire type 1 needs 8 bytes and gets 2, so the reading ends there. The farm id 3
    // stands in front of it and is kept.
    const QByteArray truncatedReal = WireBytes(encode(onlyId)).varint(7, 3).tag(5, 1).raw("\x01\x02");

    // An is_system of 2 counts as true, so the decoder must not compare the number with 1. In both
    // truncated cases the column of the broken value looks as if its field were absent.
    test::expectRows<R>(
        {
            {"every field", encode(t),
             {.typeId = 4, .typeName = u"Kilogram"_s, .typeType = u"weight_unit"_s, .detail = u"kg"_s,
              .secondaryDetail = 1000.0, .isSystem = true, .farmId = 12, .createdAt = 1, .updatedAt = 2}},
            {"only field 1: times set to 0", encode(onlyId), onlyIdRow},
            {"is_system 2 is true", WireBytes(encode(onlyId)).varint(6, 2).build(),
             with(onlyIdRow, [](R &r) { r.isSystem = true; })},
            {"a text past the end keeps the fields before it", truncatedDetail,
             with(onlyIdRow, [](R &r) { r.typeName = u"Kg"_s; })},
            {"a real past the end keeps the fields before it", truncatedReal,
             with(onlyIdRow, [](R &r) { r.farmId = 3; })},
        },
        [](const QByteArray &b) { return decodeType(b); }, [](const QByteArray &b) { return decodeTypeList(b); });

    // The list goes on with the next record.
    const auto rows = decodeTypeList(listOf({truncatedDetail, encode(t)}));
    // The announced 10 bytes would reach beyond the first record. The next record is still found,
    // because its start follows from the length of the record before it and not from where the
    // reading inside stopped.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].typeName.value(), u"Kilogram"_s);
}
