// The native connection under the typed layer: its statement cache and what it refuses.
#include "fixture.h"

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

// With room for two statements, the three later prepares push the insert out of the cache. Running
// it through `held` afterwards shows that eviction drops only the cache's own hold on a statement.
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
    // The caller's handle goes first, so that close finds no statement still held by the test.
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
    // A plain try block is used because the exception's code and message are both examined. FAIL
    // returns from the test if nothing is thrown.
    try {
        connection->execute("INSERT INTO nowhere VALUES (1)");
        FAIL() << "a statement on a missing table ran";
    } catch (const sql::SqlError &e) {
        // SQLITE_ERROR is SQLite's generic code, shared with syntax errors among others, so the
        // message has to tell that the table was missing.
        EXPECT_EQ(e.primaryCode(), SQLITE_ERROR);
        EXPECT_TRUE(e.message().contains(u"no such table"_s));
    }
    // This also settles the two-statement case: had its first half run, the count would be 1, and
    // had the DROP run, the query would throw.
    EXPECT_EQ(connection->query("SELECT count(*) FROM t")[0].at(0), sql::Value(0));
}

TEST(Connection, RowsHandedOnOneByOneOrAsIntegersReadAsCollectedRowsDo)
{
    test::DatabaseFolder folder;
    auto connection = sql::Connection::open(folder.filePath(), {});
    connection->executeScript("CREATE TABLE t (k INTEGER, name TEXT, amount REAL);"
                              "INSERT INTO t VALUES (3, 'c', 1.5), (1, 'a', NULL), (2, NULL, 2.0)");
    const std::string select = "SELECT k, name, amount FROM t WHERE k >= ? ORDER BY k";
    const auto rows = connection->query(select, {1});
    std::vector<std::vector<sql::Value>> handed;
    connection->prepare(select)->queryEach(std::vector<sql::Value>{1}, [&](std::span<const sql::Value> values) {
        // The values are copied out of the span, so the later comparison does not depend on how
        // long the reader's data lives.
        handed.emplace_back(values.begin(), values.end());
    });
    // Must be fatal, because the loop below indexes `handed` by the positions of `rows`.
    ASSERT_EQ(handed.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(handed[i], rows[i].values());

    EXPECT_EQ(connection->prepare("SELECT k FROM t ORDER BY k")->queryIntegers({}), (std::vector<qint64>{1, 2, 3}));
    // No rows gives an empty list, which differs from the nullopt that stands for a value that is
    // not an integer.
    EXPECT_EQ(connection->prepare("SELECT k FROM t WHERE k > 5")->queryIntegers({}), std::vector<qint64>{});
    // A value of another kind: no list, and the statement is ready for its next use.
    auto names = connection->prepare("SELECT name FROM t ORDER BY k");
    EXPECT_EQ(names->queryIntegers({}), std::nullopt);
    EXPECT_EQ(names->query({}).size(), 3u);

    // A reader that throws leaves the statement reset.
    auto statement = connection->prepare(select);
    EXPECT_THROW(statement->queryEach(std::vector<sql::Value>{1},
                                      [](std::span<const sql::Value>) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // Keys 2 and 3 match. A binding left over from the interrupted run, which used 1, would give
    // three rows.
    EXPECT_EQ(statement->query(std::vector<sql::Value>{2}).size(), 2u);
    names.reset();
    statement.reset();
    connection->close();
}
