// Selects with filters, ordering and joins, custom statements and transactions.
#include "fixture.h"

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts from the rows of
// SetUp in a folder of its own, and deletes in one test are not seen by another.
class Queries : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.batch([&](sql::Batch &b) {
            // Only the first element names its type; the braces after it are converted to that
            // type.
            for (const auto &[id, name, currency] : {std::tuple{1, u"Cash"_s, u"USD"_s}, {2, u"Bank"_s, u"EUR"_s}})
                b.insert(db.accounts(), {.accountId = id, .accountName = name, .currency = currency,
                                         .excludeFromStats = false, .farmId = 7});
            // Booking 10 has a destination account and booking 11 has none, which gives the outer
            // join below one match and one gap.
            b.insert(db.transactions(), {.transactionId = 10, .accountId = 1, .toAccountId = 2, .recordType = u"T"_s,
                                         .amount = 5.0, .date = 100, .farmId = 7});
            b.insert(db.transactions(),
                     {.transactionId = 11, .accountId = 2, .recordType = u"E"_s, .amount = 2.5, .date = 101,
                      .farmId = 7});
            // The names come in near pairs, so a percent sign, underscore or backslash read as a
            // pattern sign would change the matches. Quantity is id - 1, which leaves item 1 at
            // zero stock.
            for (const auto &[id, name] : {std::pair{1, u"50% off"_s}, {2, u"50 off"_s}, {3, u"5_0 bags"_s},
                                           {4, u"Feed\\mix"_s}, {5, u"Feed mix"_s}})
                b.insert(db.inventories(), {.inventoryId = id, .itemName = name, .quantity = id - 1, .farmId = 7});
        });
    }

    // Declared before the database, so it is destroyed after it and the folder outlives the open
    // file.
    test::DatabaseFolder folder;
    FarmDatabase db{folder.options()};
};

QStringList itemNames(const std::vector<Inventory> &rows)
{
    QStringList names;
    // A null name becomes an empty string, so the list keeps one entry per row.
    for (const Inventory &r : rows)
        names.append(r.itemName.value_or(QString()));
    return names;
}

} // namespace

TEST_F(Queries, FiltersOrderingAndLimits)
{
    const auto &inv = db.inventories();
    const auto inStock = db.select(inv)
                             .where(inv.farmId().eq(7) && inv.quantity().gt(0))
                             .orderBy({inv.itemName().asc()})
                             .get();
    // Item 1 is missing because its quantity is 0. The order follows character codes: "0" sorts
    // before "_", and a blank before a backslash.
    EXPECT_EQ(itemNames(inStock), (QStringList{u"50 off"_s, u"5_0 bags"_s, u"Feed mix"_s, u"Feed\\mix"_s}));

    const auto page = db.select(inv).orderBy({inv.inventoryId().desc()}).limit(2, 1).get();
    // The second argument of limit is the offset: of the ids 5, 4, 3, 2, 1 it skips 5 and takes 4
    // and 3.
    EXPECT_EQ(itemNames(page), (QStringList{u"Feed\\mix"_s, u"5_0 bags"_s}));

    EXPECT_EQ(db.select(inv).where(inv.inventoryId().isIn({1, 3})).get().size(), 2u);
    // An empty list matches no row; it does not switch the filter off.
    EXPECT_TRUE(db.select(inv).where(inv.inventoryId().isIn({})).get().empty());
    EXPECT_EQ(db.select(inv).where(inv.notes().isNull()).get().size(), 5u);
    EXPECT_EQ(db.select(inv).where(inv.inventoryId().eq(99)).getSingleOrNull(), std::nullopt);
    // More than one match is an error here, not a reason to pick the first row.
    EXPECT_THROW(db.select(inv).getSingleOrNull(), sql::ArgumentError);
}

