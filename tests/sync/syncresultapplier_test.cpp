/*
 * Applies parsed server replies to a seeded farm database and checks two things: the outcome
 * reported for each kind of row, and the rows really left in the tables. A JSON reply is wrapped
 * in a SyncResponse, parsed into a SyncResult and handed to one of the applier's entry points,
 * with farm 1 as the farm for deletions. The fixture's counting helpers then read the same
 * database with plain SQL, so a wrong report and a wrong deletion show up separately. Tests with a
 * table of cases call the fixture's set-up again for each case, because every case counts from the
 * same starting rows.
 */
#include "payloads.h"

#include "sync/syncresultapplier.h"

#include "database/deletion.h"
#include "database/farmdatabase.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::sync;
using json = nlohmann::json;

namespace {

constexpr qint64 kFarm = 1;
constexpr qint64 kOtherFarm = 2;

/// A farm database in a file of its own, with two farms that share ids, so every deletion must stay in its farm.
class FarmFile : public ::testing::Test {
public:
    // Runs once by GoogleTest and again by hand in the table-driven tests, so it must be
    // repeatable: it replaces both folder and database and leaves nothing of the previous case.
    void SetUp() override
    {
        // The old database goes first, because assigning a new QTemporaryDir destroys the previous
        // one and removes its folder with the database file in it.
        m_db.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        m_db = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{.directory = m_dir->path()});
        for (const qint64 farm : {kFarm, kOtherFarm}) {
            const QString f = QString::number(farm);
            // QString::arg puts the farm into every %1 of the statement. Flock 7 gets animals 3
            // and 4, flock 8 only animal 5; the expected counts below rest on this split.
            sql(u"INSERT INTO flocks (flock_id, initial_animal_count, farm_id) VALUES (7, 10, %1), (8, 10, %1)"_s.arg(f));
            sql(u"INSERT INTO animals (animal_id, flock_id, farm_id) VALUES (3, 7, %1), (4, 7, %1), (5, 8, %1)"_s.arg(f));
            sql(u"INSERT INTO animal_feed_produce_weight_directs (animal_id, report_date, farm_id) VALUES "
                "(3, 1500, %1), (3, 1501, %1), (4, 1500, %1)"_s.arg(f));
            sql(u"INSERT INTO mortality_reports (mortality_date, total_mortality_count, farm_id) VALUES "
                "(1500, 2, %1), (1501, 1, %1)"_s.arg(f));
            sql(u"INSERT INTO entity_syncs (entity_table, last_modified, farm_id) VALUES "
                "('accounts', 100, %1), ('transactions', 100, %1), ('flocks', 100, %1)"_s.arg(f));
        }
    }

    void sql(const QString &statement) { m_db->customStatement(statement); }
    // The default condition holds for every row, so without a condition the rows of both farms are
    // counted. The text goes into the statement as it is. A missing value gives -1, which cannot
    // pass for an empty table.
    qint64 count(const QString &table, const QString &where = u"1"_s)
    {
        const auto rows = m_db->customSelect(u"SELECT COUNT(*) AS n FROM "_s + table + u" WHERE "_s + where).get();
        return rows.front().read<qint64>(u"n").value_or(-1);
    }
    // Gives -1 both when the farm has no such mark and when the stored value is null, so a mark
    // that newly appears differs from the value read before.
    qint64 mark(const QString &table, qint64 farm = kFarm)
    {
        const auto rows = m_db->customSelect(u"SELECT last_modified FROM entity_syncs WHERE entity_table = ?1 AND farm_id = ?2"_s,
                                             {db::sql::Value(table), db::sql::Value(farm)})
                              .get();
        return rows.empty() ? -1 : rows.front().read<qint64>(u"last_modified").value_or(-1);
    }
    // The type is stored for farm 1 only; a master of farm 2 may carry its id without a matching
    // type in its own farm.
    void addScopeType(qint64 typeId, const QString &name)
    {
        sql(u"INSERT INTO types (type_id, type_name, type_type, farm_id) VALUES (%1, '%2', 'scope_type', 1)"_s.arg(typeId).arg(name));
    }
    void addMaster(qint64 activityId, qint64 scopeTypeId, qint64 scopeId, qint64 farm = kFarm)
    {
        sql(u"INSERT INTO activity_masters (activity_id, scope_type_id, scope_id, farm_id) VALUES (%1, %2, %3, %4)"_s
                .arg(activityId)
                .arg(scopeTypeId)
                .arg(scopeId)
                .arg(farm));
    }
    KindResults deletions(const json &reply)
    {
        return SyncResultApplier::applyDeletions(*m_db, SyncResult::parse(SyncResponse{reply}), kFarm);
    }

    // Declared before the database, so that on destruction the database goes first and its folder
    // after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::FarmDatabase> m_db;
};

KindResults results(std::initializer_list<std::pair<const char *, bool>> entries)
{
    KindResults out;
    for (const auto &[kind, ok] : entries)
        out.set(QString::fromLatin1(kind), ok);
    return out;
}

} // namespace

