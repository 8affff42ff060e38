/*
 * Exercises the path of a synced table from the server's payload to local rows, key comparison and
 * change mark. Lower-level tests call the write, verify and reset functions directly on the
 * fixture's database; the later ones build a SyncJob that opens the same file, run it, and read
 * rows and marks back through the fixture. Together they pin down one rule: a table's mark moves
 * only when the table arrived whole, since a mark set too far makes the next sync skip rows that
 * are still missing. They also fix when rows may be deleted, which is only when the server's keys
 * prove them surplus or the table is reset.
 */
#include "sync/tablesync.h"

#include "database/entitysyncrows.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/medicationapplication.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "realtime/messageparser.h"
#include "sync/syncjob.h"
#include "sync/tablecatalogue.h"
#include "synctestkit.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string_view>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::sync;
using nlohmann::json;

namespace {

// Must stay equal to the default farm of mark, setMark and buildingIds in the test kit; otherwise
// those calls would look at another farm than the one synced here.
constexpr qint64 TableFarm = 7;

// The amount may be NaN or infinite and the day zero or negative; the tests below use such values
// on purpose.
struct TransactionRow {
    qint64 id;
    double amount;
    qint64 day;
};

json transactions(const std::vector<TransactionRow> &rows)
{
    devserver::TransactionList list;
    for (const TransactionRow &row : rows) {
        devserver::Transaction *t = list.add_items();
        t->set_transaction_id(row.id);
        t->set_account_id(1);
        t->set_record_type("E");
        t->set_amount(row.amount);
        t->set_date(row.day);
        t->set_farm_id(TableFarm);
    }
    return test::encodedList(list);
}

/// The first column of a query of our own, as integers (NULL as none).
std::vector<std::optional<qint64>> integers(db::FarmDatabase &db, const QString &sql)
{
    std::vector<std::optional<qint64>> values;
    for (const db::sql::Row &row : db.customSelect(sql).get()) {
        // The pointer is null when the cell holds no integer, which keeps a date stored as 0 apart
        // from a missing one.
        const qint64 *value = row.at(0).integer();
        values.push_back(value ? std::optional<qint64>(*value) : std::nullopt);
    }
    return values;
}

class TableSyncTest : public test::SyncDatabaseTest {
protected:
    // Sets only these four pauses to zero. A job test takes this as its starting point and may set
    // one again, as the reopening test does.
    SyncTimings noPauses() const
    {
        SyncTimings t;
        t.resetSettle = t.farmsSettle = t.marksSettle = t.reopenDelay = engine::Duration(0);
        return t;
    }
    /// This farm's buildings `ids` and no other, beside another farm's six, which no verification may touch.
    void holdBuildings(const std::vector<qint64> &ids)
    {
        // Seeding only adds or updates rows, so those of the previous case must go first. The
        // reset removes this farm's mark for buildings as well.
        resetTable(u"buildings"_s, TableFarm, db());
        // seed fails the test when no row is written, so an empty list must not reach it.
        if (!ids.empty())
            seed(u"buildings"_s, test::buildings(TableFarm, ids));
        seed(u"buildings"_s, test::buildings(8, {1, 2, 3, 4, 5, 6}));
    }
};

struct VerifyCase {
    const char *name;
    std::vector<qint64> local;
    json rows;
    // Passed separately from the keys, because the cases include records where the two disagree.
    qint64 count;
    bool verified;
    // Serves twice: as the ids left in the table and, by its size, as the local count the result
    // must report.
    std::vector<qint64> remaining;
    const char *flag; ///< "needsCleanup", "cleanupAttempted", "error" or nullptr
};

TEST_F(TableSyncTest, VerificationComparesKeysAndRemovesExactlyTheRowsTheServerNoLongerHas)
{
    // Rows are deleted only when there are more of them locally than the server counts, and the
    // keys say which. With 3, 4, 5, 6 against 1, 2, 3, four exceed three, so 4, 5 and 6 go; 3
    // stays, and since 3 alone is not 1, 2, 3 the table is still unverified. With 1, 2, 3 against
    // 1, 2, 4 the counts are equal and nothing goes, although 3 is unknown to the server. A server
    // count of 0 deletes nothing either and only asks for a cleanup.
    const VerifyCase cases[] = {
        {"server empty, local rows stay", {1, 2, 3}, json::array(), 0, false, {1, 2, 3}, "needsCleanup"},
        {"both empty", {}, json::array(), 0, true, {}, nullptr},
        {"surplus low keys removed", {1, 2, 3, 4, 5}, {3, 4, 5}, 3, true, {3, 4, 5}, "cleanupAttempted"},
        // Only the keys the server lacks go; the key it still holds stays even though the sets still differ.
        {"surplus high keys removed", {3, 4, 5, 6}, {1, 2, 3}, 3, false, {3}, "cleanupAttempted"},
        {"compared as texts", {10, 9}, {"9", "10"}, 2, true, {9, 10}, nullptr},
        {"same keys in another order", {3, 1, 2}, {2, 3, 1}, 3, true, {1, 2, 3}, nullptr},
        {"same count, another key", {1, 2, 3}, {1, 2, 4}, 3, false, {1, 2, 3}, nullptr},
        {"a key beyond 64 bits", {1}, {18446744073709551615u}, 1, false, {1}, nullptr},
        {"fewer local rows: nothing deleted", {1, 2}, {1, 2, 3}, 3, false, {1, 2}, nullptr},
        // A malformed record deletes nothing: every local row would count as surplus.
        {"negative count", {1, 2, 3}, json::array(), -1, false, {1, 2, 3}, "error"},
        {"negative count beside keys", {1, 2, 3}, {1}, -5, false, {1, 2, 3}, "error"},
        {"a count without its keys", {1, 2, 3}, json::array(), 2, false, {1, 2, 3}, nullptr},
    };
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        holdBuildings(c.local);

        const json result = verifyTableRows(u"buildings"_s, test::activeKeys(c.rows, c.count), TableFarm, db());

        EXPECT_EQ(result["verified"], c.verified) << result.dump();
        EXPECT_EQ(test::buildingIds(db()), c.remaining);
        // The other farm holds ids that also occur in this farm, so a cleanup without a farm
        // condition would be noticed here.
        EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
        if (c.flag && std::string_view(c.flag) == "error") {
            EXPECT_TRUE(result.contains("error")) << result.dump();
            // A malformed record is checked for its error only; the local count is not asked of
            // it.
            continue;
        }
        if (c.flag) {
            EXPECT_EQ(result.value(c.flag, false), true) << result.dump();
        }
        // Counted after the cleanup: with five local rows of which two were removed, the result
        // reports 3.
        EXPECT_EQ(result["localCount"], c.remaining.size());
    }

