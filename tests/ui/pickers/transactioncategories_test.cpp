#include "ui/pickers/transactioncategories.h"

#include "support/core/pickerfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using test::typeRow;

namespace {

const QString Category = u"transaction_category"_s;

const std::vector<db::TypeRow> Rows{
    typeRow(4, u"Eggs"_s, u"produce_type"_s),
    typeRow(4, u"Sales"_s, Category),
    typeRow(9, u"Layer Feed"_s, u"feed_type"_s),
    // Main categories: no detail, detail equal to the name, or tied to a catalogue category.
    typeRow(10, u"Utilities"_s, Category),
    typeRow(11, u"Feed"_s, Category, false, u"feed_type"_s),
    typeRow(12, u"Labour"_s, Category, false, u"Labour"_s),
    typeRow(13, u"Repairs"_s, Category, false, u""_s),
    // A subcategory named like a main category is not one.
    typeRow(14, u"Water"_s, Category, false, u"Utilities"_s),
    typeRow(15, u"Water"_s, Category, false, u"Repairs"_s),
    typeRow(16, u"Power"_s, Category, false, u"Utilities"_s),
    typeRow(17, u"Overtime"_s, Category, false, u"Labour"_s),
    typeRow(18, u"Pumps"_s, Category, false, u"Water"_s),
    typeRow(19, u"Orphan"_s, Category, false, u"Missing"_s),
};

} // namespace

TEST(TransactionCategories, FindMatchingTypePrefersTransactionCategories)
{
    struct Case {
        qint64 id;
        std::optional<QString> name;
    };
    const Case cases[] = {{4, u"Sales"_s}, {9, u"Layer Feed"_s}, {16, u"Power"_s}, {404, std::nullopt}};
    for (const Case &c : cases) {
        const auto found = ui::findMatchingType(c.id, Rows);
        EXPECT_EQ(found ? std::optional(found->typeName) : std::nullopt, c.name) << c.id;
    }
    EXPECT_FALSE(ui::findMatchingType(4, {}));
}

TEST(TransactionCategories, TypeCategoryFilterFindsTheMainCategory)
{
    struct Case {
        db::TypeRow type;
        std::optional<qint64> parent;
    };
    const Case cases[] = {
        {Rows[9], 10},                                               // Power -> Utilities
        {Rows[10], 12},                                              // Overtime -> Labour (detail equals name)
        {typeRow(30, u"Hay"_s, Category, false, u"Feed"_s), 11},    // Feed is main: tied to feed_type
        {typeRow(31, u"Tiles"_s, Category, false, u"Repairs"_s), 13}, // empty detail is main
        {Rows[11], std::nullopt},                                    // Pumps -> Water, which is a subcategory
        {Rows[12], std::nullopt},                                    // no such category
        {Rows[3], std::nullopt},                                     // no detail
        {Rows[4], std::nullopt},                                     // detail "feed_type"
        {typeRow(32, u"Vaccines"_s, Category, false, u"medication_type"_s), std::nullopt},
        {typeRow(33, u"Blank"_s, Category, false, u""_s), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parent = ui::typeCategoryFilter(c.type, Rows);
        EXPECT_EQ(parent ? std::optional(parent->typeId) : std::nullopt, c.parent) << c.type.typeName.toStdString();
    }
}
