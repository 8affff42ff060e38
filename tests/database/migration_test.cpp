// Opening files of every stored version: create, rebuild, or leave alone; a failed upgrade changes nothing.
#include "fixture.h"

#include "database/localindexes.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;
using test::DatabaseFolder;
using test::RawFile;

namespace {

std::vector<std::string> catalogueNames()
{
    std::vector<std::string> names;
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    for (const sql::TableBase *t : db.allTables())
        names.push_back(t->sqlName().toStdString());
    return names;
}

// An old file: every current table with one row, plus the tables in `extra`, stamped `version`.
void writeOldFile(const QString &path, int version, const std::vector<std::string> &extra = {},
                  const std::vector<std::string> &skip = {})
{
    RawFile raw(path);
    ASSERT_EQ(raw.exec("BEGIN"), SQLITE_OK);
    const auto golden = test::goldenSchema();
    const auto names = catalogueNames();
    for (std::size_t i = 0; i < golden.size(); ++i) {
        if (std::find(skip.begin(), skip.end(), names[i]) != skip.end())
            continue;
        ASSERT_EQ(raw.exec(golden[i]), SQLITE_OK);
        // A row of the table's own shape: 1 in every column (texts and blobs take it too).
        ASSERT_EQ(raw.exec("INSERT INTO \"" + names[i] + "\" DEFAULT VALUES"), SQLITE_CONSTRAINT);
        std::string columns = raw.scalar("SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('" +
                                         names[i] + "')");
        std::string ones = raw.scalar("SELECT group_concat('1', ', ') FROM pragma_table_info('" + names[i] + "')");
        ASSERT_EQ(raw.exec("INSERT INTO \"" + names[i] + "\" (" + columns + ") VALUES (" + ones + ")"), SQLITE_OK)
            << names[i];
    }
    for (const std::string &table : extra) {
        ASSERT_EQ(raw.exec("CREATE TABLE \"" + table + "\" (x INTEGER)"), SQLITE_OK);
        ASSERT_EQ(raw.exec("INSERT INTO \"" + table + "\" VALUES (1)"), SQLITE_OK);
    }
    ASSERT_EQ(raw.exec("PRAGMA user_version = " + std::to_string(version)), SQLITE_OK);
    ASSERT_EQ(raw.exec("COMMIT"), SQLITE_OK);
}

qint64 totalRows(RawFile &raw)
{
    qint64 total = 0;
    for (const std::string &name : catalogueNames())
        total += std::stoll(raw.scalar("SELECT count(*) FROM \"" + name + "\""));
    return total;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> localIndexNames()
{
    std::vector<std::string> names;
    for (const LocalIndex &index : localIndexes())
        names.emplace_back(index.name);
    return sorted(names);
}

/// The search index's triggers, and its entries against the bookings: a booking without its entry, or an entry
/// without its booking, shows as a difference.
void expectSearchIndexOfEveryBooking(RawFile &raw)
{
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (std::vector<std::string>{"local_transactions_search_delete", "local_transactions_search_insert",
                                        "local_transactions_search_update"}));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM local_transactions_search"),
              raw.scalar("SELECT count(*) FROM transactions"));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM transactions t JOIN local_transactions_search s ON s.rowid = t.rowid "
                         "WHERE s.amount_text = CAST(t.amount AS TEXT) || char(3, 3)"),
              raw.scalar("SELECT count(*) FROM transactions"));
}

void openOnce(const DatabaseFolder &folder)
{
    FarmDatabase db(folder.options());
    ASSERT_EQ(selectOneQuery(db).get().size(), 1u);
    db.close();
}

} // namespace

TEST(Migration, StoredVersionDecidesWhatHappens)
{
    struct Case {
        int stored;
        std::vector<std::string> extra;
        std::vector<std::string> skip;
        bool rowsKept;
        std::vector<std::string> survivors; ///< extra tables still there afterwards
    };
    const std::vector<Case> cases = {
        // Below 4 also removes the tables of the old names; a table of another name survives every upgrade.
        {1, {"illness_reports", "feed_and_produce_weight_reports", "my_notes"}, {}, false, {"my_notes"}},
        {3,
         {"illness_reports", "animal_feed_and_produce_weight_directs", "feed_and_produce_weight_reports"},
         {},
         false,
         {}},
        {4, {}, {"farm_widget_insights"}, false, {}}, // the missing insights table is created
        {5, {"my_notes"}, {}, false, {"my_notes"}},
        {6, {"my_notes"}, {}, true, {"my_notes"}}, // the tables and their rows stay, the local indexes are added
        {7, {}, {}, true, {}}, // a newer file is left as it is, stamped back to 6
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("stored version " + std::to_string(c.stored));
        DatabaseFolder folder;
        writeOldFile(folder.filePath(), c.stored, c.extra, c.skip);
        openOnce(folder);

        RawFile raw(folder.filePath());
        std::vector<std::string> expected = catalogueNames();
        expected.insert(expected.end(), c.survivors.begin(), c.survivors.end());
        EXPECT_EQ(sorted(raw.tableNames()), sorted(expected));
        EXPECT_EQ(raw.scalar("PRAGMA user_version"), "6");
        EXPECT_EQ(totalRows(raw), c.rowsKept ? 26 : 0);
        EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'local_%' ORDER BY name"),
                  localIndexNames());
        expectSearchIndexOfEveryBooking(raw);
        for (const std::string &t : c.survivors)
            EXPECT_EQ(raw.scalar("SELECT count(*) FROM \"" + t + "\""), "1") << t;
        EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    }
}

