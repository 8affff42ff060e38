// The visit and inventory pages in the wizard: stock listed, entered and checked in the unit of its category
// and sent in base units from the row it leaves; a visitor on the farm chosen to sign out; the way from an empty
// schedule list to a new visit.
#include "reportscreenfixture.h"

#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "engine/widgets/tapframe.h"
#include "reports/reportmap.h"
#include "ui/numerickeypad.h"
#include "ui/pickers/typepicker.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

class VisitInventoryStepsTest : public test::ReportScreenFixture {
public:
    void SetUp() override
    {
        ReportScreenFixture::SetUp();
        seedLayerMash(database, 5000);
    }
    void TearDown() override
    {
        database.close();
        ReportScreenFixture::TearDown();
    }
    reports::DataReportWizard *open(const QString &kind) { return openAtCoop(kind); }
    static void type(ui::NumericKeypad *keypad, const QString &digits)
    {
        keypad->pressClear();
        for (const QChar key : digits)
            keypad->pressKey(key);
        keypad->pressConfirm();
        QApplication::processEvents();
    }

    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace

TEST_F(VisitInventoryStepsTest, RemovedStockIsCheckedAndSentInTheUnitShown)
{
    reports::DataReportWizard *wizard = open(u"Inventory"_s);
    // Every action has its pages, so all four are offered.
    ASSERT_NE(waitFor<QPushButton>(wizard, u"action_remove"_s), nullptr);
    for (const char16_t *action : reports::kInventoryActions)
        EXPECT_NE(wizard->currentPage()->findChild<QPushButton *>(u"action_"_s + QString::fromUtf16(action)), nullptr);
    waitFor<QPushButton>(wizard, u"action_remove"_s)->click();

    // 5000 g of a feed read as 5 kg in the farm's weight unit.
    QLabel *amount = waitFor<QLabel>(wizard, u"stockAmount"_s);
    ASSERT_NE(amount, nullptr);
    EXPECT_TRUE(amount->text().contains(u"5"_s) && amount->text().contains(u"kg"_s)) << amount->text().toStdString();
    auto *tile = wizard->currentPage()->findChild<engine::TapFrame *>(u"stockItem"_s);
    ASSERT_NE(tile, nullptr);
    Q_EMIT tile->tapped();

    auto *keypad = waitFor<ui::NumericKeypad>(wizard, u"quantityKeypad"_s);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(wizard->currentPage()->findChild<QLabel *>(u"currentStock"_s)->text(), u"5 kg"_s);
    type(keypad, u"6"_s); // more than the 5 kg in stock
    EXPECT_EQ(wizard->currentStepId(), QString::fromUtf16(reports::steps::InventoryQuantity));
    type(keypad, u"2.5"_s);
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::Review); }))
        << wizard->currentStepId().toStdString() << " " << wizard->state().currentStep;

    answer = {{"success", true}, {"inventories", test::rows<devserver::InventoryList>(1)}};
    QPushButton *submit = submitButton(wizard);
    ASSERT_NE(submit, nullptr);
    submit->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent.back().value("quantity", json()), 2500);
    EXPECT_EQ(sent.back().value("inventoryId", json()), 5);
    EXPECT_EQ(sent.back().value("action", json()), "remove");
}

TEST_F(VisitInventoryStepsTest, AVisitorOnTheFarmIsChosenToSignOut)
{
    database.into(database.farmVisits())
        .insert({.visitId = 31, .visitDate = 2500, .visitorName = u"Peter Kiprop"_s, .purpose = u"Delivering feeders"_s,
                 .arrivalTime = 1765872000, .departureTime = 0, .farmId = 7});
    reports::DataReportWizard *wizard = open(u"Visit"_s);
    waitFor<QPushButton>(wizard, u"signOutVisitor"_s)->click();
    auto *card = waitFor<engine::TapFrame>(wizard, u"visitorCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel *>(u"visitorName"_s)->text(), u"Peter Kiprop"_s);
    // A search that matches no one empties the list; in any letter case it keeps the visitor.
    auto *search = wizard->currentPage()->findChild<QLineEdit *>(u"visitorSearch"_s);
    search->setText(u"KIPROP"_s);
    ASSERT_NE(waitFor<engine::TapFrame>(wizard, u"visitorCard"_s), nullptr);
    Q_EMIT waitFor<engine::TapFrame>(wizard, u"visitorCard"_s)->tapped();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::Review); }))
        << wizard->currentStepId().toStdString() << " " << wizard->state().currentStep;
    const auto built = reports::buildReportMap(wizard->state(), 7, 4);
    ASSERT_TRUE(std::holds_alternative<reports::ReportRequest>(built));
    const json &map = std::get<reports::ReportRequest>(built).reportData;
    EXPECT_EQ(map.value("visitorMode", json()), "signout_admitted");
    EXPECT_EQ(map.value("visitId", json()), 31);
}

TEST_F(VisitInventoryStepsTest, WithoutScheduledVisitorsTheNewVisitorPagesFollow)
{
    reports::DataReportWizard *wizard = open(u"Visit"_s);
    waitFor<QPushButton>(wizard, u"admitVisitor"_s)->click();
    QPushButton *instead = waitFor<QPushButton>(wizard, u"enterNewVisitorInstead"_s);
    ASSERT_NE(instead, nullptr);
    instead->click();
    // A new visit: the visitor type page, not an admission without a schedule.
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::VisitorType); }));
    EXPECT_EQ(wizard->state().visitorMode, u"create_new"_s);
}

TEST_F(VisitInventoryStepsTest, AddingStockOffersToMakeATypeTheCatalogueLacks)
{
    // The farm's "Feed" item category, whose types are the feed types.
    farm::FarmDataLoadedState loaded = *farm::loadedFarmData(farmData.state());
    std::vector<db::TypeRow> types = *loaded.types;
    types.push_back({320, u"Feed"_s, u"item_type"_s, u"feed_type"_s, std::nullopt, false});
    loaded.types = farm::Immutable<std::vector<db::TypeRow>>(types);
    farmData.set(loaded);
    reports::DataReportWizard *wizard = open(u"Inventory"_s);
    QPushButton *add = waitFor<QPushButton>(wizard, u"action_add"_s);
    ASSERT_NE(add, nullptr);
    add->click();
    auto *menu = waitFor<QComboBox>(wizard, u"itemCategory"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->count(), 0);
    Q_EMIT menu->activated(0);
    QApplication::processEvents();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentPage()->findChild<ui::TypePicker *>(u"itemTypePicker"_s); }));
    // The picker has its second tab, where a type the catalogue lacks is made on the spot.
    auto *picker = wizard->currentPage()->findChild<ui::TypePicker *>(u"itemTypePicker"_s);
    EXPECT_EQ(picker->tabCount(), 2);
    EXPECT_NE(picker->findChild<QWidget *>(u"createCustomForm"_s), nullptr);
}
