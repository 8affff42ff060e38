/*
 * Checks the functions that turn loaded farm data into the picker's options: building them by
 * level or all together, looking one up, filtering by a query, and mapping scope types to levels
 * and pages. The tests start from the SelectorFarm data and compare names or type:id keys, in
 * order. Its lists sit behind Immutable, so a test that needs other rows copies the vector, edits
 * the copy and puts a new Immutable in its place. The last test also holds the entity selector to
 * the same names.
 */
#include "ui/selectors/locationoptions.h"

#include "ui/selectors/entityentries.h"

#include "locale/translations.h"
#include "locale/typenames.h"
#include "support/core/selectorfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// The static keeps the shared translations alive until the program ends, which is what makes
// returning a reference sound. They are loaded once, on first use.
const locale::Translations &en()
{
    static const auto translations = locale::Translations::load(u"en"_s);
    return *translations;
}

QStringList names(const std::vector<LocationOption> &options)
{
    QStringList out;
    for (const LocationOption &option : options)
        out << option.name;
    return out;
}

// Type and id together tell options apart even where names or bare ids coincide, and the input
// order is kept so tests can check it.
QStringList keys(const std::vector<LocationOption> &options)
{
    QStringList out;
    for (const LocationOption &option : options)
        out << option.scopeType + u":"_s + QString::number(option.id);
    return out;
}

} // namespace

TEST(LocationOptions, EachLevelListsItsRowsWithNamesIconsAndColours)
{
    const farm::FarmDataLoadedState farm = test::SelectorFarm::loaded();
    // One icon and one colour stand for all rows of a level. The zeros of "Elsewhere" are never
    // compared, since an unknown level yields no options.
    struct Case {
        QString level;
        QStringList names;
        char32_t icon;
        QRgb colour;
    };
    const std::vector<Case> cases{
        {u"Farm"_s, {u"Hillside"_s}, 0xe31d, 0xff2196f3},
        {u"Buildings"_s, {u"Barn A"_s, u"Barn B"_s}, 0xe318, 0xffffc107},
        {u"Sections"_s, {u"North Room"_s, u"South Room"_s, u"East Wing"_s}, 0xe3da, 0xff4caf50},
        {u"Coops"_s, {u"Coop One"_s, u"Coop Two"_s, u"Coop Three"_s}, 0xe262, 0xff9c27b0},
        // A flock without a name is called after its id.
        {u"Flocks"_s, {u"Layers"_s, u"Flock 2"_s}, 0xe2eb, 0xff009688},
        // 1003's type is a feed type, not an animal type; 1002 has none.
        {u"Animals"_s,
         {locale::localizedTypeName((*farm.types)[0], en()) + u" #1001"_s, u"Animal #1002"_s, u"Animal #1003"_s,
          locale::localizedTypeName((*farm.types)[0], en()) + u" #312"_s},
         0xe4a1,
         0xffff9800},
        {u"Elsewhere"_s, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level.toStdString());
        const std::vector<LocationOption> options = locations::levelOptions(farm, c.level, en());
        EXPECT_EQ(names(options), c.names);
        for (const LocationOption &option : options) {
            EXPECT_EQ(option.icon, c.icon);
            // The constants are 0xAARRGGBB; fromRgba takes the alpha byte into account, where
            // QColor's plain QRgb constructor ignores it.
            EXPECT_EQ(option.colour, QColor::fromRgba(c.colour));
            // For the farm this is "7 - Hillside", the text that lets a search match an id and a
            // name in one query.
            EXPECT_EQ(option.searchLabel, QString::number(option.id) + u" - "_s + option.name);
            // The way back must agree with the way in: an option's own scope type has to lead to
            // the level that listed it, or a dialog reopened on a choice would miss its tile.
            EXPECT_EQ(locations::levelForScopeType(option.scopeType), c.level);
        }
    }
}

TEST(LocationOptions, AnimalsAreNamedByTheirAnimalType)
{
    farm::FarmDataLoadedState farm = test::SelectorFarm::loaded();
    std::vector<db::TypeRow> types = *farm.types;
    db::TypeRow own;
    own.typeId = 40;
    own.typeName = u"Big Bertha breed"_s;
    // A row names an animal only if it has this type; the feed type given to 1003 in the test data
    // is passed over.
    own.typeType = u"animal_type"_s;
    types.push_back(own);
    farm.types = farm::Immutable<std::vector<db::TypeRow>>(std::move(types));
    std::vector<farm::AnimalSummary> animals = *farm.animals;
    animals[0].typeId = 5;  // a seeded "Chicken": translated
    animals[1].typeId = 40; // made by a user: kept as written
    animals[2].typeId = 99; // no such row
    farm.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(std::move(animals));

    // The fourth animal, 312, keeps its type from the test data, so it is left out here.
    EXPECT_EQ(names(locations::levelOptions(farm, u"Animals"_s, en())).mid(0, 3),
              (QStringList{u"Chicken #1001"_s, u"Big Bertha breed #1002"_s, u"Animal #1003"_s}));
}