    // Counts that are no integer (a real beyond 64 bits, a text) fail the verification the same way.
    for (const json &count : {json(1e30), json(2.5), json("3")}) {
        SCOPED_TRACE(count.dump());
        const json result =
            verifyTableRows(u"buildings"_s, {{"rows", json::array()}, {"count", count}}, TableFarm, db());
        EXPECT_FALSE(result["verified"].get<bool>());
        // These are the rows the last case of the table above left behind. A case added after it
        // must also end with 1, 2, 3, or this loop needs its own call of holdBuildings.
        EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3}));
    }
}

// With rowsSent the record has a count but no keys. The table is then verified exactly when its
// local row count equals the server's, and a surplus row stays, since a bare count cannot tell
// which one it is.
TEST_F(TableSyncTest, AnAnswerOfEveryRowVerifiesByTheServersCountAndDeletesNothingItCannotTell)
{
    struct CountCase {
        const char *name;
        // Must be in ascending order, because it is compared with the sorted ids read back.
        std::vector<qint64> local;
        qint64 count;
        bool verified;
    };
    const CountCase cases[] = {
        {"as many rows as the server", {1, 2, 3}, 3, true},
        {"both empty", {}, 0, true},
        // Which row is the surplus one only the server's keys tell: none is deleted, the retry brings them.
        {"a surplus row", {1, 2, 3, 4}, 3, false},
        {"local rows, none on the server", {1, 2}, 0, false},
        {"fewer local rows", {1, 2}, 3, false},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.name);
        holdBuildings(c.local);

        // The record has no rows entry at all, which differs from an empty list: an empty list
        // would say that the server holds no keys.
        const json result = verifyTableRows(
            u"buildings"_s, json{{"count", c.count}, {"isComposite", false}, {"rowsSent", true}}, TableFarm, db());

        EXPECT_EQ(result["verified"], c.verified) << result.dump();
        EXPECT_EQ(test::buildingIds(db()), c.local);
        EXPECT_EQ(result["localCount"], c.local.size());
    }

    // Every key shape is counted as its local keys are read: another farm's rows and deleted data reports do not
    // count, and nothing is deleted whatever the count.
    seed(u"animal_feed_and_produce_weight_direct"_s, test::directReports(TableFarm, {{1, 100}, {2, 100}, {2, 101}}));
    // The same animal and day as a row of this farm; were it counted, the expected 3 would become
    // 4.
    seed(u"animal_feed_and_produce_weight_direct"_s, test::directReports(8, {{1, 100}}));
    seed(u"farm_widget_insights"_s, test::insights(TableFarm, {u"a"_s, u"b"_s}));
    seed(u"data_reports"_s, test::dataReports(TableFarm, {1, 2, 3}));
    // The row stays in the table and is only marked as deleted, so of three reports two count.
    db().customStatement(u"UPDATE data_reports SET deleted_at = 5 WHERE report_id = 2"_s);
    seed(u"farms"_s, test::farms({{TableFarm, u"owner-1"_s}, {8, u"owner-1"_s}}));
    // For farms only the synced farm's own row is a key, so two stored farms give 1. The last
    // table has no local copy and gives 0.
    const struct {
        const char *table;
        qint64 local;
    } shapes[] = {{"animal_feed_and_produce_weight_direct", 3}, {"farm_widget_insights", 2}, {"data_reports", 2},
                  {"farms", 1}, {"illness_reports", 0}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.table);
        const QString table = QString::fromLatin1(s.table);
        ASSERT_EQ(qint64(localTableKeys(table, TableFarm, db()).size()), s.local);
        // Tries the exact count, one more and one fewer. For the table with 0 keys the lower count
        // is held at 0, which equals the exact one and must verify again.
        for (const qint64 count : {s.local, s.local + 1, std::max<qint64>(s.local - 1, 0)}) {
            const json result =
                verifyTableRows(table, json{{"count", count}, {"isComposite", false}, {"rowsSent", true}}, TableFarm, db());
            EXPECT_EQ(result["verified"], count == s.local) << count << result.dump();
            EXPECT_EQ(result["localCount"], s.local) << result.dump();
            // Checked after every count, because a row deleted by one round would falsify the
            // expected count of the next.
            EXPECT_EQ(qint64(localTableKeys(table, TableFarm, db()).size()), s.local);
        }
    }

    // The keys, when a server sends them beside the flag, still cut the surplus rows.
    holdBuildings({1, 2, 3, 4});
    json keys = test::activeKeys({1, 2, 3}, 3);
    // The flag does not switch off the comparison by keys: 4 is surplus and named as such by its
    // absence from the list, so it is cut and the table verifies.
    keys["rowsSent"] = true;
    EXPECT_TRUE(verifyTableRows(u"buildings"_s, keys, TableFarm, db())["verified"].get<bool>());
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3}));

    // A count that cannot be read is no count of zero: a server count of 0 does not verify the table.
    db().customStatement(u"DROP TABLE farm_visits"_s);
    const json unread = verifyTableRows(u"farm_visits"_s, json{{"count", 0}, {"isComposite", false}, {"rowsSent", true}},
                                        TableFarm, db());
    EXPECT_FALSE(unread["verified"].get<bool>()) << unread.dump();
    EXPECT_TRUE(unread.contains("error")) << unread.dump();
}