TEST(Migration, NewFileIsCreatedAtTheCurrentVersion)
{
    DatabaseFolder folder;
    openOnce(folder);
    RawFile raw(folder.filePath());
    EXPECT_EQ(raw.tableNames(), catalogueNames());
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "6");
    // Besides the tables (and their key indexes, SQLite's own) the schema holds the local indexes and the search
    // index's triggers only.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                         "'sqlite_autoindex_%' ORDER BY name"),
              localIndexNames());
    expectSearchIndexOfEveryBooking(raw);
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
}

TEST(Migration, FailedDropFailsTheOpeningAndLeavesTheFileAsItWas)
{
    DatabaseFolder folder;
    writeOldFile(folder.filePath(), 3, {}, {"coops"});
    {
        RawFile raw(folder.filePath());
        // DROP TABLE cannot remove a view: the upgrade's drop of "coops" fails.
        ASSERT_EQ(raw.exec("CREATE VIEW coops AS SELECT 1 AS coop_id"), SQLITE_OK);
    }

    FarmDatabase db(folder.options());
    QString firstError;
    try {
        selectOneQuery(db).get();
        FAIL() << "the opening succeeded";
    } catch (const sql::SqlError &e) {
        firstError = e.message();
        EXPECT_TRUE(firstError.contains(u"DROP VIEW"_s)) << e.what();
    }
    // The error is kept: the next operation fails with it at once, without a second opening.
    try {
        db.select(db.farms()).get();
        FAIL() << "the retained error was not raised";
    } catch (const sql::SqlError &e) {
        EXPECT_EQ(e.message(), firstError);
    }
    EXPECT_EQ(db.openerRuns(), 1);
    EXPECT_NO_THROW(db.close()); // only the migration failed: the file closes normally

    {
        RawFile raw(folder.filePath());
        EXPECT_EQ(raw.scalar("PRAGMA user_version"), "3");
        // Every table kept its row, the ones dropped before the failure too (the view answers one for coops).
        EXPECT_EQ(totalRows(raw), 26);
        EXPECT_EQ(raw.scalar("SELECT count(*) FROM mortality_reports"), "1");
        ASSERT_EQ(raw.exec("DROP VIEW coops"), SQLITE_OK);
    }
    // A new object runs the upgrade again, now with success.
    openOnce(folder);
    RawFile raw(folder.filePath());
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "6");
    EXPECT_EQ(raw.tableNames(), catalogueNames());
}

TEST(Migration, TwoObjectsOpeningAnOldFileAtOnceBothSucceed)
{
    DatabaseFolder folder;
    writeOldFile(folder.filePath(), 3, {"illness_reports"});
    const auto openAndWrite = [&](int) {
        FarmDatabase db(folder.options());
        selectOneQuery(db).get();
        db.into(db.coops()).insertOnConflictUpdate({.coopId = 1, .coopName = u"C"_s, .farmId = 1});
        db.close();
    };
    EXPECT_EQ(test::runOnThreads(4, openAndWrite), 0);
    RawFile raw(folder.filePath());
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "6");
    EXPECT_EQ(raw.tableNames(), catalogueNames());
    // Whoever upgraded first, nobody's later write was wiped by a second upgrade.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM coops"), "1");
}

TEST(Migration, AnIndexAWiderOneReplacedIsDroppedAtTheNextOpening)
{
    DatabaseFolder folder;
    openOnce(folder);
    {
        RawFile raw(folder.filePath());
        ASSERT_EQ(raw.exec("DROP INDEX local_transactions_by_day"), SQLITE_OK);
        ASSERT_EQ(raw.exec("CREATE INDEX local_transactions_by_date ON transactions (farm_id, date)"), SQLITE_OK);
    }
    openOnce(folder);
    RawFile raw(folder.filePath());
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'local_%' ORDER BY name"),
              localIndexNames());
}

TEST(Migration, AFileWithoutTheSearchIndexGetsItFromItsBookingsAtTheNextOpening)
{
    DatabaseFolder folder;
    openOnce(folder);
    {
        // A file of a build before the index, with bookings written then.
        RawFile raw(folder.filePath());
        for (const char *trigger : {"insert", "update", "delete"})
            ASSERT_EQ(raw.exec(std::string("DROP TRIGGER local_transactions_search_") + trigger), SQLITE_OK);
        ASSERT_EQ(raw.exec("DROP TABLE local_transactions_search_terms"), SQLITE_OK);
        ASSERT_EQ(raw.exec("DROP TABLE local_transactions_search"), SQLITE_OK);
        ASSERT_EQ(raw.exec("INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) "
                           "VALUES (1, 1, 'I', 12.5, 1, 7), (2, 1, 'E', -3, 1, 7)"),
                  SQLITE_OK);
    }
    openOnce(folder);
    RawFile raw(folder.filePath());
    expectSearchIndexOfEveryBooking(raw);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM local_transactions_search"), "2");
}
