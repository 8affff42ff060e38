// The product pages on screen: the reference price presets a sale's total, and a remittance above what is
// owed stays on its page.
#include "reportscreenfixture.h"
#include "ui/numerickeypad.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

class ProductStepsTest : public test::ReportScreenFixture {
protected:
    DataReportWizard *openAt(DataReportWizardState state, const QString &page)
    {
        state.currentStep = int(buildSteps(state).indexOf(page));
        auto *wizard = new DataReportWizard(services(), std::move(state));
        ui::AppDialogs::open(wizard, home, 95);
        QApplication::processEvents();
        return wizard;
    }
    static DataReportWizardState product()
    {
        return DataReportWizardState::opened(u"Product"_s, u"Coop"_s, 101, u"Coop One"_s, {});
    }
};

} // namespace

TEST_F(ProductStepsTest, AReferencePricePresetsTheTotalOnce)
{
    DataReportWizardState state = product();
    state.produceReportType = u"sales"_s;
    state.paymentStatus = u"fully_paid"_s;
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
    keypad->pressClear();
    keypad->pressKey(u'4');
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"buyer"_s);
    EXPECT_EQ(wizard->state().totalAmount, 40.0);
    EXPECT_EQ(wizard->state().paidAmount, 40.0);
}

TEST_F(ProductStepsTest, ARemittanceAboveTheBalanceStays)
{
    DataReportWizardState state = product();
    state.produceReportType = u"remit_payment"_s;
    state.selectedPendingSaleId = 3;
    state.selectedPendingSale = QVariantMap{{u"sale_id"_s, 3}, {u"total_amount"_s, 100.0}, {u"paid_amount"_s, 40.0}};
    DataReportWizard *wizard = openAt(std::move(state), u"remittance_amount"_s);
    auto *balance = wizard->currentPage()->findChild<QLabel *>(u"outstandingBalance"_s);
    ASSERT_NE(balance, nullptr);
    EXPECT_TRUE(balance->text().contains(u"USD 60.00"_s));
    auto *keypad = wizard->currentPage()->findChild<ui::NumericKeypad *>();
    keypad->pressClear();
    keypad->pressKey(u'7');
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"remittance_amount"_s);
    EXPECT_EQ(navigator->snackBarText(), t->translate(u"validation.remittanceExceedsBalance"_s));
    keypad->pressClear();
    keypad->pressKey(u'6');
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->state().paidAmount, 60.0);
    EXPECT_EQ(wizard->currentStepId(), u"review"_s); // no accounts: no finance page
}
