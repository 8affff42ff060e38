// The feeding and transfer pages as a user drives them: the quantities typed in the farm's units and sent in
// base units, and what a transfer refuses (more than is in stock, the place the items already are).
#include "schedulingfixture.h"

#include "activities/stockloader.h"
#include "database/farmdatabase.h"
#include "database/upsertbatch.h"
#include "engine/widgets/tapframe.h"
#include "locale/unitdisplay.h"
#include "support/core/pickerfarm.h"
#include "ui/numerickeypad.h"
#include "ui/pickers/typepicker.h"
#include "ui/quantityinputcard.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// One id for both the farm row of the loaded state and the stored stock rows, so that the two
// describe the same farm.
constexpr qint64 SelectorFarmId = test::SelectorFarm::kFarm;

// Runs the scheduling wizard over a farm state widened with units, item types, produce and health
// checks, while the stock lies in a local database. A test opens the wizard, taps and types
// through its pages, then compares the request body in `bodies` with what was typed.
class TypePagesTest : public test::SchedulingFixture {
protected:
    void SetUp() override
    {
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        // The state holds its types in an immutable wrapper, so the list is copied out, extended,
        // and wrapped again once all the rows are in.
        std::vector<db::TypeRow> types = *state.types;
        for (const db::TypeRow &row : {test::typeRow(40, u"Kilogram"_s, u"weight_unit"_s, true, u"kg"_s),
                                       test::typeRow(41, u"Litre"_s, u"volume_unit"_s, true, u"L"_s),
                                       test::typeRow(50, u"Feed"_s, u"item_type"_s, true),
                                       test::typeRow(51, u"Equipment"_s, u"item_type"_s, true)})
            types.push_back(row);
        // Produce carries its unit kind in its detail and its market price in its secondary detail: the price
        // (15) once stood for a unit type id, and eggs were asked in kg.
        db::TypeRow eggs = test::typeRow(60, u"Chicken Eggs"_s, u"produce_type"_s, true, u"count_unit"_s);
        eggs.secondaryDetail = 41; // a price that is also the id of the litre row
        db::TypeRow honey = test::typeRow(61, u"Honey"_s, u"produce_type"_s, true, u"weight_unit"_s);
        // No type added here has the id 800, so honey covers a plain price beside the eggs' price
        // of 41.
        honey.secondaryDetail = 800;
        types.push_back(eggs);
        types.push_back(honey);
        types.push_back(test::typeRow(70, u"Eyes and nostrils"_s, u"health_check"_s, true));
        types.push_back(test::typeRow(71, u"Droppings"_s, u"health_check"_s, true));
        state.types = farm::Immutable<std::vector<db::TypeRow>>(types);
        db::Farm row;
        row.farmId = SelectorFarmId;
        row.farmName = u"Hillside"_s;
        // The farm names its units by type id, so 40 and 41 must be the kilogram and litre rows
        // pushed above. Their details give the "kg" and "L" that the tests look for.
        row.weightUnit = 40;
        row.volumeUnit = 41;
        state.farm = row;
        // Exactly one member: openWithStaff taps each staff card and then looks for a button that
        // says "1 staff member", so a second entry here would break it.
        state.staff = farm::Immutable<std::vector<farm::StaffSummary>>(
            std::vector<farm::StaffSummary>{{2, u"user-2"_s, u"Mary Achieng"_s, u"Worker"_s}});
        setUp(u"FarmOwner"_s, json{{"farmowner", {401, 402, 403, 404, 405, 406, 407, 408}}}, state);

        // 12 kg of feed in stock (kept in grams) and 3 wheelbarrows, both at the source coop.
        storeStock(1, 50, u"Layer Mash"_s, 12000);
        // Pieces are stored as they are counted: 3 means three wheelbarrows, where the 12000 above
        // means 12 kg.
        storeStock(2, 51, u"Wheelbarrow"_s, 3);
        storeStock(3, 51, u"Broken crate"_s, 0); // nothing in stock: not offered
    }
    void TearDown() override
    {
        // The database closes last, so it is still open while the base fixture is taken down.
        SchedulingFixture::TearDown();
        database.close();
    }

