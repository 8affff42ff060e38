// Key and farm conditions, key readers, the shared lookups and deletion with dependent rows.
#include "database/deletion.h"
#include "database/rowkeys.h"
#include "database/rowqueries.h"
#include "database/sql/errors.h"
#include "fixture.h"

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// Runs each helper against a real database file and judges it by the rows that remain or are
// found. The fixture gives every test its own folder and FarmDatabase; tests fill tables with
// batches or single inserts, call the helpers, and count or read back the result. The same ids are
// often stored under more than one farm, so a condition that lost its farm term would match or
// delete too much. The last two tests also read the file through RawFile, which lets them walk all
// tables by name instead of only those with a typed accessor at hand.
class RowKeys : public ::testing::Test {
protected:
    // Fetches the matching rows and counts them in C++ rather than with SQL count(*), so the rows
    // are also read into their typed form. Without a condition it counts the rows of all farms
    // together.
    template<typename T>
    qint64 count(const T &table, const sql::Expr &where = sql::Expr::alwaysTrue())
    {
        return qint64(db.select(table).where(where).get().size());
    }

    // Stores a types row of the scope_type kind, the one scopeTypeIdByName looks for. The table is
    // keyed by type_id and farm_id, so typeId must be new within the farm.
    void addScopeType(qint64 typeId, const QString &name, qint64 farm = 7)
    {
        db.into(db.types()).insert({.typeId = typeId, .typeName = name, .typeType = u"scope_type"_s, .farmId = farm});
    }
    // scopeType and scopeId together say what the activity is attached to: with type 51 named
    // Flock, scopeId 1 means flock 1. Foreign keys are off, so a master may carry a scope type
    // that has no types row.
    void addMaster(qint64 id, std::optional<qint64> scopeType, qint64 scopeId, qint64 farm = 7)
    {
        db.into(db.activityMasters()).insert({.activityId = id, .scopeTypeId = scopeType, .scopeId = scopeId, .farmId = farm});
    }

    test::DatabaseFolder folder;
    // Must stay declared after folder, whose options() it uses. Members are destroyed in reverse
    // order, so the database goes before its folder does.
    FarmDatabase db{folder.options()};
};

} // namespace

TEST_F(RowKeys, KeyConditionsSingleOutOneFarmsRows)
{
    db.batch([&](sql::Batch &b) {
        // Two farms with the same two coop ids make four rows: key 1 with farm 7 matches one of
        // them, farm 8 alone matches two.
        for (const qint64 farm : {7, 8})
            for (const qint64 id : {1, 2})
                b.insert(db.coops(), {.coopId = id, .coopName = u"c"_s, .farmId = farm});
    });
    EXPECT_EQ(count(db.coops(), rowKeyFilter(db.coops(), 1, 7)), 1);
    EXPECT_EQ(count(db.coops(), farmRowsFilter(db.coops(), 8)), 2);
    // Values are bound: a hostile text selects nothing and changes nothing.
    EXPECT_EQ(count(db.farmWidgetInsights(), rowKeyFilter(db.farmWidgetInsights(), u"x' OR '1'='1"_s, 7)), 0);
    // The key and the farm become two parameters, so the digit 1 must not show up in the SQL text.
    // Numbered placeholders such as ?1 would also fail the search below.
    const sql::Expr key = rowKeyFilter(db.coops(), 1, 7);
    EXPECT_EQ(key.params().size(), 2u);
    EXPECT_EQ(key.sql().find('1'), std::string::npos);
}

