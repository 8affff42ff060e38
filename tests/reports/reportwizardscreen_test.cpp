// The reporting hub and the wizard frame on screen, with the real data-report controller over a scripted farm
// API: which tiles open, what the pages and top bar show, and that a submitted report is sent once and closes
// the wizard only on its own success.
#include "reports/screens/reportinghub.h"
#include "reports/screens/reportwizard.h"

#include "reportscreenfixture.h"
#include "access/screens/noaccesspanel.h"
#include "ui/pickers/datepicker.h"
#include "ui/pickers/timepicker.h"

#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

using ReportWizardScreenTest = test::ReportScreenFixture;

// Walks four tiles of a hub opened for farm 7, then opens a second hub with the farm data emptied.
// The first hub's sheets stay open throughout, so later counts build on earlier clicks.
TEST_F(ReportWizardScreenTest, TilesOpenOnlyKindsThatAreAllowedAndBuilt)
{
    auto *hub = new DataReportHub(services());
    ui::AppDialogs::open(hub, home, 80);
    QApplication::processEvents();
    ASSERT_EQ(hub->farmId(), std::optional<qint64>(7));
    // Enabled and locked are separate facts: a locked tile must stay enabled, or its click could
    // not bring up the no-access sheet.
    struct Case {
        QString kind;
        bool enabled;
        bool locked;
    };
    const Case cases[] = {
        {u"SanitationReport"_s, true, false},    // allowed, every page built
        {u"MiscellaneousReport"_s, true, false}, // notes and review
        {u"HealthReport"_s, true, true},         // denied (303): it opens the no-access sheet
        {u"InventoryReport"_s, true, false},     // allowed, the add and remove pages built
    };
    for (const Case &c : cases) {
        QAbstractButton *tile = hub->tile(c.kind);
        // The assertion ends the test here, because the next lines dereference the tile; the kind
        // is streamed so a failure names its row.
        ASSERT_NE(tile, nullptr) << c.kind.toStdString();
        EXPECT_EQ(tile->isEnabled(), c.enabled) << c.kind.toStdString();
        EXPECT_EQ(tile->property("locked").toBool(), c.locked) << c.kind.toStdString();
    }
    // Without the finance screen's hook there is no record-transaction button.
    EXPECT_EQ(hub->recordTransactionButton(), nullptr);

    // A denied tile answers with the no-access sheet and asks for no location.
    hub->tile(u"HealthReport"_s)->click();
    QApplication::processEvents();
    ASSERT_NE(navigator->topSheetContent(), nullptr);
    EXPECT_NE(navigator->topSheetContent()->findChild<access::NoAccessPanel *>(), nullptr);
    EXPECT_TRUE(shows(navigator, t->translate(u"noAccessWidget.title"_s))) << "the shared no-access sheet";
    // The clean tile asks for the location of a cleaning report.
    hub->tile(u"SanitationReport"_s)->click();
    QApplication::processEvents();
    // Nothing was closed in between, so the three sheets are the hub, the no-access sheet and the
    // location question.
    EXPECT_EQ(navigator->sheetCount(), 3);

    // With an empty farm state a new hub builds no tiles, so the lookup returns null and the
    // no-farm text stands in their place.
    farmData.set(farm::FarmDataInitialState{});
    auto *empty = new DataReportHub(services());
    ui::AppDialogs::open(empty, home, 80);
    QApplication::processEvents();
    EXPECT_EQ(empty->tile(u"FeedReport"_s), nullptr);
    EXPECT_TRUE(shows(empty, t->translate(u"dataReporting.noFarmAvailable"_s)));
}

