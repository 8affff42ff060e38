#include "sync/tablesync.h"

#include "database/entitysyncrows.h"
#include "sync/syncjob.h"
#include "sync/tablecatalogue.h"
#include "synctestkit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::sync;
using nlohmann::json;

namespace {

constexpr qint64 Farm = 7;

class TableSyncTest : public test::SyncDatabaseTest {
protected:
    SyncTimings noPauses() const
    {
        SyncTimings t;
        t.resetSettle = t.farmsSettle = t.marksSettle = t.reopenDelay = engine::Duration(0);
        return t;
    }
};

struct VerifyCase {
    const char *name;
    std::vector<qint64> local;
    json rows;
    qint64 count;
    bool verified;
    std::vector<qint64> remaining;
    const char *flag; ///< "needsCleanup", "cleanupAttempted" or nullptr
};

TEST_F(TableSyncTest, VerificationComparesKeysAndRemovesExactlyTheRowsTheServerNoLongerHas)
{
    const VerifyCase cases[] = {
        {"server empty, local rows stay", {1, 2, 3}, json::array(), 0, false, {1, 2, 3}, "needsCleanup"},
        {"both empty", {}, json::array(), 0, true, {}, nullptr},
        {"surplus low keys removed", {1, 2, 3, 4, 5}, {3, 4, 5}, 3, true, {3, 4, 5}, "cleanupAttempted"},
        // Only the keys the server lacks go; the key it still holds stays even though the sets still differ.
        {"surplus high keys removed", {3, 4, 5, 6}, {1, 2, 3}, 3, false, {3}, "cleanupAttempted"},
        {"compared as texts", {10, 9}, {"9", "10"}, 2, true, {9, 10}, nullptr},
        {"fewer local rows: nothing deleted", {1, 2}, {1, 2, 3}, 3, false, {1, 2}, nullptr},
    };
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        resetTable(u"buildings"_s, Farm, db());
        if (!c.local.empty())
            seed(u"buildings"_s, test::buildings(Farm, c.local));
        seed(u"buildings"_s, test::buildings(8, {1, 2, 3, 4, 5, 6})); // another farm's rows are never touched

        const json result = verifyTableRows(u"buildings"_s, test::activeKeys(c.rows, c.count), Farm, db());

        EXPECT_EQ(result["verified"], c.verified) << result.dump();
        EXPECT_EQ(test::buildingIds(db()), c.remaining);
        EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
        if (c.flag) {
            EXPECT_EQ(result.value(c.flag, false), true) << result.dump();
        }
        EXPECT_EQ(result["localCount"], c.remaining.size());
    }
}

TEST_F(TableSyncTest, KeysOfOtherShapesAreComparedAndCleanedUpByTheirOwnForm)
{
    // Pair keys: the one the server lacks is deleted, its neighbour and the table's mark stay.
    seed(u"animal_feed_and_produce_weight_direct"_s, test::directReports(Farm, {{1, 100}, {2, 100}}));
    setMark(u"animal_feed_and_produce_weight_direct"_s, 50);
    const json pair = verifyTableRows(u"animal_feed_and_produce_weight_direct"_s,
                                      test::activeKeys({{{"animal_id", 2}, {"report_date", 100}}}, 1, true), Farm, db());
    EXPECT_TRUE(pair["verified"].get<bool>()) << pair.dump();
    EXPECT_EQ(localTableKeys(u"animal_feed_and_produce_weight_direct"_s, Farm, db()),
              json::array({{{"animal_id", 2}, {"report_date", 100}}}));
    EXPECT_EQ(mark(u"animal_feed_and_produce_weight_direct"_s), 50);

    // Text keys.
    seed(u"farm_widget_insights"_s, test::insights(Farm, {u"a"_s, u"b"_s, u"c"_s}));
    const json text = verifyTableRows(u"farm_widget_insights"_s, test::activeKeys({"c", "a"}, 2), Farm, db());
    EXPECT_TRUE(text["verified"].get<bool>()) << text.dump();

    // Deleted data reports do not count as local keys.
    seed(u"data_reports"_s, test::dataReports(Farm, {1, 2}));
    db().customStatement(u"UPDATE data_reports SET deleted_at = 5 WHERE report_id = 2"_s);
    EXPECT_EQ(localTableKeys(u"data_reports"_s, Farm, db()), json::array({1}));

    // A table without a local copy has no keys, and verifies against an empty server table.
    const json illness = verifyTableRows(u"illness_reports"_s, test::activeKeys(json::array(), 0), Farm, db());
    EXPECT_TRUE(illness["verified"].get<bool>());
}

