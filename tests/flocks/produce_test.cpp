// Choosing the flock's produce: which produce tiles show, the type picker's creation form, and a new
// produce type created on the server before it is chosen.
#include "flockfixture.h"
#include "flockreplies.h"

#include "flocks/customtypes.h"
#include "flocks/producechoice.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/producepresentation.h"
#include "flocks/screens/produceselectionstep.h"
#include "locale/typenames.h"
#include "ui/pickers/customtypeform.h"
#include "ui/pickers/typepicker.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;

namespace {

// A produce row counted by the piece and without a price; `system` false makes it a type the farm
// defined itself.
db::TypeRow produce(qint64 id, const QString &name, bool system = true)
{
    return {id, name, u"produce_type"_s, u"count_unit"_s, {}, system};
}

/// Twelve produce types, four of them common, and a feed type.
std::vector<db::TypeRow> twelveProduce()
{
    // The ids follow the position, so index 2 is id 3, Cow Milk. The rows are out of name order,
    // which makes the sorting visible, and the feed type at the end must be left out of produce
    // lists.
    return {produce(1, u"Wool"_s),        produce(2, u"Pork"_s),       produce(3, u"Cow Milk"_s),
            produce(4, u"Chicken Eggs"_s), produce(5, u"Beef"_s),       produce(6, u"Goat Milk"_s),
            produce(7, u"Honey"_s),       produce(8, u"Feathers"_s),   produce(9, u"Manure"_s),
            produce(10, u"Duck Eggs"_s),  produce(11, u"Alpaca Fibre"_s), produce(12, u"milk"_s),
            {13, u"Layer Feed"_s, u"feed_type"_s, u"Bird"_s, {}, true}};
}

QStringList names(const std::vector<db::TypeRow> &rows)
{
    QStringList list;
    for (const db::TypeRow &row : rows)
        list << row.typeName;
    return list;
}

TEST(ProduceChoice, TheFirstEightPutCommonProduceFirstAndASearchSeesThemAll)
{
    const std::vector<db::TypeRow> types = twelveProduce();
    // Two sorted runs follow each other: common produce from Chicken Eggs to milk, then the rest
    // from Alpaca Fibre on, cut off at eight. Capitals sort before small letters, which is why
    // milk comes after Wool.
    EXPECT_EQ(names(visibleProduce(types, {}, false)),
              (QStringList{u"Chicken Eggs"_s, u"Duck Eggs"_s, u"Honey"_s, u"Wool"_s, u"milk"_s, u"Alpaca Fibre"_s,
                           u"Beef"_s, u"Cow Milk"_s}));
    EXPECT_TRUE(offersShowAll(types, {}, false));
    // Thirteen rows go in; the feed type isn't counted.
    EXPECT_EQ(produceTypeCount(types), 12);
    // The search ignores case and isn't cut from the first eight: Goat Milk is found though it
    // isn't among them. Common produce still leads the result.
    EXPECT_EQ(names(visibleProduce(types, u"MILK"_s, false)), (QStringList{u"milk"_s, u"Cow Milk"_s, u"Goat Milk"_s}));
    // A search looks through all produce already, so there is nothing more to offer.
    EXPECT_FALSE(offersShowAll(types, u"m"_s, false));
    EXPECT_EQ(visibleProduce(types, {}, true).size(), 12u);
    EXPECT_FALSE(offersShowAll(types, {}, true));
    // Exactly eight is the edge: all of them fit, so nothing is hidden and the button isn't
    // offered.
    const std::vector<db::TypeRow> eight(types.begin(), types.begin() + 8);
    EXPECT_EQ(visibleProduce(eight, {}, false).size(), 8u);
    EXPECT_FALSE(offersShowAll(eight, {}, false));
}

TEST(ProducePresentation, GroupsOfColourAndIconDiffer)
{
    EXPECT_EQ(produceColour(u"Chicken Eggs"_s), QColor(0xff, 0x98, 0x00));
    // Names are grouped by kind: Chicken Eggs takes the icon of eggs and Buffalo Milk that of
    // milk.
    EXPECT_EQ(produceIcon(u"Chicken Eggs"_s), produceIcon(u"eggs"_s));
    EXPECT_EQ(produceIcon(u"Buffalo Milk"_s), produceIcon(u"milk"_s));
    EXPECT_EQ(produceColour(u"Buffalo Milk"_s), QColor(0x00, 0x96, 0x88));
    EXPECT_EQ(produceColour(u"Shrimp"_s), produceColour(u"fish"_s));
    // Shrimp shares the colour of fish but has an icon of its own, so the two groupings aren't the
    // same.
    EXPECT_NE(produceIcon(u"Shrimp"_s), produceIcon(u"fish"_s));
}

TEST(FlockTypePresentation, EveryIconIsOneGlyphOfTheIconFont)
{
    // A name the font has no ligature for would come out as a word in letters.
    const QFontMetrics metrics(engine::look::iconFont(24));
    QStringList names;
    // These names, and the produce names below, are meant to reach the different icons the two
    // functions can return. A new icon needs a name here to be measured.
    for (const QString &name : {u"bird"_s, u"pig"_s, u"cow"_s, u"fish"_s, u"crop"_s, u"tree"_s, u"bee"_s, u"maggot"_s})
        names << flockTypeIcon(name);
    for (const QString &name : {u"eggs"_s, u"milk"_s, u"meat"_s, u"fish"_s, u"shrimp"_s, u"wool"_s, u"feathers"_s,
                                u"manure"_s, u"honey"_s, u"leather"_s, u"other"_s})
        names << produceIcon(name);
    // At font size 24 one glyph fits into 32, with some room to spare, while a ligature name drawn
    // letter by letter runs wider.
    for (const QString &name : names)
        EXPECT_LE(metrics.horizontalAdvance(iconText(name)), 32) << name.toStdString();
}

TEST(TypeNames, AnUnknownNameStaysAndAnAnimalNameWinsOverAProduceOne)
{
    const auto t = locale::Translations::load(u"en"_s);
    // A name without a translation comes back unchanged, so types a farm made up keep their
    // wording.
    EXPECT_EQ(locale::translateTypeName(u"Alpaca Fibre"_s, *t), u"Alpaca Fibre"_s);
    EXPECT_EQ(locale::translateTypeName(u"chicken"_s, *t), locale::localizedAnimalTypeName(u"chicken"_s, *t));
}

TEST(CustomTypes, PricesTravelInHundredthsRoundedOnTheTypedDecimal)
{
    // The double nearest to 2.675 lies slightly below it, so multiplying by 100 and rounding would
    // give 267. Rounding the decimal as typed gives 268. In the same way 0.125 is 12.5 hundredths
    // and goes up to 13.
    const std::vector<std::pair<double, qint64>> prices{{2.675, 268}, {0.125, 13}, {2.5, 250}, {0.4, 40}, {0, 0},
                                                        {1234.56, 123456}};
    for (const auto &[price, hundredths] : prices)
        EXPECT_EQ(priceInHundredths(price), hundredths) << price;
    db::TypeRow eggs{0, u"Quail Eggs"_s, u"produce_type"_s, u"count_unit"_s, 0.4, false};
    EXPECT_EQ(customTypeBody(eggs),
              json::parse(R"({"typeName":"Quail Eggs","typeType":"produce_type","detail":"count_unit","secondaryDetail":40})"));
    db::TypeRow dose{0, u"Amprolium"_s, u"medication_type"_s, std::nullopt, 2.5, false};
    // For a medication the same field isn't scaled: 2.5 stays 2.5, where produce at 0.4 is sent as
    // 40.
    EXPECT_EQ(customTypeBody(dose)["secondaryDetail"], 2.5);
    EXPECT_TRUE(customTypeBody(dose)["detail"].is_null());
}

TEST(CustomTypes, APriceTypedPerTheUnitInUseIsSentPerTheUnitItIsKeptIn)
{
    struct Case {
        const char *name;
        QString category;
        QString detail;
        double typed;
        QString shownUnit;
        double sent;
    };
    // A price per pound is divided by the 0.453592 kg in a pound: 1250 / 0.453592 = 2755.7805. One
    // per gallon is divided by 3.78541 litres: 360 / 3.78541 = 95.1020. Where no farm unit is
    // known, the unit is the farm's own word, or the detail is a feed's flock type, the price is
    // only turned into hundredths.
    const Case cases[] = {
        {"per kilogram", u"produce_type"_s, u"weight_unit"_s, 12.5, u"kg"_s, 1250},
        {"per pound, kept per kilogram", u"produce_type"_s, u"weight_unit"_s, 12.5, u"lb"_s, 2755.7805},
        {"per gallon, kept per litre", u"produce_type"_s, u"volume_unit"_s, 3.6, u"gal"_s, 95.1020},
        {"no farm unit known", u"produce_type"_s, u"volume_unit"_s, 3.6, QString(), 360},
        {"a unit of its own", u"produce_type"_s, u"trays"_s, 4, u"trays"_s, 400},
        {"feed is priced per kilogram as typed", u"feed_type"_s, u"Poultry"_s, 12.5, u"Poultry"_s, 1250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const db::TypeRow draft{0, u"Custom"_s, c.category, c.detail, c.typed, false};
        // at() throws when the field is absent, so a price left out of the body fails the test and
        // isn't read as null.
        const json sent = customTypeBody(draft, c.shownUnit).at("secondaryDetail");
        EXPECT_NEAR(sent.get<double>(), c.sent, 1e-4);
        // Whole hundredths travel as an integer ("1250", never "1250.0").
        EXPECT_EQ(sent.is_number_integer(), c.sent == std::round(c.sent));
    }
    // A double with no fraction is written without ".0"; one with a fraction keeps it and isn't
    // rounded to whole hundredths.
    EXPECT_EQ(sentPrice(250.0).dump(), "250");
    EXPECT_EQ(sentPrice(95.102).dump(), "95.102");
}

TEST(CustomTypeForm, ChecksNamesPricesAndChoicesOnPress)
{
    struct Case {
        const char *category;
        const char *name;
        const char *detail;
        const char *secondary;
        // Each member holds the translation key of the problem of one field and is empty when that
        // field is in order.
        ui::CustomTypeProblems expected;
    };
    // What a missing detail means depends on the category: produce asks for a unit type, feed for
    // a flock type, a medication for nothing. The highest price allowed is 1000000000 itself; one
    // hundredth more is too large. For a medication the last field isn't read as a price, so
    // "lots" passes.
    const std::vector<Case> cases{
        {"produce_type", " Q ", "count_unit", "", {u"validation.tooShort"_s, {}, {}}},
        {"produce_type", "   ", "count_unit", "", {u"validation.required"_s, {}, {}}},
        {"produce_type", "Quail Eggs", "", "", {{}, u"validation.pleaseSelectUnitType"_s, {}}},
        {"produce_type", "Quail Eggs", "count_unit", "-1", {{}, {}, u"validation.invalidPrice"_s}},
        {"produce_type", "Quail Eggs", "count_unit", "abc", {{}, {}, u"validation.invalidPrice"_s}},
        {"produce_type", "Quail Eggs", "count_unit", "0.40", {}},
        {"produce_type", "Quail Eggs", "count_unit", "1000000000", {}},
        {"produce_type", "Quail Eggs", "count_unit", "1000000000.01",
         {{}, {}, u"overviewOptions.produceManagement.priceTooLarge"_s}},
        {"produce_type", "Quail Eggs", "count_unit", "1e300", {{}, {}, u"overviewOptions.produceManagement.priceTooLarge"_s}},
        {"feed_type", "Grower Mash", "", "", {{}, u"validation.pleaseSelectFlockType"_s, {}}},
        {"medication_type", "Amprolium", "", "lots", {}},
    };
    for (const Case &c : cases) {
        const ui::CustomTypeProblems problems = ui::checkCustomType(QString::fromLatin1(c.category),
                                                                    QString::fromLatin1(c.name),
                                                                    QString::fromLatin1(c.detail),
                                                                    QString::fromLatin1(c.secondary));
        EXPECT_EQ(problems.name, c.expected.name) << c.name;
        EXPECT_EQ(problems.detail, c.expected.detail) << c.name;
        EXPECT_EQ(problems.secondary, c.expected.secondary) << c.name << c.secondary;
    }
    const db::TypeRow defined = ui::definedType(u"medication_type"_s, u" Amprolium "_s, u""_s, u"lots"_s);
    EXPECT_EQ(defined.typeName, u"Amprolium"_s);
    // An empty detail becomes none, and "lots", which isn't a number, is dropped instead of being
    // stored as 0.
    EXPECT_FALSE(defined.detail || defined.secondaryDetail);
    // The price stays as typed at this point; it becomes hundredths when the request body is
    // built.
    EXPECT_EQ(ui::definedType(u"produce_type"_s, u"Eggs"_s, u"count_unit"_s, u"2.5"_s).secondaryDetail, 2.5);
}

class ProduceStepTest : public test::FlockFixture {
protected:
    // The base fixture has to be set up first, since it provides the farm data that is then
    // replaced. Opened pages find the twelve produce types in place of the farm's own.
    void SetUp() override
    {
        FlockFixture::SetUp();
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        state.types = farm::Immutable<std::vector<db::TypeRow>>(twelveProduce());
        farmData.set(state);
    }
    ProduceSelectionStep *open()
    {
        return push(new ProduceSelectionStep(services(), record, [this] { ++nexts; }, [] {}));
    }
    // The sheet is opened through the step's own entry point, so a type picked or defined in it
    // comes back to `step`.
    ui::TypePicker *openPicker(ProduceSelectionStep *step)
    {
        step->openCustomProduceDialog();
        return sheetContent<ui::TypePicker>();
    }
    /// The picker's creation form, opened from `step`; nullptr when it does not show.
    ui::CustomTypeForm *openForm(ProduceSelectionStep *step)
    {
        ui::TypePicker *picker = openPicker(step);
        return picker ? picker->createForm() : nullptr;
    }
    std::shared_ptr<AddAnimalsFormData> record = std::make_shared<AddAnimalsFormData>();
    int nexts = 0;
};

TEST_F(ProduceStepTest, EightTilesShowAllAndAPickGoesIntoTheRecord)
{
    ProduceSelectionStep *step = open();
    EXPECT_EQ(step->visibleProduce().size(), 8u);
    ASSERT_TRUE(step->showAllButton()->isVisible());
    EXPECT_EQ(step->showAllButton()->text(), tr(u"flockCreation.produceSelection.showAllTypes"_s, {{u"count"_s, u"12"_s}}));
    // While a search is on, the button hides even though some produce isn't listed; clearing the
    // field brings it back.
    step->searchField()->setText(u"milk"_s);
    EXPECT_EQ(names(step->visibleProduce()), (QStringList{u"milk"_s, u"Cow Milk"_s, u"Goat Milk"_s}));
    EXPECT_FALSE(step->showAllButton()->isVisible());
    step->searchField()->setText(u"zebra"_s);
    EXPECT_TRUE(seen(tr(u"flockCreation.produceSelection.noProduceFound"_s)));
    step->searchField()->clear();
    step->showAllButton()->click();
    EXPECT_EQ(step->visibleProduce().size(), 12u);
    EXPECT_FALSE(step->continueButton()->isEnabled());
    // Index 2 is Cow Milk with id 3. The record takes it on selection, before Continue is pressed.
    step->selectProduce(twelveProduce()[2]);
    EXPECT_EQ(record->primaryProduceId, 3);
    step->continueButton()->click();
    EXPECT_EQ(nexts, 1);
    // Coming back keeps the choice.
    navigator->finish(step);
    // A second page over the same record finds the chosen type from the stored id alone.
    EXPECT_EQ(open()->selectedProduce()->typeId, 3);
}

TEST_F(ProduceStepTest, ATypeDefinedInThePickerIsCreatedOnTheServerAndChosenWithItsStoredId)
{
    // The scripted reply gives the new type id 77, which the step can't know beforehand.
    answer = test::createdTypeReply(77, "Quail Eggs", "produce_type", "count_unit", 40);
    ProduceSelectionStep *step = open();
    ui::CustomTypeForm *form = openForm(step);
    ASSERT_NE(form, nullptr);
    form->nameField()->setText(u"Quail Eggs"_s);
    // The choice is found by its key and not by the text shown, which depends on the language.
    form->detailChoice()->setCurrentIndex(form->detailChoice()->findData(u"count_unit"_s));
    form->secondaryField()->setText(u"0.40"_s);
    form->submit();
    // The choice is made only when the server has answered, so the test waits for it and not for
    // the form to close.
    ASSERT_TRUE(test::waitUntil([&] { return step->selectedProduce().has_value(); }, 10s));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"POST"_s);
    EXPECT_EQ(requests[0].path, u"/farm/create/farm/7/type"_s);
    EXPECT_EQ(requests[0].body["typeName"], "Quail Eggs");
    EXPECT_EQ(requests[0].body["secondaryDetail"], 40);
    // The type has no id before it is stored, so none is sent. The record then holds 77 from the
    // reply.
    EXPECT_FALSE(requests[0].body.contains("typeId"));
    EXPECT_EQ(step->selectedProduce()->typeId, 77);
    EXPECT_EQ(record->primaryProduceId, 77);
}

TEST_F(ProduceStepTest, APriceIsTypedPerTheFarmsUnitOfTheKindChosen)
{
    farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
    std::vector<db::TypeRow> types = twelveProduce();
    // This makes the pound the farm's weight unit. No volume unit is among the types, so a volume
    // price below is typed per litre.
    types.push_back({90, u"Pound"_s, u"weight_unit"_s, u"lb"_s, std::nullopt, true});
    state.types = farm::Immutable<std::vector<db::TypeRow>>(types);
    state.farm->weightUnit = 90;
    farmData.set(state);
    answer = test::createdTypeReply(78, "Mohair", "produce_type", "weight_unit", 1250.022);
    ProduceSelectionStep *step = open();
    ui::CustomTypeForm *form = openForm(step);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->secondarySuffix()->text(), tr(u"currency.perUnit"_s));
    // Picks a unit kind by its key and returns the suffix the price field shows right after, so
    // each kind can be checked in one line.
    const auto choose = [form](const QString &kind) {
        form->detailChoice()->setCurrentIndex(form->detailChoice()->findData(kind));
        return form->secondarySuffix()->text();
    };
    EXPECT_EQ(choose(u"count_unit"_s), u"/unit"_s);
    EXPECT_EQ(choose(u"volume_unit"_s), u"/L"_s);
    EXPECT_EQ(choose(u"weight_unit"_s), u"/lb"_s);
    form->nameField()->setText(u"Mohair"_s);
    // The suffix reads /lb at this point, so 5.67 is taken per pound: 567 / 0.453592 is about
    // 1250.02 hundredths per kilogram.
    form->secondaryField()->setText(u"5.67"_s);
    form->submit();
    ASSERT_TRUE(test::waitUntil([&] { return step->selectedProduce().has_value(); }, 10s));
    ASSERT_EQ(requests.size(), 1u);
    // 5.67 a pound is kept per kilogram.
    EXPECT_NEAR(requests[0].body.at("secondaryDetail").get<double>(), 567 / 0.453592, 1e-3);
}

