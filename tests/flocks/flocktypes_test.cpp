// Choosing what a flock is: the presentation of flock and animal types, which animal types belong to a flock
// type, and the flock type page and the add-animals type page as a user drives them.
#include "flockfixture.h"

#include "flocks/flocktypechoice.h"
#include "flocks/screens/animaltypestep.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flocktypestep.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;

namespace {

// The fifth member stays empty. For an animal type, detail holds the name of the flock type it
// belongs to.
db::TypeRow typeRow(qint64 id, const QString &name, const QString &category, std::optional<QString> detail = {},
                    bool system = true)
{
    return {id, name, category, std::move(detail), {}, system};
}

/// A system and a custom flock type of one name, crops, and animal types of each.
std::vector<db::TypeRow> catalogue()
{
    // Some rows are there to be left out: Weed names its flock type as "crop" in lower case, and
    // Layer Feed has the detail "Bird" but is no animal type. Ids 7 and 50 share a name, so only
    // the id tells them apart.
    return {typeRow(7, u"Bird"_s, u"flock_type"_s),
            typeRow(8, u"Chicken"_s, u"animal_type"_s, u"Bird"_s),
            typeRow(9, u"Crop"_s, u"flock_type"_s, u"Field crops"_s),
            typeRow(20, u"Duck"_s, u"animal_type"_s, u"Bird"_s),
            typeRow(21, u"Turkey"_s, u"animal_type"_s, u"Bird"_s),
            typeRow(22, u"Quail"_s, u"animal_type"_s, u"Bird"_s),
            typeRow(23, u"Corn"_s, u"animal_type"_s, u"Crop"_s),
            typeRow(24, u"Weed"_s, u"animal_type"_s, u"crop"_s),
            typeRow(25, u"Layer Feed"_s, u"feed_type"_s, u"Bird"_s),
            typeRow(50, u"Bird"_s, u"flock_type"_s, {}, false),
            typeRow(51, u"Silkie"_s, u"animal_type"_s, u"Bird"_s, false)};
}

TEST(FlockTypePresentation, NamesMatchInAnyCaseAndUnknownNamesGetTheLastLine)
{
    EXPECT_EQ(animalTypeIcon(u"Guinea FOWL"_s), animalTypeIcon(u"chicken"_s));
    // Icon and picture are looked up separately: this name shares the chicken's icon but has no
    // picture of its own.
    EXPECT_FALSE(animalTypeImageAsset(u"Guinea Fowl"_s));
    EXPECT_EQ(animalTypeImageAsset(u"DOMESTIC pig"_s), u":/assets/animals/domesticpig.png"_s);
    EXPECT_EQ(animalTypeImageAsset(u"Tilapia"_s), u":/assets/animals/tilapiafish.png"_s);
    EXPECT_EQ(flockTypeColour(u"CROP"_s), QColor(0x4c, 0xaf, 0x50));
    EXPECT_EQ(flockTypeColour(u"Goat"_s), flockTypeColour(u"bee"_s));
    // Snail is not a known flock type, so this is the fallback colour, and the next check covers
    // the fallback icon.
    EXPECT_EQ(flockTypeColour(u"Snail"_s), QColor(0x67, 0x3a, 0xb7));
    EXPECT_EQ(flockTypeIcon(u"Snail"_s), flockTypeIcon(u"pig"_s));
    EXPECT_FALSE(animalTypeImageAsset(u"Garden Snail"_s));
    // Without a picture file the tile draws its gradient.
    AnimalTypeTile tile(typeRow(8, u"Chicken"_s, u"animal_type"_s, u"Bird"_s), u"Bird"_s, u"Chicken"_s,
                        AnimalTypeTile::Mark::Veil);
    EXPECT_TRUE(tile.usesFallback());
}

TEST(FlockTypeChoice, AnimalTypesBelongByTheExactNameOfTheirFlockType)
{
    const std::vector<db::TypeRow> types = catalogue();
    const auto names = [](const std::vector<db::TypeRow> &rows) {
        QStringList list;
        for (const db::TypeRow &row : rows)
            list << row.typeName;
        return list;
    };
    // Rows keep the order of the catalogue, and types of the same name are not merged.
    EXPECT_EQ(names(flockTypesOf(types)), (QStringList{u"Bird"_s, u"Crop"_s, u"Bird"_s}));
    // Silkie is a custom type and still belongs, since matching looks at category and detail and
    // not at the system flag.
    EXPECT_EQ(names(animalTypesOf(types, u"Bird"_s)),
              (QStringList{u"Chicken"_s, u"Duck"_s, u"Turkey"_s, u"Quail"_s, u"Silkie"_s}));
    // Weed is missing because its detail differs from "Crop" in case.
    EXPECT_EQ(names(animalTypesOf(types, u"Crop"_s)), QStringList{u"Corn"_s});
    EXPECT_TRUE(animalTypesOf(types, QString()).empty());
    // The page texts ignore case, unlike the matching of animal types above.
    EXPECT_EQ(flockTypeTexts(u"cRoP"_s).headingKey, u"flock.select_crop_type"_s);
    EXPECT_EQ(flockTypeTexts(u"Tree"_s).customTitleKey, u"flock.add_custom_tree"_s);
    EXPECT_EQ(flockTypeTexts(u"Bird"_s).headingKey, u"flock.select_animal_type"_s);
}

TEST(FlockTypeChoice, TypeNamesNeedTwoCharactersAndStartWordsWithCapitals)
{
    // Length is counted after trimming, so " a " has one character and is too short, while three
    // spaces count as empty.
    const std::vector<std::pair<QString, NameCheck>> cases{
        {u""_s, NameCheck::Empty}, {u"   "_s, NameCheck::Empty}, {u" a "_s, NameCheck::TooShort},
        {u"ab"_s, NameCheck::Valid}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(checkTypeName(text), expected) << text.toStdString();
    // Only the first letters change; the double space stays.
    EXPECT_EQ(capitaliseWords(u"garden  snail x"_s), u"Garden  Snail X"_s);
}

// Puts the catalogue above in place of the types of a loaded farm, so the pages offer known rows
// with known ids.
class FlockTypeStepTest : public test::FlockFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since farmData and the services used by the pages come
        // from it.
        FlockFixture::SetUp();
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        state.types = farm::Immutable<std::vector<db::TypeRow>>(catalogue());
        // Kept as a member so that a test can publish the same state again later.
        loaded = state;
        farmData.set(loaded);
    }
    // The page writes its choices into the shared record, and the first callback counts how often
    // it moves on. A second page opened in the same test gets the same record.
    FlockTypeStep *open()
    {
        return push(new FlockTypeStep(services(), record, [this] { ++nexts; }, [] {}));
    }
    QStringList tileNames(FlockTypeStep *step) const
    {
        QStringList names;
        for (AnimalTypeTile *tile : step->tiles())
            names << tile->row().typeName;
        return names;
    }

