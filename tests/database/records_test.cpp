// Records and partial rows as values: equality, hashing, text forms, column maps and row mapping.
#include "database/rows/tables.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// createdAt is left null on purpose, so that a test can set it to 0 and see the difference.
Section northWing()
{
    return Section{.sectionId = 3, .sectionName = u"North wing"_s, .pathId = 7, .farmId = 12, .createdAt = {},
                   .updatedAt = 5};
}

// The blob and the id text agree: 05 has its bits 0 and 2 set, which stand for the ids 1 and 3.
// The byte count is passed to QByteArray so that the content does not depend on a closing zero.
DailyHealthStatus healthDay()
{
    return DailyHealthStatus{.reportDate = 400,
                             .illAnimalCount = 2,
                             .affectedAnimalsIds = u"1,3"_s,
                             .affectedAnimalsBitmask = QByteArray("\x05", 1),
                             .illnessTypeCountsJson = u"{}"_s,
                             .symptomsNotesJson = {},
                             .treatmentStatusJson = {},
                             .farmId = 12,
                             .createdAt = 1,
                             .updatedAt = 2};
}

Flock flock()
{
    return Flock{.flockId = 1, .flockName = u"Layers"_s, .flockTypeId = 4, .initialAnimalCount = 100,
                 .currentAnimalCount = 98, .deathRate = 0.02, .farmId = 12, .createdAt = 10, .updatedAt = 11};
}

} // namespace

TEST(RecordEquality, CopiesAreEqualAndHashAlikeWhileAnyChangedFieldMakesThemDiffer)
{
    const Section a = northWing();
    const Section copy = a;
    EXPECT_EQ(a, a);
    EXPECT_EQ(a, copy);
    EXPECT_EQ(a.hash(), copy.hash());

    // Each entry changes one field, and together they touch all six fields of the record. A field
    // added to Section needs an entry here, or equality could ignore it unnoticed.
    const std::vector<std::function<void(Section &)>> changes = {
        [](Section &s) { s.sectionId = 4; },
        [](Section &s) { s.sectionName = u"north wing"_s; }, // no case folding
        [](Section &s) { s.sectionName = u"North wing "_s; }, // no trimming
        [](Section &s) { s.pathId = std::nullopt; },
        [](Section &s) { s.farmId = 13; },
        [](Section &s) { s.createdAt = 0; }, // null against 0
        [](Section &s) { s.updatedAt = 6; },  // the bookkeeping fields count too
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A new copy for each change keeps an earlier change from hiding one that has no effect.
        Section changed = a;
        changes[i](changed);
        EXPECT_NE(a, changed) << "change #" << i;
        // Different records may share a hash in principle; for these fixed values a difference
        // shows that the changed field takes part in it.
        EXPECT_NE(a.hash(), changed.hash()) << "change #" << i;
    }
}

TEST(RecordEquality, NullDiffersFromZeroFromEmptyTextAndFromFalse)
{
    // isAlive stays null here, which means no value was given and must not be read as false.
    Animal base{.animalId = 1, .farmId = 12};
    Animal withFalse = base;
    withFalse.isAlive = false;
    EXPECT_NE(base, withFalse);

    Staff staff{.staffId = 1, .name = u"Ana"_s, .isActive = true, .farmId = 12};
    Staff withEmptyRole = staff;
    // Assigning even a null QString fills the optional, so the role now holds an empty text and is
    // no longer null.
    withEmptyRole.role = QString();
    EXPECT_NE(staff, withEmptyRole);

    Flock f = flock();
    Flock zeroCount = f;
    f.currentAnimalCount = std::nullopt;
    // Zero animals is a value of its own, distinct from a count that was not given.
    zeroCount.currentAnimalCount = 0;
    EXPECT_NE(f, zeroCount);
}

TEST(RecordEquality, RealsCompareByNumericValue)
{
    Flock a = flock();
    Flock b = flock();
    a.deathRate = 0.0;
    // The two zeros differ in their sign bit but are numerically equal. Equal records must hash
    // alike, or a hashed set could hold both, so the hash cannot be taken from the raw bits alone.
    b.deathRate = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    Flock nan = flock();
    nan.deathRate = std::numeric_limits<double>::quiet_NaN();
    const Flock nanCopy = nan;
    // NaN is not equal to itself, so a plain comparison of fields would fail here. A record must
    // be equal to itself all the same, while a copy that holds a NaN counts as different.
    EXPECT_EQ(nan, nan); // the very same record
    EXPECT_NE(nan, nanCopy);
}

