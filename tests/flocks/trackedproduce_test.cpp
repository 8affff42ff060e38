// The farm's tracked produce, type prices and units: the list rules, the price text, and the three screens
// against a scripted farm API (each tells only its own request's outcome).
#include "flocks/screens/trackedproduceedit.h"
#include "flocks/screens/trackedproducescreen.h"
#include "flocks/screens/typepricesscreen.h"
#include "flocks/screens/unitpreferencesscreen.h"
#include "flocks/trackedproduce.h"
#include "flocks/typeprices.h"
#include "flocks/unitpreferences.h"
#include "engine/widgets/dialoghost.h"

#include "flockmanagementfixture.h"
#include "flockreplies.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;

namespace {

// Builds a row of whatever category is passed, units and feeds included. `cents` is in hundredths
// for stored rows; for a draft that isn't on the server yet, tests pass the price as typed in the
// same place, such as 12.5.
db::TypeRow produceTypeRow(qint64 id, const QString &name, const QString &category,
                           std::optional<QString> detail = std::nullopt, std::optional<double> cents = std::nullopt,
                           bool system = true)
{
    return db::TypeRow{id, name, category, std::move(detail), cents, system};
}

// A farm with id 7. A primary of 0 means none is set, and the secondary ids are one
// comma-separated text, or nothing.
db::Farm farmRow(qint64 primary, std::optional<QString> secondary)
{
    db::Farm farm;
    farm.farmId = 7;
    farm.primaryProduceId = primary;
    farm.secondaryProduceIds = std::move(secondary);
    return farm;
}

TEST(TrackedProduceRules, ChangesSendTheListsTheFarmShouldHold)
{
    // Making a produce primary takes it out of the secondary list and puts the old primary at its
    // end: with 7 and "3,5", choosing 5 gives "3,7". If the old primary is listed already it isn't
    // added twice, so "3,7" with 3 chosen gives "7". With no old primary the list is sent as an
    // empty text.
    const struct {
        const char *what;
        qint64 primary;
        std::optional<QString> secondary;
        qint64 id;
        json primarySettings;
    } cases[] = {
        {"nothing tracked yet", 0, std::nullopt, 4, {{"primaryProduceId", 4}, {"secondaryProduceIds", ""}}},
        {"a secondary one moves up, the old primary goes last", 7, u"3,5"_s, 5,
         {{"primaryProduceId", 5}, {"secondaryProduceIds", "3,7"}}},
        {"a new one: the old primary joins the secondary list", 7, u"3,5"_s, 9,
         {{"primaryProduceId", 9}, {"secondaryProduceIds", "3,5,7"}}},
        {"the old primary is listed already", 7, u"3,7"_s, 3, {{"primaryProduceId", 3}, {"secondaryProduceIds", "7"}}},
        {"blanks around the ids", 7, u" 3 , 5"_s, 5, {{"primaryProduceId", 5}, {"secondaryProduceIds", "3,7"}}},
        // One piece that does not read is skipped, not a reason to drop the others.
        {"a bad piece", 7, u"3,x,5"_s, 9, {{"primaryProduceId", 9}, {"secondaryProduceIds", "3,5,7"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setPrimarySettings(farmRow(c.primary, c.secondary), c.id), c.primarySettings);
    }

    const db::Farm farm = farmRow(7, u"3,5"_s);
    // Adding and removing send the ids as an array of numbers, unlike the text that goes with a
    // new primary.
    EXPECT_EQ(addSecondarySettings(farm, 4), (json{{"secondaryProduceIds", {3, 5, 4}}}));
    // Nothing would change, so there are no settings to send. Removing an id that isn't listed
    // ends the same way.
    EXPECT_EQ(addSecondarySettings(farm, 5), std::nullopt);
    EXPECT_EQ(removeSecondarySettings(farm, 3), (json{{"secondaryProduceIds", {5}}}));
    EXPECT_EQ(removeSecondarySettings(farm, 9), std::nullopt);
    // Taking out the last one sends an empty array, which tells the server to clear the list.
    EXPECT_EQ(removeSecondarySettings(farmRow(7, u"5"_s), 5), (json{{"secondaryProduceIds", json::array()}}));
    EXPECT_TRUE(isTracked(farm, 7));
    EXPECT_TRUE(isTracked(farm, 5));
    // 0 stands for no primary, so it doesn't count as tracked although it equals the farm's value.
    EXPECT_FALSE(isTracked(farmRow(0, std::nullopt), 0));
}

TEST(TrackedProduceRules, OptionsListTrackedProduceOnceInTheTypesOrder)
{
    const std::vector<db::TypeRow> types{
        produceTypeRow(3, u"Milk"_s, u"produce_type"_s, u"volume_unit"_s, 85),
        produceTypeRow(7, u"Eggs"_s, u"produce_type"_s),
        produceTypeRow(5, u"Honey"_s, u"produce_type"_s, u"kg"_s, 250, false),
        produceTypeRow(6, u"Layer Mash"_s, u"feed_type"_s),
        produceTypeRow(8, u"Wool"_s, u"produce_type"_s),
    };
    // 7 is primary and secondary; 6 is no produce; 44 names nothing.
    const std::vector<ProduceOption> options = produceOptions(farmRow(7, u"5,7,6,44,3"_s), types);
    ASSERT_EQ(options.size(), 3u);
    // The order is that of the types, 3, 7, 5, and not that of the farm's list.
    EXPECT_EQ(options[0], (ProduceOption{3, u"Milk"_s, u"volume_unit"_s, 85, true, false}));
    // Eggs has neither detail nor price, which read as "units" and 0. Being in both lists it
    // appears once, marked as the primary.
    EXPECT_EQ(options[1], (ProduceOption{7, u"Eggs"_s, u"units"_s, 0, true, true}));
    EXPECT_EQ(options[2].typeId, 5);
    // Only Honey is a type of the farm's own; the other two come with the system.
    EXPECT_EQ(filterProduceOptions(options, u"Custom"_s).size(), 1u);
    EXPECT_EQ(filterProduceOptions(options, u"System"_s).size(), 2u);
    EXPECT_EQ(filterProduceOptions(options, u"All"_s).size(), 3u);

    std::vector<ProduceOption> renamed = options;
    renamed[0].name = u"Cow Milk"_s;
    // A new name alone doesn't count as a different tracked set, but a moved primary mark or a
    // different number of options does.
    EXPECT_TRUE(sameTrackedOptions(options, renamed));
    renamed[1].isPrimary = false;
    EXPECT_FALSE(sameTrackedOptions(options, renamed));
    EXPECT_FALSE(sameTrackedOptions(options, std::span(options).first(2)));
}

TEST(TypePriceText, RoundsHalfAwayFromZeroOnTheDigitsAndRefusesWhatIsNoPrice)
{
    using Kind = PriceReading::Kind;
    // The reading goes digit by digit, not through a double, so a third decimal of 5 rounds up
    // reliably. The limit is applied after rounding: 1000000000.004 comes down to it and passes,
    // 1000000000.005 goes one hundredth over. Empty, negative and unreadable texts stay apart
    // because each gets its own message in the dialogs. "-0" is simply zero.
    const struct {
        QString text;
        PriceReading reading;
    } cases[] = {
        {u"2.5"_s, {Kind::Cents, 250}},
        {u"2.675"_s, {Kind::Cents, 268}}, // a binary double of 2.675 lies below it
        {u"0.125"_s, {Kind::Cents, 13}},
        {u"1.005"_s, {Kind::Cents, 101}},
        {u"0.004"_s, {Kind::Cents, 0}},
        {u".5"_s, {Kind::Cents, 50}},
        {u"3."_s, {Kind::Cents, 300}},
        {u" 31.50 "_s, {Kind::Cents, 3150}},
        {u"007"_s, {Kind::Cents, 700}},
        {u"1000000000.00"_s, {Kind::Cents, MaxPriceCents}},
        {u"1000000000.004"_s, {Kind::Cents, MaxPriceCents}},
        {u"1000000000.005"_s, {Kind::TooLarge, 0}},
        {u"99999999999999999999"_s, {Kind::TooLarge, 0}},
        {u""_s, {Kind::Empty, 0}},
        {u"   "_s, {Kind::Empty, 0}},
        {u"-2"_s, {Kind::Negative, 0}},
        {u"-0"_s, {Kind::Cents, 0}},
        {u"abc"_s, {Kind::NotANumber, 0}},
        {u"2,5"_s, {Kind::NotANumber, 0}},
        {u"1e3"_s, {Kind::NotANumber, 0}},
        {u"."_s, {Kind::NotANumber, 0}},
        {u"nan"_s, {Kind::NotANumber, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readPrice(c.text), c.reading);
    }
    EXPECT_EQ(priceToCents(u"2.675"_s), 268);
    // This shorter form gives the hundredths or nothing; the reason for a refusal is only in
    // readPrice.
    EXPECT_EQ(priceToCents(u"abc"_s), std::nullopt);
    EXPECT_EQ(formatCents(250), u"2.50"_s);
    // Stored prices can carry a fraction after a unit conversion. It is rounded for display:
    // 3150.4 shows as 31.50.
    EXPECT_EQ(formatCents(3150.4), u"31.50"_s);
    EXPECT_EQ(formatCents(5), u"0.05"_s);
}

TEST(TypePriceList, PricedTypesComeFirstThenByNameAndTheSearchReadsTheDetailToo)
{
    const std::vector<db::TypeRow> types{
        produceTypeRow(1, u"Wormer"_s, u"medication_type"_s),
        produceTypeRow(2, u"Layer Feed"_s, u"feed_type"_s, u"kg"_s),
        produceTypeRow(3, u"Grower"_s, u"feed_type"_s),
        produceTypeRow(4, u"Starter"_s, u"feed_type"_s, u"bag"_s, 3150),
        produceTypeRow(5, u"broiler"_s, u"feed_type"_s, std::nullopt, -100),
    };
    const auto ids = [](const std::vector<db::TypeRow> &list) {
        std::vector<qint64> out;
        for (const db::TypeRow &t : list)
            out.push_back(t.typeId);
        return out;
    };
    // A negative price counts as none; names sort as stored (capitals first).
    EXPECT_EQ(ids(priceListTypes(types, u"feed_type"_s, QString())), (std::vector<qint64>{4, 3, 2, 5}));
    // "bag" is in no name here; it is the detail of Starter.
    EXPECT_EQ(ids(priceListTypes(types, u"feed_type"_s, u"bag"_s)), std::vector<qint64>{4});
    EXPECT_EQ(ids(priceListTypes(types, u"feed_type"_s, u"layer"_s)), std::vector<qint64>{2});
    // A price change sends the whole row with the new price in it, not the price alone.
    EXPECT_EQ(priceChange(types[1], 250), (json{{"typeId", 2},
                                                {"typeName", "Layer Feed"},
                                                {"typeType", "feed_type"},
                                                {"detail", "kg"},
                                                {"secondaryDetail", 250},
                                                {"isSystem", true}}));
    EXPECT_TRUE(priceChange(types[2], 0)["detail"].is_null());
}

TEST(UnitPreferenceRules, TheCurrentUnitComesFirstAndOnlyAUnitOfItsKindCounts)
{
    const std::vector<db::TypeRow> types{
        produceTypeRow(30, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s),
        produceTypeRow(31, u"Pound"_s, u"weight_unit"_s, u"lb"_s),
        produceTypeRow(40, u"Crate"_s, u"weight_unit"_s, u"cr"_s, std::nullopt, false),
        produceTypeRow(32, u"Litre"_s, u"volume_unit"_s, u"L"_s),
        produceTypeRow(33, u"Acre"_s, u"weight_unit"_s, u"ac"_s),
    };
    // The table is read by position: 0 is weight, 2 temperature and 4 length, as the checks below
    // show. Reordering it would break them.
    const UnitKind &weight = UnitKinds[0];
    db::Farm farm = farmRow(1, std::nullopt);
    farm.weightUnit = 40;
    // The unit is looked up by the farm's id among the types of that kind, so Crate, a unit of the
    // farm's own, is found as well.
    const std::optional<db::TypeRow> current = currentUnit(farm, types, weight);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->typeId, 40);
    std::vector<qint64> order;
    for (const db::TypeRow &unit : unitList(types, weight, current))
        order.push_back(unit.typeId);
    EXPECT_EQ(order, (std::vector<qint64>{40, 33, 30, 31})); // custom current first, then system by name
    farm.weightUnit = 32; // a volume unit named as the weight unit
    // Type 32 exists but is a volume unit, so the farm counts as having no weight unit instead of
    // showing litres for it.
    EXPECT_FALSE(currentUnit(farm, types, weight));
    farm.weightUnit = 0;
    EXPECT_FALSE(currentUnit(farm, types, weight));
    EXPECT_EQ(unitSettings(UnitKinds[2], 12), (json{{"temperatureUnit", 12}}));
    EXPECT_EQ(unitKindOf(u"length_unit"_s), &UnitKinds[4]);
    // A category that isn't a unit has no entry in the table.
    EXPECT_EQ(unitKindOf(u"produce_type"_s), nullptr);
}

// --- screens ---------------------------------------------------------------------------------------------------

class CatalogueScreenTest : public test::FlockManagementFixture {
protected:
    // The base fixture comes first, as it provides the farm data set here. Eggs (7) starts as the
    // primary, Milk (3) and Honey (5) as secondary.
    void SetUp() override
    {
        test::FlockManagementFixture::SetUp();
        farmData.set(farmWith(farmRow(7, u"3,5"_s)));
    }
    // Reads `types` at the time of the call. A test that changes the list has to call this and set
    // the farm data again before a screen can see the change.
    farm::FarmDataLoadedState farmWith(db::Farm farm)
    {
        return test::flockFarm({}, {}, types, std::move(farm));
    }
    /// The last request's body.
    json lastBody() const { return requests.empty() ? json() : requests.back().body; }
    /// Tracks as secondary a produce defined in the screen's picker, the server storing it as `stored`; the
    /// creation request, none when the role dialog did not come.
    std::optional<test::SentRequest> defineAndTrack(TrackedProduceScreen *screen, db::TypeRow draft, json stored)
    {
        // The scripted API gives one answer at a time, so the stored type is set before the
        // picking starts and replaced before the settings change is sent.
        answer = std::move(stored);
        // The task pauses at the role dialog. It is kept in a variable so that it can be finished
        // after the click.
        QCoro::Task<> picking = screen->onProduceTypePicked(std::move(draft));
        // By the time the role is asked the creation must have been sent, and once only. Otherwise
        // the helper gives up here, and its caller's ASSERT_TRUE fails.
        if (!test::waitUntil([this] { return navigator->findChild<QWidget *>(u"ChooseProduceRole"_s); }) || requests.size() != 1)
            return std::nullopt;
        // A copy, since `requests` grows with the settings change that follows.
        const test::SentRequest creation = requests.front();
        QTest::mouseClick(navigator->findChild<QWidget *>(u"ChooseSecondary"_s), Qt::LeftButton);
        answer = json{{"success", true}, {"message", "Farm settings updated successfully"}};
        EXPECT_TRUE(test::runTask(std::move(picking)));
        return creation;
    }
    /// Adds the litre (32) and gallon (33) units to the types; the farm row tracking `secondary` that measures
    /// volumes in the unit `unitId`.
    db::Farm farmMeasuringVolumesIn(qint64 unitId, const QString &secondary)
    {
        // This adds to `types`, so it has to come before farmWith. The two units end up last,
        // which a test that counts from the end of the list relies on.
        types.push_back(produceTypeRow(32, u"Litre"_s, u"volume_unit"_s, u"L"_s));
        types.push_back(produceTypeRow(33, u"Gallon"_s, u"volume_unit"_s, u"gal"_s));
        db::Farm farm = farmRow(7, secondary);
        farm.volumeUnit = unitId;
        return farm;
    }

    // Tests pick rows by position: 0 Milk, 1 Honey, 3 Wool, 4 Layer Feed, 5 Kilogram, 6 Pound. New
    // rows belong at the end.
    std::vector<db::TypeRow> types{
        produceTypeRow(3, u"Milk"_s, u"produce_type"_s, u"L"_s, 85),
        produceTypeRow(5, u"Honey"_s, u"produce_type"_s, u"kg"_s, std::nullopt, false),
        produceTypeRow(7, u"Eggs"_s, u"produce_type"_s, u"trays"_s, 400),
        produceTypeRow(8, u"Wool"_s, u"produce_type"_s, u"weight_unit"_s),
        produceTypeRow(20, u"Layer Feed"_s, u"feed_type"_s, u"kg"_s),
        produceTypeRow(30, u"Kilogram"_s, u"weight_unit"_s, u"kg"_s),
        produceTypeRow(31, u"Pound"_s, u"weight_unit"_s, u"lb"_s),
    };
    // How often a screen reported a change through its callback. It must go up only for the
    // screen's own successful requests.
    int changes = 0;
};

TEST_F(CatalogueScreenTest, ASettingsFormTheRoleMayNotChangeSaysSoWhenItOpens)
{
    using Show = QCoro::Task<> (*)(QWidget *, FlockManagementServicesPtr, std::function<void()>);
    // The three screens open through functions of the same shape, so one loop can drive them. The
    // class name tells which widget ended up in the dialog.
    const struct {
        const char *name;
        Show show;
        const char *formClass;
    } forms[] = {
        {"tracked produce", &showTrackedProduceScreen, "tolvane::flocks::TrackedProduceScreen"},
        {"item prices", &showItemPricesScreen, "tolvane::flocks::ItemPricesSettingsScreen"},
        {"measurement units", &showUnitSettingsScreen, "tolvane::flocks::UnitSettingsScreen"},
    };
    // The managing roles may edit when their list contains 110; with 1302 alone they may not. A
    // worker is refused even with both.
    const struct {
        QString role;
        json map;
        bool editable;
    } roles[] = {
        {u"FarmManager"_s, json{{"manager", {110, 1302}}}, true},
        {u"farm_admin"_s, json{{"manager", {110, 1302}}}, true},
        // The server refuses a worker any change of the farm's settings, whatever the map lists.
        {u"Worker"_s, json{{"staff", {110, 1302}}}, false},
        {u"FarmManager"_s, json{{"manager", {1302}}}, false},
    };
    for (const auto &role : roles) {
        test::publishSignedIn(stack.session, role.role);
        ASSERT_TRUE(test::runTask(access->saveMaps(role.map, u"v"_s)));
        for (const auto &form : forms) {
            SCOPED_TRACE(role.role.toStdString() + " " + role.map.dump() + " " + form.name);
            // The task is held and not run to its end, because the dialog has to be looked at
            // while it is open.
            QCoro::Task<> showing = form.show(navigator, services(), {});
            Q_UNUSED(showing);
            QCoreApplication::processEvents();
            ASSERT_EQ(navigator->sheetCount(), 1);
            auto *frame = qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent());
            ASSERT_TRUE(frame);
            // The frame opens in either case; what differs is its content, the form or the panel
            // that explains the missing permission.
            EXPECT_EQ(QString::fromLatin1(frame->content()->metaObject()->className()),
                      role.editable ? QString::fromLatin1(form.formClass) : u"tolvane::access::NoAccessPanel"_s);
            if (!role.editable)
                EXPECT_TRUE(showsText(tr(u"privy.messages.farmSettingsManagementDesc"_s)));
            // Each round closes its dialog, or the next one would count two sheets.
            ui::AppDialogs::close(navigator->topSheetContent());
            QCoreApplication::processEvents();
        }
    }
    // Whether a role may edit is decided before the form shows, and opening it sends no request.
    EXPECT_TRUE(requests.empty());
}

TEST_F(CatalogueScreenTest, TrackedProduceMovesOnlyAfterTheServerTookTheChange)
{
    // The callback counts reported changes, so the test can tell a sent request from an accepted
    // one.
    auto *screen = new TrackedProduceScreen(services(), [this] { ++changes; });
    push(screen);
    ASSERT_FALSE(screen->loading());
    ASSERT_EQ(screen->options().size(), 3u);
    EXPECT_TRUE(screen->card(7)->findChild<QLabel *>(u"RoleBadge"_s)->text() == tr(u"overviewOptions.produceManagement.primary"_s));
    // The primary can't be taken off the list directly, so its card has no remove button.
    EXPECT_FALSE(screen->card(7)->findChild<QWidget *>(u"RemoveProduce"_s));
    EXPECT_EQ(screen->card(3)->findChild<QLabel *>(u"ProducePrice"_s)->text(), u"$0.85/L"_s);
    // Honey has no price; the card then shows zero, unlike the price list, which has a text of its
    // own for that.
    EXPECT_EQ(screen->card(5)->findChild<QLabel *>(u"ProducePrice"_s)->text(), u"$0.00/kg"_s);

    // Adding Wool as secondary: nothing is said or shown until the server answered.
    hold = true;
    QCoro::Task<> adding = screen->addSecondaryProduce(8);
    // The request is held unanswered, which gives the test time to look at the screen in between.
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_TRUE(screen->busy());
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
    EXPECT_EQ(requests.back().path, u"/farm/update/settings/7"_s);
    EXPECT_EQ(lastBody(), (json{{"farmId", 7}, {"secondaryProduceIds", {3, 5, 8}}}));
    // A second change meanwhile sends nothing.
    QCoro::Task<> again = screen->removeSecondaryProduce(3);
    // The screen is busy with the first change. A second one sent now would be built on a list
    // that is about to change.
    EXPECT_EQ(requests.size(), 1u);
    hold = false;
    ASSERT_TRUE(test::runTask(std::move(adding)));
    EXPECT_EQ(snack(), tr(u"overviewOptions.produceManagement.addedAsSecondary"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Green);
    // The callback runs once, after the success, and not for the change that was ignored.
    EXPECT_EQ(changes, 1);
    // The farm data brings the new set.
    db::Farm tracked = farmRow(7, u"3,5,8"_s);
    tracked.weightUnit = 31;
    // The new card comes from fresh farm data; the screen doesn't add it by itself when the
    // request succeeds.
    farmData.set(farmWith(tracked));
    ASSERT_TRUE(test::waitUntil([&] { return screen->card(8) != nullptr; }));
    // A produce counted by a kind of unit shows the farm's unit of that kind.
    EXPECT_EQ(screen->card(8)->findChild<QLabel *>(u"ProduceUnit"_s)->text(), u"lb"_s);
}

TEST_F(CatalogueScreenTest, APriceKeepsItsWorthWhenTheFarmChangesItsVolumeUnit)
{
    // This row is added before the two units, which makes it the third from the end of `types`,
    // where the last part of the test writes its price.
    types.push_back(produceTypeRow(9, u"Whole Milk"_s, u"produce_type"_s, u"volume_unit"_s, 95));
    db::Farm farm = farmMeasuringVolumesIn(32, u"9"_s);
    farmData.set(farmWith(farm));
    auto *screen = new TrackedProduceScreen(services());
    push(screen);
    ASSERT_NE(screen->card(9), nullptr);
    EXPECT_EQ(screen->card(9)->findChild<QLabel *>(u"ProducePrice"_s)->text(), u"$0.95/L"_s);

    // Gallons: the same milk costs 3.785 times as much per unit, it is not relabelled.
    farm.volumeUnit = 33;
    farmData.set(farmWith(farm));
    ASSERT_TRUE(test::waitUntil([&] { return screen->card(9)->findChild<QLabel *>(u"ProduceUnit"_s)->text() == u"gal"_s; }));
    // 95 hundredths a litre times 3.78541 litres is 359.6, shown as 3.60.
    EXPECT_EQ(screen->card(9)->findChild<QLabel *>(u"ProducePrice"_s)->text(), u"$3.60/gal"_s);

    // The edit dialog reads and takes the price per gallon; it is kept per litre.
    const std::optional<ProduceOption> milk = [&]() -> std::optional<ProduceOption> {
        // Looks the option up by its id, so the test doesn't depend on its place in the list.
        for (const ProduceOption &option : screen->options())
            if (option.typeId == 9)
                return option;
        return std::nullopt;
    }();
    ASSERT_TRUE(milk);
    QCoro::Task<> editing = screen->editProduce(*milk);
    ProduceEditDialog *dialog = nullptr;
    // The dialog appears after the task has started. The condition stores the pointer as it polls,
    // so it is set once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = navigator->findChild<ProduceEditDialog *>()) != nullptr; }));
    EXPECT_EQ(dialog->priceField()->text(), u"3.60"_s);
    EXPECT_EQ(dialog->unitField()->text(), u"gal"_s) << "the unit in use, not the key of its kind";
    // 4.00 a gallon becomes 400 / 3.78541, about 105.669 hundredths a litre, and is sent with its
    // fraction. Rounded to 106 it would come back as 4.01 a gallon.
    dialog->priceField()->setText(u"4.00"_s);
    dialog->save();
    ASSERT_TRUE(test::runTask(std::move(editing)));
    EXPECT_EQ(lastBody()["detail"], "volume_unit") << "the produce stays counted in the farm's unit";
    EXPECT_NEAR(lastBody()["secondaryDetail"].get<double>(), 400 / 3.78541, 1e-3) << "4.00 per gallon, kept per litre";
    // Read back in gallons, the figure entered.
    types[types.size() - 3].secondaryDetail = lastBody()["secondaryDetail"].get<double>();
    // The stored price is put into the farm data by hand, as a new load would bring it, to check
    // the way back to the figure entered.
    farmData.set(farmWith(farm));
    ASSERT_TRUE(test::waitUntil([&] { return screen->card(9)->findChild<QLabel *>(u"ProducePrice"_s)->text() == u"$4.00/gal"_s; }));
}

TEST_F(CatalogueScreenTest, ARefusedChangeIsToldInRedAndNothingMoves)
{
    auto *screen = new TrackedProduceScreen(services(), [this] { ++changes; });
    push(screen);
    status = 400;
    answer = json{{"success", false}, {"message", "\"secondaryProduceIds\" must list at most 100 produce type ids"}};
    ASSERT_TRUE(test::runTask(screen->setPrimaryProduce(3)));
    // The body holds what the farm would have had: 3 leaves the secondary list, and the old
    // primary 7 goes to its end.
    EXPECT_EQ(lastBody(), (json{{"farmId", 7}, {"primaryProduceId", 3}, {"secondaryProduceIds", "5,7"}}));
    // The text starts with the screen's own words; what follows is for the server's message.
    EXPECT_TRUE(snack().startsWith(u"Failed to update farm settings: "_s)) << snack().toStdString();
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    EXPECT_EQ(changes, 0);
    // The options follow the order of the types, 3, 5, 7, so index 2 is Eggs.
    EXPECT_TRUE(screen->options()[2].isPrimary); // Eggs is still the primary
    EXPECT_FALSE(screen->busy());
}

TEST_F(CatalogueScreenTest, PickingATrackedProduceOnlyWarns)
{
    auto *screen = new TrackedProduceScreen(services());
    push(screen);
    // Milk is tracked as secondary already, so the role isn't even asked and the task ends with
    // the warning.
    ASSERT_TRUE(test::runTask(screen->onProduceTypePicked(types[0])));
    EXPECT_EQ(snack(), tr(u"overviewOptions.produceManagement.alreadyTracked"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
    EXPECT_TRUE(requests.empty());
}

TEST_F(CatalogueScreenTest, AProduceDefinedInThePickerIsCreatedBeforeItIsTracked)
{
    auto *screen = new TrackedProduceScreen(services());
    push(screen);
    // The picker's form reads the price as typed: 12.50 a unit, sent as 1250 hundredths (not 13).
    const std::optional<test::SentRequest> creation =
        defineAndTrack(screen, produceTypeRow(0, u" Quail Eggs "_s, u"produce_type"_s, u"count_unit"_s, 12.5, false),
                       test::createdTypeReply(61, "Quail Eggs", "produce_type", "count_unit", 1250, 7));
    ASSERT_TRUE(creation);
    EXPECT_EQ(creation->path, u"/farm/create/farm/7/type"_s);
    // The blanks around the typed name are gone, and the body has no id as the type isn't stored
    // yet.
    EXPECT_EQ(creation->body, (json{{"typeName", "Quail Eggs"}, {"typeType", "produce_type"}, {"detail", "count_unit"},
                                    {"secondaryDetail", 1250}}));
    ASSERT_EQ(requests.size(), 2u);
    // The second request tracks 61, the id from the server's reply, after the two that were there.
    EXPECT_EQ(requests[1].body, (json{{"farmId", 7}, {"secondaryProduceIds", {3, 5, 61}}}));
}

TEST_F(CatalogueScreenTest, AProduceDefinedWhileTheFarmUsesGallonsKeepsTheFigureTyped)
{
    // The farm measures in gallons before the screen opens, so the price of the draft, 3.6, is
    // meant per gallon.
    db::Farm farm = farmMeasuringVolumesIn(33, u"3,5"_s);
    farmData.set(farmWith(farm));
    auto *screen = new TrackedProduceScreen(services());
    push(screen);
    // The draft names the kind volume_unit and not a fixed unit, which is what lets its price
    // follow the farm's choice: 360 / 3.78541 = 95.102.
    const std::optional<test::SentRequest> creation =
        defineAndTrack(screen, produceTypeRow(0, u"Goat Milk"_s, u"produce_type"_s, u"volume_unit"_s, 3.6, false),
                       test::createdTypeReply(62, "Goat Milk", "produce_type", "volume_unit", 95.102, 7));
    ASSERT_TRUE(creation);
    // 3.60 a gallon is kept per litre, so that it reads 3.60 a gallon again.
    EXPECT_NEAR(creation->body.at("secondaryDetail").get<double>(), 95.102, 1e-4);

    // The created type is added with its price per litre, and the card has to lead back from
    // 95.102 to 3.60 a gallon.
    types.push_back(produceTypeRow(62, u"Goat Milk"_s, u"produce_type"_s, u"volume_unit"_s, 95.102, false));
    farm.secondaryProduceIds = u"3,5,62"_s;
    farmData.set(farmWith(farm));
    ASSERT_TRUE(test::waitUntil([&] { return screen->card(62) != nullptr; }));
    EXPECT_EQ(screen->card(62)->findChild<QLabel *>(u"ProducePrice"_s)->text(), u"$3.60/gal"_s);
}

TEST_F(CatalogueScreenTest, ItemPricesNameTheUnitEachPriceIsPerAndConvertIt)
{
    // The three new rows land at positions 7, 8 and 9, which the dialogs below are opened with.
    types.push_back(produceTypeRow(21, u"Grower Mash"_s, u"feed_type"_s, u"Poultry"_s, 3000, false));
    types.push_back(produceTypeRow(22, u"Quail Eggs"_s, u"produce_type"_s, u"pieces"_s, 25, false));
    types.push_back(produceTypeRow(41, u"Dewormer"_s, u"medication_type"_s, u"For worms"_s, 500, false));
    types[3].secondaryDetail = 1250; // wool, per kilogram
    db::Farm farm = farmRow(7, u"3,5"_s);
    farm.weightUnit = 31; // pounds
    farmData.set(farmWith(farm));
    auto *screen = new ItemPricesSettingsScreen(services(), {});
    push(screen);
    // A missing entry gives a readable text instead of a null access, so a failed check names the
    // id.
    const auto chip = [screen](qint64 id) {
        QWidget *entry = screen->entry(id);
        return entry ? entry->findChild<QPushButton *>(u"PriceChip"_s)->text() : u"(no entry %1)"_s.arg(id);
    };
    // 1250 hundredths a kilogram times 0.453592 kg in a pound is 567, so $5.67.
    EXPECT_EQ(chip(8), u"$5.67/lb"_s);     // 12.50 a kilogram
    EXPECT_EQ(chip(22), u"$0.25/piece"_s); // never "/pieces"
    // Index 1 is the feed category. The list is rebuilt for it, and only then does Grower Mash
    // have an entry.
    screen->categoryChoice()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Its detail is "Poultry", which isn't a unit, so the weight unit applies: 3000 * 0.453592 =
    // 1360.8, shown as 13.61.
    EXPECT_EQ(chip(21), u"$13.61/lb"_s); // feed is kept per kilogram, whatever flock it is for

    // The dialog names the unit in use, reads the price in it and keeps what is entered per kilogram.
    QCoro::Task<> editing = screen->editPrice(types[7]);
    ASSERT_TRUE(test::waitUntil([this] { return shown<QLineEdit>(u"PriceField"_s) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(u"PriceUnit"_s)->text(), tr(u"common.unit"_s) + u": lb"_s);
    EXPECT_EQ(shown<QLabel>(u"PriceUnitSuffix"_s)->text(), u"/lb"_s);
    EXPECT_EQ(shown<QLineEdit>(u"PriceField"_s)->text(), u"13.61"_s);
    shown<QLineEdit>(u"PriceField"_s)->setText(u"10.00"_s);
    shown<QPushButton>(u"SavePrice"_s)->click();
    ASSERT_TRUE(test::runTask(std::move(editing)));
    // 10.00 a pound is 1000 hundredths, divided by 0.453592 about 2204.62 a kilogram.
    EXPECT_NEAR(lastBody().at("secondaryDetail").get<double>(), 1000 / 0.453592, 1e-3);

    // A medication's detail is its purpose, not a unit its price is per.
    QCoro::Task<std::optional<qint64>> asking = askTypePrice(navigator, services(), types[9]);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown<QLabel>(u"PriceUnit"_s));
    EXPECT_FALSE(shown<QLabel>(u"PriceUnitSuffix"_s));
    // The dialog has to be closed for the pending task to end, which the next line checks.
    shown<QPushButton>(u"CancelPrice"_s)->click();
    ASSERT_TRUE(test::runTask(std::move(asking)));
}

TEST_F(CatalogueScreenTest, TheEditDialogRefusesBadFieldsAndSendsThePriceInHundredths)
{
    const ProduceOption honey{5, u"Honey"_s, u"kg"_s, 0, false, false};
    auto *dialog = new ProduceEditDialog(services(), honey);
    // The dialog runs without the screen, and `done` takes its result when it closes. The refusals
    // below can therefore be checked without any request.
    const std::shared_ptr<engine::Completion> done = engine::showCentredDialog(navigator, dialog, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->priceField()->text(), u"0.00"_s);
    // In each row one field is wrong and the other two are valid, so the message can only come
    // from that field. A name of 51 characters is too long, and a price has separate messages for
    // unreadable, negative and empty.
    const struct {
        QString name, unit, price, error;
    } refusals[] = {
        {u"  "_s, u"kg"_s, u"1"_s, tr(u"overviewOptions.produceManagement.enterProduceName"_s)},
        {QString(51, u'x'), u"kg"_s, u"1"_s, tr(u"overviewOptions.produceManagement.nameTooLong"_s)},
        {u"Honey"_s, u"  "_s, u"1"_s, tr(u"overviewOptions.produceManagement.enterUnit"_s)},
        {u"Honey"_s, u"kg"_s, u"abc"_s, tr(u"overviewOptions.produceManagement.enterValidNumber"_s)},
        {u"Honey"_s, u"kg"_s, u"-1"_s, tr(u"overviewOptions.produceManagement.priceNotNegative"_s)},
        {u"Honey"_s, u"kg"_s, u""_s, tr(u"overviewOptions.produceManagement.enterPrice"_s)},
    };
    // The same dialog goes through all rows: a refused save leaves it open, and the fields are
    // simply overwritten.
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.error.toStdString());
        dialog->nameField()->setText(r.name);
        dialog->unitField()->setText(r.unit);
        dialog->priceField()->setText(r.price);
        dialog->save();
        EXPECT_TRUE(showsText(r.error));
        EXPECT_EQ(navigator->sheetCount(), 1);
    }
    // Name and unit are trimmed on saving, and the price comes back as whole hundredths, 2.5 as
    // 250.
    dialog->nameField()->setText(u" Wild Honey "_s);
    dialog->unitField()->setText(u" jar "_s);
    dialog->priceField()->setText(u"2.5"_s);
    dialog->save();
    // A valid save closes the dialog at once, so its result is there without a wait.
    ASSERT_TRUE(done->isDone());
    const auto result = engine::Navigator::valueAs<ProduceEditResult>(done->value());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->action, ProduceEditResult::Action::Save);
    EXPECT_EQ(result->cents, 250);

    auto *screen = new TrackedProduceScreen(services());
    push(screen);
    // The dialog only returns what was entered; it is the screen that sends it. The original
    // option is passed along because its id, 5, says which type to change.
    ASSERT_TRUE(test::runTask(screen->saveProduceEdit(honey, result->name, result->unit, result->cents)));
    EXPECT_EQ(lastBody(), (json{{"typeId", 5}, {"typeName", "Wild Honey"}, {"typeType", "produce_type"},
                                {"detail", "jar"}, {"secondaryDetail", 250}}));
}

TEST_F(CatalogueScreenTest, PricesShowInDollarsAndASaveTellsOnlyItsOwnOutcome)
{
    auto *screen = new ItemPricesSettingsScreen(services(), [this] { ++changes; });
    push(screen);
    // Eggs and Milk have prices and come first by name, then Honey and Wool without one.
    EXPECT_EQ(screen->listedIds(), (std::vector<qint64>{7, 3, 5, 8}));
    // "trays" is the farm's own word for the unit and is shown as it stands, without a conversion.
    EXPECT_EQ(screen->entry(7)->findChild<QPushButton *>(u"PriceChip"_s)->text(), u"$4.00/trays"_s);
    EXPECT_EQ(screen->entry(5)->findChild<QPushButton *>(u"PriceChip"_s)->text(), tr(u"typePrices.noPrice"_s));

    // Another screen's operation shows nothing here.
    ASSERT_TRUE(test::runTask(controller->run(farm::UpdateFarmSettingsEvent{7, json{{"weightUnit", 31}}})));
    // Gives a result that wrongly reached this screen time to show up before the checks.
    test::spin(10ms);
    EXPECT_FALSE(screen->saving());
    EXPECT_TRUE(navigator->snackBarText().isEmpty());

    hold = true;
    QCoro::Task<> sending = screen->sendPrice(types[1], 250);
    // The settings change above was the first request, so the price is the second.
    ASSERT_TRUE(test::waitUntil([this] { return requests.size() == 2; }));
    EXPECT_TRUE(screen->saving());
    // The stored fields of the type go along with the new price, its system mark included.
    EXPECT_EQ(lastBody(), (json{{"typeId", 5}, {"typeName", "Honey"}, {"typeType", "produce_type"}, {"detail", "kg"},
                                {"secondaryDetail", 250}, {"isSystem", false}}));
    hold = false;
    ASSERT_TRUE(test::runTask(std::move(sending)));
    EXPECT_FALSE(screen->saving());
    EXPECT_EQ(snack(), tr(u"typePrices.priceUpdated"_s));
    // Still one: the other operation succeeded as well but didn't call this screen's callback.
    EXPECT_EQ(changes, 1);

    // In the choice, index 0 is produce, 1 feed and 2 medication.
    screen->categoryChoice()->setCurrentIndex(1);
    EXPECT_EQ(screen->listedIds(), std::vector<qint64>{20});
    screen->searchField()->setText(u"nothing"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->listedIds().empty());
    EXPECT_TRUE(showsText(tr(u"search.noResults"_s)));
    // Changing the category clears the search. The empty list then has a different reason, no
    // medication types at all, and says so with a different text.
    screen->categoryChoice()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    EXPECT_TRUE(showsText(tr(u"typePrices.noTypesFound"_s)));
}

TEST_F(CatalogueScreenTest, TypeDetailsReadAsTextsInThePriceListAndThePriceDialog)
{
    // Works on a copy, whose positions are used below: 3 is Wool and 8 is Goat Milk, which has no
    // detail.
    std::vector<db::TypeRow> more = types;
    more.push_back(produceTypeRow(9, u"Duck Eggs"_s, u"produce_type"_s, u"count_unit"_s, std::nullopt, false));
    more.push_back(produceTypeRow(10, u"Goat Milk"_s, u"produce_type"_s));
    more.push_back(produceTypeRow(40, u"Amoxicillin"_s, u"medication_type"_s, u"bacterial"_s));
    farmData.set(test::flockFarm({}, {}, more, farmRow(7, u"3,5"_s)));
    auto *screen = new ItemPricesSettingsScreen(services(), {});
    push(screen);
    // Entry and label can both be missing; either way the id shows up in the failure text.
    const auto detailOf = [screen](qint64 id) {
        QWidget *entry = screen->entry(id);
        QLabel *detail = entry ? entry->findChild<QLabel *>(u"TypeDetail"_s) : nullptr;
        return detail ? detail->text() : u"(no entry %1)"_s.arg(id);
    };
    // Pins the actual wording once. The checks that follow use the same lookup on both sides and
    // would not notice a wrong text.
    EXPECT_EQ(tr(u"produceTypeDetails.weight_unit"_s), u"Weight"_s);
    EXPECT_EQ(detailOf(8), tr(u"produceTypeDetails.weight_unit"_s));
    EXPECT_EQ(detailOf(9), tr(u"produceTypeDetails.count_unit"_s)); // a kind chosen for a type the farm made
    EXPECT_EQ(detailOf(3), u"L"_s);                                  // a unit as the farm typed it
    // A system type without a detail says that it comes with the system, so the line isn't left
    // blank.
    EXPECT_EQ(detailOf(10), tr(u"common.system"_s));
    screen->categoryChoice()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(detailOf(40), tr(u"medicationTypeDetails.bacterial"_s));

    QCoro::Task<std::optional<qint64>> asking = askTypePrice(navigator, services(), more[3]);
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown<QLabel>(u"PriceUnit"_s));
    // What the farm weighs names its unit in use, not the kind "Weight".
    EXPECT_EQ(shown<QLabel>(u"PriceUnit"_s)->text(), tr(u"common.unit"_s) + u": "_s + u"kg"_s);
    // The farm row names no weight unit here, and the price is then per kilogram.
    EXPECT_EQ(shown<QLabel>(u"PriceUnitSuffix"_s)->text(), u"/kg"_s);
    shown<QPushButton>(u"CancelPrice"_s)->click();
    ASSERT_TRUE(test::runTask(std::move(asking)));

    // Without a detail the dialog names no unit.
    asking = askTypePrice(navigator, services(), more[8]);
    // Lets the second dialog appear before its labels are looked for; a missing label would prove
    // nothing otherwise.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown<QLabel>(u"PriceUnit"_s));
    EXPECT_FALSE(shown<QLabel>(u"PriceUnitSuffix"_s));
    shown<QPushButton>(u"CancelPrice"_s)->click();
    ASSERT_TRUE(test::runTask(std::move(asking)));
}

TEST_F(CatalogueScreenTest, ThePriceDialogRefusesWhatIsNoPriceAndReadsEmptyAsNone)
{
    // An empty `saved` means the dialog refuses the text. An empty text isn't refused: it saves 0,
    // which is how a price is taken away.
    const struct {
        QString typed;
        std::optional<qint64> saved;
    } cases[] = {{u"31.5"_s, 3150}, {u""_s, 0}, {u"abc"_s, std::nullopt}, {u"-3"_s, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Layer Feed has no price, so the field starts empty and not with 0.00 as in the produce
        // dialog.
        QCoro::Task<std::optional<qint64>> asking = askTypePrice(navigator, services(), types[4]);
        QCoreApplication::processEvents();
        auto *field = shown<QLineEdit>(u"PriceField"_s);
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->text().isEmpty());
        field->setText(c.typed);
        shown<QPushButton>(u"SavePrice"_s)->click();
        QCoreApplication::processEvents();
        if (c.saved) {
            // Two layers: the outer optional tells whether the task finished in time, the inner
            // one holds the price or nothing when the dialog was cancelled.
            const std::optional<std::optional<qint64>> result = test::runTask(std::move(asking));
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, c.saved);
        } else {
            // The dialog stays open with its error, so it has to be cancelled to end the task, and
            // the cancel yields no price.
            EXPECT_EQ(navigator->sheetCount(), 1);
            EXPECT_TRUE(shown<QLabel>(u"FieldError"_s));
            shown<QPushButton>(u"CancelPrice"_s)->click();
            const std::optional<std::optional<qint64>> result = test::runTask(std::move(asking));
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, std::nullopt);
        }
    }
    // Even the accepted prices sent nothing: asking for a price only returns it, and the caller
    // does the sending.
    EXPECT_TRUE(requests.empty());
}

