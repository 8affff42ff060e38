// The native connection under the typed layer: its statement cache and what it refuses.
#include "fixture.h"

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

TEST(Connection, StatementsHeldByTheCallerOutliveTheirEvictionFromTheCache)
{
    test::DatabaseFolder folder;
    auto connection = sql::Connection::open(folder.filePath(), {.statementCacheSize = 2});
    connection->executeScript("CREATE TABLE t (x INTEGER)");
    auto held = connection->prepare("INSERT INTO t VALUES (?)");
    connection->prepare("SELECT 1");
    connection->prepare("SELECT 2");
    connection->prepare("SELECT 3"); // the insert has left the cache by now
    EXPECT_LE(connection->cachedStatementCount(), 2u);
    held->execute(std::vector<sql::Value>{42});
    const auto rows = connection->query("SELECT x FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), sql::Value(42));
    held.reset();
    connection->close();
}

TEST(Connection, RefusesMistakesInsteadOfRunningSomethingElse)
{
    test::DatabaseFolder folder;
    auto connection = sql::Connection::open(folder.filePath(), {});
    connection->executeScript("CREATE TABLE t (x INTEGER)");
    EXPECT_THROW(connection->execute("INSERT INTO t VALUES (?)", {}), sql::ArgumentError);        // too few values
    EXPECT_THROW(connection->execute("INSERT INTO t VALUES (?)", {1, 2}), sql::ArgumentError);    // too many
    EXPECT_THROW(connection->execute("INSERT INTO t VALUES (1); DROP TABLE t"), sql::ArgumentError); // two statements
    try {
        connection->execute("INSERT INTO nowhere VALUES (1)");
        FAIL() << "a statement on a missing table ran";
    } catch (const sql::SqlError &e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_ERROR);
        EXPECT_TRUE(e.message().contains(u"no such table"_s));
    }
    EXPECT_EQ(connection->query("SELECT count(*) FROM t")[0].at(0), sql::Value(0));
}