    // `quantity` is in base units: grams for feed, a plain count for equipment. The write is an
    // upsert, so each row needs an id of its own; SetUp takes 1 to 3 and a test adds 4.
    void storeStock(qint64 id, qint64 type, const QString &name, qint64 quantity)
    {
        db::InventoriesCompanion item;
        item.inventoryId = id;
        item.itemTypeId = type;
        item.itemName = name;
        item.quantity = quantity;
        item.location = u"Coop One"_s;
        item.farmId = SelectorFarmId;
        // The batch call takes a span, so the single row goes in as a span of length one over the
        // local variable.
        db::upsertRows(database, database.inventories(), std::span(&item, 1));
    }
    /// The wizard of `type` on coop 101, past its staff page.
    ActivitySchedulingWizard *openWithStaff(const QString &type)
    {
        ActivitySchedulingWizard *wizard = open(type);
        // Staff first.
        for (engine::TapFrame *card : window()->findChildren<engine::TapFrame *>(u"staffCard"_s))
            QTest::mouseClick(card, Qt::LeftButton);
        // The button's text counts the chosen members, so finding it also shows that the tap on
        // the card was taken.
        click(u"Continue with 1 staff member"_s);
        return wizard;
    }
    /// Schedules a collection of the produce type `product`, typing `typed` on its quantity page, which must
    /// ask in `unit`; the "expectedQuantity" sent.
    json scheduleProduce(qint64 product, const QString &typed, const QString &unit)
    {
        ActivitySchedulingWizard *wizard = openWithStaff(u"ProductionCollection"_s);
        auto *picker = window()->findChild<ui::TypePicker *>(u"typePicker_produce_type"_s);
        // ASSERT macros need a function that returns void, so a stalled step is reported through
        // the result instead: a JSON string such as "no picker row" never equals the number the
        // caller expects, and the failed comparison prints where it stopped.
        if (!picker || !test::waitUntil([&] { return picker->row(product) != nullptr; }))
            return json("no picker row");
        picker->row(product)->click();
        // Choosing a row moves the wizard on by itself; there is no continue button to press on
        // the type page.
        EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::ExpectedQuantity);
        EXPECT_TRUE(showsText(unit)) << "the unit shown";
        // Eggs must not mention kilograms at all. For honey "kg" is the right unit, so the check
        // is left out.
        if (unit != u"kg"_s) {
            EXPECT_FALSE(showsText(u"kg"_s));
        }
        enter(typed);
        EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Schedule);
        // The value is optional, and reading its unit while it is empty would be invalid. If it is
        // missing, the quantity returned at the end still decides the test.
        if (wizard->answers().reportedValue) {
            EXPECT_EQ(wizard->answers().reportedValue->unit, unit);
        }
        // The schedule page is left as it opens; these tests are about quantities, not dates.
        window()->findChild<QPushButton *>(u"continueToCheck"_s)->click();
        if (!test::waitUntil([&] { return wizard->currentStepKind() == ScheduleStep::Review; }))
            return json("no review");
        window()->findChild<QPushButton *>(u"createSchedule"_s)->click();
        if (!test::waitUntil([&] { return !bodies.empty(); }))
            return json("nothing sent");
        // A body without the key gives JSON null, which equals neither 300 nor 2500, so a
        // forgotten field fails the caller's comparison.
        return bodies.front().value("expectedQuantity", json());
    }
    /// The stock row of `inventoryId` on the transfer items page.
    engine::TapFrame *stockItem(qint64 inventoryId)
    {
        // Rows are told apart by a dynamic property. A frame without it reads as 0, which is not
        // an id used here, so it is passed over.
        for (engine::TapFrame *item : window()->findChildren<engine::TapFrame *>(u"stockItem"_s))
            if (item->property("inventoryId").toLongLong() == inventoryId)
                return item;
        return nullptr;
    }
    static QStringList linesOf(const QWidget *widget)
    {
        QStringList lines;
        // The search goes through nested children as well, and takes hidden labels too. Callers
        // join the lines with " | " in their failure message to show what the row really said.
        for (const QLabel *label : widget->findChildren<QLabel *>())
            lines << label->text();
        return lines;
    }
    /// Types `value` on the keypad of the page on show and confirms it.
    void enter(const QString &value)
    {
        // More than one keypad can exist in the window, one for each quantity page, so only a
        // visible one is taken. If several were visible, the last one found would win.
        ui::NumericKeypad *keypad = nullptr;
        for (ui::NumericKeypad *candidate : window()->findChildren<ui::NumericKeypad *>())
            if (candidate->isVisible())
                keypad = candidate;
        // This ends only `enter`, not the test that called it; the caller's next check of the
        // current step then fails as well.
        ASSERT_NE(keypad, nullptr);
        // Clearing first keeps digits left from a refused entry out of the new one: the transfer
        // test types 0 right after 12.5 was turned down.
        keypad->pressClear();
        // The decimal point is pressed as a key like the digits: "2.5" becomes 2, then the point,
        // then 5.
        for (QChar key : value)
            keypad->pressKey(key);
        keypad->pressConfirm();
    }
    // Opened in the base fixture's folder. Base members are built before this one and destroyed
    // after it, so `dir` exists for as long as the database does.
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