TEST(LocationOptions, AllOptionsRunFromTheFarmToTheAnimals)
{
    const std::vector<LocationOption> all = locations::allOptions(test::SelectorFarm::loaded(), en());
    // One farm, two buildings, three sections, three coops, two flocks and four animals make 15.
    ASSERT_EQ(all.size(), 1u + 2 + 3 + 3 + 2 + 4);
    EXPECT_EQ(all.front().scopeType, u"Farm"_s);
    EXPECT_EQ(all.front().id, test::SelectorFarm::kFarm);
    EXPECT_EQ(all[1].scopeType, u"Building"_s);
    EXPECT_EQ(all.back().scopeType, u"Animal"_s);
}

TEST(LocationOptions, FarmOptionNeedsASelectedFarm)
{
    farm::FarmDataLoadedState farm = test::SelectorFarm::loaded();
    // The word "Farm" stands in both for an empty name and, below, for a missing farm record. The
    // option itself stays as long as a farm id is selected.
    farm.farm->farmName.clear();
    EXPECT_EQ(names(locations::levelOptions(farm, u"Farm"_s, en())), QStringList{u"Farm"_s});
    farm.farm.reset();
    EXPECT_EQ(names(locations::levelOptions(farm, u"Farm"_s, en())), QStringList{u"Farm"_s});

    farm.selectedFarmId.reset();
    EXPECT_TRUE(locations::levelOptions(farm, u"Farm"_s, en()).empty());
    // A single space matches every search label, so this filter lets all options through and the
    // loop would meet a farm option if there were one.
    for (const LocationOption &option : locations::filtered(locations::allOptions(farm, en()), u" "_s))
        EXPECT_NE(option.scopeType, u"Farm"_s);
}

