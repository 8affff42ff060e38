// The inventory card: stock levels in base units, the unit category from the item's type or name, quantities
// in the farm's units and the newest items only.
#include "reportsfixture.h"

#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/dashboardjobs.h"
#include "database/daynumbers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

// Checks that computeInventoryInfo turns a farm's inventory rows into the card's JSON list, and
// that its two helpers classify stock and units. The first test calls the helpers with plain
// values and needs no database. The other two insert rows by SQL into the fixture's database and
// compare the computed list with them. Within a test the steps share that database, so a statement
// that changes a row affects each later call.
TEST(InventoryInfo, LevelsAndGuessedCategories)
{
    // Both borders are tested from each side: 10 is the last Low and 11 the first Medium, 50 the
    // last Medium and 51 the first High.
    for (const auto &[quantity, level] : {std::pair{qint64(10), "Low"}, std::pair{qint64(11), "Medium"},
                                          std::pair{qint64(50), "Medium"}, std::pair{qint64(51), "High"},
                                          std::pair{qint64(0), "Low"}}) {
        SCOPED_TRACE(quantity);
        EXPECT_EQ(stockLevel(quantity), QString::fromLatin1(level));
    }
    // The guess ignores letter case, as CHICK STARTER shows, and an empty name falls back to
    // counting pieces.
    for (const auto &[name, category] :
         {std::pair{"Layer Mash", "weight_unit"}, std::pair{"Cod Liver Oil", "volume_unit"},
          std::pair{"Gloves", "count_unit"}, std::pair{"Water Tank", "volume_unit"}, std::pair{"", "count_unit"},
          std::pair{"CHICK STARTER", "weight_unit"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(guessUnitCategory(QString::fromLatin1(name)), QString::fromLatin1(category));
    }
}

TEST(InventoryInfo, EachItemInItsUnitWithItsLevel)
{
    ReportsFixture f;
    db::FarmDatabase &db = *f.database;
    db.customStatement(u"INSERT INTO types (type_id, type_name, type_type, detail, is_system, farm_id) VALUES "
                       "(90, 'Medicine', 'item_type', 'Medicine', 1, 7), (91, 'Equipment', 'item_type', 'Equipment', 1, 7), "
                       "(92, 'Dairy Meal', 'feed_type', NULL, 1, 7)"_s);
    // A day number thirty days after the fixture's clock. The same value is converted back below
    // to give the expected date text.
    const qint64 expiry = db::dayNumberFromDate(f.now) + 30;
    struct Item {
        qint64 id;
        std::optional<qint64> type;
        std::optional<QString> name;
        std::optional<qint64> quantity;
        qint64 created;
    };
    // Items 3 and 4 share type 91 but expect different categories, so the name has to decide
    // there. Item 5 has no type, name or quantity, and item 7 points to type 404, which has no
    // row. Creation times rise with the id, which makes item 7 the newest.
    for (const Item &i : {Item{1, 50, u"Layer Mash"_s, 1500, 10}, Item{2, 90, u"Dewormer"_s, 2500, 20},
                          Item{3, 91, u"Water Tank"_s, 3000, 30}, Item{4, 91, u"Spade"_s, 12, 40},
                          Item{5, std::nullopt, std::nullopt, std::nullopt, 50}, Item{6, 92, u"Dairy Meal"_s, 75000, 60},
                          Item{7, 404, u"Gloves"_s, 36, 70}}) {
        db.customStatement(u"INSERT INTO inventories (inventory_id, item_type_id, item_name, quantity, location, "
                           "expiry_date, unit_cost, farm_id, created_at) VALUES (?, ?, ?, ?, 'Store', ?, 2.5, 7, ?)"_s,
                           {i.id, i.type, i.name, i.quantity, i.id == 2 ? db::sql::Value(expiry) : db::sql::Value(),
                            i.created});
    }
    const json list = computeInventoryInfo(db, ReportsFixture::kFarm);
    ASSERT_EQ(list.size(), 7u);
    // An id that is not in the list gives a null value, so the comparisons below fail with a
    // message instead of reading past the end.
    const auto item = [&](qint64 id) {
        for (const json &e : list)
            if (e["inventoryId"] == id)
                return e;
        return json();
    };
    struct Case {
        qint64 id;
        const char *category, *formatted, *level;
    };
    // Weights and volumes are stored in thousandths of the shown unit, so 1500 becomes "1.5 kg"
    // and 75000 "75.0 kg". Counted items keep the bare number, and a null quantity reads as "0"
    // with level Low.
    for (const Case &c : {Case{1, "weight_unit", "1.5 kg", "High"}, Case{2, "volume_unit", "2.5 L", "High"},
                          Case{3, "volume_unit", "3.0 L", "High"}, Case{4, "count_unit", "12", "Medium"},
                          Case{5, "count_unit", "0", "Low"}, Case{6, "weight_unit", "75.0 kg", "High"},
                          Case{7, "count_unit", "36", "Medium"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(item(c.id)["unitCategory"], c.category);
        EXPECT_EQ(item(c.id)["quantityFormatted"], c.formatted);
        EXPECT_EQ(item(c.id)["status"], c.level);
    }
    EXPECT_EQ(list.front()["inventoryId"], 7) << "newest first";
    EXPECT_EQ(item(5)["itemName"], "") << "without a name: the card words it";
    EXPECT_TRUE(item(7)["itemTypeName"].is_null()) << "a type the farm lacks";
    EXPECT_EQ(item(2)["itemTypeName"], "Medicine");
    EXPECT_EQ(item(2)["expiryDate"], isoText(db::dateFromDayNumber(expiry)));
    EXPECT_TRUE(item(1)["expiryDate"].is_null());
    EXPECT_EQ(item(1)["createdAt"], isoText(db::dateFromSecondsSince2020(10)));
    // Pins the number of fields in an entry, so adding or removing one must be matched here.
    EXPECT_EQ(item(1).size(), 13u);

    EXPECT_EQ(computeInventoryInfo(db, ReportsFixture::kFarm, 2).size(), 2u);
    EXPECT_TRUE(computeInventoryInfo(db, 99).empty()) << "no farm row";
    // Without the farm's unit types the symbols fall back to kg and L.
    db.customStatement(u"UPDATE farms SET weight_unit = 999 WHERE farm_id = 7"_s);
    // The last entry is the oldest, item 1 with quantity 1500.
    EXPECT_EQ(computeInventoryInfo(db, ReportsFixture::kFarm).back()["quantityFormatted"], "1.5 kg");
}

TEST(InventoryInfo, TheNewestFiftyOfAFarm)
{
    ReportsFixture f;
    // Row 51 goes to farm 8, so the loop leaves farm 7 with exactly fifty rows. Row 52, inserted
    // below with creation time 0, is its fifty-first and oldest.
    for (int i = 1; i <= 51; ++i) {
        f.database->customStatement(u"INSERT INTO inventories (inventory_id, item_name, quantity, farm_id, created_at) "
                                    "VALUES (?, 'Gloves', 5, ?, ?)"_s,
                                    {i, i == 51 ? 8 : 7, i});
    }
    f.database->customStatement(u"INSERT INTO inventories (inventory_id, item_name, quantity, farm_id, created_at) "
                                "VALUES (52, 'Gloves', 5, 7, 0)"_s);
    // Asks for 500 but expects 50: the limit is capped, whatever the caller passes.
    const json list = computeInventoryInfo(*f.database, ReportsFixture::kFarm, 500);
    ASSERT_EQ(list.size(), 50u);
    // Id 50 leads although 51 is newer, because 51 belongs to the other farm.
    EXPECT_EQ(list.front()["inventoryId"], 50);
    EXPECT_EQ(list.back()["inventoryId"], 1) << "the oldest (52) is left out";
}

} // namespace tolvane::dashboard::test