TEST_F(TypePagesTest, AFeedingIsTypedInKilogramsAndLitresAndSentInGramsAndMillilitres)
{
    ActivitySchedulingWizard *wizard = openWithStaff(u"Feeding"_s);
    auto *picker = window()->findChild<ui::TypePicker *>(u"typePicker_feed_type"_s);
    ASSERT_NE(picker, nullptr);
    // The picker may exist before its rows do, so the test waits for the row. Type 31 comes with
    // the selector farm, not from the rows added in SetUp.
    ASSERT_TRUE(test::waitUntil([&] { return picker->row(31) != nullptr; }));
    picker->row(31)->click(); // "Layer Feed"
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::FeedQuantity);
    enter(u"2.5"_s);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::WaterQuantity);
    enter(u"10"_s);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Schedule);
    window()->findChild<QPushButton *>(u"continueToCheck"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepKind() == ScheduleStep::Review; }));
    EXPECT_TRUE(showsText(u"2.5 kg"_s));
    // The typed "10" is shown with one decimal, as is the 2.5 kg above.
    EXPECT_TRUE(showsText(u"10.0 L"_s));
    window()->findChild<QPushButton *>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    const json &sent = bodies.front();
    EXPECT_EQ(sent.at("feedTypeId"), 31);
    EXPECT_EQ(sent.at("feedQuantity"), 2500);
    EXPECT_EQ(sent.at("waterQuantity"), 10000);
    // The same two amounts travel under a second pair of names, and both pairs must agree: 2.5 kg
    // x 1000 = 2500 g and 10 L x 1000 = 10000 mL.
    EXPECT_EQ(sent.at("reportedValue"), 2500);
    EXPECT_EQ(sent.at("secondaryValue"), 10000);
    // What is stored reads back in the farm's units.
    const farm::FarmDataLoadedState &loaded = *farm::loadedFarmData(farmData.state());
    EXPECT_EQ(locale::formatWeightForDisplay(2500, *loaded.farm, *loaded.types), u"2.5 kg"_s);
    EXPECT_EQ(locale::formatVolumeForDisplay(10000, *loaded.farm, *loaded.types), u"10.0 L"_s);
}

TEST_F(TypePagesTest, ATransferComparesWithStockInTheUnitShownAndNeverGoesWhereItIs)
{
    ActivitySchedulingWizard *wizard = openWithStaff(u"Transfer"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !window()->findChildren<engine::TapFrame *>(u"stockGroup"_s).isEmpty(); }));
    // Two groups; the empty crate is not offered.
    EXPECT_EQ(window()->findChildren<engine::TapFrame *>(u"stockGroup"_s).size(), 2);
    EXPECT_EQ(window()->findChildren<engine::TapFrame *>(u"stockItem"_s).size(), 2);
    // Both items were counted before any group was tapped, so the taps do not create them. Each
    // group is tapped because the test does not look up which one holds the feed.
    for (engine::TapFrame *group : window()->findChildren<engine::TapFrame *>(u"stockGroup"_s))
        QTest::mouseClick(group, Qt::LeftButton);
    engine::TapFrame *feed = stockItem(1);
    ASSERT_NE(feed, nullptr);
    const QStringList lines = linesOf(feed);
    EXPECT_TRUE(lines.contains(u"In stock: 12.0 kg"_s)) << lines.join(u" | "_s).toStdString(); // 12 000 g in kg
    QTest::mouseClick(feed, Qt::LeftButton);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::TransferReason);
    // The farm has no reasons of its own: the built-in ones are offered.
    QTest::mouseClick(window()->findChildren<engine::TapFrame *>(u"transferReason"_s).front(), Qt::LeftButton);
    EXPECT_EQ(wizard->answers().transferReason, u"Purchase"_s);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::TransferQuantity);

    // 12.5 kg is 12500 g against 12000 g in stock. Comparing the typed 12.5 with the stored 12000
    // directly would let it through, so the units must be matched first.
    enter(u"12.5"_s);
    EXPECT_EQ(snack(), t->translate(u"errors.exceedsAvailableInventory"_s));
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::TransferQuantity);
    // Empties the snack bar, so the message checked next must come from the zero and not from the
    // refusal before it.
    navigator->showSnackBar(QString());
    enter(u"0"_s);
    EXPECT_EQ(snack(), t->translate(u"errors.quantityMustBePositive"_s));
    // The limit is inclusive: 12 kg is exactly the 12000 g in stock, and moving all of it is
    // allowed.
    enter(u"12"_s);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Destination);

    auto *external = window()->findChild<QLineEdit *>(u"externalDestinationField"_s);
    // The button stays hidden while no destination has been typed.
    EXPECT_FALSE(window()->findChild<QPushButton *>(u"useExternalDestination"_s)->isVisible());
    // The spaces around the name are typed on purpose; the body sent below must hold it trimmed.
    QTest::keyClicks(external, u"  Market, Nakuru "_s);
    window()->findChild<QPushButton *>(u"useExternalDestination"_s)->click();
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Schedule);
    window()->findChild<QPushButton *>(u"continueToCheck"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepKind() == ScheduleStep::Review; }));
    window()->findChild<QPushButton *>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    const json &sent = bodies.front();
    EXPECT_EQ(sent.at("itemName"), "Layer Mash");
    EXPECT_EQ(sent.at("transferReason"), "Purchase");
    EXPECT_EQ(sent.at("inventoryId"), 1);
    EXPECT_EQ(sent.at("transferQuantity"), 12000);
    EXPECT_EQ(sent.at("isExternalTransfer"), true);
    EXPECT_EQ(sent.at("externalDestinationName"), "Market, Nakuru");
    EXPECT_EQ(sent.at("fromScopeId"), 101);
}