TEST(RecordEquality, BlobsCompareByContent)
{
    const DailyHealthStatus a = healthDay();
    DailyHealthStatus sameBytes = healthDay();
    sameBytes.affectedAnimalsBitmask = QByteArray(1, '\x05'); // another byte array, same bytes
    EXPECT_EQ(a, sameBytes);
    EXPECT_EQ(a.hash(), sameBytes.hash());

    DailyHealthStatus nullBlob = healthDay();
    DailyHealthStatus emptyBlob = healthDay();
    nullBlob.affectedAnimalsBitmask = std::nullopt;
    emptyBlob.affectedAnimalsBitmask = QByteArray();
    // An empty blob is a stored value without bytes, and null is no value, so the two must stay
    // apart.
    EXPECT_NE(nullBlob, emptyBlob);

    DailyHealthStatus longer = healthDay();
    // The added zero byte sets no further bit, so both masks name the same ids, yet the records
    // differ: bytes and length are compared, not the meaning. The explicit length of 2 keeps the
    // zero byte from being cut off.
    longer.affectedAnimalsBitmask = QByteArray("\x05\x00", 2);
    EXPECT_NE(a, longer);
}

TEST(RecordHash, DependsOnFieldOrderAndWorksInHashedSets)
{
    // The same values in other fields give another hash.
    const Path p1{.pathId = 1, .buildingId = 2, .sectionId = 3, .coopId = {}, .farmId = 9};
    // The values 2 and 3 have changed places between buildingId and sectionId. A hash that merely
    // added up the fields would give both paths the same result.
    const Path p2{.pathId = 1, .buildingId = 3, .sectionId = 2, .coopId = {}, .farmId = 9};
    EXPECT_NE(p1.hash(), p2.hash());
    // The second p1 is found equal to the first and is not added again, which leaves two entries.
    QSet<Path> set{p1, p2, p1};
    EXPECT_EQ(set.size(), 2);
}

TEST(RecordTextForm, PrintsEveryFieldInColumnOrder)
{
    EXPECT_EQ(northWing().toString(), u"Section(sectionId: 3, sectionName: North wing, pathId: 7, farmId: 12, "
                                      u"createdAt: null, updatedAt: 5)"_s);
}

TEST(RecordTextForm, PrintsRealsBooleansBlobsAndTextsAsTheyAre)
{
    DailyHealthStatus h = healthDay();
    // The length is given because the last byte is zero. In the text below, ff must print as 255,
    // so bytes are taken as unsigned.
    h.affectedAnimalsBitmask = QByteArray("\x05\xff\x00", 3);
    h.symptomsNotesJson = u"a, b)"_s; // printed unchanged: the text form is not meant to be read back
    EXPECT_EQ(h.toString(), u"DailyHealthStatus(reportDate: 400, illAnimalCount: 2, affectedAnimalsIds: 1,3, "
                            u"affectedAnimalsBitmask: [5, 255, 0], illnessTypeCountsJson: {}, symptomsNotesJson: "
                            u"a, b), treatmentStatusJson: null, farmId: 12, createdAt: 1, updatedAt: 2)"_s);
    // An empty blob prints as a pair of brackets, a null one as the word null, so the text keeps
    // the two apart.
    h.affectedAnimalsBitmask = QByteArray();
    EXPECT_TRUE(h.toString().contains(u"affectedAnimalsBitmask: [],"_s));

    struct Case {
        double value;
        QString printed;
    };
    // A whole real keeps its ".0" and so can be told from an integer, and negative zero keeps its
    // sign. 100000.0 is written out in full, while 1e21 takes the exponent form.
    for (const Case &c : {Case{2.0, u"2.0"_s}, Case{0.25, u"0.25"_s}, Case{0.1, u"0.1"_s}, Case{-0.0, u"-0.0"_s},
                          Case{100000.0, u"100000.0"_s}, Case{-3.5, u"-3.5"_s}, Case{1e21, u"1e+21"_s},
                          Case{std::numeric_limits<double>::quiet_NaN(), u"NaN"_s}}) {
        Flock f = flock();
        f.deathRate = c.value;
        // The comma closes the searched text, so a longer number such as 0.1000001 would not pass
        // for 0.1.
        EXPECT_TRUE(f.toString().contains(u"deathRate: "_s + c.printed + u","_s)) << f.toString().toStdString();
    }

    const Staff s{.staffId = 1, .name = u"Ana"_s, .isWholeFarmAssigned = true, .isActive = false, .farmId = 2};
    EXPECT_TRUE(s.toString().contains(u"isWholeFarmAssigned: true, "_s));
    EXPECT_TRUE(s.toString().contains(u"isActive: false, "_s));
}