TEST_F(RowKeys, SanitationDayKeyCoversEveryScopeAndFarmKeyHasNoFarmTerm)
{
    db.batch([&](sql::Batch &b) {
        b.insert(db.dailySanitationStatuses(), {.sanitationDate = 100, .scopeTypeId = 1, .farmId = 7});
        b.insert(db.dailySanitationStatuses(), {.sanitationDate = 100, .scopeTypeId = 2, .farmId = 7});
        b.insert(db.dailySanitationStatuses(), {.sanitationDate = 100, .scopeTypeId = sql::null, .farmId = 7});
        b.insert(db.dailySanitationStatuses(), {.sanitationDate = 101, .scopeTypeId = 1, .farmId = 7});
    });
    // The condition takes the day and the farm but no scope type, although scope_type_id is part
    // of this table's key. One delete therefore removes the day 100 rows with scope 1, scope 2 and
    // null, and of four rows only day 101 is left.
    db.deleteFrom(db.dailySanitationStatuses()).where(rowKeyFilter(db.dailySanitationStatuses(), 100, 7)).go();
    EXPECT_EQ(count(db.dailySanitationStatuses()), 1);

    // farm_id is left out, so the database assigns it, and the insert returns the new id for the
    // lookups below.
    const qint64 farmId = db.into(db.farms()).insert({.farmOwner = u"u1"_s, .farmName = u"Hill"_s, .farmType = u"mixed"_s});
    // farms is keyed by farm_id alone, so the condition binds one value where the other tables
    // bind the key and the farm.
    EXPECT_EQ(rowKeyFilter(db.farms(), farmId).params().size(), 1u);
    ASSERT_TRUE(selectFarmById(db, farmId));
    EXPECT_EQ(selectFarmById(db, farmId)->farmName, u"Hill"_s);
    // Only one farm exists, so the next id is unused; a missing farm is an empty result, not an
    // exception.
    EXPECT_FALSE(selectFarmById(db, farmId + 1));
    EXPECT_EQ(farmIdsOfOwner(db, u"u1"_s), std::vector<qint64>{farmId});
    EXPECT_TRUE(farmIdsOfOwner(db, u"u2"_s).empty());
}

TEST_F(RowKeys, ReadersGiveBackWhatTheConditionsTake)
{
    db.batch([&](sql::Batch &b) {
        b.insert(db.buildings(), {.buildingId = 5, .buildingName = u"b"_s, .farmId = 7});
        b.insert(db.mortalityReports(), {.mortalityDate = 1400, .totalMortalityCount = 1, .farmId = 7});
        b.insert(db.farmWidgetInsights(), {.insightId = u"i-1"_s, .farmId = 7, .widgetKey = u"w"_s, .shortInsight = u"s"_s, .longInsight = u"l"_s});
        b.insert(db.animalFeedProduceWeightDirects(), {.animalId = 3, .reportDate = 1400, .farmId = 7});
    });
    // Takes the first row of a raw query. front() needs at least one row, so the inserts above
    // have to come first. The queries leave out farm_id, which shows that a reader does not need
    // it.
    const auto keyRow = [&](const char *sql) { return db.customSelect(QString::fromUtf8(sql)).get().front(); };

    const qint64 building = readRowKey(db.buildings(), keyRow("SELECT building_id FROM buildings"));
    EXPECT_EQ(building, 5);
    EXPECT_EQ(count(db.buildings(), rowKeyFilter(db.buildings(), building, 7)), 1);

    const qint64 day = readRowKey(db.mortalityReports(), keyRow("SELECT mortality_date FROM mortality_reports"));
    EXPECT_EQ(day, 1400);

    const QString insight = readRowKey(db.farmWidgetInsights(), keyRow("SELECT insight_id FROM farm_widget_insights"));
    EXPECT_EQ(insight, u"i-1"_s);
    EXPECT_EQ(count(db.farmWidgetInsights(), rowKeyFilter(db.farmWidgetInsights(), insight, 7)), 1);

    // This key has two columns besides the farm, so it is read as a map by column name. The query
    // puts report_date first, so a reader going by position would give 1400 for animal_id instead
    // of 3. keys() lists animal_id first because QVariantMap sorts its keys.
    const QVariantMap direct = readRowKey(
        db.animalFeedProduceWeightDirects(),
        keyRow("SELECT report_date, animal_id FROM animal_feed_produce_weight_directs"));
    EXPECT_EQ(direct.keys(), (QStringList{u"animal_id"_s, u"report_date"_s}));
    EXPECT_EQ(direct.value(u"animal_id"_s).toLongLong(), 3);
    EXPECT_EQ(count(db.animalFeedProduceWeightDirects(),
                    rowKeyFilter(db.animalFeedProduceWeightDirects(), direct, 7)),
              1);

    // The row lacks building_id, and that has to be an error: a default key of 0 would be passed
    // on as if it had been read.
    EXPECT_THROW(readRowKey(db.buildings(), keyRow("SELECT building_name FROM buildings")), sql::ArgumentError);
}