TEST_F(TypePagesTest, EggsAreAskedAndSentInPieces)
{
    // Pieces have no conversion: 300 typed is 300 sent. Had the price 41 been taken for a unit id,
    // the page would have asked in litres.
    EXPECT_EQ(scheduleProduce(60, u"300"_s, u"pieces"_s), json(300));
}

TEST_F(TypePagesTest, HoneyIsAskedInTheFarmsWeightUnitAndSentInGrams)
{
    // Weighed produce is converted like feed: 2.5 kg x 1000 = 2500 g.
    EXPECT_EQ(scheduleProduce(61, u"2.5"_s, u"kg"_s), json(2500));
}

TEST_F(TypePagesTest, StockOfAFeedTypeIsShownAndAskedInTheFarmsWeightUnit)
{
    // The demo's "layer feed" is of the feed type "Layer Feed": it was shown as "450000 units" and asked in units.
    storeStock(4, 31, u"layer feed"_s, 450000);
    ActivitySchedulingWizard *wizard = openWithStaff(u"Transfer"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !window()->findChildren<engine::TapFrame *>(u"stockGroup"_s).isEmpty(); }));
    for (engine::TapFrame *group : window()->findChildren<engine::TapFrame *>(u"stockGroup"_s))
        QTest::mouseClick(group, Qt::LeftButton);
    engine::TapFrame *feed = stockItem(4);
    ASSERT_NE(feed, nullptr);
    const QStringList lines = linesOf(feed);
    EXPECT_TRUE(lines.contains(u"In stock: 450.0 kg"_s)) << lines.join(u" | "_s).toStdString();
    QTest::mouseClick(feed, Qt::LeftButton);
    QTest::mouseClick(window()->findChildren<engine::TapFrame *>(u"transferReason"_s).front(), Qt::LeftButton);
    ASSERT_EQ(wizard->currentStepKind(), ScheduleStep::TransferQuantity);
    EXPECT_TRUE(showsText(u"kg"_s));
    // Just over the limit: 451 kg is 451000 g, and 450000 g are in stock.
    enter(u"451"_s);
    EXPECT_EQ(snack(), t->translate(u"errors.exceedsAvailableInventory"_s));
    enter(u"20"_s);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Destination);
    EXPECT_EQ(wizard->answers().reportedValue->unit, u"kg"_s);
    // The name comes from type row 31, with its capitals, and not from the stock row, which is
    // called "layer feed".
    EXPECT_EQ(wizard->answers().itemTypeName, u"Layer Feed"_s);
}

