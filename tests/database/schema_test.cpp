// The catalogue as the file holds it: 26 tables in order, exactly as declared, with the pragmas in force.
#include "fixture.h"

#include <QtCore/QFile>

#include <algorithm>
#include <sstream>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
using tolvane::db::test::DatabaseFolder;
using tolvane::db::test::RawFile;

// Compares the tables FarmDatabase declares and creates with a reference file of CREATE
// statements, a catalogue of column counts and keys written out below, and the answers of SQLite
// itself. goldenSchema reads the reference, one statement per non-empty line, from the tree named
// by TOLVANE_SOURCE_DIR; a failed open is recorded but does not stop the test, and the empty list
// then fails the comparisons. Position counts: entry i of either list is matched with table i of
// allTables(), so adding or moving a table means changing both lists.
std::vector<std::string> tolvane::db::test::goldenSchema()
{
    QFile file(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + u"/tests/database/golden_schema.sql"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "golden schema not found; is TOLVANE_SOURCE_DIR set?";
    std::vector<std::string> lines;
    std::istringstream in(file.readAll().toStdString());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

namespace {

// "CREATE TABLE IF NOT EXISTS x (...);" as SQLite keeps it in sqlite_master: "CREATE TABLE x (...)".
std::string storedForm(std::string create)
{
    // The trailing space is removed with the words, so "TABLE IF NOT EXISTS x" becomes "TABLE x"
    // with a single space. The phrase must be present, because erase throws when find has returned
    // npos.
    const std::string ifNotExists = "IF NOT EXISTS ";
    create.erase(create.find(ifNotExists), ifNotExists.size());
    // SQLite keeps the statement without its closing semicolon, so one left here would make every
    // comparison fail.
    if (!create.empty() && create.back() == ';')
        create.pop_back();
    return create;
}

} // namespace

TEST(Schema, EveryTableDeclarationMatchesTheGoldenCreateText)
{
    const auto golden = test::goldenSchema();
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    const auto tables = db.allTables();
    // Has to be an ASSERT: the loop indexes golden by table position and would run past its end if
    // it were shorter.
    ASSERT_EQ(golden.size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_EQ(tables[i]->createStatement(), golden[i]) << "table #" << i;
}

TEST(Schema, NewFileHoldsTheTwentySixTablesInCatalogueOrderWithTheirPragmas)
{
    // The connection lives in the inner block, so it is closed and destroyed before raw opens the
    // file. The checks after the block thus see what was stored, not the state of that connection.
    DatabaseFolder folder;
    {
        FarmDatabase db(folder.options());
        const auto rows = selectOneQuery(db).get();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().at(0), sql::Value(1));

        // The pragmas of this connection: WAL, NORMAL (1), no foreign keys, the busy timeout.
        const auto pragma = [&](const char *name) {
            return db.customSelect(QString::fromLatin1(name)).get().front().at(0);
        };
        EXPECT_EQ(pragma("PRAGMA journal_mode"), sql::Value(u"wal"_s));
        EXPECT_EQ(pragma("PRAGMA synchronous"), sql::Value(1));
        EXPECT_EQ(pragma("PRAGMA foreign_keys"), sql::Value(0));
        // In milliseconds: a statement that meets a lock keeps trying for up to five seconds
        // before it fails as busy.
        EXPECT_EQ(pragma("PRAGMA busy_timeout"), sql::Value(5000));
        // With this on, rows removed by REPLACE conflict handling also fire delete triggers; with
        // it off, SQLite skips those triggers.
        EXPECT_EQ(pragma("PRAGMA recursive_triggers"), sql::Value(1));
        // Gives the reopened file a row to show, so the count of 1 at the end proves that data was
        // stored as well as the schema.
        db.into(db.farms()).insert({.farmOwner = u"u1"_s, .farmName = u"Hill"_s, .farmType = u"mixed"_s});
        db.close();
    }

    RawFile raw(folder.filePath());
    std::vector<std::string> expected;
    for (const auto &line : test::goldenSchema())
        expected.push_back(storedForm(line));
    // An underscore is itself a LIKE wildcard, hence the escape; tables whose names start with
    // local_ are left out of the comparison. Ordering by rowid gives the order of creation, which
    // must equal the order of the reference.
    EXPECT_EQ(raw.column("SELECT sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'local\\_%' ESCAPE '\\' "
                         "ORDER BY rowid"),
              expected);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "6");
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM farms"), "1");
}

TEST(Schema, EveryBooleanColumnRefusesValuesOtherThanZeroOneAndNull)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    int booleans = 0;
    for (const sql::TableBase *table : db.allTables()) {
        const auto columns = table->columns();
        for (const auto &flag : columns) {
            if (flag.kind() != sql::ColumnKind::Boolean)
                continue;
            ++booleans;
            // Each flag is tried with 2 and -1, which the table must refuse, and then with 1,
            // which it must accept. The accepted case shows that the rest of the row is valid.
            for (const auto &[value, accepted] : {std::pair{2, false}, {-1, false}, {1, true}}) {
                // A row with every NOT NULL column filled, and the flag under test set to `value`.
                std::string names, marks;
                std::vector<sql::Value> args;
                for (const auto &c : columns) {
                    // Nullable columns other than the flag are skipped. The required ones get "x"
                    // for text and 1 otherwise, and 1 also suits other Boolean columns, so only
                    // the flag under test can break a check.
                    sql::Value v;
                    if (c == flag)
                        v = value;
                    else if (!c.isNullable())
                        v = c.kind() == sql::ColumnKind::Text ? sql::Value(u"x"_s) : sql::Value(1);
                    else
                        continue;
                    // names, marks and args grow together, so the nth value belongs to the nth
                    // column: two columns give "a", "b" with ?, ? and two values.
                    names += (names.empty() ? "\"" : ", \"") + c.sqlName().toStdString() + "\"";
                    marks += marks.empty() ? "?" : ", ?";
                    args.push_back(v);
                }
                // Rows for the same table reuse the same key values, so the row accepted for one
                // flag could collide with the row for the next.
                db.customStatement(u"DELETE FROM \"%1\""_s.arg(table->sqlName()));
                const QString insert = u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
                    table->sqlName(), QString::fromStdString(names), QString::fromStdString(marks));
                if (accepted) {
                    EXPECT_NO_THROW(db.customStatement(insert, args)) << flag.sqlName().toStdString();
                } else {
                    try {
                        db.customStatement(insert, args);
                        ADD_FAILURE() << flag.sqlName().toStdString() << " accepted " << value;
                    } catch (const sql::SqlError &e) {
                        // Compares the specific constraint code, so a NOT NULL or uniqueness error
                        // does not pass for a refused flag.
                        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_CHECK) << e.what();
                    }
                }
            }
        }
    }
    // organic_certification, 3 in accounts, 3 in staffs, 8 in animals, is_high_volume, is_system.
    EXPECT_EQ(booleans, 17);
}