TEST_F(RowKeys, DirectReportKeyMustBeTwoIntegers)
{
    const auto &table = db.animalFeedProduceWeightDirects();
    // One fault per entry: report_date missing, animal_id as text, report_date with a fraction,
    // and a name that is not in the key. QVariant could convert both "3" and 1.5 to an integer, so
    // the check must look at the type held, not at whether a conversion works.
    const QVariantMap bad[] = {
        {{u"animal_id"_s, 3}},
        {{u"animal_id"_s, u"3"_s}, {u"report_date"_s, 1}},
        {{u"animal_id"_s, 3}, {u"report_date"_s, 1.5}},
        {{u"animal_id"_s, 3}, {u"report_date"_s, 1}, {u"extra"_s, 1}},
    };
    for (const QVariantMap &key : bad)
        EXPECT_THROW(rowKeyFilter(table, key, 7), sql::ArgumentError);
    // The literals are stored as int, so the integers of a key need not be held as qint64.
    EXPECT_NO_THROW(rowKeyFilter(table, QVariantMap{{u"animal_id"_s, 3}, {u"report_date"_s, 1}}, 7));
}

TEST_F(RowKeys, LookupsBindTheirValues)
{
    addScopeType(40, u"Flock"_s);
    // Same name and farm as type 40 but another typeType. The lookup must still give 40, so
    // matching on the name and farm alone is not enough.
    db.into(db.types()).insert({.typeId = 41, .typeName = u"Flock"_s, .typeType = u"feed_type"_s, .farmId = 7});
    EXPECT_EQ(scopeTypeIdByName(db, u"Flock"_s, 7), 40);
    EXPECT_EQ(scopeTypeIdByName(db, u"Flock"_s, 8), std::nullopt);
    EXPECT_EQ(scopeTypeIdByName(db, u"Coop"_s, 7), std::nullopt);

    db.batch([&](sql::Batch &b) {
        b.insert(db.inventories(), {.inventoryId = 1, .itemName = u"oats"_s, .quantity = 2, .farmId = 7});
        b.insert(db.inventories(), {.inventoryId = 2, .itemName = u"barley"_s, .quantity = 5, .farmId = 7});
        b.insert(db.inventories(), {.inventoryId = 3, .itemName = u"corn"_s, .quantity = 0, .farmId = 7});
        b.insert(db.inventories(), {.inventoryId = 4, .itemName = u"rye"_s, .quantity = 1, .farmId = 8});
    });
    std::vector<qint64> ids;
    // Corn has quantity 0 and rye belongs to farm 8, so neither may appear. The vectors are
    // compared in order, so barley (2) must come before oats (1).
    for (const Inventory &item : inStockInventories(db, 7))
        ids.push_back(item.inventoryId);
    EXPECT_EQ(ids, (std::vector<qint64>{2, 1}));

    db.into(db.entitySyncs()).insert(EntitySyncsCompanion{.entityTable = u"coops"_s, .lastModified = 1, .farmId = 7});
    EXPECT_EQ(count(db.entitySyncs(), entitySyncFilter(db.entitySyncs(), u"coops"_s, 7)), 1);
    EXPECT_EQ(count(db.entitySyncs(), entitySyncFilter(db.entitySyncs(), u"coops"_s, 8)), 0);
}

