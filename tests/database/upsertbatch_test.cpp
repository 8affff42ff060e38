// Upsert batches: absent columns keep, present nulls clear, one bad row fails the whole batch.
#include "database/upsertbatch.h"
#include "fixture.h"

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// Feeds upsertRows batches of companions, in which a field left out differs from one set to
// sql::null, and reads the tables back to see what was kept, cleared, replaced or undone. Two
// tests make the last row of a batch fail, one through a missing column and one through a trigger,
// and expect UpsertBatchError to carry that row's index. The last test covers sanitation rows
// without a scope type, which a unique key cannot catch because SQL treats nulls as distinct. The
// two helpers sort their rows so that checks can go by position.
class Upserts : public ::testing::Test {
protected:
    std::vector<Building> buildings()
    {
        return db.select(db.buildings()).orderBy({db.buildings().buildingId().asc()}).get();
    }
    std::vector<DailySanitationStatus> sanitation()
    {
        // Several rows share a day, so cleanedBy breaks the tie. The tests give each row its own
        // cleanedBy, which makes it the row's label.
        return db.select(db.dailySanitationStatuses())
            .orderBy({db.dailySanitationStatuses().sanitationDate().asc(), db.dailySanitationStatuses().cleanedBy().asc()})
            .get();
    }

    test::DatabaseFolder folder;
    FarmDatabase db{folder.options()};
};

} // namespace