TEST(CompanionTextForm, DistinguishesAbsentFromPresentNull)
{
    // A member of a partial row has three states: left out as sectionName is, present with null as
    // pathId is, or present with a value.
    const SectionsCompanion c{.sectionId = 3, .pathId = sql::null, .farmId = 12};
    EXPECT_EQ(c.toString(),
              u"SectionsCompanion(sectionId: Value(3), sectionName: Value.absent(), pathId: Value(null), farmId: "
              u"Value(12), createdAt: Value.absent(), updatedAt: Value.absent(), rowid: Value.absent())"_s);
    // farms has no separate rowid: its partial row ends with its last column.
    EXPECT_TRUE(FarmsCompanion{}.toString().endsWith(u"deletedAt: Value.absent())"_s));
}

TEST(CompanionEquality, FollowsTheColumnMap)
{
    const CoopsCompanion a{.coopId = 1, .farmId = 2};
    CoopsCompanion b{.coopId = 1, .farmId = 2};
    // Both equality and hash must leave this member out. If just one of them used it, two equal
    // partial rows could have different hashes.
    b.rowid = 99; // rowid never reaches the column map
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A present null puts path_id into the column map and an absent member does not, so the two
    // partial rows differ.
    EXPECT_NE(a, (CoopsCompanion{.coopId = 1, .pathId = sql::null, .farmId = 2}));
}

TEST(ColumnMap, PartialRowGivesItsPresentMembersInColumnOrder)
{
    EXPECT_TRUE(SectionsCompanion{}.columnMap().isEmpty());

    const SectionsCompanion cleared{.sectionId = 3, .pathId = sql::null, .farmId = 12};
    const auto map = cleared.columnMap();
    // section_name has no key because the member is absent, while path_id has one although its
    // value is null.
    EXPECT_EQ(map.keys(), (QStringList{u"section_id"_s, u"path_id"_s, u"farm_id"_s}));
    EXPECT_TRUE(map.find("path_id")->isNull());
    EXPECT_EQ(cleared.columnMap(), map); // asked again, the same map

    // Booleans stay booleans in the map and bind as 1 or 0.
    const AnimalsCompanion unhealthy{.isHealthy = false, .updatedAt = 5};
    EXPECT_EQ(unhealthy.columnMap().keys(), (QStringList{u"is_healthy"_s, u"updated_at"_s}));
    EXPECT_EQ(*unhealthy.columnMap().find("is_healthy"), sql::Value(false));

    const auto sync = EntitySyncsCompanion::withValues(u"staff"_s, 77, 12);
    EXPECT_EQ(sync.columnMap().keys(), (QStringList{u"entity_table"_s, u"last_modified"_s, u"farm_id"_s}));
    // The high-volume flag is the last argument and may be left out, but in the map its column
    // stands before farm_id, since the keys follow the column order and not the order of the
    // arguments.
    const auto highVolume = EntitySyncsCompanion::withValues(u"staff"_s, 77, 12, true);
    EXPECT_EQ(highVolume.columnMap().keys(),
              (QStringList{u"entity_table"_s, u"last_modified"_s, u"is_high_volume"_s, u"farm_id"_s}));
    EXPECT_TRUE(highVolume.rowid.isAbsent());
}

TEST(ColumnMap, RecordGivesItsNotNullColumnsAndTheNullableOnesThatHoldAValue)
{
    const Section noPath{.sectionId = 3, .sectionName = u"N"_s, .farmId = 12};
    // A record leaves a null path_id out of its map, unlike a partial row, which keeps a null that
    // was set. Going through a record's map therefore cannot carry a null to the column.
    EXPECT_EQ(noPath.columnMap().keys(), (QStringList{u"section_id"_s, u"section_name"_s, u"farm_id"_s}));
    Section withPath = noPath;
    withPath.pathId = 7;
    EXPECT_EQ(withPath.columnMap().keys(),
              (QStringList{u"section_id"_s, u"section_name"_s, u"path_id"_s, u"farm_id"_s}));
    const Staff s{.staffId = 1, .name = u"Ana"_s, .isActive = false, .farmId = 2};
    // False is a value and keeps its key; only null leads to a column being left out.
    EXPECT_EQ(*s.columnMap().find("is_active"), sql::Value(false));
}

