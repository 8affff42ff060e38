/*
 * Runs a real type picker in the fixture's window, over a fixed farm, a fake secure store and a
 * farm database in a temporary folder. Each test prepares the farm, the stored picks or the stock
 * first, then opens a picker as the navigator's root, because the picker starts to load from them
 * once it is open. Lists and quantities arrive through the event loop, so the tests wait for a
 * state of the picker before they compare its ids, labels and stock. Picks come back through a
 * callback that collects type ids.
 */
#include "ui/pickers/typepicker.h"

#include "settings/securestorage.h"
#include "engine/widgets/look.h"

#include "support/core/pickerfarm.h"
#include "support/core/selectorfarm.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"
#include "support/gui/uifixture.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace std::chrono_literals;
using test::idsOf;
using test::typeRow;

namespace {

class TypePickerTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the next line already uses its window.
        test::UiFixture::SetUp();
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that does not exist.
        ASSERT_TRUE(folder.isValid());
        farmData.set(farm().loaded());
    }

    // Four feed types and one medication type, which a feed picker must leave out. There are no
    // flocks, so no flock suggestion disturbs the order.
    static test::PickerFarm farm()
    {
        return {{typeRow(31, u"Layer Feed"_s, u"feed_type"_s, true, u"Poultry"_s),
                 typeRow(32, u"Oats"_s, u"feed_type"_s), typeRow(33, u"Bran"_s, u"feed_type"_s, true),
                 typeRow(34, u"Maize"_s, u"feed_type"_s), typeRow(40, u"Penicillin"_s, u"medication_type"_s, true)},
                {},
                u"PigFarming"_s};
    }

    /// Inventory of farm 7 over two locations, with rows the sums skip, and a row of another farm.
    void stockInventory()
    {
        db::FarmDatabase db(database());
        // For farm 7 the sums come to 12 for type 31 (5 + 7 over two stores), 0 for type 33 and 2
        // for type 34. Type 32 gets no entry there, because its one row has no quantity; its 100
        // belong to farm 8. The rows with type 0, type -4 or no type count for nothing.
        const struct {
            qint64 id;
            std::optional<qint64> type;
            std::optional<qint64> quantity;
            QString location;
            qint64 farm;
        } rows[] = {
            {1, 31, 5, u"Store A"_s, 7}, {2, 31, 7, u"Store B"_s, 7}, {3, 0, 9, u"Store A"_s, 7},
            {4, 32, std::nullopt, u"Store A"_s, 7}, {5, std::nullopt, 3, u"Store A"_s, 7},
            {6, 33, 0, u"Store B"_s, 7}, {7, 34, 2, u"Shed"_s, 7}, {8, 32, 100, u"Store A"_s, 8},
            {9, -4, 6, u"Shed"_s, 7},
        };
        for (const auto &row : rows) {
            db.into(db.inventories())
                .insert({.inventoryId = row.id, .itemTypeId = row.type, .quantity = row.quantity,
                         .location = row.location, .farmId = row.farm});
        }
        // Closed before the picker or the loader opens the same folder for itself.
        db.close();
    }

    db::FarmDatabaseOptions database() const { return {folder.path()}; }
    /// A folder that cannot be made: the database cannot open.
    db::FarmDatabaseOptions brokenDatabase() const
    {
        // An ordinary file takes the name of the parent folder, so nothing can be created below
        // it. The file stays on disk when the QFile goes out of scope, which keeps the path
        // unusable for the whole test.
        QFile blocker(folder.filePath(u"blocker"_s));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return {folder.filePath(u"blocker/db"_s)};
    }

    // A second call puts a new picker in the place of the first as root, so a test must finish its
    // checks on one picker before it opens the next.
    ui::TypePicker *open(ui::TypePickerOptions options)
    {
        auto *picker = new ui::TypePicker(services, std::move(options), [this](const db::TypeRow &row) {
            picked.push_back(row.typeId);
        });
        navigator->setRoot(picker);
        return picker;
    }

    QTemporaryDir folder;
    test::FixedFarmData farmData;
    // Declared before fakes and secure, which are both built on it: members are made in this order
    // and destroyed in reverse.
    engine::Channels channels;
    test::FakeServices fakes{channels};
    settings::SecureStorage secure{channels};
    ui::SelectorServices services{farmData, t, nullptr, nullptr, &secure};
    std::vector<qint64> picked;
};

} // namespace