    farm::FarmDataLoadedState loaded;
    // Shared with the page, so the choices outlive it.
    std::shared_ptr<AddAnimalsFormData> record = std::make_shared<AddAnimalsFormData>();
    int nexts = 0;
};

TEST_F(FlockTypeStepTest, BirdOffersItsAnimalTypesAndAListedChoiceIsSentByItsId)
{
    FlockTypeStep *step = open();
    // Both "Bird" rows stand in the drop-down, told apart by id, and the custom entry last.
    ASSERT_EQ(step->flockTypeBox()->count(), 4);
    // Three flock types plus the custom entry make four, so the custom entry is at index 3.
    EXPECT_EQ(step->flockTypeBox()->itemData(3).toLongLong(), FlockTypeStep::CustomFlockEntry);
    // Both picks show the name "Bird", so only the id in the record can prove which row was taken.
    step->selectFlockType(50);
    EXPECT_EQ(record->flockTypeId, 50);
    step->selectFlockType(7);
    EXPECT_EQ(record->flockTypeId, 7);
    EXPECT_EQ(tileNames(step), (QStringList{u"Chicken"_s, u"Duck"_s, u"Turkey"_s, u"Quail"_s, u"Silkie"_s}));
    // A flock type alone is not enough: continuing needs an animal type as well.
    EXPECT_FALSE(step->continueButton()->isEnabled());
    // Tile 1 is Duck, whose row has id 20.
    step->tiles()[1]->tapped();
    EXPECT_TRUE(step->tiles()[1]->isSelected());
    EXPECT_TRUE(step->continueButton()->isEnabled());
    step->confirmSelection();
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(record->animalType, u"Duck"_s);
    EXPECT_EQ(record->animalTypeId, 20);
    EXPECT_FALSE(record->isCustomFlockType || record->isCustomAnimalType);
}