// All deletions share one set of rows, and each works on what the earlier ones left, so their
// order matters: animal 11 has to survive the deletion of flock 1 to be deleted itself later.
TEST_F(RowKeys, DeletionTakesDependentRowsWithIt)
{
    // Masters attached to a deleted row are found through the scope type of that name. Section is
    // left out here because a later step depends on its absence.
    addScopeType(50, u"Animal"_s);
    addScopeType(51, u"Flock"_s);
    addScopeType(52, u"Coop"_s);
    db.batch([&](sql::Batch &b) {
        b.insert(db.flocks(), {.flockId = 1, .initialAnimalCount = 2, .farmId = 7});
        b.insert(db.animals(), {.animalId = 10, .flockId = 1, .farmId = 7});
        b.insert(db.animals(), {.animalId = 11, .flockId = 2, .farmId = 7});
        b.insert(db.animals(), {.animalId = 12, .flockId = 1, .farmId = 8});
        b.insert(db.animalFeedProduceWeightDirects(), {.animalId = 11, .reportDate = 1, .farmId = 7});
        b.insert(db.animalFeedProduceWeightDirects(), {.animalId = 11, .reportDate = 2, .farmId = 7});
        b.insert(db.coops(), {.coopId = 1, .coopName = u"c"_s, .farmId = 7});
        b.insert(db.sections(), {.sectionId = 1, .sectionName = u"s"_s, .farmId = 7});
        b.insert(db.accounts(), {.accountId = 1, .accountName = u"a"_s, .currency = u"USD"_s, .excludeFromStats = false, .farmId = 7});
        // The three values are transaction, account and target account: 1 belongs to account 1, 2
        // goes from account 2 into account 1, and 3 touches account 2 only.
        for (const auto &[id, account, to] : {std::tuple<qint64, qint64, std::optional<qint64>>{1, 1, std::nullopt},
                                              {2, 2, 1}, {3, 2, std::nullopt}})
            b.insert(db.transactions(), {.transactionId = id, .accountId = account, .toAccountId = to,
                                         .recordType = u"T"_s, .amount = 1.0, .date = 1, .farmId = 7});
    });
    addMaster(100, 51, 1);  // on flock 1
    addMaster(101, 50, 11); // on animal 11
    addMaster(102, 52, 1);  // on coop 1
    // Same scope type and scope id as master 100, but in farm 8, so deleting flock 1 of farm 7
    // must not reach it.
    addMaster(103, 51, 1, 8);
    db.into(db.activityCompletions()).insert({.completionId = 1, .parentActivityId = 102, .completionPercentage = 1, .farmId = 7});

    deleteWithDependents(db, db.flocks(), 1, 7);
    EXPECT_EQ(count(db.flocks()), 0);
    EXPECT_EQ(count(db.animals()), 2); // animal 11 (other flock) and farm 8's animal stay
    EXPECT_EQ(count(db.activityMasters(), db.activityMasters().activityId().eq(100)), 0);
    EXPECT_EQ(count(db.activityMasters(), db.activityMasters().farmId().eq(8)), 1);

    // Both direct reports of animal 11, for days 1 and 2, go with it, and so does master 101,
    // whose type 50 and scopeId 11 point at this animal.
    deleteWithDependents(db, db.animals(), 11, 7);
    EXPECT_EQ(count(db.animalFeedProduceWeightDirects()), 0);
    EXPECT_EQ(count(db.activityMasters(), db.activityMasters().activityId().eq(101)), 0);

    // Completion 1 hangs on master 102 through parentActivityId. The master is deleted directly
    // here; coop 1 is not touched.
    deleteWithDependents(db, db.activityMasters(), 102, 7);
    EXPECT_EQ(count(db.activityCompletions()), 0);

    // No scope type named "Section": its scoped masters stay, the section itself goes.
    addMaster(104, 99, 1);
    // Master 104 has scopeId 1, the same number as the section, under type 99. Matching on scopeId
    // without a known scope type would delete it.
    deleteWithDependents(db, db.sections(), 1, 7);
    EXPECT_EQ(count(db.sections()), 0);
    EXPECT_EQ(count(db.activityMasters(), db.activityMasters().activityId().eq(104)), 1);

    deleteWithDependents(db, db.accounts(), 1, 7);
    std::vector<qint64> left;
    for (const Transaction &t : db.select(db.transactions()).get())
        left.push_back(t.transactionId);
    EXPECT_EQ(left, std::vector<qint64>{3}); // its own and the transfer into it are gone
}