TEST_F(TableSyncTest, ABufferHeldAsBinaryIsReadAndWrittenLikeItsByteList)
{
    const json list = transactions({{1, 2.5, 10}, {2, 4.0, 11}});
    // Passing the text through the message parser turns the byte list under data into a binary
    // value, the form in which a received message reaches the table writer.
    const json binary = realtime::parseServerMessage(list.dump());
    ASSERT_TRUE(binary["data"].is_binary());
    EXPECT_EQ(*wire::readPayloadBytes(payloadOf(binary)), *wire::readPayloadBytes(payloadOf(list)));

    EXPECT_EQ(writeTableRows(u"transactions"_s, binary, db()).written, 2u);
    EXPECT_EQ(integers(db(), u"SELECT transaction_id FROM transactions ORDER BY transaction_id"_s),
              (std::vector<std::optional<qint64>>{1, 2}));
}

TEST_F(TableSyncTest, KeysOfOtherShapesAreComparedAndCleanedUpByTheirOwnForm)
{
    // Pair keys: the one the server lacks is deleted, its neighbour and the table's mark stay.
    seed(u"animal_feed_and_produce_weight_direct"_s, test::directReports(TableFarm, {{1, 100}, {2, 100}}));
    setMark(u"animal_feed_and_produce_weight_direct"_s, 50);
    // Two local pairs stand against a server count of 1, so the pair of animal 1 is surplus and
    // goes. Day 100 is common to both, so a cleanup by the day alone would take the wrong row too.
    const json pair =
        verifyTableRows(u"animal_feed_and_produce_weight_direct"_s,
                        test::activeKeys({{{"animal_id", 2}, {"report_date", 100}}}, 1, true), TableFarm, db());
    EXPECT_TRUE(pair["verified"].get<bool>()) << pair.dump();
    EXPECT_EQ(localTableKeys(u"animal_feed_and_produce_weight_direct"_s, TableFarm, db()),
              json::array({{{"animal_id", 2}, {"report_date", 100}}}));
    // A cleanup leaves the mark alone, unlike a reset, which removes it with the rows.
    EXPECT_EQ(mark(u"animal_feed_and_produce_weight_direct"_s), 50);
    // Compared as sets of pairs, as their texts are; nothing is deleted where the server counts as many or more.
    seed(u"animal_feed_and_produce_weight_direct"_s, test::directReports(TableFarm, {{3, 100}}));
    const auto key = [](qint64 animal, qint64 day) { return json{{"animal_id", animal}, {"report_date", day}}; };
    // The local pairs are now animals 2 and 3 on day 100. The second case names the same two pairs
    // but one of them twice, and fails because three listed rows stand against two local ones. The
    // third has the right number but a foreign pair, the fourth one pair more than the table.
    const struct {
        json rows;
        qint64 count;
        bool verified;
    } pairs[] = {
        {json::array({key(2, 100), key(3, 100)}), 2, true},
        {json::array({key(3, 100), key(3, 100), key(2, 100)}), 2, false},
        {json::array({key(2, 100), key(4, 100)}), 2, false},
        {json::array({key(2, 100), key(3, 100), key(4, 100)}), 3, false},
    };
    for (const auto &c : pairs) {
        SCOPED_TRACE(c.rows.dump());
        const json result = verifyTableRows(u"animal_feed_and_produce_weight_direct"_s,
                                            test::activeKeys(c.rows, c.count, true), TableFarm, db());
        EXPECT_EQ(result["verified"].get<bool>(), c.verified) << result.dump();
        EXPECT_EQ(localTableKeys(u"animal_feed_and_produce_weight_direct"_s, TableFarm, db()).size(), 2u);
    }

    // Text keys.
    seed(u"farm_widget_insights"_s, test::insights(TableFarm, {u"a"_s, u"b"_s, u"c"_s}));
    // Of the keys a, b and c the server lacks b, which is removed; the order c, a plays no part.
    const json text = verifyTableRows(u"farm_widget_insights"_s, test::activeKeys({"c", "a"}, 2), TableFarm, db());
    EXPECT_TRUE(text["verified"].get<bool>()) << text.dump();

    // Deleted data reports do not count as local keys.
    seed(u"data_reports"_s, test::dataReports(TableFarm, {1, 2}));
    db().customStatement(u"UPDATE data_reports SET deleted_at = 5 WHERE report_id = 2"_s);
    EXPECT_EQ(localTableKeys(u"data_reports"_s, TableFarm, db()), json::array({1}));

    // A table without a local copy has no keys, and verifies against an empty server table.
    const json illness = verifyTableRows(u"illness_reports"_s, test::activeKeys(json::array(), 0), TableFarm, db());
    EXPECT_TRUE(illness["verified"].get<bool>());
}