TEST_F(FlockTypeStepTest, ACustomFlockTypeCarriesNoIdsEmptiesTheGridAndAListedChoiceClearsTheFlags)
{
    FlockTypeStep *step = open();
    step->selectFlockType(7);
    step->openCustomFlockTypeDialog();
    auto *dialog = sheetContent<CustomFlockTypeDialog>();
    ASSERT_NE(dialog, nullptr);
    // Submitting the empty dialog reports the missing flock type name first. The next attempt has
    // a valid flock name, so the one-letter animal name is what gets refused.
    dialog->submit();
    EXPECT_TRUE(seen(tr(u"flock.please_enter_flock_type_name"_s)));
    dialog->flockNameField()->setText(u"Snail"_s);
    dialog->animalNameField()->setText(u"G"_s);
    dialog->submit();
    EXPECT_TRUE(seen(tr(u"flock.name_min_2_characters"_s)));
    // The spaces around the name are trimmed before it reaches the record.
    dialog->animalNameField()->setText(u" Garden Snail "_s);
    dialog->submit();
    // The dialog's result reaches the page asynchronously, so the record is read only once the
    // flag is set.
    ASSERT_TRUE(test::waitUntil([&] { return record->isCustomFlockType; }));
    EXPECT_EQ(record->flockType, u"Snail"_s);
    EXPECT_EQ(record->animalType, u"Garden Snail"_s);
    EXPECT_TRUE(record->isCustomAnimalType);
    // The optionals are tested for presence, so this holds only if both ids are empty.
    EXPECT_FALSE(record->flockTypeId || record->animalTypeId);
    // No listed type fits a new flock type: the custom one has its own tile, marked as the choice.
    ASSERT_EQ(tileNames(step), QStringList{u"Garden Snail"_s});
    EXPECT_TRUE(step->tiles()[0]->isSelected());
    EXPECT_TRUE(step->continueButton()->isEnabled());

    // Going back to a listed flock type drops both custom names with their flags. Corn is offered
    // but not chosen, so continuing is disabled again.
    step->selectFlockType(9);
    EXPECT_FALSE(record->isCustomFlockType || record->isCustomAnimalType);
    EXPECT_EQ(tileNames(step), QStringList{u"Corn"_s});
    EXPECT_FALSE(step->continueButton()->isEnabled());
    // A custom crop under a listed flock type: only that flag.
    step->applyCustomAnimalType(u"Sorghum"_s);
    // The custom tile comes after the listed ones and takes the selection at once.
    ASSERT_EQ(tileNames(step), (QStringList{u"Corn"_s, u"Sorghum"_s}));
    EXPECT_FALSE(step->tiles()[0]->isSelected());
    EXPECT_TRUE(step->tiles()[1]->isSelected());
    EXPECT_TRUE(record->isCustomAnimalType);
    EXPECT_FALSE(record->isCustomFlockType);
    // The flock type keeps its id, because only the animal type is new.
    EXPECT_EQ(record->flockTypeId, 9);
    // A listed choice takes the mark, and the custom tile goes.
    step->tiles()[0]->tapped();
    // Sorghum has a tile only while it is the choice.
    EXPECT_EQ(tileNames(step), QStringList{u"Corn"_s});
    EXPECT_TRUE(step->tiles()[0]->isSelected());
}