TEST_F(TypePickerTest, OneTabWithoutCustomCreationTwoWithIt)
{
    ui::TypePicker *plain = open({.category = u"feed_type"_s});
    EXPECT_EQ(plain->tabCount(), 1);
    EXPECT_EQ(plain->tabBar(), nullptr);
    EXPECT_TRUE(plain->findChildren<QTabBar *>().isEmpty());
    EXPECT_EQ(plain->findChild<QWidget *>(u"createCustomForm"_s), nullptr);

    ui::TypePicker *withCreate = open({.category = u"feed_type"_s, .allowCustomCreation = true});
    EXPECT_EQ(withCreate->tabCount(), 2);
    ASSERT_NE(withCreate->tabBar(), nullptr);
    EXPECT_EQ(withCreate->tabBar()->count(), 2);
    EXPECT_EQ(withCreate->tabBar()->tabText(0), t->translate(u"tabs.existingTypes"_s));
    EXPECT_EQ(withCreate->tabBar()->tabText(1), t->translate(u"tabs.createCustom"_s));
    EXPECT_EQ(withCreate->tabBar()->currentIndex(), 0);
    // isVisible() is true only if the widget and all its parents are shown, so this tells which
    // tab's page is in front and not just that the field exists.
    EXPECT_TRUE(withCreate->searchField()->isVisible());
    withCreate->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(withCreate->findChild<QWidget *>(u"createCustomForm"_s)->isVisible());
}

TEST_F(TypePickerTest, ListsTheCategoryInOrderAndRemembersAPick)
{
    // The key joins the category and farm id 7, and the value is a JSON list of type ids. Without
    // this pick Maize (34) would stand among the own types, giving 33, 31, 34, 32. It is stored
    // before the picker opens, so that the first list already uses it.
    fakes.secureStore.insert(u"frequent_types_feed_type_7"_s, u"[34]"_s);
    ui::TypePicker *picker = open({.category = u"feed_type"_s});
    ASSERT_TRUE(test::waitUntil([&] { return !picker->shownTypes().empty(); }));
    // The recent pick (no pig-farm default is listed), then system types and own types by name.
    EXPECT_EQ(idsOf(picker->shownTypes()), (std::vector<qint64>{34, 33, 31, 32}));
    EXPECT_TRUE(shows(picker, u"Layer Feed"_s));
    EXPECT_TRUE(shows(picker, u"Poultry"_s));

    ASSERT_NE(picker->row(32), nullptr);
    picker->row(32)->click();
    EXPECT_EQ(picked, std::vector<qint64>{32});
    // The callback has run by the time click() returns, but the store is written later, hence the
    // wait. The new pick goes to the front: [34] becomes [32,34].
    ASSERT_TRUE(test::waitUntil([&] { return fakes.secureStore.value(u"frequent_types_feed_type_7"_s) == u"[32,34]"_s; }));

    picker->searchField()->setText(u"  OAT"_s);
    ASSERT_TRUE(test::waitUntil([&] { return picker->shownTypes().size() == 1; }));
    EXPECT_EQ(picker->shownTypes()[0].typeId, 32);
    picker->searchField()->setText(u"zzz"_s);
    ASSERT_TRUE(test::waitUntil([&] { return picker->shownTypes().empty(); }));
    test::spin(20ms); // new labels show on the next turn of the event loop
    EXPECT_TRUE(shows(picker, t->translate(u"search.noResults"_s)));
    picker->searchField()->clear();
    ASSERT_TRUE(test::waitUntil([&] { return picker->shownTypes().size() == 4; }));
}

TEST_F(TypePickerTest, SeededDetailsShowTheirTextsNotTheirCodes)
{
    // "count_unit", "both" and "bacterial" were shown as stored.
    farmData.set(test::PickerFarm{{typeRow(50, u"Chicken Eggs"_s, u"produce_type"_s, true, u"count_unit"_s),
                                   typeRow(51, u"Full clean"_s, u"cleaning_type"_s, true, u"both"_s),
                                   typeRow(52, u"Coccidiosis"_s, u"illness_type"_s, true, u"bacterial"_s),
                                   typeRow(53, u"Mine"_s, u"illness_type"_s, false, u"my own words"_s)},
                                  {},
                                  u"Poultry"_s}
                     .loaded());
    struct Case {
        QString category;
        QString code;
        QString shown;
    };
    // A known code is looked up among the detail texts of its own category; a text that is no code
    // passes through unchanged.
    const Case cases[] = {
        {u"produce_type"_s, u"count_unit"_s, t->translate(u"produceTypeDetails.count_unit"_s)},
        {u"cleaning_type"_s, u"both"_s, t->translate(u"cleaningTypeDetails.both"_s)},
        {u"illness_type"_s, u"bacterial"_s, t->translate(u"illnessTypeDetails.bacterial"_s)},
        {u"illness_type"_s, u"my own words"_s, u"my own words"_s}, // typed by a user: as typed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        ui::TypePicker *picker = open({.category = c.category});
        ASSERT_TRUE(test::waitUntil([&] { return !picker->shownTypes().empty(); }));
        EXPECT_TRUE(shows(picker, c.shown));
        // For the user's own words the stored and the shown text are the same, so the check that
        // the stored one is absent would fail.
        if (!c.code.startsWith(u"my"_s)) {
            EXPECT_FALSE(shows(picker, c.code));
        }
    }
}