TEST(RowSetTest, CompositeKeysCompareAsSetsOfCanonicalTexts)
{
    // The fields appear in the order of their names, so two objects with the same fields give the
    // same text however they were written down.
    EXPECT_EQ(canonicalKeyText({{"report_date", 5}, {"animal_id", 1}}), u"animal_id:1|report_date:5"_s);
    // An array has no field names, so its values are joined in their given order, and that order
    // is part of the key.
    EXPECT_EQ(canonicalKeyText({1, "x"}), u"1|x"_s);
    // The lengths must agree first and the distinct texts after that. Both lists here have three
    // entries and the set x, y, so they count as the same although different entries repeat; the
    // next line fails on two against three.
    EXPECT_TRUE(sameRowSet({"x", "x", "y"}, {"x", "y", "y"}));
    EXPECT_FALSE(sameRowSet({"x", "y"}, {"x", "y", "y"}));
    EXPECT_FALSE(sameRowSet({"x", "z"}, {"x", "y"}));
}

struct EscalationCase {
    int retryCount;
    const char *flag;
    // Whether the table's rows and its mark are expected to be gone afterwards.
    bool reset;
};

TEST_F(TableSyncTest, AFailedVerificationEscalatesWithTheRetryCount)
{
    // Each further failure asks for a stronger remedy: another try, then a full sync, then a
    // reset. Only the last one changes local data.
    const EscalationCase cases[] = {{0, "needsRetry", false}, {1, "needsFullSync", false}, {2, "needsTableReset", true}};
    for (const EscalationCase &c : cases) {
        SCOPED_TRACE(c.retryCount);
        // The last case empties the table, so each case sets up rows and mark anew and does not
        // depend on its place in the list.
        resetTable(u"buildings"_s, TableFarm, db());
        seed(u"buildings"_s, test::buildings(TableFarm, {1, 2}));
        setMark(u"buildings"_s, 40);
        // The server holds a third row it did not send: the table cannot verify.
        const json result = upsertAndVerifyTable(test::activeKeys({1, 2, 3}, 3), db(), TableFarm, c.retryCount, json(),
                                                 u"buildings"_s, noPauses());
        // Local rows 1 and 2 stand against a server count of 3 and the payload is null, so nothing
        // in this call can close the gap.
        EXPECT_FALSE(result["success"].get<bool>());
        EXPECT_TRUE(result[c.flag].get<bool>()) << result.dump();
        EXPECT_EQ(result.value("tableResetPerformed", false), c.reset);
        EXPECT_EQ(test::buildingIds(db()).empty(), c.reset);
        // The mark must go together with the rows. Kept at 40 beside an empty table, it would make
        // the next sync ask only for later changes and leave the older rows missing.
        EXPECT_EQ(mark(u"buildings"_s).has_value(), !c.reset);
    }
}