// Starts with health locked and feed open, swaps the stored access map, and expects both tiles to
// change places in a hub that is already open.
TEST_F(ReportWizardScreenTest, TheTilesLocksFollowNewAccessMaps)
{
    auto *hub = new DataReportHub(services());
    ui::AppDialogs::open(hub, home, 80);
    QApplication::processEvents();
    ASSERT_TRUE(hub->tile(u"HealthReport"_s)->property("locked").toBool());
    ASSERT_FALSE(hub->tile(u"FeedReport"_s)->property("locked").toBool());
    // The owner's role now may report health but no longer feed.
    test::storeAccessMap(stack.services, json{{"farmowner", {302, 303, 304, 305, 307, 308, 309}}});
    // The hub is not told to refresh; it has to react by itself once the reloaded maps reach the
    // access controller.
    ASSERT_TRUE(test::runTask(access->add(access::LoadAccessMaps{})));
    // The tile is looked up again on each pass because a new map replaces the tiles, and a pointer
    // kept from before would dangle.
    ASSERT_TRUE(test::waitUntil([&] { return !hub->tile(u"HealthReport"_s)->property("locked").toBool(); }));
    EXPECT_TRUE(hub->tile(u"FeedReport"_s)->property("locked").toBool());
    // Widgets released with deleteLater remain children of the hub until their deferred delete
    // runs, and processEvents may leave it pending. Without this flush the next search could still
    // count the replaced feed tile beside the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(hub->findChildren<QAbstractButton *>(u"tile_FeedReport"_s).size(), 1) << "the old tiles are gone";
    // isHidden reads the lock's own hide flag, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(hub->tile(u"FeedReport"_s)->findChild<QWidget *>(u"tileLock"_s)->isHidden());
}

TEST_F(ReportWizardScreenTest, TheReviewsDatePickerSaysWhatItPicksWithCancelAndSelect)
{
    DataReportWizard *wizard = openCleaning();
    pickCleaning(wizard);
    ASSERT_EQ(wizard->currentStepId(), u"review"_s);
    QPushButton *edit = wizard->findChild<QPushButton *>(u"editDateTime"_s);
    ASSERT_NE(edit, nullptr);
    edit->click();
    ui::DatePickerSheet *dates = nullptr;
    // The assignment inside the condition keeps the sheet that was found, so the lines below use
    // the same pointer the wait ended on.
    ASSERT_TRUE(test::waitUntil([&] { return (dates = navigator->findChild<ui::DatePickerSheet *>()) != nullptr; }));
    EXPECT_TRUE(shows(dates, t->translate(u"dialogs.selectDate.title"_s)));
    EXPECT_EQ(dates->confirmButton()->text(), t->translate(u"buttons.select"_s));
    EXPECT_EQ(dates->cancelButton()->text(), t->translate(u"buttons.cancel"_s));
    dates->cancel();
}

TEST_F(ReportWizardScreenTest, ACleaningReportIsReviewedWithItsTypeAndSentOnce)
{
    succeedWithSanitation();
    DataReportWizard *wizard = openCleaning();
    // The wizard may be destroyed when it closes. The guarded pointer turns null then, while the
    // raw one would dangle in the wait below.
    QPointer<DataReportWizard> guard(wizard);
    EXPECT_EQ(wizard->stepCounterText(), t->translate(u"common.stepOf"_s, {{u"currentStep"_s, u"1"_s}, {u"totalSteps"_s, u"2"_s}})
                                             + u" - "_s + t->translate(u"dataReporting.steps.selectCleaningType"_s));
    // On the first page the button exists but is hidden, unlike in a denied wizard, where there is
    // none.
    EXPECT_FALSE(wizard->backButton()->isVisible());
    pickCleaning(wizard);
    ASSERT_EQ(wizard->currentStepId(), u"review"_s);
    EXPECT_TRUE(wizard->backButton()->isVisible());
    EXPECT_TRUE(shows(wizard, u"Pressure Wash"_s));
    EXPECT_TRUE(shows(wizard, u"Mar 5, 2025"_s)) << "the report's day as the other screens write it";
    EXPECT_TRUE(shows(wizard, u"14:05"_s));

    // Two presses in a row send one report; the wizard closes on its success with the success text.
    holdReplies = true;
    QPushButton *submit = submitButton(wizard);
    ASSERT_NE(submit, nullptr);
    submit->click();
    // Calling submit directly goes past the disabled button, so the wizard's own check has to stop
    // the second report while the first reply is held.
    wizard->submit();
    QApplication::processEvents();
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(submit->text(), t->translate(u"buttons.submittingReport"_s));
    holdReplies = false;
    // Hidden and already deleted both count as closed, since the deletion may come later than the
    // hiding.
    ASSERT_TRUE(test::waitUntil([&guard] { return !guard || !guard->isVisible(); }));
    // This must be an assertion, as the lines below index the first entry.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["sanitationTypeId"], 41);
    EXPECT_EQ(sent[0]["reportedBy"], 4);
    // Seconds since midnight: 14 * 3600 + 5 * 60 + 30 = 50730. The page shows 14:05, but the 30
    // seconds are still sent.
    EXPECT_EQ(sent[0]["reportTime"], 50730);
    EXPECT_EQ(navigator->snackBarText(), u"Sanitation status created successfully"_s);
}

