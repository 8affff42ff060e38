// Inserts, upserts, updates and batches on a real file: only present columns are written.
#include "fixture.h"

#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the tests share no rows. The exact
// counts below depend on that: a test expecting one row would break if another test's rows were
// still in the tables.
class Writes : public ::testing::Test {
protected:
    // The folder has to be declared before the database. Members are constructed in declaration
    // order and destroyed in reverse, so folder.options() runs on a finished folder and the
    // database is gone before the folder it lives in.
    test::DatabaseFolder folder;
    FarmDatabase db{folder.options()};

    // Loads the whole table and takes the size of the result, which is cheap for the few dozen
    // rows used here. The table type is deduced, so one helper serves each generated table.
    template<typename T>
    qint64 count(const T &table)
    {
        return db.select(table).get().size();
    }
};

// Builds the smallest section row that the tests insert successfully: id, name and farm. The other
// columns stay absent rather than null, so an upsert with this row leaves a stored pathId or
// createdAt as it was.
SectionsCompanion section(qint64 id, qint64 farm, QString name = u"North"_s)
{
    return {.sectionId = id, .sectionName = std::move(name), .farmId = farm};
}

} // namespace

TEST_F(Writes, InsertLeavesOutAbsentColumnsSoTheyTakeDefaultsOrNull)
{
    // The key is left out, so insert() has to report the one the database gave the row. The select
    // below finds the farm by that returned value, which ties the two together.
    const qint64 farmId =
        db.into(db.farms()).insert({.farmOwner = u"u1"_s, .farmName = u"Hill"_s, .farmType = u"mixed"_s});
    const Farm farm = db.select(db.farms()).where(db.farms().farmId().eq(farmId)).getSingle();
    EXPECT_GT(farm.farmId, 0); // assigned by the database
    EXPECT_EQ(farm.farmManager, 1);
    EXPECT_EQ(farm.timezone, u"UTC"_s);
    EXPECT_EQ(farm.primaryProduceId, 1);
    EXPECT_EQ(farm.produceMarketPrice, 0.5);
    EXPECT_EQ(farm.feedMarketPrice, 0.3);
    // Columns that have no default read back as an empty optional, in contrast to the defaulted
    // ones above.
    EXPECT_EQ(farm.organicCertification, std::nullopt);
    EXPECT_EQ(farm.deletedAt, std::nullopt);

    db.into(db.buildings()).insert({.buildingId = 1, .buildingName = u"Barn"_s, .farmId = farmId});
    EXPECT_EQ(db.select(db.buildings()).getSingle().primaryCaretaker, 1);
    db.into(db.types()).insert({.typeId = 1, .typeName = u"kg"_s, .typeType = u"weight_unit"_s, .farmId = farmId});
    EXPECT_FALSE(db.select(db.types()).getSingle().isSystem);
    db.into(db.staffs()).insert({.staffId = 1, .name = u"Ana"_s, .isActive = true, .farmId = farmId});
    // Three outcomes for columns that were not given: two flags read back as false, while the
    // nullable list stays null.
    const Staff staff = db.select(db.staffs()).getSingle();
    EXPECT_FALSE(staff.isWholeFarmAssigned);
    EXPECT_FALSE(staff.hasFinanceAccess);
    EXPECT_EQ(staff.assignedFlockIds, std::nullopt);
    db.into(db.produceSales())
        .insert({.saleId = 1, .saleDate = 2, .saleTime = 3, .saleQuantity = 1.5, .sellerStaffId = 1,
                 .totalAmount = 9.0, .farmId = farmId});
    EXPECT_EQ(db.select(db.produceSales()).getSingle().paidAmount, 0.0);
    db.into(db.entitySyncs()).insert(EntitySyncsCompanion::withValues(u"staff"_s, 5, farmId));
    EXPECT_EQ(db.select(db.entitySyncs()).getSingle().isHighVolume, std::nullopt); // null, not false
}