TEST_F(CatalogueScreenTest, AChosenUnitIsMarkedAtOnceAndItsMarkGoesBackWhenRefused)
{
    db::Farm farm = farmRow(7, std::nullopt);
    farm.weightUnit = 30;
    farmData.set(farmWith(farm));
    auto *screen = new UnitSettingsScreen(services(), [this] { ++changes; });
    push(screen);
    // Kilogram is current and comes first, then Pound. No other weight units are in the list.
    EXPECT_EQ(screen->listedIds(), (std::vector<qint64>{30, 31}));
    EXPECT_EQ(screen->currentUnit(u"weight_unit"_s)->typeId, 30);
    // The farm has no volume unit set, so no unit is marked for that kind.
    EXPECT_FALSE(screen->currentUnit(u"volume_unit"_s));

    hold = true;
    QCoro::Task<> choosing = screen->chooseUnit(types[6]);
    // Checked before any answer has arrived: the mark moves to Pound as soon as the choice is
    // made.
    EXPECT_EQ(screen->currentUnit(u"weight_unit"_s)->typeId, 31);
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_EQ(lastBody(), (json{{"farmId", 7}, {"weightUnit", 31}}));
    hold = false;
    ASSERT_TRUE(test::runTask(std::move(choosing)));
    EXPECT_EQ(snack(), tr(u"overviewOptions.unitPreferences.updated"_s));
    // The callback waits for the server's answer, unlike the mark.
    EXPECT_EQ(changes, 1);

    offline = true;
    ASSERT_TRUE(test::runTask(screen->chooseUnit(types[5]), 15s));
    // The mark returns to Pound, the last choice the server took, and not to the farm data, which
    // still names Kilogram here.
    EXPECT_EQ(screen->currentUnit(u"weight_unit"_s)->typeId, 31);
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    // The failed choice isn't reported as a change.
    EXPECT_EQ(changes, 1);

    screen->searchField()->setText(u"LB"_s);
    // The search ignores case and reads the short form too: "lb" is the detail of Pound, not part
    // of its name.
    EXPECT_EQ(screen->listedIds(), std::vector<qint64>{31});
    // Changing the kind drops the search, so the empty list comes from the types, which hold no
    // volume units, and not from a leftover "LB".
    screen->selectKind(u"volume_unit"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    EXPECT_TRUE(screen->listedIds().empty());
    EXPECT_TRUE(showsText(tr(u"common.noData"_s)));
}

} // namespace
