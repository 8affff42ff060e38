// The inventory category rules: which unit a category's quantities are entered, shown and sent in, and how
// stock in base units reads in that unit.
#include "reports/inventorycategories.h"
#include "locale/unitdisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::reports;

TEST(InventoryCategories, UnitsFollowTheWholeLowerCasedWord)
{
    const InventoryUnits none;
    const InventoryUnits farm{u"lb"_s, u"L"_s};
    const struct {
        QString category;
        QString unloaded;
        QString loaded;
        quint32 colour;
    } cases[] = {
        {u"Feed"_s, u"kg"_s, u"lb"_s, 0xff4caf50},
        {u"feed_type"_s, u"kg"_s, u"lb"_s, 0xff4caf50},
        {u"Feeds"_s, u"units"_s, u"units"_s, 0xff9e9e9e},
        {u" feed"_s, u"units"_s, u"units"_s, 0xff9e9e9e},
        {u"Medicine"_s, u"mL"_s, u"L"_s, 0xff9c27b0},
        {u"medication_type"_s, u"mL"_s, u"L"_s, 0xff9c27b0},
        {u"Tools"_s, u"units"_s, u"units"_s, 0xff9e9e9e},
        {u"Equipment"_s, u"units"_s, u"units"_s, 0xff2196f3},
        {u"Animals"_s, u"animals"_s, u"animals"_s, 0xff795548},
        {u"Produce"_s, u"kg"_s, u"lb"_s, 0xffff9800},
        {u"products"_s, u"kg"_s, u"lb"_s, 0xffff9800},
        // The add flow's drop-down names the category in the singular; its stock is weighed all the same.
        {u"Product"_s, u"kg"_s, u"lb"_s, 0xffff9800},
        {u"Waste"_s, u"units"_s, u"units"_s, 0xff9e9e9e},
        {u"Supplies"_s, u"units"_s, u"units"_s, 0xff009688},
        {u""_s, u"units"_s, u"units"_s, 0xff9e9e9e},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category.toStdString());
        EXPECT_EQ(unitForInventoryCategory(c.category, none), c.unloaded);
        EXPECT_EQ(unitForInventoryCategory(c.category, farm), c.loaded);
        EXPECT_EQ(inventoryCategoryColour(c.category), c.colour);
    }
    EXPECT_EQ(quantityLabelKeyForInventoryCategory(u"Medicine"_s), u"labels.medicineQuantity"_s);
    EXPECT_EQ(quantityLabelKeyForInventoryCategory(u"Waste"_s), u"labels.quantity"_s);
    // Waste is grey by the rules but brown in the add flow's drop-down, which goes by the exact name.
    EXPECT_EQ(itemCategoryMenuColour(u"Waste"_s), 0xff795548u);
    EXPECT_EQ(itemCategoryMenuColour(u"waste"_s), 0xff9e9e9eu);
    EXPECT_TRUE(allowsDecimalInventoryQuantity(u"lb"_s));
    EXPECT_FALSE(allowsDecimalInventoryQuantity(u"units"_s));
}

TEST(InventoryCategories, StockAndEntriesConvertThroughTheShownUnit)
{
    // A stock item typed by its own name ("Layer Mash" of the feed types) is still feed, weighed in the farm unit.
    EXPECT_EQ(unitForInventoryCategory(stockItemCategory(u"Layer Mash"_s, u"feed_type"_s), {u"kg"_s, u"L"_s}), u"kg"_s);
    EXPECT_EQ(stockItemCategory(u"Feed"_s, u"item_type"_s), u"Feed"_s);
    EXPECT_EQ(stockItemCategory(u"Unknown"_s, u""_s), u"Unknown"_s);
    // 2500 g of feed read as 2.5 kg, and 2.5 kg goes back as 2500 g: the comparison with the stock is in one unit.
    EXPECT_DOUBLE_EQ(tolvane::locale::stockInUnit(2500, u"kg"_s).value_or(-1), 2.5);
    EXPECT_NEAR(tolvane::locale::stockInUnit(4536, u"lb"_s).value_or(-1), 10.0, 0.001);
    EXPECT_DOUBLE_EQ(tolvane::locale::stockInUnit(12, u"units"_s).value_or(-1), 12);
    EXPECT_EQ(inventoryQuantityToBase(2.5, u"kg"_s), 2500);
    EXPECT_EQ(inventoryQuantityToBase(10, u"lb"_s), 4536);
    EXPECT_EQ(inventoryQuantityToBase(3, u"units"_s), 3);
    EXPECT_EQ(inventoryQuantityToBase(0, u"kg"_s), std::nullopt);
    EXPECT_EQ(inventoryQuantityToBase(-1, u"kg"_s), std::nullopt);
    EXPECT_EQ(inventoryQuantityToBase(std::numeric_limits<double>::quiet_NaN(), u"kg"_s), std::nullopt);
    EXPECT_EQ(inventoryQuantityToBase(1e16, u"kg"_s), std::nullopt);
}