TEST_F(Writes, UpsertChangesOnlyPresentColumnsAndAPresentNullClears)
{
    // Both pathId and createdAt get a value here, so the later steps can tell a kept column from
    // one reset to null.
    db.into(db.sections()).insert({.sectionId = 3, .sectionName = u"North"_s, .pathId = 7, .farmId = 12,
                                   .createdAt = 100});

    // Absent keeps: pathId and createdAt are not in the partial row.
    db.into(db.sections()).insertOnConflictUpdate(section(3, 12, u"North wing"_s));
    Section stored = db.select(db.sections()).getSingle();
    EXPECT_EQ(stored.sectionName, u"North wing"_s);
    EXPECT_EQ(stored.pathId, 7);
    EXPECT_EQ(stored.createdAt, 100);

    // Present null clears.
    SectionsCompanion cleared = section(3, 12, u"North wing"_s);
    // Assigning sql::null makes the column present with a null value. Leaving the member alone
    // would make it absent, and the 7 stored above would survive the upsert.
    cleared.pathId = sql::null;
    db.into(db.sections()).insertOnConflictUpdate(cleared);
    stored = db.select(db.sections()).getSingle();
    EXPECT_EQ(stored.pathId, std::nullopt);
    // createdAt is still absent from the companion, so clearing its neighbour must not touch it.
    EXPECT_EQ(stored.createdAt, 100);
    EXPECT_EQ(count(db.sections()), 1);

    // Another farm's row with the same id is another row; a plain insert of a stored key conflicts.
    db.into(db.sections()).insertOnConflictUpdate(section(3, 13));
    // The key is the pair of section and farm: (3, 12) and (3, 13) are two rows, while the
    // repeated writes to (3, 12) above stayed one.
    EXPECT_EQ(count(db.sections()), 2);
    // A try block is used instead of EXPECT_THROW because the error code is examined too. FAIL()
    // returns from the test without throwing, so the handler cannot swallow it.
    try {
        db.into(db.sections()).insert(section(3, 13));
        FAIL() << "duplicate key accepted";
    } catch (const sql::SqlError &e) {
        // This is SQLite's extended code, which tells a primary key conflict from other constraint
        // failures such as NOT NULL.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

// The row already exists, so an update of pathId alone would be possible in SQL. The upsert is
// still refused, because the companion lacks sectionName and is checked as a complete new row
// would be.
TEST_F(Writes, UpsertIsCheckedAsAnInsertEvenWhenItWouldOnlyUpdate)
{
    db.into(db.sections()).insert(section(3, 12));
    EXPECT_THROW(db.into(db.sections()).insertOnConflictUpdate({.sectionId = 3, .pathId = 9, .farmId = 12}),
                 sql::InvalidDataError);
    // The refusal came before any write: pathId is still null and not 9.
    EXPECT_EQ(db.select(db.sections()).getSingle().pathId, std::nullopt);
}

TEST_F(Writes, KeysFollowTheirTablesColumnsIncludingTheNullableSanitationScope)
{
    using Day = AnimalFeedProduceWeightDirectsCompanion;
    // One batch writes to three tables with different keys. The statements run in order, so the
    // later of two rows with the same key decides the stored values.
    db.batch([&](sql::Batch &b) {
        b.insertOnConflictUpdate(db.animalFeedProduceWeightDirects(),
                                 Day{.animalId = 7, .reportDate = 400, .weight = 1.0, .farmId = 1});
        b.insertOnConflictUpdate(db.animalFeedProduceWeightDirects(),
                                 Day{.animalId = 7, .reportDate = 400, .weight = 2.0, .farmId = 1});
        // Same animal, another day, so this becomes a second row. The two writes for day 400 merge
        // into one, whose weight ends as 2.0.
        b.insertOnConflictUpdate(db.animalFeedProduceWeightDirects(),
                                 Day{.animalId = 7, .reportDate = 401, .weight = 3.0, .farmId = 1});
        // Nulls in a key column are distinct to SQLite: these two never meet on the key.
        b.insertOnConflictUpdate(db.dailySanitationStatuses(), {.sanitationDate = 10, .farmId = 1});
        b.insertOnConflictUpdate(db.dailySanitationStatuses(), {.sanitationDate = 10, .farmId = 1});
        b.insertOnConflictUpdate(db.dailySanitationStatuses(), {.sanitationDate = 10, .scopeTypeId = 4, .farmId = 1});
        // With scopeTypeId 4 in both rows the key is complete, so this updates the row before it.
        // Four writes thus leave three rows: two with a null scope and one with scope 4.
        b.insertOnConflictUpdate(db.dailySanitationStatuses(),
                                 {.sanitationDate = 10, .scopeTypeId = 4, .cleanedBy = 2, .farmId = 1});
        b.insertOnConflictUpdate(db.entitySyncs(), EntitySyncsCompanion::withValues(u"staff"_s, 5, 1));
        b.insertOnConflictUpdate(db.entitySyncs(), EntitySyncsCompanion::withValues(u"staff"_s, 9, 1));
        // The table name is part of the key and is compared as a whole: "staffs" gets its own row
        // and leaves the 9 stored for "staff" alone.
        b.insertOnConflictUpdate(db.entitySyncs(), EntitySyncsCompanion::withValues(u"staffs"_s, 1, 1));
    });
    const auto days = db.select(db.animalFeedProduceWeightDirects())
                          .orderBy({db.animalFeedProduceWeightDirects().reportDate().asc()})
                          .get();
    // This has to be an ASSERT, since the next line indexes the result and must not run on an
    // empty one.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].weight, 2.0);
    EXPECT_EQ(count(db.dailySanitationStatuses()), 3);
    const auto staff = db.select(db.entitySyncs()).where(db.entitySyncs().entityTable().eq(u"staff"_s)).getSingle();
    EXPECT_EQ(staff.lastModified, 9);
    EXPECT_EQ(count(db.entitySyncs()), 2);
}

TEST_F(Writes, BatchRunsInOneTransaction)
{
    // Id 100 lies outside the 1 to 50 used by the batches, so this row shows whether a failed
    // batch left anything behind or changed what was there.
    db.into(db.coops()).insert({.coopId = 100, .coopName = u"Kept"_s, .farmId = 1});
    std::vector<CoopsCompanion> rows;
    for (qint64 id = 1; id <= 50; ++id)
        rows.push_back({.coopId = id, .coopName = u"C%1"_s.arg(id), .farmId = 1});

    // A row that fails its integrity check fails the batch before its own SQL runs: nothing is written.
    auto invalid = rows;
    // The name is missing, which makes this last of 51 rows invalid while the 50 ahead of it are
    // fine.
    invalid.push_back({.coopId = 51, .farmId = 1});
    EXPECT_THROW(db.batch([&](sql::Batch &b) { b.insertAllOnConflictUpdate(db.coops(), std::span(invalid)); }),
                 sql::InvalidDataError);
    EXPECT_EQ(count(db.coops()), 1);

    // A statement the database refuses midway rolls back every earlier one, the update included.
    EXPECT_THROW(db.batch([&](sql::Batch &b) {
        // The update comes first and succeeds, so the name check after the failure proves that
        // changes to older rows are undone, not just new rows removed.
        b.update(db.coops(), {.coopName = u"Changed"_s}, db.coops().coopId().eq(100));
        b.insertAllOnConflictUpdate(db.coops(), std::span(rows));
        // rows.front() is coop 1, upserted by the statement above. Without conflict handling, the
        // same key is now refused by the database.
        b.insert(db.coops(), rows.front()); // a plain insert of a key the batch just wrote
    }),
                 sql::SqlError);
    EXPECT_EQ(count(db.coops()), 1);
    EXPECT_EQ(db.select(db.coops()).getSingle().coopName, u"Kept"_s);

    // The same rows go in once the conflicting insert is gone, which also shows that the database
    // still accepts writes after a rollback. The total is 50 plus the kept coop.
    db.batch([&](sql::Batch &b) { b.insertAllOnConflictUpdate(db.coops(), std::span(rows)); });
    EXPECT_EQ(count(db.coops()), 51);
}

TEST_F(Writes, UpdateSetsExactlyThePresentColumns)
{
    db.into(db.animals()).insert({.animalId = 1, .flockId = 4, .isAlive = true, .isHealthy = true, .farmId = 1});
    // A second animal on the same farm, which the condition must leave out. It stays healthy while
    // the first one changes.
    db.into(db.animals()).insert({.animalId = 2, .isHealthy = true, .farmId = 1});
    const qint64 changed = db.update(db.animals())
                               .where(db.animals().animalId().eq(1) && db.animals().farmId().eq(1))
                               .write({.isHealthy = false, .updatedAt = 55});
    // write() returns the number of rows changed, here the single match for animal 1 on farm 1.
    EXPECT_EQ(changed, 1);
    const auto animals = db.select(db.animals()).orderBy({db.animals().animalId().asc()}).get();
    EXPECT_EQ(animals[0].isHealthy, false);
    EXPECT_EQ(animals[0].updatedAt, 55);
    EXPECT_EQ(animals[0].flockId, 4);
    EXPECT_EQ(animals[0].isAlive, true);
    EXPECT_EQ(animals[1].isHealthy, true);
}

TEST(WritesWithoutDatabase, EmptyUpdateReportsZeroWithoutReachingTheDatabase)
{
    // A folder that cannot exist: any statement would fail the opening.
    FarmDatabase db(FarmDatabaseOptions{.directory = u"/proc/no-such-folder/db"_s});
    // With no column present there is nothing to set, so the call returns 0 without opening the
    // database. openerRuns() confirms that no opening was tried.
    EXPECT_EQ(db.update(db.coops()).write({}), 0);
    EXPECT_EQ(db.openerRuns(), 0);
    EXPECT_THROW(db.into(db.coops()).insert({}), sql::InvalidDataError); // checked before any opening
    EXPECT_EQ(db.openerRuns(), 0);
}

TEST_F(Writes, ValuesRoundTripWithTheirKinds)
{
    // Monday and Wednesday: bits 1 and 3.
    db.into(db.activityMasters())
        .insert({.activityId = 1, .scopeId = 2, .repeatFrequency = QByteArray(1, char(10)), .farmId = 1});
    // Three rows cover three states of one blob column: one byte, present but empty, and absent.
    // The byte 10 is 2 + 8, hence bits 1 and 3.
    db.into(db.activityMasters()).insert({.activityId = 2, .scopeId = 2, .repeatFrequency = QByteArray(), .farmId = 1});
    db.into(db.activityMasters()).insert({.activityId = 3, .scopeId = 2, .farmId = 1});
    const auto masters = db.select(db.activityMasters()).orderBy({db.activityMasters().activityId().asc()}).get();
    EXPECT_EQ(masters[0].repeatFrequency, QByteArray(1, char(10)));
    EXPECT_EQ(masters[1].repeatFrequency, QByteArray()); // an empty blob stays a blob
    EXPECT_TRUE(masters[1].repeatFrequency.has_value());
    EXPECT_EQ(masters[2].repeatFrequency, std::nullopt);

    db.into(db.activityCompletions())
        .insert({.completionId = 1, .parentActivityId = 1, .secondaryValue = 2.5, .completionPercentage = 80,
                 .farmId = 1});
    EXPECT_EQ(db.select(db.activityCompletions()).getSingle().secondaryValue, 2.5);

    // The text mixes accented letters, curly quotes and an emoji that QString holds as two UTF-16
    // units, so a lossy conversion on either way would show.
    const QString name = u"Ærø ‘Nord’ 🐄"_s;
    // A default QString is a null string in Qt, yet assigning it makes the column present. It must
    // therefore be stored as empty text.
    db.into(db.staffs()).insert({.staffId = 1, .userId = QString(), .name = name, .isActive = true, .farmId = 1});
    const Staff staff = db.select(db.staffs()).getSingle();
    EXPECT_EQ(staff.name, name);
    EXPECT_EQ(staff.userId, QString()); // empty text, not NULL
    EXPECT_TRUE(staff.userId.has_value());
}

TEST_F(Writes, ANaNIsRefusedRatherThanStoredAsNull)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // SQLite binds a NaN as NULL: a nullable column would take NULL in silence, a NOT NULL one fails late.
    EXPECT_THROW(db.into(db.flocks()).insert({.flockId = 1, .flockTypeId = 1, .initialAnimalCount = 3,
                                              .deathRate = nan, .farmId = 12}),
                 sql::DatabaseError);
    EXPECT_EQ(count(db.flocks()), 0);
    // The batch has to refuse a NaN as the single insert does, also for an upsert.
    EXPECT_THROW(db.batch([&](sql::Batch &batch) {
        batch.insertOnConflictUpdate(db.inventories(),
                                     InventoriesCompanion{.inventoryId = 1, .unitCost = nan, .farmId = 12});
    }),
                 sql::DatabaseError);
    EXPECT_EQ(count(db.inventories()), 0);
    // Here the NaN is bound straight to a handwritten statement, with no companion involved, so
    // this route needs the refusal as well.
    EXPECT_THROW(db.customStatement(u"INSERT INTO inventories (inventory_id, unit_cost, farm_id) VALUES (2, ?, 12)"_s,
                                    {sql::Value(nan)}),
                 sql::DatabaseError);
    EXPECT_EQ(count(db.inventories()), 0);

    // Infinities are real values in SQLite and read back as they were written.
    db.into(db.flocks()).insert({.flockId = 2, .flockTypeId = 1, .initialAnimalCount = 3,
                                 .deathRate = std::numeric_limits<double>::infinity(), .farmId = 12});
    // Plain equality works because infinity equals itself, which a NaN does not.
    EXPECT_EQ(db.select(db.flocks()).getSingle().deathRate, std::numeric_limits<double>::infinity());
}
