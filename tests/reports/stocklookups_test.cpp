// The lookups the product and stock pages read from this copy: the sales still owed and the stock by item type.
#include "reports/producesales.h"

#include "database/farmdatabase.h"
#include "farm/inventorybylocation.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

// The farm the lookups are asked about; rows given farm 8 in the tests belong to someone else and
// must not lend their names.
constexpr qint64 LookupFarm = 7;

// Each test gets its own database in a fresh temporary directory, so the tests can reuse ids
// freely.
class StockLookupsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Closed before the members are destroyed, so the database is no longer open when the
    // directory is removed.
    void TearDown() override { database.close(); }

    // Statuses, produce, currencies and item types share one table, and the category tells them
    // apart.
    void type(qint64 id, const QString &name, const QString &category, qint64 farm = LookupFarm)
    {
        database.into(database.types()).insert({.typeId = id, .typeName = name, .typeType = category, .farmId = farm});
    }
    // Produce type 20 is the default, so a test that checks names has to insert that type itself.
    void sale(qint64 id, qint64 day, std::optional<qint64> status, double total, double paid,
              std::optional<qint64> produce = 20)
    {
        database.into(database.produceSales())
            .insert({.saleId = id,
                     .saleDate = day,
                     .saleTime = 0,
                     .produceTypeId = produce,
                     .saleQuantity = 5,
                     .sellerStaffId = 1,
                     .paymentStatusId = status,
                     .paidAmount = paid,
                     .totalAmount = total,
                     .buyerName = u"Hotel Kivu"_s,
                     .farmId = LookupFarm});
    }

    // The order matters: the database is built from this directory's path, and members are
    // destroyed in reverse, so the directory outlives it.
    QTemporaryDir dir;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace

TEST_F(StockLookupsTest, PendingSalesAreTheOwedOnesNewestFirstInTheFarmsCurrency)
{
    EXPECT_TRUE(reports::pendingProduceSales(database, LookupFarm).empty()); // no payment statuses at all
    type(1, u"fully_paid"_s, u"payment_status"_s);
    type(2, u"partially_paid"_s, u"payment_status"_s);
    type(3, u"unpaid"_s, u"payment_status"_s);
    type(4, u"free"_s, u"payment_status"_s);
    type(20, u"Eggs"_s, u"produce_type"_s);
    type(30, u"KES"_s, u"currency_type"_s);
    type(21, u"Milk"_s, u"produce_type"_s, 8); // another farm's type of the same id space
    // Currency 30 is the KES type row above, which is where the currency code of each pending sale
    // comes from.
    database.into(database.farms())
        .insert(
            {.farmId = LookupFarm, .farmOwner = u"u"_s, .farmName = u"F"_s, .farmType = u"Mixed"_s, .currencyId = 30});
    sale(1, 100, 1, 10, 10);
    sale(2, 101, 2, 10, 0.3);
    sale(3, 103, 3, 7.5, 0);
    sale(4, 102, 4, 0, 0);
    // Nothing is paid of 5, yet the sale is left out: a known partially paid or unpaid status
    // decides, not the balance.
    sale(5, 104, std::nullopt, 5, 0);
    sale(6, 99, 2, 4, 1, 21);

    const std::vector<QVariantMap> pending = reports::pendingProduceSales(database, LookupFarm);
    // Sales 2, 3 and 6 remain. By day, newest first, they are 3 (103), 2 (101) and 6 (99), unlike
    // the order of insertion.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].value(u"sale_id"_s).toLongLong(), 3);
    EXPECT_EQ(pending[1].value(u"sale_id"_s).toLongLong(), 2);
    EXPECT_EQ(pending[2].value(u"sale_id"_s).toLongLong(), 6);
    // 10 - 0.3, compared exactly; it rounds to the same double as the literal 9.7, which other
    // amounts need not do.
    EXPECT_EQ(pending[1].value(u"balance"_s).toDouble(), 9.7);
    EXPECT_EQ(pending[0].value(u"currency_code"_s).toString(), u"KES"_s);
    EXPECT_EQ(pending[0].value(u"produce_type_name"_s).toString(), u"Eggs"_s);
    // Type 21 belongs to farm 8, so its name stays null, but the sale is still owed and keeps its
    // place.
    EXPECT_TRUE(pending[2].value(u"produce_type_name"_s).isNull());
}

TEST_F(StockLookupsTest, StockGroupsByItemTypeWithoutEmptyRowsOrOtherFarmsNames)
{
    type(5, u"Feed"_s, u"item_type"_s);
    type(6, u"Vaccine"_s, u"item_type"_s, 8);
    // No location is given to any row, which the location check below relies on.
    const auto stock = [&](qint64 id, std::optional<qint64> typeId, std::optional<QString> name,
                           std::optional<qint64> quantity) {
        database.into(database.inventories())
            .insert({.inventoryId = id,
                     .itemTypeId = typeId,
                     .itemName = name,
                     .quantity = quantity,
                     .farmId = LookupFarm});
    };
    stock(1, 5, u"Layer Mash"_s, 40);
    stock(2, 5, u"Chick Starter"_s, 0);
    stock(3, 6, u"Newcastle vaccine"_s, 12);
    stock(4, std::nullopt, std::nullopt, 3);
    stock(5, 5, u"Broiler Finisher"_s, std::nullopt);

    const std::vector<farm::StockGroup> groups = farm::stockByType(database, LookupFarm);
    // Rows 2 (quantity 0) and 5 (no quantity) drop out. The rest sort as 4, 1, 3, and groups
    // follow their first item: row 4 opens Unknown, row 1 opens Feed, and row 3 joins Unknown
    // because its type is another farm's.
    ASSERT_EQ(groups.size(), 2u);
    // Items by name: "Layer Mash" comes before "Newcastle vaccine"; the unnamed row sorts first.
    EXPECT_EQ(groups[0].typeName, u"Unknown"_s);
    ASSERT_EQ(groups[0].items.size(), 2u);
    EXPECT_EQ(farm::shownItemName(groups[0].items[0]), u"Unnamed Item"_s);
    EXPECT_EQ(farm::shownLocation(groups[0].items[0]), u"Unknown Location"_s);
    EXPECT_EQ(groups[0].items[1].itemName, u"Newcastle vaccine"_s);
    EXPECT_EQ(groups[1].typeName, u"Feed"_s);
    ASSERT_EQ(groups[1].items.size(), 1u);
    EXPECT_EQ(groups[1].items[0].quantity, 40);
    // Type 6 exists, but for farm 8, so a lookup by id for this farm finds nothing.
    EXPECT_FALSE(farm::findType(database, 6, LookupFarm).has_value());
    EXPECT_EQ(farm::findType(database, 5, LookupFarm)->typeName, u"Feed"_s);
}