TEST_F(TypePickerTest, AnUnloadedFarmKeepsTheListAndReadsNoStock)
{
    farmData.set(farm::FarmDataLoadingState{});
    ui::TypePicker *picker = open({.category = u"feed_type"_s, .database = database()});
    // There is no event to wait for when nothing should happen, so the loop runs for a while to
    // let an unwanted load show itself.
    test::spin(50ms);
    EXPECT_TRUE(picker->shownTypes().empty());
    EXPECT_TRUE(shows(picker, t->translate(u"search.noTypes"_s)));
    EXPECT_TRUE(picker->stockByType().isEmpty());
}

TEST_F(TypePickerTest, InStockOnlyListsNothingUntilTheQuantitiesLoad)
{
    stockInventory();
    ui::TypePicker *picker = open({.category = u"feed_type"_s, .inStockOnly = true, .database = database()});
    // Checked before the event loop runs again, so no loaded quantity can have reached the picker
    // yet.
    EXPECT_TRUE(picker->shownTypes().empty());
    EXPECT_TRUE(picker->stockByType().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !picker->shownTypes().empty(); }));
    // Type 33 has a sum of 0 and type 32 no sum at all, so neither is in stock; the map below
    // still keeps the zero of 33.
    EXPECT_EQ(idsOf(picker->shownTypes()), (std::vector<qint64>{31, 34}));
    EXPECT_EQ(picker->stockByType(), (ui::StockByType{{31, 12.0}, {33, 0.0}, {34, 2.0}}));
}

TEST_F(TypePickerTest, AFailedQuantityLoadLeavesTheStockAndAnInStockListEmpty)
{
    ui::TypePicker *inStock = open({.category = u"feed_type"_s, .inStockOnly = true, .database = brokenDatabase()});
    // A failing job can end before the constructor returns, so the test asks the picker, not a signal spy.
    ASSERT_TRUE(test::waitUntil([&] { return inStock->stockLoadEnded(); }, 8s));
    test::spin(50ms);
    EXPECT_TRUE(inStock->stockByType().isEmpty());
    EXPECT_TRUE(inStock->shownTypes().empty());
    EXPECT_TRUE(shows(inStock, t->translate(u"search.noTypes"_s)));

    // With stock shown, every type is listed with 0.0.
    ui::TypePicker *withStock = open({.category = u"feed_type"_s, .showStock = true, .database = brokenDatabase()});
    ASSERT_TRUE(test::waitUntil([&] { return withStock->stockLoadEnded(); }, 8s));
    EXPECT_EQ(withStock->shownTypes().size(), 4u);
    EXPECT_EQ(withStock->findChildren<QLabel *>(u"stockQuantity"_s).size(), 4);
    for (const QLabel *quantity : withStock->findChildren<QLabel *>(u"stockQuantity"_s))
        EXPECT_EQ(quantity->text(), u"0.0"_s);
}

TEST_F(TypePickerTest, StockSumsOverLocationsAndSkipsRowsWithoutTypeOrQuantity)
{
    stockInventory();
    // Calls the loader without a picker. A farm with no rows gives an empty map, while a database
    // that cannot open throws; the picker has to catch that and still report the end of its load.
    EXPECT_EQ(test::runTask(ui::loadStockQuantities(database(), 7)),
              (ui::StockByType{{31, 12.0}, {33, 0.0}, {34, 2.0}}));
    EXPECT_EQ(test::runTask(ui::loadStockQuantities(database(), 8)), (ui::StockByType{{32, 100.0}}));
    EXPECT_EQ(test::runTask(ui::loadStockQuantities(database(), 9)), ui::StockByType{});
    EXPECT_THROW(test::runTask(ui::loadStockQuantities(brokenDatabase(), 7)), std::exception);
}

TEST_F(TypePickerTest, Screenshot)
{
    // Runs only when the variable names a folder, so an ordinary test run writes no image.
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the type picker";
    QDir().mkpath(shots);
    stockInventory();
    fakes.secureStore.insert(u"frequent_types_feed_type_7"_s, u"[34]"_s);
    window()->setPalette(engine::look::darkPalette());
    ui::TypePicker *picker = open({.category = u"feed_type"_s, .allowCustomCreation = true, .showStock = true,
                                   .selectedType = typeRow(31, u"Layer Feed"_s, u"feed_type"_s, true),
                                   .database = database()});
    // The list can appear before the quantities do, so the picture waits for both.
    ASSERT_TRUE(test::waitUntil([&] { return picker->stockLoadEnded() && !picker->shownTypes().empty(); }));
    test::spin(80ms);
    EXPECT_TRUE(grab(shots + u"/typepicker.png"_s));
}