TEST_F(TableSyncTest, TablesWithoutPayloadOrKeysSucceedAndASecondRetryOfFarmsAlwaysDoes)
{
    seed(u"buildings"_s, test::buildings(TableFarm, {1, 2}));
    // The server's keys are the first argument and the rows the fifth. Both are json, so the
    // compiler does not notice when they are swapped. With both null there is nothing to write or
    // to compare, and the table counts as done.
    const json untouched = upsertAndVerifyTable(json(), db(), TableFarm, 0, json(), u"buildings"_s, noPauses());
    EXPECT_TRUE(untouched["success"].get<bool>());
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));

    // The server names farms 7 and 99, but only farm 7's own row counts as a local key, so this
    // comparison cannot succeed. Any other table would be reset at retry 2; farms reports success
    // and keeps its row.
    const json farmsRetry = upsertAndVerifyTable(test::activeKeys({TableFarm, 99}, 2), db(), TableFarm, 2,
                                                 test::farms({{TableFarm, u"owner"_s}}), u"farms"_s, noPauses());
    EXPECT_TRUE(farmsRetry["success"].get<bool>()) << farmsRetry.dump();
    EXPECT_EQ(localTableKeys(u"farms"_s, TableFarm, db()), json::array({TableFarm}));

    const json unknown = upsertAndVerifyTable(test::activeKeys(json::array(), 0), db(), TableFarm, 0,
                                              test::buildings(TableFarm, {5}), u"illness_reports"_s, noPauses());
    EXPECT_TRUE(unknown["success"].get<bool>());
    // The payload held building 5 under the name of a table without a local copy. It must not be
    // written anywhere, so buildings still has only 1 and 2.
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
}

TEST_F(TableSyncTest, ResetDeletesTheFarmsRowsAndTheMarkUnderTheGivenName)
{
    seed(u"buildings"_s, test::buildings(TableFarm, {1}));
    seed(u"buildings"_s, test::buildings(8, {1}));
    setMark(u"buildings"_s, 10);
    // Two marks with similar names: a reset under staffs removes the mark of that name and leaves
    // the 11 under staff.
    setMark(u"staffs"_s, 10);
    setMark(u"staff"_s, 11);
    resetTable(u"buildings"_s, TableFarm, db());
    resetTable(u"staffs"_s, TableFarm, db());
    EXPECT_TRUE(test::buildingIds(db()).empty());
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1}));
    EXPECT_FALSE(mark(u"buildings"_s));
    EXPECT_FALSE(mark(u"staffs"_s));
    EXPECT_EQ(mark(u"staff"_s), 11);

    // The catalogue offers no reset for this table, so the call must leave both the row and the
    // mark in place.
    seed(u"farm_widget_insights"_s, test::insights(TableFarm, {u"a"_s}));
    setMark(u"farm_widget_insights"_s, 12);
    resetTable(u"farm_widget_insights"_s, TableFarm, db());
    EXPECT_EQ(localTableKeys(u"farm_widget_insights"_s, TableFarm, db()).size(), 1u);
    EXPECT_EQ(mark(u"farm_widget_insights"_s), 12);
}

// A name is looked up together with the operation, and the same table can be known to one
// operation and not to another. Writing uses the server's key staff, while a reset takes staffs;
// both lead to the SQL table staffs. An unknown combination gives a null pointer, which callers
// have to check before they use the SQL name.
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
    // The name must match a catalogue entry as a whole. Text with anything added finds no table,
    // so it never becomes part of a statement.
    EXPECT_EQ(syncTableFor(TableOperation::Write, u"buildings; DROP TABLE farms"_s), nullptr);
    // Every server key but the one without a local table is written somewhere.
    for (const QString &key : serverTableKeys())
        EXPECT_EQ(syncTableFor(TableOperation::Write, key) != nullptr, key != u"illness_reports"_s) << key.toStdString();
    // A server key added to or taken from the catalogue has to change this number too.
    EXPECT_EQ(serverTableKeys().size(), 26);
}

TEST_F(TableSyncTest, ATableThatFailsToDecodeOrWriteKeepsItsMark)
{
    setMark(u"buildings"_s, 100);
    setMark(u"farms"_s, 100);
    setMark(u"sections"_s, 100);
    SyncJob job;
    job.farmId = TableFarm;
    // The job opens the fixture's file through its own database object, while the test reads rows
    // and marks through the fixture's.
    job.database = options();
    job.timings = noPauses();
    job.syncData = {
        {"buildings", json{{"type", "Buffer"}, {"data", {0x0A, 0x05, 0x08}}}}, // an item that runs past the end
        {"farms", test::farms({{TableFarm, u"owner"_s}})},
        {"sections", "not base64 !"},
    };
    // The reply offers 200 for all three tables, so only the outcome of each table decides whether
    // its mark moves from 100.
    job.entitySync = test::marks(TableFarm, {{"buildings", 200}, {"farms", 200}, {"sections", 200}});

    const SyncJobResult result = runSyncJob(job);

    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.successfulTables, QStringList{u"farms"_s});
    EXPECT_EQ(result.failedTables, (QStringList{u"buildings"_s, u"sections"_s}));
    // A payload that cannot be read is worth another try, so both failed tables are also listed
    // for a retry.
    EXPECT_EQ(result.needsRetryTables, (QStringList{u"buildings"_s, u"sections"_s}));
    EXPECT_EQ(mark(u"buildings"_s), 100);
    EXPECT_EQ(mark(u"sections"_s), 100);
    EXPECT_EQ(mark(u"farms"_s), 200);
}