TEST(RowSetTest, CompositeKeysCompareAsSetsOfCanonicalTexts)
{
    EXPECT_EQ(canonicalKeyText({{"report_date", 5}, {"animal_id", 1}}), u"animal_id:1|report_date:5"_s);
    EXPECT_EQ(canonicalKeyText({1, "x"}), u"1|x"_s);
    EXPECT_TRUE(sameRowSet({"x", "x", "y"}, {"x", "y", "y"}));
    EXPECT_FALSE(sameRowSet({"x", "y"}, {"x", "y", "y"}));
    EXPECT_FALSE(sameRowSet({"x", "z"}, {"x", "y"}));
}

struct EscalationCase {
    int retryCount;
    const char *flag;
    bool reset;
};

TEST_F(TableSyncTest, AFailedVerificationEscalatesWithTheRetryCount)
{
    const EscalationCase cases[] = {{0, "needsRetry", false}, {1, "needsFullSync", false}, {2, "needsTableReset", true}};
    for (const EscalationCase &c : cases) {
        SCOPED_TRACE(c.retryCount);
        resetTable(u"buildings"_s, Farm, db());
        seed(u"buildings"_s, test::buildings(Farm, {1, 2}));
        setMark(u"buildings"_s, 40);
        // The server holds a third row it did not send: the table cannot verify.
        const json result = upsertAndVerifyTable(test::activeKeys({1, 2, 3}, 3), db(), Farm, c.retryCount, json(),
                                                 u"buildings"_s, noPauses());
        EXPECT_FALSE(result["success"].get<bool>());
        EXPECT_TRUE(result[c.flag].get<bool>()) << result.dump();
        EXPECT_EQ(result.value("tableResetPerformed", false), c.reset);
        EXPECT_EQ(test::buildingIds(db()).empty(), c.reset);
        EXPECT_EQ(mark(u"buildings"_s).has_value(), !c.reset);
    }
}

TEST_F(TableSyncTest, TablesWithoutPayloadOrKeysSucceedAndASecondRetryOfFarmsAlwaysDoes)
{
    seed(u"buildings"_s, test::buildings(Farm, {1, 2}));
    const json untouched = upsertAndVerifyTable(json(), db(), Farm, 0, json(), u"buildings"_s, noPauses());
    EXPECT_TRUE(untouched["success"].get<bool>());
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));

    const json farmsRetry = upsertAndVerifyTable(test::activeKeys({Farm, 99}, 2), db(), Farm, 2,
                                                 test::farms({{Farm, u"owner"_s}}), u"farms"_s, noPauses());
    EXPECT_TRUE(farmsRetry["success"].get<bool>()) << farmsRetry.dump();
    EXPECT_EQ(localTableKeys(u"farms"_s, Farm, db()), json::array({Farm}));

    const json unknown = upsertAndVerifyTable(test::activeKeys(json::array(), 0), db(), Farm, 0,
                                              test::buildings(Farm, {5}), u"illness_reports"_s, noPauses());
    EXPECT_TRUE(unknown["success"].get<bool>());
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
}

TEST_F(TableSyncTest, ResetDeletesTheFarmsRowsAndTheMarkUnderTheGivenName)
{
    seed(u"buildings"_s, test::buildings(Farm, {1}));
    seed(u"buildings"_s, test::buildings(8, {1}));
    setMark(u"buildings"_s, 10);
    setMark(u"staffs"_s, 10);
    setMark(u"staff"_s, 11);
    resetTable(u"buildings"_s, Farm, db());
    resetTable(u"staffs"_s, Farm, db());
    EXPECT_TRUE(test::buildingIds(db()).empty());
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1}));
    EXPECT_FALSE(mark(u"buildings"_s));
    EXPECT_FALSE(mark(u"staffs"_s));
    EXPECT_EQ(mark(u"staff"_s), 11);

    seed(u"farm_widget_insights"_s, test::insights(Farm, {u"a"_s}));
    setMark(u"farm_widget_insights"_s, 12);
    resetTable(u"farm_widget_insights"_s, Farm, db());
    EXPECT_EQ(localTableKeys(u"farm_widget_insights"_s, Farm, db()).size(), 1u);
    EXPECT_EQ(mark(u"farm_widget_insights"_s), 12);
}