TEST_F(FarmFile, AnOperationReplyWritesItsRowsButNeverMovesAMark)
{
    // This device last synced its flocks, accounts and transactions at 100. Another device changed one of each
    // at 150; this device's own operation then wrote its rows at 200, and its reply carries the marks of 200.
    // Had those marks been stored, the next sync would ask only for changes after 200 and never bring the
    // other device's. Only a sync moves a mark.
    struct Case {
        const char *name;
        // Gets the fixture and not the database, because set-up replaces the database object
        // before each case and a reference taken earlier would dangle.
        std::function<KindResults(FarmFile &, const SyncResult &)> apply;
        json reply;
        KindResults written;
        // Name of the mark to watch, in the spelling of entity_syncs: the kind mortalityReports
        // has its mark under mortality_reports.
        const char *table;
    };
    const auto marks = [](const char *table) {
        return test::base64Payload(test::entitySyncList({{table, 200}}));
    };
    const Case cases[] = {
        {"new rows", [](FarmFile &f, const SyncResult &r) { return SyncResultApplier::applyEntities(*f.m_db, r); },
         {{"success", true}, {"flocks", test::base64Payload(test::flockList({9}))}, {"entitySyncs", marks("flocks")}},
         results({{"flocks", true}}), "flocks"},
        {"rows and deletions", [](FarmFile &f, const SyncResult &r) { return SyncResultApplier::apply(*f.m_db, r, kFarm); },
         {{"flocks", test::base64Payload(test::flockList({9}))}, {"deletedFlockIds", {8}}, {"entitySyncs", marks("flocks")}},
         results({{"flocks", true}}), "flocks"},
        {"deletions only", [](FarmFile &f, const SyncResult &r) { return SyncResultApplier::applyDeletions(*f.m_db, r, kFarm); },
         {{"deletedMortalityReports", {1500}}, {"entitySyncs", marks("mortality_reports")}},
         results({{"mortalityReports", true}}), "mortality_reports"},
        {"marks that do not decode are no failure",
         [](FarmFile &f, const SyncResult &r) { return SyncResultApplier::applyEntities(*f.m_db, r); },
         {{"flocks", test::base64Payload(test::flockList({9}))}, {"entitySyncs", "%%%"}}, results({{"flocks", true}}),
         "flocks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // This is 100 for flocks, but -1 for mortality_reports, which has no seeded mark. The
        // comparison therefore catches a created mark as well as a moved one.
        const qint64 before = mark(QString::fromLatin1(c.table));
        EXPECT_EQ(c.apply(*this, SyncResult::parse(SyncResponse{c.reply})), c.written);
        EXPECT_EQ(mark(QString::fromLatin1(c.table)), before);
    }
    // The database is that of the last case here, so this shows that flock 9 was written although
    // the marks beside it could not be decoded.
    EXPECT_EQ(count(u"flocks"_s, u"farm_id = 1 AND flock_id = 9"_s), 1);
}

TEST_F(FarmFile, AListThatDidNotDecodeFailsItsKind)
{
    const json reply{{"flocks", test::base64Payload(test::withEmptyItem(test::flockList({7})))},
                     {"entitySyncs", test::base64Payload(test::entitySyncList({{"flocks", 400}}))}};
    const SyncResult result = SyncResult::parse(SyncResponse{reply});
    // A list that is present but unreadable still counts as data. The applier is therefore reached
    // and reports flocks as failed, where leaving the kind out would hide the loss.
    ASSERT_TRUE(result.hasData());
    EXPECT_EQ(SyncResultApplier::applyEntities(*m_db, result), results({{"flocks", false}}));
    EXPECT_EQ(mark(u"flocks"_s), 100);
}

// A master goes only when both scope type and scope id match. Of farm 1's three, 60 has type 50
// and id 7 and is deleted; 61 differs in the id and 62 in the type, so two remain. Master 63
// matches both but belongs to farm 2.
TEST_F(FarmFile, DeletingAFlockTakesItsAnimalsAndScopedMastersOnly)
{
    addScopeType(50, u"Flock"_s);
    addMaster(60, 50, 7);
    addMaster(61, 50, 8);
    addMaster(62, 99, 7); // another scope type with the same id
    addMaster(63, 50, 7, kOtherFarm);

    EXPECT_EQ(deletions({{"deletedFlockIds", {7}}}), results({{"flocks", true}}));
    EXPECT_EQ(count(u"flocks"_s, u"farm_id = 1"_s), 1);
    EXPECT_EQ(count(u"animals"_s, u"farm_id = 1"_s), 1); // animal 5 of flock 8
    EXPECT_EQ(count(u"activity_masters"_s, u"farm_id = 1"_s), 2);
    EXPECT_EQ(count(u"activity_masters"_s, u"activity_id = 60"_s), 0);
    // The animals' own rows are not reached.
    EXPECT_EQ(count(u"animal_feed_produce_weight_directs"_s, u"farm_id = 1"_s), 3);
    // Nothing of the other farm moves.
    EXPECT_EQ(count(u"flocks"_s, u"farm_id = 2"_s), 2);
    EXPECT_EQ(count(u"animals"_s, u"farm_id = 2"_s), 3);
    EXPECT_EQ(count(u"activity_masters"_s, u"farm_id = 2"_s), 1);
}

TEST_F(FarmFile, DeletingByIdAndByKey)
{
    struct Case {
        const char *name;
        json reply;
        // A list such as deletedFlockIds reports under the kind flocks, while under deleted_ids
        // and deletedRows the inner key itself is the kind, in whatever spelling the reply used.
        KindResults expected;
        QString table;
        QString where;
        // Rows matching the condition after the deletion, not the number deleted.
        qint64 left;
    };
    // Removing animal 3 takes its rows of days 1500 and 1501 and leaves animal 4's single one. Bad
    // entries are treated differently by kind: a mortality day given as text is skipped and 1501
    // is still deleted, with success, while a bad animal id fails the kind and ends the list, so
    // of 3, 4.5 and 5 only 3 is gone and two animals remain. The farm case counts animals of both
    // farms: the three left are farm 2's.
    const std::vector<Case> cases{
        {"an animal without an Animal scope type", {{"deletedAnimalIds", {3}}}, results({{"animals", true}}),
         u"animal_feed_produce_weight_directs"_s, u"farm_id = 1"_s, 1},
        {"mortality rows of one day", {{"deletedMortalityReports", {1500}}}, results({{"mortalityReports", true}}),
         u"mortality_reports"_s, u"farm_id = 1"_s, 1},
        {"a direct report by animal and day",
         {{"deleted_ids", {{"animalDirectReports", {{{"animalId", 3}, {"reportDate", 1501}}}}}}},
         results({{"animalDirectReports", true}}), u"animal_feed_produce_weight_directs"_s, u"farm_id = 1"_s, 2},
        {"a direct report key without its day", {{"deletedRows", {{"animalFeedProduceWeightDirects", {{{"animalId", 3}}}}}}},
         results({{"animalFeedProduceWeightDirects", false}}), u"animal_feed_produce_weight_directs"_s, u"farm_id = 1"_s, 3},
        {"a day that is not a number is skipped", {{"deletedRows", {{"mortalityReports", {"1500", 1501}}}}},
         results({{"mortalityReports", true}}), u"mortality_reports"_s, u"farm_id = 1"_s, 1},
        {"a flock id as text deletes nothing", {{"deletedFlockIds", {"7"}}}, results({{"flocks", false}}),
         u"flocks"_s, u"farm_id = 1"_s, 2},
        {"ids before a bad one stay deleted", {{"deletedAnimalIds", {3, 4.5, 5}}}, results({{"animals", false}}),
         u"animals"_s, u"farm_id = 1"_s, 2},
        {"a kind without local rows", {{"deleted_ids", {{"illness_reports", {1}}}}}, results({{"illness_reports", false}}),
         u"animals"_s, u"farm_id = 1"_s, 3},
        {"a change mark", {{"deleted_ids", {{"entitySync", {{{"entityTable", "flocks"}}}}}}}, results({{"entitySync", true}}),
         u"entity_syncs"_s, u"farm_id = 1"_s, 2},
        {"a farm takes all of its rows", {{"deletedFarmIds", {1}}}, results({{"farms", true}}),
         u"animals"_s, u"1"_s, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // a fresh file per case
        EXPECT_EQ(deletions(c.reply), c.expected);
        EXPECT_EQ(count(c.table, c.where), c.left);
    }
}

TEST_F(FarmFile, TheCombinedApplyFailsAKindWhoseDeletionFailed)
{
    // Rows of a kind written and then a deletion of that kind failing: the kind failed.
    const json both{{"flocks", test::base64Payload(test::flockList({9}))}, {"deletedFlockIds", {7, "8"}}};
    const KindResults map = SyncResultApplier::apply(*m_db, SyncResult::parse(SyncResponse{both}), kFarm);
    EXPECT_EQ(map, results({{"flocks", false}}));
    // The failure is only reported, not rolled back: the text "8" fails the kind, yet flock 9,
    // written before the deletions, stays.
    EXPECT_EQ(count(u"flocks"_s, u"farm_id = 1 AND flock_id = 9"_s), 1);
}

// Calls the database function directly with farm 2. The first two counts name no farm, so they
// find farm 1's untouched flock 7 with animals 3 and 4; farm 2 keeps only animal 5.
TEST_F(FarmFile, DeleteFlockWithAnimalsStaysInItsFarm)
{
    db::deleteFlockWithAnimals(*m_db, 7, kOtherFarm);
    EXPECT_EQ(count(u"flocks"_s, u"flock_id = 7"_s), 1);
    EXPECT_EQ(count(u"animals"_s, u"flock_id = 7"_s), 2);
    EXPECT_EQ(count(u"animals"_s, u"farm_id = 2"_s), 1);
}