TEST_F(TableSyncTest, MarksTheReplyLabelsWithAnotherFarmAreSkipped)
{
    // A mark of farm 99 says nothing of farm 7's rows: stored as farm 7's, it would make the next sync skip
    // changes farm 7 never received. Entries of the request's farm, or of no farm, are recorded.
    for (const char *table : {"buildings", "farms", "sections"})
        setMark(QString::fromLatin1(table), 100);
    SyncJob job;
    job.farmId = TableFarm;
    job.database = options();
    job.timings = noPauses();
    job.syncData = {{"buildings", test::buildings(TableFarm, {1})},
                    {"farms", test::farms({{TableFarm, u"owner"_s}})},
                    {"sections", json()}};
    // Built by hand because the kit's marks gives the same farm to each entry, and here the farm
    // is what differs.
    json entries = json::array();
    const auto entry = [](const char *table, qint64 mark, json farm) {
        return json{{"entity_table", table}, {"last_modified", mark}, {"is_high_volume", false}, {"farm_id", farm}};
    };
    entries.push_back(entry("buildings", 200, 99));
    entries.push_back(entry("farms", 300, TableFarm));
    entries.push_back(entry("sections", 400, nullptr));
    job.entitySync = {{"entity_syncs", entries}};

    const SyncJobResult result = runSyncJob(job);

    ASSERT_FALSE(result.error);
    // All three tables must succeed, sections even without a payload. Otherwise a mark left at 100
    // could be due to a failed table and would say nothing about the farm label.
    ASSERT_EQ(result.successfulTables.size(), 3);
    EXPECT_EQ(result.marksSaved, 2u);
    EXPECT_EQ(mark(u"buildings"_s), 100);
    // The entry is dropped altogether and not filed under farm 99 either, which leaves two saved
    // marks out of three.
    EXPECT_FALSE(mark(u"buildings"_s, 99));
    EXPECT_EQ(mark(u"farms"_s), 300);
    // An entry without a farm is taken as one of the job's farm and stored under farm 7.
    EXPECT_EQ(mark(u"sections"_s), 400);
}

TEST_F(TableSyncTest, MarksGivenAsAnEncodedBufferAreRecordedLikeThePlainList)
{
    SyncJob job;
    job.farmId = TableFarm;
    job.database = options();
    job.timings = noPauses();
    job.syncData = {{"buildings", test::buildings(TableFarm, {1, 2})}};
    job.activeRowIds = {{"buildings", test::activeKeys({1, 2}, 2)}};
    // Names a table that the job has no data for. Its mark must not be stored, since nothing shows
    // that its rows have arrived.
    job.entitySync = test::encodedMarks(TableFarm, {{"buildings", 300}, {"sections", 300}});
    const SyncJobResult result = runSyncJob(job);
    EXPECT_EQ(result.successfulTables, QStringList{u"buildings"_s});
    EXPECT_EQ(mark(u"buildings"_s), 300);
    EXPECT_FALSE(mark(u"sections"_s)); // not part of the reply
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
}

} // namespace