TEST(LocationOptions, StaffScopeLimitsTheOptions)
{
    struct Case {
        const char *what;
        std::optional<farm::StaffScope> scope;
        QStringList expected;
    };
    const QStringList everything = keys(locations::allOptions(test::SelectorFarm::loaded(), en()));
    // The partial scope leaves 9 of the 15 options: the farm, building 2, section 21, coop 201,
    // flock 2 and animal 1003 drop out, and the rest keep their order.
    const std::vector<Case> cases{
        {"owner", std::nullopt, everything},
        {"whole farm", test::SelectorFarm::wholeFarmScope(), everything},
        // The farm as a whole is outside a partial assignment.
        {"partial",
         test::SelectorFarm::partialScope(),
         {u"Building:1"_s, u"Section:11"_s, u"Section:12"_s, u"Coop:101"_s, u"Coop:102"_s, u"Flock:1"_s,
                           u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The scope travels inside the farm state, so the option functions need no extra argument
        // to apply it.
        const farm::FarmDataLoadedState farm = test::SelectorFarm::loaded(c.scope);
        EXPECT_EQ(keys(locations::allOptions(farm, en())), c.expected);
        EXPECT_TRUE(locations::optionFor(farm, u"Animal"_s, 1002, en()).has_value()) << "animal 1002 of flock 1";
        // Animal 1003 is outside the partial scope, so a direct lookup must refuse it just as the
        // list does. The test for an empty scope comes first because reading through an empty
        // optional is undefined.
        EXPECT_EQ(locations::optionFor(farm, u"Animal"_s, 1003, en()).has_value(), !c.scope || c.scope->isWholeFarmAssigned);
        EXPECT_TRUE(locations::optionFor(farm, u"Coop"_s, 101, en()).has_value());
    }
}

TEST(LocationOptions, SearchMatchesNameSearchLabelAndIdIgnoringCase)
{
    farm::FarmDataLoadedState farm = test::SelectorFarm::loaded();
    std::vector<farm::BuildingSummary> buildings = *farm.buildings;
    farm::BuildingSummary twelve;
    twelve.id = 12;
    twelve.name = u"Store"_s;
    farm::BuildingSummary longer;
    longer.id = 3120;
    longer.name = u"Shed"_s;
    farm::BuildingSummary named;
    named.id = 4;
    named.name = u"Pen 12B"_s;
    // Each new building matches "12" in its own way: 12 as the whole id, 3120 inside the id, and 4
    // through the name "Pen 12B". They go in after the existing two, and the results follow that
    // order rather than ranking exact hits first.
    buildings.insert(buildings.end(), {twelve, longer, named});
    farm.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(std::move(buildings));
    const std::vector<LocationOption> all = locations::allOptions(farm, en());

    struct Case {
        QString query;
        QStringList expected;
    };
    // "7 - h" can match only through the search label "7 - Hillside", as neither the id nor the
    // name contains it.
    const std::vector<Case> cases{
        {u"12"_s, {u"Building:12"_s, u"Building:3120"_s, u"Building:4"_s, u"Section:12"_s, u"Animal:312"_s}},
        {u"barn"_s, {u"Building:1"_s, u"Building:2"_s}},
        {u"NORTH"_s, {u"Section:11"_s}},
        {u"flock 2"_s, {u"Flock:2"_s}},
        {u"hillside"_s, {u"Farm:7"_s}},
        {u"7 - h"_s, {u"Farm:7"_s}},
        {u"no such place"_s, {}},
        // Not trimmed: every search label holds a space.
        {u" "_s, keys(all)},
        {u""_s, keys(all)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(keys(locations::filtered(all, c.query)), c.expected);
    }
}

TEST(LocationOptions, LevelsMapAndPagesHoldFive)
{
    struct Case {
        QString scopeType;
        QString level;
    };
    // Matching is exact, so lower-case "coop" counts as unknown and falls back to Farm, as
    // "AllAssigned" does. Room and Enclosure are second names for the Section and Coop levels.
    const std::vector<Case> cases{
        {u"Farm"_s, u"Farm"_s},       {u"Building"_s, u"Buildings"_s}, {u"Section"_s, u"Sections"_s},
        {u"Room"_s, u"Sections"_s},   {u"Coop"_s, u"Coops"_s},         {u"Enclosure"_s, u"Coops"_s},
        {u"Flock"_s, u"Flocks"_s},    {u"Animal"_s, u"Animals"_s},     {u"coop"_s, u"Farm"_s},
        {u"AllAssigned"_s, u"Farm"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locations::levelForScopeType(c.scopeType), c.level) << c.scopeType.toStdString();
    EXPECT_EQ(locations::levelLabel(u"Sections"_s), u"Sections/Rooms"_s);
    EXPECT_EQ(locations::levelLabel(u"Coops"_s), u"Coops/Enclosures"_s);
    // The fixed label and the translated key are separate routes to the same text, and in English
    // they have to agree.
    EXPECT_EQ(en().translate(locations::levelLabelKey(u"Coops"_s)), u"Coops/Enclosures"_s);

    // Pages round up: 5 rows fit one page, 11 need a third for the last row, and no rows mean no
    // page at all.
    EXPECT_EQ(locations::pageCount(0), 0);
    EXPECT_EQ(locations::pageCount(5), 1);
    EXPECT_EQ(locations::pageCount(11), 3);
}

TEST(LocationOptions, NamesakesAreToldApartByWhatHoldsThemInThePickerAndTheSelector)
{
    // Barn B's section is a second "North Room" and its coop a second "Coop One".
    farm::FarmDataLoadedState farm = test::SelectorFarm::loaded();
    // Index 2 is section 21, and in the coops below it is coop 201; both belong to Barn B.
    std::vector<farm::SectionSummary> sections = *farm.sections;
    sections[2].name = u"North Room"_s;
    farm.sections = farm::Immutable<std::vector<farm::SectionSummary>>(std::move(sections));
    std::vector<farm::CoopSummary> coops = *farm.coops;
    coops[2].name = u"Coop One"_s;
    farm.coops = farm::Immutable<std::vector<farm::CoopSummary>>(std::move(coops));

    const QStringList shownSections{u"North Room \u00b7 Barn A"_s, u"South Room"_s, u"North Room \u00b7 Barn B"_s};
    const QStringList shownCoops{u"Coop One \u00b7 North Room \u00b7 Barn A"_s, u"Coop Two"_s,
                                 u"Coop One \u00b7 North Room \u00b7 Barn B"_s};
    EXPECT_EQ(names(locations::levelOptions(farm, u"Sections"_s, en())), shownSections);
    EXPECT_EQ(names(locations::levelOptions(farm, u"Coops"_s, en())), shownCoops);
    // A lookup of one option must still compare it with the other coops, or it would return the
    // bare "Coop One".
    EXPECT_EQ(locations::optionFor(farm, u"Coop"_s, 201, en())->name, shownCoops[2]);
    // Searching by the building finds the namesake it holds.
    const std::vector<LocationOption> found =
        locations::filtered(locations::levelOptions(farm, u"Coops"_s, en()), u"barn b"_s);
    // The suffix is part of the name before the filter runs, which is why "barn b" matches, and it
    // stays on although the result stands alone.
    EXPECT_EQ(names(found), QStringList{shownCoops[2]});

    // The entity selector and its chip name them alike.
    EntitySelectorOptions options;
    options.allowedTypes = {u"Section"_s, u"Coop"_s};
    // Left empty, which means no staff limit, as in the "owner" case above.
    const std::optional<farm::StaffScope> scope;
    QStringList entries;
    for (const SelectableEntity &entry : buildEntries(farm, EntryInputs{options, scope, true, en()}))
        entries << entry.name;
    // Sections come before coops, so the two expected lists are simply joined.
    EXPECT_EQ(entries, shownSections + shownCoops);
}