TEST_F(TypePagesTest, AHealthCheckTileTicksOnTheWholeTile)
{
    ActivitySchedulingWizard *wizard = openWithStaff(u"HealthCheck"_s);
    ASSERT_EQ(wizard->currentStepKind(), ScheduleStep::HealthChecks);
    const QList<QFrame *> tiles = window()->findChildren<QFrame *>(u"healthCheckTile"_s);
    // One tile for each of the health check rows 70 and 71 that SetUp adds.
    ASSERT_EQ(tiles.size(), 2);
    // A tap on the tile's right end, far from its box.
    QWidget *tile = tiles.front();
    // Ten pixels in from the right edge at mid height: on a tile 300 pixels wide, the tap lands at
    // x = 290.
    const QPoint farEnd(tile->width() - 10, tile->height() / 2);
    QTest::mouseClick(tile, Qt::LeftButton, {}, farEnd);
    ASSERT_EQ(wizard->answers().selectedHealthCheckIds.size(), 1u);
    // The same spot must also untick, so one tap may count only once; a tap handled by both the
    // tile and its box would cancel itself out.
    QTest::mouseClick(tile, Qt::LeftButton, {}, farEnd);
    EXPECT_TRUE(wizard->answers().selectedHealthCheckIds.empty());
}

TEST_F(TypePagesTest, TheCleaningScopesOfAFarmWithoutCleaningTypesFillTheirPage)
{
    // The farm has no cleaning types: the page offers the three scopes on a scrolling page of its own.
    ActivitySchedulingWizard *wizard = openWithStaff(u"Cleaning"_s);
    ASSERT_EQ(wizard->currentStepKind(), ScheduleStep::CleaningType);
    auto *page = window()->findChild<QWidget *>(u"cleaningPage"_s);
    ASSERT_NE(page, nullptr);
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(page->layout(), nullptr);
    // indexOf gives -1 for a widget the layout does not manage. Such a scroll area would be a
    // child of the page yet keep a size of its own.
    EXPECT_GE(page->layout()->indexOf(scroll), 0) << "the scroll area is laid out in its page";
    // Layout work waits in the event queue, so it is run before the widths are compared.
    QApplication::processEvents();
    EXPECT_EQ(scroll->width(), page->width());
    const QList<engine::TapFrame *> scopes = page->findChildren<engine::TapFrame *>();
    EXPECT_EQ(scopes.size(), 3);
}

TEST(TransferItems, StockInStockGroupedByTypeAndCountedInItsUnit)
{
    // Three cases in one list: a known type, a type id with no row, and a known type with nothing
    // in stock. The second has no name or location either, so it also shows the texts put in their
    // place.
    std::vector<db::Inventory> rows(3);
    rows[0].inventoryId = 1;
    rows[0].itemTypeId = 51;
    rows[0].itemName = u"Wheelbarrow"_s;
    rows[0].quantity = 3;
    rows[1].inventoryId = 2;
    rows[1].itemTypeId = 99; // a type the farm does not have
    rows[1].quantity = 5;
    rows[2].inventoryId = 3;
    rows[2].itemTypeId = 51;
    rows[2].quantity = 0;
    const std::vector<db::TypeRow> types{test::typeRow(51, u"Equipment"_s, u"item_type"_s, true)};
    const StockGroups groups = groupStock(rows, types);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, u"Equipment"_s);
    // Row 3 shares type 51 but has quantity 0, so the group holds the wheelbarrow alone.
    EXPECT_EQ(groups[0].second.size(), 1u);
    EXPECT_EQ(groups[1].first, u"Unknown"_s);
    EXPECT_EQ(groups[1].second.front().at("itemName"), "Unnamed Item");
    EXPECT_EQ(groups[1].second.front().at("location"), "Unknown Location");

    const FarmUnits units{u"lb"_s, u"L"_s, {}, {}, {}};
    // Categories are matched without regard to case, as "EQUIPMENT" here and "feed" below show.
    EXPECT_EQ(itemCategoryUnit(u"EQUIPMENT"_s, units), u"units"_s);
    EXPECT_EQ(itemCategoryUnit(u"Medicine"_s, units), u"L"_s);
    // With no volume unit set for the farm, medicine falls back to the base unit, mL.
    EXPECT_EQ(itemCategoryUnit(u"Medicine"_s, FarmUnits{}), u"mL"_s);
    EXPECT_EQ(itemCategoryUnit(u"feed"_s, units), u"lb"_s);
    EXPECT_EQ(itemCategoryUnit(std::nullopt, units), u"units"_s);
    // 453.592 g make one pound. The fallback of -1 turns an empty result into a failed comparison
    // instead of an exception.
    EXPECT_NEAR(locale::stockInUnit(453.592, u"lb"_s).value_or(-1), 1.0, 1e-9);
    EXPECT_FALSE(allowsDecimalQuantity(u"Pieces"_s));
    EXPECT_TRUE(allowsDecimalQuantity(u"kg"_s));
    // An empty unit does not forbid decimals; of the units tried here, only pieces do.
    EXPECT_TRUE(allowsDecimalQuantity(QString()));
}

} // namespace
