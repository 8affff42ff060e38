// The product pages on screen: the reference price presets a sale's total, and a remittance above what is
// owed stays on its page.
#include "reportscreenfixture.h"

#include "devserver/proto/type.pb.h"
#include "farm/farmoperationscontroller.h"
#include "ui/numerickeypad.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

// Opens the wizard straight on a product page, so a test fills the state by hand instead of
// walking through the earlier pages.
class ProductStepsTest : public test::ReportScreenFixture {
protected:
    // The page's index is looked up in the list that buildSteps makes from the state, so the
    // fields that shape the list (report type, payment status, pending sale) must be set before
    // the call. A page missing from the list would give -1.
    DataReportWizard *openAt(DataReportWizardState state, const QString &page)
    {
        state.currentStep = int(buildSteps(state).indexOf(page));
        auto *wizard = new DataReportWizard(services(), std::move(state));
        ui::AppDialogs::open(wizard, home, 95);
        // Lets the queued events run, so that the page is in place before a test searches it for
        // widgets.
        QApplication::processEvents();
        return wizard;
    }
    static DataReportWizardState product()
    {
        return DataReportWizardState::opened(u"Product"_s, u"Coop"_s, 101, u"Coop One"_s, {});
    }
};

} // namespace

// Follows one sale from the preset total to a typed one: the price fills in 25, and the 40
// confirmed on the keypad replaces it.
TEST_F(ProductStepsTest, AReferencePricePresetsTheTotalOnce)
{
    DataReportWizardState state = product();
    state.produceReportType = u"sales"_s;
    state.paymentStatus = u"fully_paid"_s;
    // The 250 is a price in hundredths, so one egg costs 2.50 and ten cost 25.00. The label must
    // show the price, the quantity and the product.
    state.selectedProduceType = db::TypeRow{20, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s, 250.0, true};
    state.produceQuantity = 10;
    DataReportWizard *wizard = openAt(std::move(state), u"payment_amounts"_s);
    ASSERT_EQ(wizard->currentStepId(), u"payment_amounts"_s);
    EXPECT_EQ(wizard->state().totalAmount, 25.0);
    auto *reference = wizard->currentPage()->findChild<QLabel *>(u"referencePrice"_s);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->text().contains(u"2.50"_s));
    EXPECT_TRUE(reference->text().contains(u"10.00"_s));
    EXPECT_TRUE(reference->text().contains(u"25.00"_s));
    // A fully paid sale confirmed with 40 is paid 40 in full.
    auto *keypad = wizard->currentPage()->findChild<ui::NumericKeypad *>();
    // Clears the keypad first, so that the keys 4 and 0 make exactly 40 whatever it held before.
    keypad->pressClear();
    keypad->pressKey(u'4');
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    // The buyer page follows the amounts in a sale's list, so reaching it shows that the confirmed
    // amount passed the page's check.
    EXPECT_EQ(wizard->currentStepId(), u"buyer"_s);
    EXPECT_EQ(wizard->state().totalAmount, 40.0);
    EXPECT_EQ(wizard->state().paidAmount, 40.0);
}

TEST_F(ProductStepsTest, ARemittanceAboveTheBalanceStays)
{
    DataReportWizardState state = product();
    state.produceReportType = u"remit_payment"_s;
    state.selectedPendingSaleId = 3;
    // Of 100 owed, 40 is already paid, which leaves the 60.00 that the page must show as the
    // balance.
    state.selectedPendingSale = QVariantMap{{u"sale_id"_s, 3}, {u"total_amount"_s, 100.0}, {u"paid_amount"_s, 40.0}};
    DataReportWizard *wizard = openAt(std::move(state), u"remittance_amount"_s);
    auto *balance = wizard->currentPage()->findChild<QLabel *>(u"outstandingBalance"_s);
    ASSERT_NE(balance, nullptr);
    EXPECT_TRUE(balance->text().contains(u"USD 60.00"_s));
    auto *keypad = wizard->currentPage()->findChild<ui::NumericKeypad *>();
    keypad->pressClear();
    keypad->pressKey(u'7');
    keypad->pressKey(u'0');
    // 70 is above the balance of 60, so the page stays and a message shows. The second try enters
    // exactly 60, the largest amount that passes.
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"remittance_amount"_s);
    EXPECT_EQ(navigator->snackBarText(), t->translate(u"validation.remittanceExceedsBalance"_s));
    keypad->pressClear();
    keypad->pressKey(u'6');
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    // The amount kept is this remittance alone, not the sum of 40 and 60.
    EXPECT_EQ(wizard->state().paidAmount, 60.0);
    EXPECT_EQ(wizard->currentStepId(), u"review"_s); // no accounts: no finance page
}

TEST_F(ProductStepsTest, AProductMadeInThePickerIsSavedAtThePriceTyped)
{
    // Shares the fixture's transport, so the request that creates the type reaches the same
    // scripted handler and is recorded in `sent`.
    farm::FarmOperationsController operations{farm::FarmOperationsServices{
        auth, *access, stack.session.secureStorage(), stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {}, {},
        test::fastApiTimings()}};
    devserver::TypeList stored;
    auto *row = stored.add_items();
    row->set_type_id(62);
    row->set_type_name("Pheasant Eggs");
    row->set_type_type("produce_type");
    row->set_detail("count_unit");
    row->set_secondary_detail(1250);
    row->set_farm_id(7);
    const std::string bytes = stored.SerializeAsString();
    // Must be set before the form is submitted, because the handler replies with what `answer`
    // holds at that moment. The stored row travels as a serialized list in base64.
    answer = json{{"success", true},
                  {"message", "Type created successfully"},
                  {"types", QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString()}};

    DataReportWizardState state = product();
    state.produceReportType = u"collection"_s;
    state.currentStep = int(buildSteps(state).indexOf(u"product_type"_s));
    // openAt takes the plain services, so this test builds the wizard itself to add the farm
    // operations the form saves through.
    reports::ReportScreenServices withOperations = services();
    withOperations.farmOperations = &operations;
    auto *wizard = new DataReportWizard(withOperations, std::move(state));
    ui::AppDialogs::open(wizard, home, 95);
    QApplication::processEvents();
    ASSERT_EQ(wizard->currentStepId(), u"product_type"_s);
    QWidget *form = wizard->currentPage()->findChild<QWidget *>(u"createCustomForm"_s);
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit *>(u"customTypeName"_s)->setText(u"Pheasant Eggs"_s);
    auto *kind = form->findChild<QComboBox *>(u"customTypeDetailChoice"_s);
    // Chosen by its data and not by position, so the order of the choices may change.
    kind->setCurrentIndex(kind->findData(u"count_unit"_s));
    form->findChild<QLineEdit *>(u"customTypeSecondary"_s)->setText(u"12.50"_s);
    form->findChild<QPushButton *>(u"customTypeSubmit"_s)->click();

    // 12.50 goes out in hundredths, and the report carries the type as the server stored it.
    ASSERT_TRUE(test::waitUntil([&] { return wizard->state().selectedProduceType.has_value(); }));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.back(), (json{{"typeName", "Pheasant Eggs"}, {"typeType", "produce_type"}, {"detail", "count_unit"},
                                 {"secondaryDetail", 1250}}));
    // The id 62 appears in the reply but not in the request, so it proves that the wizard took
    // over the stored row.
    EXPECT_EQ(wizard->state().selectedProduceType->typeId, 62);
    EXPECT_EQ(wizard->state().selectedProduceType->secondaryDetail, 1250.0);
}