TEST_F(Queries, TextMatchesTakeTheirArgumentLiterally)
{
    const auto &inv = db.inventories();
    // As a wildcard the percent sign would let "50 off" match as well.
    EXPECT_EQ(itemNames(db.select(inv).where(inv.itemName().contains(u"50%"_s)).get()), QStringList{u"50% off"_s});
    // As a wildcard the underscore would match all three names that begin with 5.
    EXPECT_EQ(itemNames(db.select(inv).where(inv.itemName().startsWith(u"5_"_s)).get()), QStringList{u"5_0 bags"_s});
    EXPECT_EQ(itemNames(db.select(inv).where(inv.itemName().contains(u"d\\m"_s)).get()),
              QStringList{u"Feed\\mix"_s});
    const auto offers = db.select(inv).where(inv.itemName().endsWith(u"off"_s)).orderBy({inv.inventoryId().asc()});
    EXPECT_EQ(itemNames(offers.get()), (QStringList{u"50% off"_s, u"50 off"_s}));
}

TEST_F(Queries, JoinsReadEachTableUnderItsNameInQueries)
{
    const auto &tx = db.transactions();
    // The accounts table is joined twice, so each use needs its own alias; conditions and reads
    // must go through the same aliased object to reach the right columns.
    const AccountsTable from = db.accounts().aliasedCopy(u"from_account"_s);
    const AccountsTable to = db.accounts().aliasedCopy(u"to_account"_s);
    // The inner join needs a source account for each booking, while the left outer join keeps a
    // booking whose destination is null.
    const auto results = db.select(tx)
                             .join({sql::innerJoin(from, from.accountId().eq(tx.accountId()) &&
                                                             from.farmId().eq(tx.farmId())),
                                    sql::leftOuterJoin(to, to.accountId().eq(tx.toAccountId()) &&
                                                               to.farmId().eq(tx.farmId()))})
                             .where(tx.farmId().eq(7))
                             .orderBy({tx.transactionId().asc()})
                             .get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].read(tx).transactionId, 10);
    EXPECT_EQ(results[0].read(from).accountName, u"Cash"_s);
    EXPECT_EQ(results[0].readOrNull(to)->accountName, u"Bank"_s);
    EXPECT_EQ(results[1].read(from).currency, u"EUR"_s);
    EXPECT_EQ(results[1].readOrNull(to), std::nullopt); // an expense has no destination account
}

TEST_F(Queries, CustomStatementsBindEveryValue)
{
    // Pasted into the SQL text, this value would end the string and drop the table; bound as a
    // parameter it is stored character for character.
    const QString hostile = u"x'); DROP TABLE accounts; --"_s;
    db.customStatement(u"UPDATE accounts SET color = ? WHERE account_id = ?"_s, {hostile, 1});
    const auto rows =
        db.customSelect(u"SELECT color, account_id AS id FROM accounts WHERE color = ?"_s, {hostile}).get();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].read<QString>(u"color"), hostile);
    EXPECT_EQ(rows[0].read<qint64>(u"id"), 1);
    EXPECT_EQ(db.select(db.accounts()).get().size(), 2u);
    // One statement per call: a second one is refused, not silently dropped.
    EXPECT_THROW(db.customStatement(u"DELETE FROM accounts; DELETE FROM transactions"_s), sql::ArgumentError);
    // The first DELETE of the refused text did not run either.
    EXPECT_EQ(db.select(db.accounts()).get().size(), 2u);
}

TEST_F(Queries, TransactionsCommitOrRollBackAsAWhole)
{
    const auto &inv = db.inventories();
    // An exception leaving the body rolls the transaction back and still reaches the caller.
    EXPECT_THROW(db.transaction([&] {
        db.deleteFrom(inv).go();
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(db.select(inv).get().size(), 5u);

    // The body's return value becomes the result of the transaction. The inner exception is caught
    // inside the body, so it does not end the outer transaction.
    const qint64 deleted = db.transaction([&] {
        // A failing inner transaction rolls back only its own part.
        EXPECT_THROW(db.transaction([&] {
            db.deleteFrom(inv).where(inv.inventoryId().eq(1)).go();
            throw std::runtime_error("inner");
        }),
                     std::runtime_error);
        return db.deleteFrom(inv).where(inv.inventoryId().eq(2)).go();
    });
    EXPECT_EQ(deleted, 1);
    // Five rows less item 2; item 1 came back with the inner rollback.
    EXPECT_EQ(db.select(inv).get().size(), 4u);
    EXPECT_TRUE(db.select(inv).where(inv.inventoryId().eq(1)).getSingleOrNull().has_value());
}
