// The structure designer's operations on a farm design: default names and ids, counts, completion, the
// wizard's deletions with renumbering, page windows and the places an item can go to.
#include "farmdesign/designops.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace tolvane::farmdesign;

namespace {

/// "Building {number}" and its kin, as the English table words them.
QString defaultName(const QString &key, int n)
{
    // Only the end of the key decides the word, and a key that matches neither ending counts as a
    // coop. A key ending in defaultSectionName with n = 3 gives "Section 3".
    const QString word = key.endsWith(u"defaultBuildingName"_s)  ? u"Building"_s
                         : key.endsWith(u"defaultSectionName"_s) ? u"Section"_s
                                                                 : u"Coop"_s;
    return word + u' ' + QString::number(n);
}

// Takes the place of a translation table and writes the named values into the text, so a
// destination can be found by the names passed in. A key "a.b.title" with name = Barn gives "title
// name=Barn".
QString withNames(const QString &key, const std::vector<std::pair<QString, QString>> &names)
{
    QString text = key.section(u'.', -1);
    for (const auto &[name, value] : names)
        text += u' ' + name + u'=' + value;
    return text;
}

// Lists the keys in stored order and checks on the way that each building's name equals its key.
// Use it only where no building was renamed apart from its key. The check does not abort, so the
// caller still gets the whole list.
QStringList buildingKeys(const FarmDesign &design)
{
    QStringList keys;
    for (const auto &[key, building] : design.buildings.items()) {
        EXPECT_EQ(key, building.name);
        keys.append(key);
    }
    return keys;
}

// Puts name and id into one text, "Coop 1 [farm_coop_1]", so that a single comparison shows
// whether both were numbered alike and in order.
QStringList namesOf(const std::vector<CoopEntry> &coops)
{
    QStringList names;
    for (const CoopEntry &coop : coops)
        names.append(coop.name + u" [" + coop.newId + u"]");
    return names;
}

// A place is a kind, a building key and a zero-based section index. The farm itself needs neither
// of the last two, hence the empty key and -1.
const DesignPlace FarmPlace{DesignPlace::Kind::Farm, {}, -1};
DesignPlace building(const QString &key)
{
    return {DesignPlace::Kind::Building, key, -1};
}

TEST(DesignOps, AddsItemsWithTheNamingTableAndKeepsCountsEqualToTheLists)
{
    FarmDesign design;
    EXPECT_EQ(addBuilding(design, defaultName), u"Building 1"_s);
    EXPECT_EQ(addBuilding(design, defaultName), u"Building 2"_s);
    // The return value is the number of items really added. A place of the wrong kind or an
    // unknown building shows up as 0, with the design left as it was for the counts checked below.
    EXPECT_EQ(addSections(design, 3, building(u"Building 1"_s), defaultName), 3);
    EXPECT_EQ(addSections(design, 1, FarmPlace, defaultName), 1);
    EXPECT_EQ(addSections(design, 2, {DesignPlace::Kind::FarmSection, {}, 0}, defaultName), 0)
        << "sections go to the farm or a building";
    EXPECT_EQ(addSections(design, 2, building(u"Nowhere"_s), defaultName), 0);

    EXPECT_EQ(addCoops(design, 4, {DesignPlace::Kind::BuildingSection, u"Building 1"_s, 0}, defaultName), 4);
    EXPECT_EQ(addCoops(design, 2, FarmPlace, defaultName), 2);
    EXPECT_EQ(addCoops(design, 1, building(u"Building 2"_s), defaultName), 1);
    EXPECT_EQ(addCoops(design, 1, {DesignPlace::Kind::FarmSection, {}, 0}, defaultName), 1);
    // Building 1 holds three sections, so index 7 names no section and nothing is added.
    EXPECT_EQ(addCoops(design, 1, {DesignPlace::Kind::BuildingSection, u"Building 1"_s, 7}, defaultName), 0);

    const BuildingEntry &first = *design.buildings.find(u"Building 1"_s);
    // Fatal on failure, because the next lines index into the list.
    ASSERT_EQ(first.sections.size(), 3u);
    EXPECT_EQ(first.sections[2].name, u"Building 1 Section 3"_s);
    EXPECT_EQ(first.sectionCount, 3);
    // An id in a building section is made of building key, section name and number. The section's
    // default name already starts with the building's, so "Building 1" appears twice in each id.
    EXPECT_EQ(namesOf(first.sections[0].coops).join(u", "_s),
              u"Building 1 Section 1 Coop 1 [Building 1_Building 1 Section 1_coop_1], "
              "Building 1 Section 1 Coop 2 [Building 1_Building 1 Section 1_coop_2], "
              "Building 1 Section 1 Coop 3 [Building 1_Building 1 Section 1_coop_3], "
              "Building 1 Section 1 Coop 4 [Building 1_Building 1 Section 1_coop_4]"_s);
    EXPECT_EQ(first.sections[0].coopCount, 4);
    EXPECT_EQ(first.coopCount, 4);
    // At the farm level the name has no prefix and the id starts with "farm". In a building or
    // section the name starts with that place's name.
    EXPECT_EQ(namesOf(*design.farmLevel.directCoops), (QStringList{u"Coop 1 [farm_coop_1]"_s, u"Coop 2 [farm_coop_2]"_s}));
    EXPECT_EQ(design.farmLevel.directCoopCount, 2);
    EXPECT_EQ(namesOf(*design.buildings.find(u"Building 2"_s)->directCoops), QStringList{u"Building 2 Coop 1 [Building 2_coop_1]"_s});
    EXPECT_EQ(namesOf(design.farmLevel.sections[0].coops), QStringList{u"Section 1 Coop 1 [farm_Section 1_coop_1]"_s});

    // Numbering goes on from what a place holds; an addition is capped.
    EXPECT_EQ(addCoops(design, 2, FarmPlace, defaultName), 2);
    // Two coops were there and two more came, so the last one is number 4.
    EXPECT_EQ(design.farmLevel.directCoops->back().newId, u"farm_coop_4"_s);
    EXPECT_EQ(addCoops(design, 5000, FarmPlace, defaultName), MaxItemsPerAddition);
    // 5000 were asked for and the cap let 1000 through: 4 + 1000 = 1004.
    EXPECT_EQ(design.farmLevel.directCoopCount, 1004);
    EXPECT_EQ(addCoops(design, -3, FarmPlace, defaultName), 0);
}

TEST(DesignOps, QuantitiesAreWholeNumbersFromOneToOneThousand)
{
    // A fraction is cut off before the range is checked, so 4.7 gives 4 and 0.9 gives nothing.
    // 1001 is refused here, whereas addCoops lowers a number that is too large to its cap. NaN has
    // a row of its own because every ordered comparison with it is false.
    const struct {
        double typed;
        std::optional<int> count;
    } cases[] = {{0, std::nullopt}, {-2, std::nullopt}, {0.9, std::nullopt}, {1, 1}, {4.7, 4},
                 {1000, 1000}, {1001, std::nullopt}, {std::nan(""), std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(additionQuantity(c.typed), c.count);
    }
}

TEST(DesignOps, ATakenDefaultNameMovesToTheNextFreeNumberInsteadOfReplacingIt)
{
    FarmDesign design;
    for (int i = 0; i < 3; ++i)
        addBuilding(design, defaultName);
    // The two sections mark this building. If a later addition replaced the entry under its key,
    // they would be gone.
    addSections(design, 2, building(u"Building 3"_s), defaultName);
    // Two buildings left, one named "Building 3": the count says 3, which is taken.
    design.buildings.remove(u"Building 1"_s);
    EXPECT_EQ(addBuilding(design, defaultName), u"Building 4"_s);
    // The freed "Building 1" is not used again: the search starts at the count plus one, 2 + 1 =
    // 3, and goes upwards to 4. The new building goes to the end of the list.
    EXPECT_EQ(buildingKeys(design), (QStringList{u"Building 2"_s, u"Building 3"_s, u"Building 4"_s}));
    EXPECT_EQ(design.buildings.find(u"Building 3"_s)->sections.size(), 2u) << "the taken building kept its sections";
}

TEST(DesignOps, WizardDeletionsRenumberInTheOrderShown)
{
    FarmDesign design;
    // Eleven buildings bring in two-digit numbers. Sorted as text, "Building 10" would come before
    // "Building 2", and renumbering in that order would give the sections of line ten to the wrong
    // building.
    for (int i = 0; i < 11; ++i)
        addBuilding(design, defaultName);
    addSections(design, 1, building(u"Building 10"_s), defaultName);
    ASSERT_TRUE(deleteBuilding(design, u"Building 1"_s, defaultName));
    QStringList expected;
    for (int n = 1; n <= 10; ++n)
        expected.append(u"Building %1"_s.arg(n));
    // The old buildings 2 to 11 are now 1 to 10. The helper also checks that each name changed
    // along with its key.
    EXPECT_EQ(buildingKeys(design), expected);
    // The old "Building 10" is the ninth shown and keeps the sections named after its old name.
    EXPECT_EQ(design.buildings.items()[8].second.sections.front().name, u"Building 10 Section 1"_s);
    EXPECT_FALSE(deleteBuilding(design, u"Building 99"_s, defaultName));

    for (int i = 0; i < 5; ++i)
        addCoops(design, 1, FarmPlace, defaultName);
    // Index 1 is "Coop 2". The coops behind it move down by one in both name and id, so the old
    // "Coop 5" becomes "Coop 4" with farm_coop_4.
    ASSERT_TRUE(deleteFarmCoop(design, 1, defaultName));
    EXPECT_EQ(namesOf(*design.farmLevel.directCoops),
              (QStringList{u"Coop 1 [farm_coop_1]"_s, u"Coop 2 [farm_coop_2]"_s, u"Coop 3 [farm_coop_3]"_s, u"Coop 4 [farm_coop_4]"_s}));
    EXPECT_EQ(design.farmLevel.directCoopCount, 4);

    addSections(design, 3, FarmPlace, defaultName);
    // Index 2 is "Section 3", and its coops get that name in their ids.
    addCoops(design, 2, {DesignPlace::Kind::FarmSection, {}, 2}, defaultName);
    ASSERT_TRUE(deleteFarmSection(design, 0, defaultName));
    // The section from index 2 has moved to index 1 and taken the name that fits its new position,
    // while the ids of its coops still carry the old one.
    EXPECT_EQ(design.farmLevel.sections[1].name, u"Section 2"_s);
    EXPECT_EQ(design.farmLevel.sections[1].coops.front().newId, u"farm_Section 3_coop_1"_s) << "coops keep their ids";
    EXPECT_FALSE(deleteFarmSection(design, 5, defaultName));
}

TEST(DesignOps, CompletionFillsOnlyListsKnownByACount)
{
    FarmDesign design;
    // Only the count is set. The list stays without a value, which is the state that completion
    // fills.
    design.farmLevel.directCoopCount = 2;
    BuildingEntry barn;
    barn.name = u"Barn"_s;
    barn.directCoopCount = 3;
    SectionEntry north;
    north.name = u"North"_s;
    north.coopCount = 2;
    SectionEntry south;
    south.name = u"South"_s;
    // One coop against a count of 4: the list and its count disagree, and the list must win.
    south.coops = {CoopEntry{u"Kept"_s, std::nullopt, u"x"_s, false}};
    south.coopCount = 4;
    barn.sections = {north, south};
    design.buildings.set(u"Barn"_s, barn);
    EXPECT_FALSE(isDesignEmpty(design));
    completeDesign(design, defaultName);

    EXPECT_EQ(namesOf(*design.farmLevel.directCoops), (QStringList{u"Coop 1 [farm_coop_1]"_s, u"Coop 2 [farm_coop_2]"_s}));
    const BuildingEntry &done = *design.buildings.find(u"Barn"_s);
    EXPECT_EQ(done.directCoops->size(), 3u);
    EXPECT_EQ(done.directCoops->front().newId, u"Barn_coop_1"_s);
    EXPECT_EQ(done.directCoopCount, 3);
    // The id takes the building key and the section name as they stand, so "Barn" and "North" give
    // Barn_North_coop_1.
    EXPECT_EQ(namesOf(done.sections[0].coops), (QStringList{u"North Coop 1 [Barn_North_coop_1]"_s, u"North Coop 2 [Barn_North_coop_2]"_s}));
    EXPECT_EQ(done.sections[1].coops.size(), 1u) << "a list that exists is neither resized nor renumbered";

    FarmDesign empty;
    EXPECT_TRUE(isDesignEmpty(empty));
    completeDesign(empty, defaultName);
    // Completion gives even an empty design a farm-level coop list, so code that runs after it
    // finds a list with no coops rather than no list.
    ASSERT_TRUE(empty.farmLevel.directCoops.has_value());
    EXPECT_TRUE(empty.farmLevel.directCoops->empty());
    EXPECT_EQ(empty.farmLevel.directCoopCount, 0);
}

TEST(DesignOps, PageWindowsKeepTheLastPageFullAndComeBackIntoRange)
{
    // A window is a start and an end position, the end not included, with twelve items to a page.
    // Too few items for a full page give a shorter window from 0, as with 5 items.
    EXPECT_EQ(shownWindow({0, 12}, 12), (PageWindow{0, 12}));
    EXPECT_EQ(shownWindow({12, 24}, 5), (PageWindow{0, 5}));
    // With 13 items the end stops at 13 and the start moves back to 13 - 12 = 1, so this page
    // overlaps the first one. Going back from 1 stops at 0.
    EXPECT_EQ(nextWindow({0, 12}, 13), (PageWindow{1, 13}));
    EXPECT_EQ(previousWindow({1, 13}, 13), (PageWindow{0, 12}));
    const PageWindow second = nextWindow({0, 12}, 30);
    EXPECT_EQ(second, (PageWindow{12, 24}));
    const PageWindow third = nextWindow(second, 30);
    // The plain next window would be 24 to 36. The end is held at 30 and the start follows to 18.
    // From there a further step changes nothing.
    EXPECT_EQ(third, (PageWindow{18, 30}));
    EXPECT_EQ(nextWindow(third, 30), third);
    EXPECT_EQ(pageNumber({0, 12}, 25), 1);
    EXPECT_EQ(pageNumber({12, 24}, 25), 2);
    // The start alone would mislead: 13 / 12 + 1 is 2. A window that reaches the last item counts
    // as the last page.
    EXPECT_EQ(pageNumber({13, 25}, 25), 3) << "the overlapping last window is the last page";
    EXPECT_EQ(pageCount(25), 3);
    // Items removed under a window past the end: the last full page shows.
    EXPECT_EQ(shownWindow({24, 36}, 20), (PageWindow{8, 20}));
}

TEST(DesignOps, DestinationsOfferThePlacesOfTheItemKindAndFilterByKindAndText)
{
    FarmDesign design;
    addBuilding(design, defaultName);
    addSections(design, 2, building(u"Building 1"_s), defaultName);
    addBuilding(design, defaultName);
    addSections(design, 1, FarmPlace, defaultName);
    design.buildings.find(u"Building 1"_s)->name = u"Barn_East"_s; // a name holding "_" stays one building

    const std::vector<DestinationEntry> forSection = destinationEntries(design, u"section"_s, withNames);
    // The farm and the two buildings; sections are not offered for a section.
    ASSERT_EQ(forSection.size(), 3u);
    EXPECT_EQ(forSection[1].title, u"Barn_East"_s);
    EXPECT_EQ(forSection[2].place, building(u"Building 2"_s));

    const std::vector<DestinationEntry> forCoop = destinationEntries(design, u"coop"_s, withNames);
    QStringList ids;
    for (const DestinationEntry &entry : forCoop)
        ids.append(entry.id);
    // The order is farm, buildings, farm sections, building sections. Ids are built from the key
    // "Building 1", although the building's name is now "Barn_East".
    EXPECT_EQ(ids, (QStringList{u"farm"_s, u"Building 1"_s, u"Building 2"_s, u"Section 1"_s, u"Building 1_Building 1 Section 1"_s,
                                u"Building 1_Building 1 Section 2"_s}));
    // The place is resolved from structured fields, not by splitting the text id.
    EXPECT_EQ(forCoop[5].place, (DesignPlace{DesignPlace::Kind::BuildingSection, u"Building 1"_s, 1}));
    EXPECT_EQ(addCoops(design, 1, forCoop[5].place, defaultName), 1);
    EXPECT_EQ(design.buildings.find(u"Building 1"_s)->sections[1].coops.size(), 1u);

    // "All" comes first, then each kind once, in the order in which the entries show it.
    EXPECT_EQ(destinationFilterOptions(forCoop), (QStringList{u"All"_s, u"Farm"_s, u"Building"_s, u"FarmSection"_s, u"BuildingSection"_s}));
    EXPECT_EQ(filterDestinations(forCoop, u"Building"_s, {}).size(), 2u);
    // Kind and text must both match. The text may be a part of the entry and its case does not
    // matter, so "bARN_e" finds "Barn_East".
    EXPECT_EQ(filterDestinations(forCoop, u"Building"_s, u"bARN_e"_s).size(), 1u);
    EXPECT_TRUE(filterDestinations(forCoop, u"Building"_s, u"silo"_s).empty());
    EXPECT_EQ(filterDestinations(forCoop, u"All"_s, u"section 2"_s).size(), 1u);
    EXPECT_EQ(destinationEntries(design, u"building"_s, withNames).size(), 3u);
}

} // namespace