TEST(TableCatalogueTest, EachOperationAcceptsItsOwnNames)
{
    EXPECT_EQ(syncTableFor(TableOperation::Write, u"staff"_s)->sqlName, u"staffs"_s);
    EXPECT_EQ(syncTableFor(TableOperation::Write, u"staffs"_s), nullptr);
    EXPECT_EQ(syncTableFor(TableOperation::Reset, u"staffs"_s)->sqlName, u"staffs"_s);
    EXPECT_EQ(syncTableFor(TableOperation::LocalKeys, u"activity_masters"_s), nullptr);
    EXPECT_EQ(syncTableFor(TableOperation::Cleanup, u"activity_masters"_s)->sqlName, u"activity_masters"_s);
    EXPECT_EQ(syncTableFor(TableOperation::Reset, u"daily_health_statuses"_s)->sqlName, u"daily_health_statuses"_s);
    EXPECT_EQ(syncTableFor(TableOperation::Cleanup, u"daily_health_statuses"_s), nullptr);
    EXPECT_EQ(syncTableFor(TableOperation::Reset, u"farm_widget_insights"_s), nullptr);
    EXPECT_EQ(syncTableFor(TableOperation::Write, u"illness_reports"_s), nullptr);
    EXPECT_EQ(syncTableFor(TableOperation::Write, u"buildings; DROP TABLE farms"_s), nullptr);
    // Every server key but the one without a local table is written somewhere.
    for (const QString &key : serverTableKeys())
        EXPECT_EQ(syncTableFor(TableOperation::Write, key) != nullptr, key != u"illness_reports"_s) << key.toStdString();
    EXPECT_EQ(serverTableKeys().size(), 26);
}

TEST_F(TableSyncTest, ATableThatFailsToDecodeOrWriteKeepsItsMark)
{
    setMark(u"buildings"_s, 100);
    setMark(u"farms"_s, 100);
    setMark(u"sections"_s, 100);
    SyncJob job;
    job.farmId = Farm;
    job.database = options();
    job.timings = noPauses();
    job.syncData = {
        {"buildings", json{{"type", "Buffer"}, {"data", {0x0A, 0x05, 0x08}}}}, // an item that runs past the end
        {"farms", test::farms({{Farm, u"owner"_s}})},
        {"sections", "not base64 !"},
    };
    job.entitySync = test::marks(99, {{"buildings", 200}, {"farms", 200}, {"sections", 200}});

    const SyncJobResult result = runSyncJob(job);

    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.successfulTables, QStringList{u"farms"_s});
    EXPECT_EQ(result.failedTables, (QStringList{u"buildings"_s, u"sections"_s}));
    EXPECT_EQ(result.needsRetryTables, (QStringList{u"buildings"_s, u"sections"_s}));
    EXPECT_EQ(mark(u"buildings"_s), 100);
    EXPECT_EQ(mark(u"sections"_s), 100);
    EXPECT_EQ(mark(u"farms"_s), 200); // recorded under the applied farm, not the entry's
    EXPECT_FALSE(mark(u"farms"_s, 99));
}

TEST_F(TableSyncTest, MarksGivenAsAnEncodedBufferAreRecordedLikeThePlainList)
{
    SyncJob job;
    job.farmId = Farm;
    job.database = options();
    job.timings = noPauses();
    job.syncData = {{"buildings", test::buildings(Farm, {1, 2})}};
    job.activeRowIds = {{"buildings", test::activeKeys({1, 2}, 2)}};
    job.entitySync = test::encodedMarks(99, {{"buildings", 300}, {"sections", 300}});
    const SyncJobResult result = runSyncJob(job);
    EXPECT_EQ(result.successfulTables, QStringList{u"buildings"_s});
    EXPECT_EQ(mark(u"buildings"_s), 300);
    EXPECT_FALSE(mark(u"sections"_s)); // not part of the reply
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
}

} // namespace