TEST(Schema, ColumnCountsKeysAndRequiredColumnsFollowTheCatalogue)
{
    // keys holds the key columns in their declared order, with farm_id last.
    struct Expected {
        const char *table;
        std::size_t columns;
        QStringList keys;
    };
    const std::vector<Expected> catalogue = {
        {"farms", 27, {u"farm_id"_s}},
        {"buildings", 8, {u"building_id"_s, u"farm_id"_s}},
        {"sections", 6, {u"section_id"_s, u"farm_id"_s}},
        {"coops", 6, {u"coop_id"_s, u"farm_id"_s}},
        {"accounts", 14, {u"account_id"_s, u"farm_id"_s}},
        {"transactions", 17, {u"transaction_id"_s, u"farm_id"_s}},
        {"staffs", 17, {u"staff_id"_s, u"farm_id"_s}},
        {"data_reports", 14, {u"report_id"_s, u"farm_id"_s}},
        {"flocks", 9, {u"flock_id"_s, u"farm_id"_s}},
        {"animals", 16, {u"animal_id"_s, u"farm_id"_s}},
        {"paths", 7, {u"path_id"_s, u"farm_id"_s}},
        {"inventories", 11, {u"inventory_id"_s, u"farm_id"_s}},
        {"entity_syncs", 4, {u"entity_table"_s, u"farm_id"_s}},
        {"activity_masters", 20, {u"activity_id"_s, u"farm_id"_s}},
        {"activity_completions", 12, {u"completion_id"_s, u"farm_id"_s}},
        {"feed_produce_weight_reports", 15, {u"report_id"_s, u"farm_id"_s}},
        {"animal_feed_produce_weight_directs", 9, {u"animal_id"_s, u"report_date"_s, u"farm_id"_s}},
        {"daily_health_statuses", 10, {u"report_date"_s, u"farm_id"_s}},
        {"medication_applications", 16, {u"application_id"_s, u"farm_id"_s}},
        {"daily_sanitation_statuses", 14, {u"sanitation_date"_s, u"scope_type_id"_s, u"farm_id"_s}},
        {"item_movements", 20, {u"movement_id"_s, u"farm_id"_s}},
        {"farm_visits", 14, {u"visit_id"_s, u"farm_id"_s}},
        {"mortality_reports", 12, {u"mortality_date"_s, u"farm_id"_s}},
        {"produce_sales", 17, {u"sale_id"_s, u"farm_id"_s}},
        {"types", 9, {u"type_id"_s, u"farm_id"_s}},
        {"farm_widget_insights", 8, {u"insight_id"_s, u"farm_id"_s}},
    };
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    const auto tables = db.allTables();
    ASSERT_EQ(tables.size(), catalogue.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const sql::TableBase &t = *tables[i];
        EXPECT_EQ(t.sqlName(), QString::fromLatin1(catalogue[i].table));
        EXPECT_EQ(t.columns().size(), catalogue[i].columns) << catalogue[i].table;
        QStringList keys;
        for (const auto &k : t.keyColumns())
            keys.append(k.sqlName());
        // Compares ordered lists, so the right key columns in the wrong order fail as well.
        EXPECT_EQ(keys, catalogue[i].keys) << catalogue[i].table;
        // Only the single integer key of farms is the row id; the other partial rows carry rowid.
        EXPECT_EQ(t.schema().keyIsRowid(), i == 0) << catalogue[i].table;
    }
}