TEST(MapRow, ReadsTheKeysOfItsPrefixOnly)
{
    const BuildingsTable buildings;
    // The row holds building_id both bare and with the prefix, with different values, so reading
    // the wrong key shows as 99 instead of 5.
    const auto row = sql::Row::fromEntries({
        {"building_id", 99}, // a bare name is ignored when a prefix is given
        {"b.building_id", 5},
        {"b.building_name", u"Barn"_s},
        {"b.primary_caretaker", 1},
        {"b.farm_id", 12},
        {"b.path_id", sql::null},
    });
    // The prefix is given without the dot; the mapping looks for "b.building_id" and the like.
    const Building b = buildings.mapRow(row, u"b");
    EXPECT_EQ(b.buildingId, 5);
    EXPECT_EQ(b.buildingName, u"Barn"_s);
    EXPECT_EQ(b.pathId, std::nullopt);
    EXPECT_EQ(b.overallCapacity, std::nullopt); // missing key reads as null

    EXPECT_THROW(buildings.mapRow(row), sql::MapRowError); // without prefix: "building_name" is missing
}

TEST(MapRow, ConvertsStoredValuesAndRefusesNullInNotNullColumns)
{
    const FarmsTable farms;
    // Only the two values under test are parameters. The rest of the row is valid, so an error can
    // come from these two alone.
    auto farmRow = [](sql::Value timezone, sql::Value organic) {
        return sql::Row::fromEntries({{"farm_id", 1},
                                      {"farm_owner", u"u1"_s},
                                      {"farm_name", u"Hill"_s},
                                      {"farm_type", u"mixed"_s},
                                      {"organic_certification", organic},
                                      {"farm_manager", 1},
                                      {"timezone", timezone},
                                      {"primary_produce_id", 1},
                                      {"produce_market_price", 1}, // an integer read as a real
                                      {"feed_market_price", 0.3}});
    };
    const Farm f = farms.mapRow(farmRow(u"UTC"_s, 1));
    EXPECT_EQ(f.organicCertification, true);
    EXPECT_EQ(f.produceMarketPrice, 1.0);
    EXPECT_EQ(farms.mapRow(farmRow(u"UTC"_s, 0)).organicCertification, false);
    EXPECT_EQ(farms.mapRow(farmRow(u"UTC"_s, 7)).organicCertification, true); // any other number is true
    // The column is nullable, so null is kept as a missing value and not turned into false.
    EXPECT_EQ(farms.mapRow(farmRow(u"UTC"_s, sql::null)).organicCertification, std::nullopt);
    // timezone may not be null, so the mapping fails instead of filling in an empty text.
    EXPECT_THROW(farms.mapRow(farmRow(sql::null, 1)), sql::MapRowError);
}

TEST(TableObjects, EqualWhenSameTableAndNameInQueries)
{
    const AccountsTable accounts;
    // An alias changes the name used in queries and leaves the name of the stored table as it is.
    const AccountsTable from = accounts.aliasedCopy(u"from_account"_s);
    const AccountsTable to = accounts.aliasedCopy(u"to_account"_s);
    EXPECT_EQ(from.nameInQueries(), u"from_account"_s);
    EXPECT_EQ(from.sqlName(), u"accounts"_s);
    EXPECT_NE(from, to);
    // The cast makes the comparison run on the base class, where the alias has to count as well.
    EXPECT_NE(static_cast<const sql::TableBase &>(from), accounts);
    // Two objects built separately are equal: what counts is the table and its name in queries,
    // not the address of the object.
    EXPECT_EQ(accounts, AccountsTable());
    // Equal table objects must also hash alike to work as keys in hashed containers.
    EXPECT_EQ(qHash(from), qHash(accounts.aliasedCopy(u"from_account"_s)));
    // Columns are qualified by the alias.
    EXPECT_EQ(from.balance().qualifiedSql(), "\"from_account\".\"balance\"");
    EXPECT_EQ(from.balance().tableName(), u"from_account"_s);
    // Tables of different kinds never compare equal, even with the same shape.
    EXPECT_NE(static_cast<const sql::TableBase &>(SectionsTable()), static_cast<const sql::TableBase &>(CoopsTable()));
}