namespace {

// At the second retry, emptying the table and writing the new rows succeed or fail as one. If the
// emptying outlived a refused batch, the device would lose types 1, 2 and 3 and get nothing in
// return.
TEST_F(TableSyncTest, ARowTheBatchRefusesAtTheSecondRetryLeavesTheTableAndItsMarkAsTheyWere)
{
    seed(u"types"_s, test::types(TableFarm, {{1, "Layer"}, {2, "Broiler"}, {3, "Duck"}}));
    setMark(u"types"_s, 40);
    // A list cut off inside its second record cannot be read, so the batch of the second retry is refused:
    // the emptying that comes with it must not stay behind.
    json cutOff = test::types(TableFarm, {{2, "Broiler"}, {4, "Goose"}});
    // Only the end of the byte list is removed, so the first record is still complete and the
    // failure comes after reading has begun.
    cutOff["data"].erase(cutOff["data"].end() - 3, cutOff["data"].end());
    const json result =
        upsertAndVerifyTable(test::activeKeys({1, 2, 3, 4}, 4), db(), TableFarm, 2, cutOff, u"types"_s, noPauses());
    EXPECT_FALSE(result["success"].get<bool>()) << result.dump();
    EXPECT_TRUE(result.value("needsTableReset", false)) << result.dump();
    // The two flags say different things: a reset is still needed, but it has not taken place. A
    // caller must not take the first for the second.
    EXPECT_FALSE(result.value("tableResetPerformed", false)) << result.dump();
    EXPECT_EQ(localTableKeys(u"types"_s, TableFarm, db()), json::array({1, 2, 3}));
    EXPECT_EQ(mark(u"types"_s), 40);

    // A batch that is written empties the table first, as before.
    const json written =
        upsertAndVerifyTable(test::activeKeys({2, 4}, 2), db(), TableFarm, 2,
                             test::types(TableFarm, {{2, "Broiler"}, {4, "Goose"}}), u"types"_s, noPauses());
    EXPECT_TRUE(written["success"].get<bool>()) << written.dump();
    EXPECT_TRUE(written.value("tableResetPerformed", false));
    // Types 1 and 3 are gone because the table was emptied before 2 and 4 were written. The keys
    // then match the server's and the call succeeds.
    EXPECT_EQ(localTableKeys(u"types"_s, TableFarm, db()), json::array({2, 4}));
    // The mark went with the emptying, and this call does not store a new one.
    EXPECT_FALSE(mark(u"types"_s));
}

TEST_F(TableSyncTest, ARowWithoutAFiniteAmountIsLeftOutAndItsTableKeepsItsMark)
{
    // Set once before the loop, because neither run may move it; the second run relies on the
    // first having left it at 100.
    setMark(u"transactions"_s, 100);
    for (const double amount : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(amount);
        // Without this the second run would find rows 1 and 3 already there, and the check for
        // them would pass even if nothing had been written.
        db().deleteFrom(db().transactions()).go();
        SyncJob job;
        job.farmId = TableFarm;
        job.database = options();
        job.timings = noPauses();
        job.syncData = {{"transactions", transactions({{1, 12.5, 30}, {2, amount, 31}, {3, 4.0, 32}})}};
        job.entitySync = test::marks(TableFarm, {{"transactions", 200}});

        const SyncJobResult result = runSyncJob(job);

        ASSERT_FALSE(result.error);
        EXPECT_EQ(result.failedTables, QStringList{u"transactions"_s});
        EXPECT_EQ(result.results["transactions"].value("rowsSkipped", 0), 1) << result.results.dump();
        // The rows beside it are written; the mark stays where it was, so the row is asked for again.
        EXPECT_EQ(localTableKeys(u"transactions"_s, TableFarm, db()), json::array({1, 3}));
        EXPECT_EQ(mark(u"transactions"_s), 100);
        // SQLite stores NaN as NULL, so a row let through by mistake would turn up here without an
        // amount.
        EXPECT_EQ(integers(db(), u"SELECT COUNT(*) FROM transactions WHERE amount IS NULL"_s).front(), 0);
    }
}

TEST_F(TableSyncTest, ARowTheTableCannotHoldIsLeftOutAndTheRowsBesideItAreWritten)
{
    struct Case {
        const char *name;
        QString table;
        json payload;
        // Expected number of skipped rows; it also decides which mark is expected at the end.
        int leftOut;
        json keys; // the table's keys afterwards
    };
    // Builds three complete sales and lets the caller spoil the second. Rows 1 and 3 around it
    // show that writing neither stops at the bad row nor drops those before it.
    const auto sales = [](const std::function<void(devserver::ProduceSale &)> &change) {
        devserver::ProduceSaleList list;
        for (qint64 id = 1; id <= 3; ++id) {
            devserver::ProduceSale *sale = list.add_items();
            sale->set_sale_id(id);
            sale->set_sale_date(30);
            sale->set_sale_time(43200);
            sale->set_sale_quantity(3);
            sale->set_seller_staff_id(2);
            sale->set_total_amount(9.5);
            sale->set_farm_id(TableFarm);
            if (id == 2)
                change(*sale);
        }
        return test::encodedList(list);
    };
    // A value of 0 is judged by its column: a total of 0 is kept, a quantity of 0 is refused.
    // Clearing the time or the seller leaves the field unset, and the sale is left out as well.
    const Case cases[] = {
        {"a free sale (total 0) is a sale", u"produce_sales"_s,
         sales([](devserver::ProduceSale &s) { s.set_total_amount(0); }), 0, json::array({1, 2, 3})},
        {"a sale without a time", u"produce_sales"_s, sales([](devserver::ProduceSale &s) { s.clear_sale_time(); }), 1,
         json::array({1, 3})},
        {"a sale without a seller", u"produce_sales"_s,
         sales([](devserver::ProduceSale &s) { s.clear_seller_staff_id(); }), 1, json::array({1, 3})},
        {"a sale of quantity 0", u"produce_sales"_s, sales([](devserver::ProduceSale &s) { s.set_sale_quantity(0); }),
         1, json::array({1, 3})},
        {"a type name of 51 characters", u"types"_s,
         test::types(TableFarm, {{1, "Layer"}, {2, std::string(51, 'x')}, {3, "Duck"}}), 1, json::array({1, 3})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Four of the cases use produce_sales, so the rows of the case before have to go.
        db().customStatement(u"DELETE FROM "_s + c.table);
        // The first case is complete and moves the mark to 200; put back to 100, the mark shows
        // for each case whether it moved.
        setMark(c.table, 100);
        SyncJob job;
        job.farmId = TableFarm;
        job.database = options();
        job.timings = noPauses();
        job.syncData = {{c.table.toStdString(), c.payload}};
        job.entitySync = test::marks(TableFarm, {{c.table.toStdString(), 200}});

        const SyncJobResult result = runSyncJob(job);

        ASSERT_FALSE(result.error);
        EXPECT_EQ(localTableKeys(c.table, TableFarm, db()), c.keys) << result.results.dump();
        EXPECT_EQ(result.results[c.table.toStdString()].value("rowsSkipped", 0), c.leftOut) << result.results.dump();
        // A table that is not whole keeps its mark, so the row is asked for again; a whole one moves on.
        EXPECT_EQ(mark(c.table), c.leftOut ? 100 : 200);
    }
}

// Protobuf also gives 0 for a number that was not set, so a writer that took 0 for missing would
// drop these rows or store them without a date. Each table has a date column of its own and is
// therefore tried by itself. The returned count shows that the row was written, the query that its
// date was kept.
TEST_F(TableSyncTest, RowsDatedOnDayZeroOrBeforeAreWrittenWithTheirDate)
{
    EXPECT_EQ(upsertTableRows(u"transactions"_s, transactions({{1, 5.0, 0}, {2, 6.0, -40}}), db()), 2u);
    EXPECT_EQ(integers(db(), u"SELECT date FROM transactions ORDER BY transaction_id"_s),
              (std::vector<std::optional<qint64>>{0, -40}));

    devserver::ItemMovementList movements;
    devserver::ItemMovement *movement = movements.add_items();
    movement->set_movement_id(1);
    movement->set_movement_date(0);
    movement->set_farm_id(TableFarm);
    EXPECT_EQ(upsertTableRows(u"item_movements"_s, test::encodedList(movements), db()), 1u);
    EXPECT_EQ(integers(db(), u"SELECT movement_date FROM item_movements"_s), (std::vector<std::optional<qint64>>{0}));

    devserver::MedicationApplicationList medications;
    devserver::MedicationApplication *medication = medications.add_items();
    medication->set_application_id(1);
    medication->set_application_date(-1);
    medication->set_farm_id(TableFarm);
    EXPECT_EQ(upsertTableRows(u"medication_applications"_s, test::encodedList(medications), db()), 1u);
    EXPECT_EQ(integers(db(), u"SELECT application_date FROM medication_applications"_s),
              (std::vector<std::optional<qint64>>{-1}));

    // Time, quantity and seller are filled in because a sale without them is left out, which would
    // hide what happens to the date.
    devserver::ProduceSaleList sales;
    devserver::ProduceSale *sale = sales.add_items();
    sale->set_sale_id(1);
    sale->set_sale_date(0);
    sale->set_sale_time(43200);
    sale->set_sale_quantity(3);
    sale->set_seller_staff_id(2);
    sale->set_total_amount(9.5);
    sale->set_farm_id(TableFarm);
    EXPECT_EQ(upsertTableRows(u"produce_sales"_s, test::encodedList(sales), db()), 1u);
    EXPECT_EQ(integers(db(), u"SELECT sale_date FROM produce_sales"_s), (std::vector<std::optional<qint64>>{0}));

    devserver::FeedProduceWeightReportList weights;
    devserver::FeedProduceWeightReport *weight = weights.add_items();
    weight->set_report_id(1);
    weight->set_report_date(0);
    weight->set_scope_id(3);
    weight->set_farm_id(TableFarm);
    // The payload goes by the server's key, which has an "and" in it; the query below uses the SQL
    // table, whose name does not.
    EXPECT_EQ(upsertTableRows(u"feed_and_produce_weight_reports"_s, test::encodedList(weights), db()), 1u);
    EXPECT_EQ(integers(db(), u"SELECT report_date FROM feed_produce_weight_reports"_s),
              (std::vector<std::optional<qint64>>{0}));

    devserver::FarmVisitList visits;
    devserver::FarmVisit *visit = visits.add_items();
    visit->set_visit_id(1);
    visit->set_visit_date(-3);
    visit->set_visitor_name("Vet");
    visit->set_farm_id(TableFarm);
    EXPECT_EQ(upsertTableRows(u"farm_visits"_s, test::encodedList(visits), db()), 1u);
    EXPECT_EQ(integers(db(), u"SELECT visit_date FROM farm_visits"_s), (std::vector<std::optional<qint64>>{-3}));
}

TEST_F(TableSyncTest, AJobWhoseDatabaseFailsToOpenTriesAgainWithANewObject)
{
    // A file where the database folder should be: the first opening fails, and the file is gone before the
    // second one.
    const QString blocked = m_folder.filePath(u"job"_s);
    {
        // The inner block closes the file before the thread removes it; some systems refuse to
        // remove a file that is open.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SyncJob job;
    job.farmId = TableFarm;
    job.database.directory = blocked;
    job.timings = noPauses();
    // The first opening fails at once, the file disappears after 150 ms, and the second opening
    // follows after 600 ms. That leaves about 450 ms for a slow machine; a shorter delay would let
    // the second opening meet the file again.
    job.timings.reopenDelay = 600ms;
    job.syncData = {{"buildings", test::buildings(TableFarm, {1})}};
    // Started before the job, because runSyncJob returns only when the job is finished and nobody
    // else would clear the way.
    std::thread unblock([&] {
        std::this_thread::sleep_for(150ms);
        QFile::remove(blocked);
    });
    const SyncJobResult result = runSyncJob(job);
    // Joined before the first check, since destroying a thread that is still joinable ends the
    // whole program. It also keeps the path, which the thread uses by reference, alive long
    // enough.
    unblock.join();
    EXPECT_FALSE(result.error) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(result.successfulTables, QStringList{u"buildings"_s});
}

} // namespace
