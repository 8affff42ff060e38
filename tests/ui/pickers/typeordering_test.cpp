/*
 * Checks how the rows of one category are ranked, filtered and sorted before a picker lists them.
 * Two shared tables of rows supply the main cases, which build a small farm, run it through the
 * full ordering and compare the ids that come out. The later tests call the parts on their own:
 * the in-place sort with a given rank map, and the default suggestions by farm type and by flock.
 */
#include "ui/pickers/frequenttypes.h"
#include "ui/pickers/typecatalogue.h"

#include "support/core/pickerfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using test::idsOf;
using test::typeRow;

namespace {

/// Flock types 90 "Bird" and 91 "Pig" (stored as the server seeds them, in either case).
std::vector<db::TypeRow> withFlockTypes(std::vector<db::TypeRow> rows)
{
    rows.push_back(typeRow(90, u"bird"_s, u"flock_type"_s, true));
    rows.push_back(typeRow(91, u"Pig"_s, u"flock_type"_s, true));
    return rows;
}

// Type ids 90 and 91 must match the rows that withFlockTypes adds: a flock carries only the id,
// and its suggestions are found through the name in that row.
const std::vector<farm::FlockSummary> BirdFlock{{.id = 1, .name = u"Layers"_s, .typeId = 90}};
const std::vector<farm::FlockSummary> PigFlock{{.id = 2, .typeId = 91}};

// Produce: primary 5; secondary 8 and 3; recently picked 20; "Turkey Meat" (31) and "Duck Eggs" (30) suit a
// bird flock, in list order; "Goat Milk" (32) suits a dairy farm; then a system type before own types.
const std::vector<db::TypeRow> ProduceTypes = withFlockTypes({
    typeRow(41, u"Alfalfa"_s, u"produce_type"_s),
    typeRow(40, u"Zinc"_s, u"produce_type"_s, true),
    typeRow(31, u"Turkey Meat"_s, u"produce_type"_s, true),
    typeRow(30, u"Duck Eggs"_s, u"produce_type"_s, true),
    typeRow(32, u"Goat Milk"_s, u"produce_type"_s, true),
    typeRow(42, u"chicken eggs"_s, u"produce_type"_s),
    typeRow(20, u"Leather"_s, u"produce_type"_s),
    typeRow(3, u"Honey"_s, u"produce_type"_s),
    typeRow(8, u"Wool"_s, u"produce_type"_s, true),
    typeRow(5, u"Milk"_s, u"produce_type"_s),
    typeRow(60, u"Pig Grower"_s, u"feed_type"_s, true),
});

// Feed: recently picked 52 then 50; "Pig Grower" (60) suits a pig flock; "Silage" (61) a cattle farm.
const std::vector<db::TypeRow> FeedTypes = withFlockTypes({
    typeRow(50, u"Oats"_s, u"feed_type"_s),
    typeRow(61, u"Silage"_s, u"feed_type"_s, true),
    typeRow(62, u"Bran"_s, u"feed_type"_s, true),
    typeRow(60, u"Pig Grower"_s, u"feed_type"_s, true),
    typeRow(52, u"Maize"_s, u"feed_type"_s),
    typeRow(63, u"Alfalfa"_s, u"feed_type"_s),
    typeRow(70, u"Goat Milk"_s, u"produce_type"_s, true),
});

} // namespace

TEST(TypeOrdering, CategoryRules)
{
    struct Case {
        const char *name;
        test::PickerFarm farm;
        QString category;
        std::vector<qint64> frequent;
        std::vector<qint64> expected;
    };
    // In the first case 5 is the primary, 8 and 3 the secondaries with x dropped, 20 the recent
    // pick, 31 and 30 the bird suggestions, 32 the dairy one, 40 the one system type left, then
    // own types 41 and 42. Id 5 is also a recent pick but keeps its higher place. In the second
    // case 8,3,8 puts 3 before 8, since the last mention sets the rank.
    const Case cases[] = {
        {"produce: primary, secondary (a bad part skipped), recent, flock, farm type, then the rest",
         {ProduceTypes, BirdFlock, u"DairyFarming"_s, 7, 5, u"8, x ,3"_s}, u"produce_type"_s, {20, 5},
         {5, 8, 3, 20, 31, 30, 32, 40, 41, 42}},
        {"produce: an id listed twice in the secondary list keeps its later rank",
         {ProduceTypes, {}, u"OtherFarming"_s, 7, 5, u"8,3,8"_s}, u"produce_type"_s, {}, {5, 3, 8, 30, 32, 31, 40, 41, 20, 42}},
        {"produce without flocks: no flock suggestions",
         {ProduceTypes, {}, u"DairyFarming"_s, 7, 5, {}}, u"produce_type"_s, {20}, {5, 20, 32, 30, 31, 8, 40, 41, 3, 42}},
        {"produce without a farm row: recent picks and flocks only",
         {ProduceTypes, BirdFlock, std::nullopt}, u"produce_type"_s, {3},
         {3, 31, 30, 32, 8, 40, 41, 20, 5, 42}},
        {"feed: recent by position, flock suggestions, farm type",
         {FeedTypes, PigFlock, u"CowHerding"_s}, u"feed_type"_s, {52, 50}, {52, 50, 60, 61, 62, 63}},
        {"feed: a recent type that the defaults also name keeps its recent rank",
         {FeedTypes, PigFlock, u"CowHerding"_s}, u"feed_type"_s, {61}, {61, 60, 62, 63, 52, 50}},
        {"other categories: recent picks only, whatever the flocks and farm",
         {{typeRow(1, u"Penicillin"_s, u"medication_type"_s, true), typeRow(2, u"Layer Feed"_s, u"medication_type"_s),
           typeRow(3, u"Aspirin"_s, u"medication_type"_s, true), typeRow(4, u"Oats"_s, u"feed_type"_s)},
          BirdFlock, u"PoultryFarming"_s},
         u"medication_type"_s, {2}, {2, 3, 1}},
    };
    for (const Case &c : cases) {
        // The empty search filters nothing, so the expected list holds every row of the category.
        // Row 60 in the produce table and row 70 in the feed table check that other categories
        // drop out.
        const auto ordered = ui::orderTypesForPicker(c.farm.loaded(), c.category, {}, c.frequent);
        EXPECT_EQ(idsOf(ordered), c.expected) << c.name;
    }
}