TEST_F(FlockTypeStepTest, TypesComeWithTheFirstLoadedStateAndChoicesSurviveGoingBack)
{
    // The page is opened before any types are loaded, so it has to fill itself when the loaded
    // state arrives.
    farmData.set(farm::FarmDataLoadingState{});
    FlockTypeStep *step = open();
    EXPECT_TRUE(step->flockTypes().empty());
    farmData.set(loaded);
    // The three are ids 7, 9 and 50.
    EXPECT_EQ(step->flockTypes().size(), 3u);
    step->selectFlockType(7);
    step->tiles()[0]->tapped();
    step->confirmSelection();
    // Closes the first page, so the next one can know the choices only from the shared record.
    navigator->finish(step);
    FlockTypeStep *again = open();
    // The row is restored by id; by name it could as well have been 50.
    EXPECT_EQ(again->flockTypeBox()->currentData().toLongLong(), 7);
    EXPECT_EQ(again->selectedAnimalType(), u"Chicken"_s);
    EXPECT_TRUE(again->tiles()[0]->isSelected());
}

// Derives from the other fixture to reuse its catalogue and loaded state.
class AnimalTypeStepTest : public FlockTypeStepTest {
protected:
    AnimalTypeStep *openFor(std::optional<qint64> flockTypeId)
    {
        // The second member is left empty, and the page then shows the flock as "Flock 40".
        farm::FlockSummary flock{40, std::nullopt, flockTypeId, 12};
        return push(new AnimalTypeStep(services(), flock, [] {},
                                       [this](const QString &name, std::optional<qint64> id) {
                                           // Name and id are kept as handed over, and a later
                                           // confirmation overwrites both.
                                           chosen = name;
                                           chosenId = id;
                                       }));
    }
    QString chosen;
    std::optional<qint64> chosenId;
};

TEST_F(AnimalTypeStepTest, OffersOnlyTheFlocksTypesAndHandsOverNameAndId)
{
    // Id 7 leads to the name "Bird", and the tiles are the animal types with that detail, the
    // custom Silkie included.
    AnimalTypeStep *step = openFor(7);
    EXPECT_TRUE(seen(u"Flock 40"_s));
    QStringList names;
    for (AnimalTypeTile *tile : step->tiles())
        names << tile->label();
    EXPECT_EQ(names, (QStringList{u"Chicken"_s, u"Duck"_s, u"Turkey"_s, u"Quail"_s, u"Silkie"_s}));
    // Tile 3 is Quail, with id 22.
    step->tiles()[3]->tapped();
    step->confirm();
    EXPECT_EQ(chosen, u"Quail"_s);
    EXPECT_EQ(chosenId, 22);

    step->openCustomAnimalTypeDialog();
    auto *dialog = sheetContent<AnimalTypeNameDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(u"x"_s);
    dialog->submit();
    EXPECT_TRUE(seen(tr(u"flock.animal_type_too_short"_s)));
    dialog->field()->setText(u"Kuroiler"_s);
    dialog->submit();
    // The new name arrives asynchronously after the dialog is submitted, so the tiles are checked
    // only once it is selected.
    ASSERT_TRUE(test::waitUntil([&] { return step->selectedAnimalType() == u"Kuroiler"_s; }));
    // Five listed types plus the custom one, which stands last.
    ASSERT_EQ(step->tiles().size(), 6u);
    EXPECT_EQ(step->tiles().back()->label(), u"Kuroiler"_s);
    EXPECT_TRUE(step->tiles().back()->isSelected());
    EXPECT_FALSE(step->tiles()[3]->isSelected());
    step->confirm();
    EXPECT_EQ(chosen, u"Kuroiler"_s);
    // The earlier confirmation left 22 here, so an empty id shows that a custom type is handed
    // over by name alone.
    EXPECT_FALSE(chosenId);
}

TEST_F(AnimalTypeStepTest, AFlockWithoutAKnownTypeShowsTheEmptyStateAndAllowsACustomType)
{
    // No row has id 999, so there is no flock type name to match animal types against.
    AnimalTypeStep *step = openFor(999);
    EXPECT_TRUE(step->tiles().empty());
    EXPECT_TRUE(seen(tr(u"flock.no_animal_types_available"_s)));
    EXPECT_FALSE(step->continueButton()->isEnabled());
    // A custom name makes a valid choice even when nothing is listed.
    step->applyCustomAnimalType(u"Rabbit"_s);
    EXPECT_TRUE(step->continueButton()->isEnabled());
}

} // namespace