TEST_F(Upserts, OnlyPresentColumnsChange)
{
    const std::vector<BuildingsCompanion> first{
        {.buildingId = 1, .buildingName = u"Barn"_s, .overallCapacity = 3, .farmId = 7},
        {.buildingId = 2, .buildingName = u"Shed"_s, .overallCapacity = 4, .farmId = 7},
    };
    EXPECT_EQ(upsertRows(db, db.buildings(), std::span(first)), 2u);

    struct Case {
        const char *what;
        BuildingsCompanion row;
        QString name;
        std::optional<qint64> type;
    };
    // The cases run in order on building 1, each starting from what the one before left: capacity
    // 3 is kept, then cleared, then set to 9. Reordering them would change the expected values.
    const Case cases[] = {
        {"absent keeps", {.buildingId = 1, .buildingName = u"Big barn"_s, .farmId = 7}, u"Big barn"_s, 3},
        {"present null clears", {.buildingId = 1, .buildingName = u"Big barn"_s, .overallCapacity = sql::null, .farmId = 7},
         u"Big barn"_s, std::nullopt},
        {"present value sets", {.buildingId = 1, .buildingName = u"Barn"_s, .overallCapacity = 9, .farmId = 7}, u"Barn"_s, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        upsertRows(db, db.buildings(), std::span(&c.row, 1));
        const auto stored = buildings();
        ASSERT_EQ(stored.size(), 2u); // updated in place, never added
        EXPECT_EQ(stored[0].buildingName, c.name);
        EXPECT_EQ(stored[0].overallCapacity, c.type);
        // Building 2 is in none of these batches, so its 4 shows that an update stays with the key
        // it names.
        EXPECT_EQ(stored[1].overallCapacity, 4);
    }
}

TEST_F(Upserts, OneBadRowFailsTheBatchAndIsNamed)
{
    const std::vector<BuildingsCompanion> good{{.buildingId = 1, .buildingName = u"Barn"_s, .farmId = 7}};
    upsertRows(db, db.buildings(), std::span(good));

    const std::vector<BuildingsCompanion> batch{
        {.buildingId = 1, .buildingName = u"Renamed"_s, .farmId = 7},
        {.buildingId = 2, .buildingName = u"New"_s, .farmId = 7},
        {.buildingId = 3, .farmId = 7}, // a required column is missing
    };
    try {
        upsertRows(db, db.buildings(), std::span(batch));
        FAIL() << "the batch was reported as written";
    } catch (const UpsertBatchError &e) {
        // The index counts from zero within the batch, so the third row is reported as 2.
        EXPECT_EQ(e.rowIndex(), 2u);
        EXPECT_TRUE(e.message().contains(u"buildings"_s)) << e.message().toStdString();
    }
    const auto stored = buildings();
    // Neither the rename of building 1 nor the new building 2 may remain, although both rows come
    // before the bad one.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].buildingName, u"Barn"_s);
}

TEST_F(Upserts, RefusedStatementRollsBackTheBatch)
{
    // Every row passes our checks; the database itself refuses the second one while the batch runs.
    const std::vector<BuildingsCompanion> batch{{.buildingId = 1, .buildingName = u"Barn"_s, .farmId = 7}};
    upsertRows(db, db.buildings(), std::span(batch));
    test::RawFile raw(folder.filePath());
    // RAISE(ABORT) undoes the failing statement but leaves an open transaction open, so the rename
    // in row 0 disappears only if the batch itself rolls back.
    ASSERT_EQ(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON buildings WHEN NEW.building_id = 3 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    const std::vector<BuildingsCompanion> next{
        {.buildingId = 1, .buildingName = u"Renamed"_s, .farmId = 7},
        {.buildingId = 3, .buildingName = u"Refused"_s, .farmId = 7},
    };
    try {
        upsertRows(db, db.buildings(), std::span(next));
        FAIL() << "the batch was reported as written";
    } catch (const UpsertBatchError &e) {
        EXPECT_EQ(e.rowIndex(), 1u);
    }
    EXPECT_EQ(buildings().front().buildingName, u"Barn"_s);
}

TEST_F(Upserts, ScopelessSanitationRowsAreReplacedOnResync)
{
    // Farm 7 has two scope-less rows on day 100 in the same batch, and both must be stored.
    // Clearing the day's scope-less rows before each row, instead of once per batch, would lose
    // the first.
    const std::vector<DailySanitationStatusesCompanion> sync{
        {.sanitationDate = 100, .scopeTypeId = sql::null, .cleanedBy = 1, .farmId = 7},
        {.sanitationDate = 100, .scopeTypeId = sql::null, .cleanedBy = 2, .farmId = 7},
        {.sanitationDate = 100, .scopeTypeId = 5, .cleanedBy = 3, .farmId = 7},
        {.sanitationDate = 101, .cleanedBy = 4, .farmId = 7}, // scope type absent: stored as null too
        {.sanitationDate = 100, .scopeTypeId = sql::null, .cleanedBy = 9, .farmId = 8},
    };
    // Four of the five rows have a null scope type. If they were only added, the count would go 5,
    // 9, 13 over the three rounds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        upsertRows(db, db.dailySanitationStatuses(), std::span(sync));
        EXPECT_EQ(sanitation().size(), 5u); // a re-sync never duplicates
    }

    // A later sync of day 100 with one scope-less row replaces that day's scope-less rows of farm 7 only.
    const std::vector<DailySanitationStatusesCompanion> later{
        {.sanitationDate = 100, .scopeTypeId = sql::null, .cleanedBy = 6, .farmId = 7},
        {.sanitationDate = 100, .scopeTypeId = 5, .cleanedBy = 7, .farmId = 7},
    };
    // On day 100 of farm 7 the cleaners 1 and 2 give way to 6, and the scope 5 row changes from 3
    // to 7. Day 101 and farm 8 are not in this batch and stay, so 5 - 2 + 1 = 4 rows remain.
    upsertRows(db, db.dailySanitationStatuses(), std::span(later));
    std::vector<std::pair<qint64, std::optional<qint64>>> stored;
    for (const DailySanitationStatus &row : sanitation())
        if (row.farmId == 7)
            stored.emplace_back(row.sanitationDate, row.cleanedBy);
    EXPECT_EQ(stored, (std::vector<std::pair<qint64, std::optional<qint64>>>{{100, 6}, {100, 7}, {101, 4}}));
    EXPECT_EQ(sanitation().size(), 4u);
}