TEST_F(ProduceStepTest, AFailedCreationSaysWhyAndChoosesNothing)
{
    answer = json{{"success", false}, {"message", "This farm already has a type named \"Quail Eggs\""}};
    ProduceSelectionStep *step = open();
    // The picked type is handed to the step directly, without the form. Id 0 marks it as not
    // stored yet, which is what makes the step create it.
    step->takePickedType(db::TypeRow{0, u"Quail Eggs"_s, u"produce_type"_s, u"count_unit"_s, {}, false});
    // Waits for both, the end of the creation and the message, so that the checks don't run
    // halfway.
    ASSERT_TRUE(test::waitUntil([&] { return !step->creating() && !navigator->snackBarText().isEmpty(); }, 10s));
    // The server's own reason reaches the user and isn't replaced by a general text.
    EXPECT_TRUE(navigator->snackBarText().contains(u"already has a type"_s)) << navigator->snackBarText().toStdString();
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    // The draft isn't kept as a choice: neither the page nor the record may point to a type the
    // server didn't store.
    EXPECT_FALSE(step->selectedProduce());
    EXPECT_FALSE(record->primaryProduceId);
}

TEST_F(ProduceStepTest, TheDuplicateCheckSeesEveryTypeOfTheCategoryWhateverTheSearch)
{
    db::TypeRow picked;
    const ui::SelectorServices &selectors = services()->selectors;
    ui::TypePickerOptions options;
    options.category = u"produce_type"_s;
    options.allowCustomCreation = true;
    // The picker runs without the produce step here, so `picked` shows exactly what it hands to
    // its caller.
    auto *picker = push(new ui::TypePicker(selectors, options, [&](const db::TypeRow &row) { picked = row; }));
    // The search narrows the list to Wool, which takes Cow Milk out of view.
    picker->searchField()->setText(u"wool"_s);
    // Typing the name is enough for the notice, without a submit. Case and outer blanks don't
    // count in the comparison, so "cow milk " meets Cow Milk.
    picker->createForm()->nameField()->setText(u"cow milk "_s);
    ASSERT_EQ(navigator->snackBarText(), tr(u"customTypes.typeExists"_s, {{u"name"_s, u"cow milk"_s}}));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
    ASSERT_NE(navigator->snackBarAction(), nullptr);
    EXPECT_EQ(navigator->snackBarAction()->text(), tr(u"buttons.useExisting"_s));
    // Taking the existing type returns the stored row with id 3 and removes the notice.
    navigator->snackBarAction()->click();
    EXPECT_EQ(picked.typeId, 3);
    EXPECT_TRUE(navigator->snackBarText().isEmpty());

    // A submitted new type reaches the form with id 0, trimmed, and a blue notice.
    picker->createForm()->nameField()->setText(u"  Alpaca Milk "_s);
    picker->createForm()->detailChoice()->setCurrentIndex(0);
    picker->createForm()->submit();
    EXPECT_EQ(picked.typeId, 0);
    EXPECT_EQ(picked.typeName, u"Alpaca Milk"_s);
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Blue);
}

} // namespace