// Answers the question both ways on one wizard, cancel first and then discard, and closes an
// untouched second wizard for contrast.
TEST_F(ReportWizardScreenTest, ClosingAfterAChoiceAsksBeforeDiscardingIt)
{
    // The close button dropped a half-filled report without a word.
    const auto closeAndAnswer = [this](DataReportWizard *wizard, const QString &button) {
        QTest::mouseClick(wizard->closeButton(), Qt::LeftButton);
        QWidget *dialog = nullptr;
        // A failed expectation does not leave the lambda, hence the null check before the dialog
        // is used.
        EXPECT_TRUE(test::waitUntil(
            [&] { return (dialog = navigator->findChild<QWidget *>(u"DiscardChangesDialog"_s)) != nullptr; }));
        if (dialog)
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    };
    DataReportWizard *wizard = openCleaning();
    QPointer<DataReportWizard> guard(wizard);
    pickCleaning(wizard);
    ASSERT_EQ(wizard->currentStepId(), u"review"_s);
    closeAndAnswer(wizard, u"DiscardCancel"_s);
    // A wizard that wrongly closes might do so a moment later, so some time has to pass before it
    // can be said to have stayed open.
    test::spin(30ms);
    ASSERT_TRUE(guard && guard->isVisible());
    EXPECT_EQ(wizard->currentStepId(), u"review"_s);
    closeAndAnswer(wizard, u"DiscardButton"_s);
    ASSERT_TRUE(test::waitUntil([&guard] { return !guard || !guard->isVisible(); }));
    EXPECT_TRUE(sent.isEmpty());

    // Nothing chosen yet: the close button closes at once.
    DataReportWizard *untouched = openCleaning();
    QPointer<DataReportWizard> second(untouched);
    QTest::mouseClick(untouched->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&second] { return !second || !second->isVisible(); }));
    // The search covers everything under the navigator, so it also requires that the first
    // wizard's dialog is gone by now.
    EXPECT_EQ(navigator->findChild<QWidget *>(u"DiscardChangesDialog"_s), nullptr);
}

// A timeout is not an outcome: the server may have taken the report, and sending it again could
// record it twice. So the wizard stays locked until the reply arrives.
TEST_F(ReportWizardScreenTest, AfterTheWaitsNoticeTheButtonStaysOffUntilTheOutcome)
{
    answer = {{"success", false}, {"message", "Coop 101 is not on this farm"}};
    DataReportWizard *wizard = openCleaning();
    pickCleaning(wizard);
    // Held from here on, so opening the wizard and picking the type still get their replies.
    holdReplies = true;
    submitButton(wizard)->click();
    // The wait (300 ms here) ends with its notice while the reply is still held.
    ASSERT_TRUE(test::waitUntil([this] { return navigator->snackBarText().contains(t->translate(u"validation.reportTimedOut"_s)); }));
    EXPECT_TRUE(wizard->awaitingOutcome());
    EXPECT_FALSE(submitButton(wizard)->isEnabled());
    wizard->submit();
    QApplication::processEvents();
    // The report is counted when it is sent, not when it is answered, so the held one already
    // makes the count 1 and a second would show.
    EXPECT_EQ(sent.size(), 1);

    // The refusal arrives late: it is shown, and the report may be sent again.
    holdReplies = false;
    ASSERT_TRUE(test::waitUntil([wizard] { return !wizard->awaitingOutcome(); }));
    EXPECT_TRUE(navigator->snackBarText().contains(u"Coop 101 is not on this farm"_s));
    EXPECT_TRUE(submitButton(wizard)->isEnabled());
    EXPECT_TRUE(wizard->isVisible());
}