TEST(TypeOrdering, SearchTrimsIgnoresCaseAndLooksAtTheDetail)
{
    // Row 5 would match "layer" by name but belongs to another category; rows 2 and 4 match only
    // through their detail text.
    const test::PickerFarm farm{{
        typeRow(1, u"Layer Feed"_s, u"feed_type"_s, true),
        typeRow(2, u"Mash"_s, u"feed_type"_s, false, u"For LAYERS only"_s),
        typeRow(3, u"Grower"_s, u"feed_type"_s, true),
        typeRow(4, u"Pellets"_s, u"feed_type"_s, true, u"grower"_s),
        typeRow(5, u"Layer Eggs"_s, u"produce_type"_s, true),
    }};
    struct Case {
        QString search;
        std::vector<qint64> expected;
    };
    // A search of blanks is trimmed to nothing and lists the whole category: system types Grower,
    // Layer Feed and Pellets by name, then the own type Mash, which gives 3, 1, 4, 2.
    const Case cases[] = {
        {u"  LAYER "_s, {1, 2}},
        {u"grow"_s, {3, 4}},
        {u"   "_s, {3, 1, 4, 2}},
        {u"nothing"_s, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(ui::orderTypesForPicker(farm.loaded(), u"feed_type"_s, c.search, {})), c.expected)
            << c.search.toStdString();
}

TEST(TypeOrdering, UnrankedSystemTypesComeBeforeOwnTypesThenNamesByCharacterCode)
{
    std::vector<db::TypeRow> rows{typeRow(1, u"Alfalfa"_s, u"feed_type"_s), typeRow(2, u"Zinc"_s, u"feed_type"_s, true),
                                  typeRow(3, u"apple"_s, u"feed_type"_s, true), typeRow(4, u"Bran"_s, u"feed_type"_s, true),
                                  typeRow(12, u"Oats"_s, u"feed_type"_s), typeRow(7, u"Hay"_s, u"feed_type"_s)};
    // The map gives a rank per id, lowest first. Ranked 12 and 7 lead although they are own types;
    // then come system types Bran, Zinc and apple, as a capital Z has a lower character code than
    // a small a, and own type Alfalfa ends the list.
    ui::sortTypesForPicker(rows, {{12, 0}, {7, 1}});
    EXPECT_EQ(idsOf(rows), (std::vector<qint64>{12, 7, 4, 2, 3, 1}));
}

TEST(TypeCatalogue, DefaultNamesMatchExactlyInCandidateOrder)
{
    const std::vector<db::TypeRow> produce{typeRow(1, u"Goat Milk"_s, u"produce_type"_s),
                                           typeRow(2, u"chicken eggs"_s, u"produce_type"_s),
                                           typeRow(3, u"Cow Milk"_s, u"produce_type"_s),
                                           typeRow(4, u"Chicken Eggs"_s, u"produce_type"_s)};
    // Goat Milk and Cow Milk are both dairy defaults and come back in the order of the rows passed
    // in.
    EXPECT_EQ(idsOf(ui::defaultProduceTypesForFarmType(produce, u"DairyFarming"_s)), (std::vector<qint64>{1, 3}));
    EXPECT_TRUE(ui::defaultFeedTypesForFarmType(produce, u"DairyFarming"_s).empty());
    // The wizard's id of a poultry farm gets the poultry defaults too; the lower-case name never matches.
    EXPECT_EQ(idsOf(ui::defaultProduceTypesForFarmType(produce, u"PoultryFarm"_s)), (std::vector<qint64>{4}));
    EXPECT_EQ(idsOf(ui::defaultProduceTypesForFarmType(produce, u"PoultryFarming"_s)), (std::vector<qint64>{4}));
    // Passing no rows leaves just the two flock types, enough to turn type id 90 into a name. That
    // name is stored as "bird" in lower case, and the flock still gets its suggestion.
    const std::vector<db::TypeRow> types = withFlockTypes({});
    EXPECT_EQ(idsOf(ui::defaultProduceTypesForFlocks(produce, BirdFlock, types)), (std::vector<qint64>{4}));
    EXPECT_TRUE(ui::defaultProduceTypesForFlocks(produce, {}, types).empty());
    // A flock whose type is unknown or not a flock type suggests nothing.
    const std::vector<farm::FlockSummary> strays{{.id = 3, .typeId = 999}, {.id = 4}};
    EXPECT_TRUE(ui::defaultProduceTypesForFlocks(produce, strays, types).empty());
}
