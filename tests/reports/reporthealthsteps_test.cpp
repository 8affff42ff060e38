// The health pages on screen: the count decides the pages, the assignment page offers the report's animals and
// is left only with all of them, and a dosage of 0 stays on its page.
#include "reportscreenfixture.h"
#include "ui/numerickeypad.h"
#include "ui/selectors/entityselector.h"

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

// Drives the health report pages through their real widgets, by pressing keypad keys and clicking
// buttons, and then reads the wizard's step id, page list and state. Each test first calls
// allowHealth() to put a new access controller in place, then open() to show a wizard built from a
// prepared state. Pending events are processed after most actions, before the next page is looked
// up.
class HealthStepsTest : public test::ReportScreenFixture {
protected:
    /// An owner whose role allows health reports.
    void allowHealth()
    {
        test::storeAccessMap(stack.services, json{{"farmowner", {303, 403, 1103, 1104, 1108}}}, u"v2"_s);
        // The controller is created after the access map is stored and reaches its loaded state
        // asynchronously, so the wizard must not be opened before the wait below ends.
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
    }
    DataReportWizard *open(DataReportWizardState state)
    {
        auto *wizard = new DataReportWizard(services(), std::move(state));
        ui::AppDialogs::open(wizard, home, 95);
        QApplication::processEvents();
        return wizard;
    }
};

} // namespace

TEST_F(HealthStepsTest, TheHealthCountDecidesThePagesAndTheAnimalsToChoose)
{
    allowHealth();
    DataReportWizard *wizard = open(DataReportWizardState::opened(u"Health"_s, u"Flock"_s, 1, u"Layers"_s, {}));
    ASSERT_EQ(wizard->pageList().size(), 2);
    wizard->currentPage()->findChild<QPushButton *>(u"healthType_illness"_s)->click();
    QApplication::processEvents();
    ASSERT_EQ(wizard->currentStepId(), u"illness_count"_s);
    auto *keypad = wizard->currentPage()->findChild<ui::NumericKeypad *>();
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(wizard->pageList().size(), 4); // a count of 0: the zero-count page
    keypad->pressKey(u'2');
    // The page list follows each key press, before the count is confirmed: 2 pages at opening, 4
    // with illness chosen and a count of 0, 5 with a count of 2.
    EXPECT_EQ(wizard->pageList().size(), 5);
    EXPECT_TRUE(wizard->stepCounterText().contains(u"of 5"_s));
    keypad->pressConfirm();
    QApplication::processEvents();
    ASSERT_EQ(wizard->currentStepId(), u"animal_assignment"_s);

    // Only the flock's animals are offered, two may be chosen, and the page is left only with both.
    auto *selector = wizard->currentPage()->findChild<ui::EntitySelector *>();
    ASSERT_NE(selector, nullptr);
    // The selector loads its animals asynchronously; reading the entries earlier could miss some.
    ASSERT_TRUE(test::waitUntil([selector] { return !selector->isLoading(); }));
    QList<qint64> offered;
    for (const ui::SelectableEntity &entry : selector->filteredEntries())
        offered.append(entry.id);
    EXPECT_EQ(offered.size(), 3);
    for (const qint64 id : offered)
        EXPECT_TRUE(id == 1001 || id == 1002 || id == 312) << id;
    auto *next = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
    EXPECT_FALSE(next->isEnabled());
    // All three offered animals are tapped although the count is 2, so the selection must still
    // end with two ids.
    for (const ui::SelectableEntity &entry : selector->filteredEntries())
        selector->onEntryTapped(entry);
    EXPECT_EQ(wizard->state().illnessAnimalIds.size(), 2u);
    EXPECT_TRUE(next->isEnabled());
    next->click();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"illness_selection"_s);
}

TEST_F(HealthStepsTest, ADosageOfZeroIsRefusedOnItsPage)
{
    allowHealth();
    DataReportWizardState state = DataReportWizardState::opened(u"Health"_s, u"Coop"_s, 101, u"Coop One"_s, {});
    state.healthReportType = u"medication"_s;
    state.selectedMedicationType = db::TypeRow{61, u"Ampicillin"_s, u"medication_type"_s, u"mL"_s, std::nullopt, true};
    // The wizard starts directly on the dosage page, so both indexes must match the page order;
    // the step id check after opening catches a mismatch.
    state.currentStep = 2;
    state.healthStepIndex = 2;
    DataReportWizard *wizard = open(std::move(state));
    ASSERT_EQ(wizard->currentStepId(), u"dosage_input"_s);
    auto *keypad = wizard->currentPage()->findChild<ui::NumericKeypad *>();
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"dosage_input"_s);
    EXPECT_EQ(navigator->snackBarText(), t->translate(u"validation.dosageMustBePositive"_s));
    // The test does not clear the refused 0 before typing 5. The entry must still count as 5,
    // which the review page shows as "5.0 mL" with the unit of the medication row.
    keypad->pressKey(u'5');
    keypad->pressConfirm();
    QApplication::processEvents();
    EXPECT_EQ(wizard->currentStepId(), u"review"_s);
    EXPECT_TRUE(shows(wizard, u"5.0 mL"_s));
}