TEST_F(ReportWizardScreenTest, KindsWithoutAServerOperationSayItBeforeAnythingIsTyped)
{
    // The wizard takes the kind without the "Report" ending that the hub's tile keys carry.
    auto *wizard = new DataReportWizard(services(), DataReportWizardState::opened(u"Miscellaneous"_s, u"Farm"_s, 7,
                                                                                   u"Hillside"_s, {}));
    ui::AppDialogs::open(wizard, home, 95);
    QApplication::processEvents();
    ASSERT_EQ(wizard->currentStepId(), u"notes"_s);
    // The notes are left empty, and the wizard moves on to the review all the same.
    wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s)->click();
    QApplication::processEvents();
    ASSERT_EQ(wizard->currentStepId(), u"review"_s);
    EXPECT_TRUE(shows(wizard, t->translate(u"dataReporting.messages.noServerOperation"_s)));
    EXPECT_FALSE(submitButton(wizard)->isEnabled());
    // The direct call checks that the wizard itself refuses, not just that its button is off.
    wizard->submit();
    QApplication::processEvents();
    EXPECT_TRUE(sent.isEmpty());

    // Back, then back again on the first page, closes the wizard.
    QPointer<DataReportWizard> guard(wizard);
    wizard->goBack();
    EXPECT_EQ(wizard->currentStepId(), u"notes"_s);
    wizard->goBack();
    ASSERT_TRUE(test::waitUntil([&guard] { return !guard || !guard->isVisible(); }));
}

// The kind is checked when the wizard is built, so a wizard opened without passing through the
// hub's locked tile is still stopped.
TEST_F(ReportWizardScreenTest, AWizardOfADeniedKindShowsOnlyTheAccessPanel)
{
    auto *wizard = new DataReportWizard(services(), DataReportWizardState::opened(u"Health"_s, u"Coop"_s, 101,
                                                                                   u"Coop One"_s, {}));
    ui::AppDialogs::open(wizard, home, 95);
    QApplication::processEvents();
    EXPECT_TRUE(wizard->accessDenied());
    EXPECT_EQ(wizard->currentPage(), nullptr);
    // Neither the page nor the back button is created, so callers of these accessors must be ready
    // for null.
    EXPECT_EQ(wizard->backButton(), nullptr);
}

TEST(TimePicker, TwelveHourClockAndItsHalves)
{
    EXPECT_TRUE(ui::isTwelveHourFormat(u"h:mm a"_s));
    EXPECT_FALSE(ui::isTwelveHourFormat(u"HH:mm"_s));
    const auto t = locale::Translations::load(u"en"_s);
    ui::TimePickerSheet sheet(*t, {QTime(0, 30), true});
    // Midnight is hour 0 on the 24-hour clock and reads as 12 here.
    EXPECT_EQ(sheet.hourBox()->text(), u"12"_s);
    // Changing the half shifts the hour by twelve and keeps the minutes: 00:30 becomes 12:30.
    sheet.setAfternoon(true);
    EXPECT_EQ(sheet.time(), QTime(12, 30));
    // 12 - 13 is -1, which wraps round to 23; the minutes stay at 30.
    sheet.stepHour(-13);
    EXPECT_EQ(sheet.time(), QTime(23, 30));
    // 30 + 31 is 61, which wraps to 1 without carrying, so the hour stays 23 instead of moving on
    // to midnight.
    sheet.stepMinute(31);
    EXPECT_EQ(sheet.time(), QTime(23, 1));
    // Typed digits: 8 in the afternoon half stays in it.
    sheet.hourBox()->selectAll();
    QTest::keyClicks(sheet.hourBox(), u"8"_s);
    EXPECT_EQ(sheet.time(), QTime(20, 1));
}