TEST_F(RowKeys, DeletingFarmDataLeavesNothingOfThatFarm)
{
    // Both farms have the same owner, and their child rows below use the same ids, so farm_id is
    // all that tells the two sets apart.
    const qint64 farm = db.into(db.farms()).insert({.farmOwner = u"u"_s, .farmName = u"A"_s, .farmType = u"mixed"_s});
    const qint64 other = db.into(db.farms()).insert({.farmOwner = u"u"_s, .farmName = u"B"_s, .farmType = u"mixed"_s});
    db.batch([&](sql::Batch &b) {
        for (const qint64 f : {farm, other}) {
            b.insert(db.dataReports(), {.reportId = 1, .reportTypeId = 1, .farmId = f});
            b.insert(db.produceSales(), {.saleId = 1, .saleDate = 1, .saleTime = 1, .saleQuantity = 1.0, .sellerStaffId = 1, .totalAmount = 1.0, .farmId = f});
            b.insert(db.farmWidgetInsights(), {.insightId = u"i"_s, .farmId = f, .widgetKey = u"w"_s, .shortInsight = u"s"_s, .longInsight = u"l"_s});
            b.insert(db.coops(), {.coopId = 1, .coopName = u"c"_s, .farmId = f});
            b.insert(db.entitySyncs(), {.entityTable = u"coops"_s, .lastModified = 1, .farmId = f});
        }
    });
    deleteFarmData(db, farm);
    test::RawFile raw(folder.filePath());
    for (const std::string &table : raw.tableNames()) {
        SCOPED_TRACE(table);
        EXPECT_EQ(raw.scalar("SELECT count(*) FROM " + table + " WHERE farm_id = " + std::to_string(farm)), "0");
    }
    // One sale was stored per farm, so one is left. The farms row of the deleted farm goes too,
    // which takes that count from two to one.
    EXPECT_EQ(count(db.produceSales()), 1);
    EXPECT_EQ(count(db.farms()), 1);
}

TEST_F(RowKeys, DeletingOtherFarmsKeepsOnlyTheNamedOnes)
{
    std::vector<qint64> farms;
    for (const char16_t *name : {u"A", u"B", u"C"})
        farms.push_back(db.into(db.farms()).insert({.farmOwner = u"u"_s, .farmName = QString::fromUtf16(name), .farmType = u"mixed"_s}));
    db.batch([&](sql::Batch &b) {
        for (const qint64 f : farms) {
            b.insert(db.transactions(), {.transactionId = 1, .accountId = 1, .recordType = u"expense"_s, .amount = 5.0, .date = 1, .farmId = f});
            b.insert(db.entitySyncs(), {.entityTable = u"transactions"_s, .lastModified = 1, .farmId = f});
        }
    });
    // The list names the farms to keep: B stays, while A and C go along with their transactions
    // and sync rows.
    deleteFarmsOtherThan(db, {farms[1]});
    test::RawFile raw(folder.filePath());
    for (const std::string &table : raw.tableNames()) {
        SCOPED_TRACE(table);
        // A table without a farm_id column gives an empty result here and is passed over, since
        // the count below could not be asked of it.
        if (raw.column("SELECT name FROM pragma_table_info('" + table + "') WHERE name = 'farm_id'").empty())
            continue;
        EXPECT_EQ(raw.scalar("SELECT count(*) FROM " + table + " WHERE farm_id <> " + std::to_string(farms[1])), "0");
    }
    EXPECT_EQ(count(db.farms()), 1);
    EXPECT_EQ(count(db.transactions()), 1);
    EXPECT_EQ(count(db.entitySyncs()), 1);

    // With an empty list every farm is other than the named ones, so B goes as well. Treating the
    // empty list as nothing to do would fail here.
    deleteFarmsOtherThan(db, {});
    EXPECT_EQ(count(db.farms()), 0) << "a user of no farm keeps none";
    EXPECT_EQ(count(db.transactions()), 0);
}
