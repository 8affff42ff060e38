// The scheduling wizard as a user drives it: a miscellaneous task through its three pages to the request it sends,
// and what it refuses or says on the way.
#include "schedulingfixture.h"

#include "access/screens/noaccesspanel.h"
#include "engine/widgets/tapframe.h"
#include "farm/activityitems.h"
#include "support/core/localzone.h"
#include "ui/pickers/datepicker.h"
#include "ui/pickers/timepicker.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// Signs in a farm owner with all eight codes, on a farm with three staff members, at 09:00 on
// Monday 2 March 2026.
class SchedulingWizardTest : public test::SchedulingFixture {
protected:
    void SetUp() override
    {
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        // Row 4 carries the signed-in user's id, which is how a request gets 4 as its "createdBy".
        // Row 2 is the member most tests choose.
        state.staff = farm::Immutable<std::vector<farm::StaffSummary>>(std::vector<farm::StaffSummary>{
            {2, u"user-2"_s, u"Mary Achieng"_s, u"Worker"_s}, {4, u"user-1"_s, u"Grace Wanjiru"_s, u"FarmOwner"_s},
            {5, u"user-5"_s, u"Dr. Samuel"_s, u"vet"_s}});
        clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        setUp(u"FarmOwner"_s, json{{"farmowner", codes}}, state);
    }

    // Finds the card by the id in its dynamic property and skips cards that are not on show.
    // Tapping the same member again takes the choice back.
    void tapStaff(qint64 staffId)
    {
        for (engine::TapFrame *card : window()->findChildren<engine::TapFrame *>(u"staffCard"_s))
            if (card->property("staffId").toLongLong() == staffId && card->isVisible()) {
                QTest::mouseClick(card, Qt::LeftButton);
                return;
            }
        // Records a failure but does not stop the test, which goes on with nobody tapped.
        ADD_FAILURE() << "no card of staff " << staffId;
    }
    template<typename Widget>
    Widget *visible(const QString &name) const
    {
        // isVisible is true only if all parents are shown too, so widgets of a hidden page are
        // passed over. The result is null if none is on show, which some tests check for.
        for (Widget *widget : window()->findChildren<Widget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    /// The conflict check runs in the background before the review opens.
    static void reachReview(ActivitySchedulingWizard *wizard)
    {
        EXPECT_TRUE(test::waitUntil([wizard] { return wizard->currentStepKind() == ScheduleStep::Review; }));
    }
    /// Runs the miscellaneous wizard up to its review page: staff 2, Monday and Wednesday every week.
    ActivitySchedulingWizard *toReview()
    {
        // The review of this type refuses to send without notes, and none are filled in here, so
        // each caller writes them before it taps create.
        ActivitySchedulingWizard *wizard = open(u"Miscellaneous"_s);
        tapStaff(2);
        click(u"Continue with 1 staff member"_s);
        // With repeating on, the page lets nobody continue until at least one weekday is chosen.
        visible<QCheckBox>(u"repeatSwitch"_s)->click();
        visible<QPushButton>(u"weekday1"_s)->click();
        visible<QPushButton>(u"weekday3"_s)->click();
        visible<QPushButton>(u"continueToCheck"_s)->click();
        reachReview(wizard);
        return wizard;
    }

    /// Taps `tile` of the schedule page and picks `day` at `time` in the two pickers it opens.
    void pickOnTile(const QString &tile, QDate day, QTime time)
    {
        // The date sheet opens first, and the time sheet only after the date is confirmed, so each
        // is waited for in turn.
        QTest::mouseClick(visible<engine::TapFrame>(tile), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return window()->findChild<ui::DatePickerSheet *>() != nullptr; }));
        ui::DatePickerSheet *dates = window()->findChild<ui::DatePickerSheet *>();
        dates->selectDay(day);
        dates->confirm();
        ASSERT_TRUE(test::waitUntil([this] { return window()->findChild<ui::TimePickerSheet *>() != nullptr; }));
        ui::TimePickerSheet *times = window()->findChild<ui::TimePickerSheet *>();
        times->setTime(time);
        times->confirm();
        // Waits until the time sheet is gone, so that a second call right after this one cannot
        // find the old sheet and set its time there.
        ASSERT_TRUE(test::waitUntil([this] { return !window()->findChild<ui::TimePickerSheet *>(); }));
    }

    /// Answers the discard confirmation with its `button` ("DiscardCancel" or "DiscardButton").
    void answerDiscard(const QString &button)
    {
        QWidget *dialog = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set once the wait
        // succeeds.
        ASSERT_TRUE(test::waitUntil(
            [&] { return (dialog = navigator->findChild<QWidget *>(u"DiscardChangesDialog"_s)) != nullptr; }));
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    // The feature codes granted to the owner. SetUp reads them, so a later change counts only once
    // the map is stored and loaded again.
    std::vector<qint64> codes{401, 402, 403, 404, 405, 406, 407, 408};
};

TEST_F(SchedulingWizardTest, AMiscellaneousTaskFromStaffToTheSentRequest)
{
    ActivitySchedulingWizard *wizard = open(u"Miscellaneous"_s);
    ASSERT_NE(wizard, nullptr);
    // The three steps are staff, schedule and review.
    EXPECT_EQ(wizard->caption(), u"Step 1 of 3 - Select Staff"_s);
    EXPECT_FALSE(visible<QPushButton>(u"continueWithStaff"_s)); // nobody chosen yet
    // Roles by their texts, not the server's spellings ("FarmOwner").
    EXPECT_TRUE(showsText(tr(u"profile.role_badge.owner"_s)));
    EXPECT_FALSE(showsText(u"FarmOwner"_s));
    tapStaff(2);
    // Staff 5 is ticked and then unticked: the button counts two and then one, and only staff 2
    // may reach the request.
    tapStaff(5);
    EXPECT_TRUE(button(u"Continue with 2 staff members"_s));
    tapStaff(5);
    click(u"Continue with 1 staff member"_s);
    EXPECT_EQ(wizard->caption(), u"Step 2 of 3 - Set Schedule"_s);

    visible<QCheckBox>(u"repeatSwitch"_s)->click();
    visible<QPushButton>(u"continueToCheck"_s)->click();
    // Repeating is on but no weekday is chosen, so the page stays open and says why.
    EXPECT_EQ(snack(), tr(u"errors.selectAtLeastOneDay"_s));
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Schedule);
    visible<QPushButton>(u"weekday1"_s)->click();
    visible<QPushButton>(u"weekday3"_s)->click();
    visible<QPushButton>(u"continueToCheck"_s)->click();
    reachReview(wizard);
    EXPECT_EQ(wizard->caption(), u"Step 3 of 3 - Review & Confirm"_s);
    // No end of the repeat was picked, which the review words as "indefinitely".
    EXPECT_TRUE(showsText(u"Mon, Wed, indefinitely"_s));
    EXPECT_TRUE(showsText(u"Mary Achieng"_s));
    EXPECT_TRUE(visible<QWidget>(u"notesWarning"_s));

    // Without notes nothing is sent.
    visible<QPushButton>(u"createSchedule"_s)->click();
    // The helper returns whatever text it finds, so the message about the days must already have
    // been replaced by this one.
    EXPECT_EQ(snack(), tr(u"validation.miscellaneousRequiresNotes"_s));
    EXPECT_TRUE(bodies.empty());

    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Mend the fence"_s);
    EXPECT_FALSE(visible<QWidget>(u"notesWarning"_s));
    visible<QPushButton>(u"priorityHigh"_s)->click();
    // Clears the notes message; otherwise snack() below would return it at once instead of waiting
    // for the success text.
    navigator->showSnackBar(QString());
    visible<QPushButton>(u"createSchedule"_s)->click();
    // A successful create closes the wizard, which was the only sheet.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    EXPECT_EQ(snack(), tr(u"messages.activityScheduledSuccess"_s));
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(bodies.size(), 1u);
    const json &sent = bodies.front();
    EXPECT_EQ(sent.at("activityType"), "Miscellaneous");
    EXPECT_EQ(sent.at("farmId"), test::SelectorFarm::kFarm);
    EXPECT_EQ(sent.at("scopeType"), "Coop");
    EXPECT_EQ(sent.at("scopeId"), 101);
    EXPECT_EQ(sent.at("staffIds"), json::array({2}));
    // Both days share one number: weekday1 and weekday3 give bits 1 and 3, and 2 + 8 = 10.
    EXPECT_EQ(sent.at("repeatFrequency"), json::array({10}));
    EXPECT_EQ(sent.at("priority"), "High");
    EXPECT_EQ(sent.at("notes"), "Mend the fence");
    EXPECT_EQ(sent.at("createdBy"), 4); // the signed-in user's own staff row
    // Seconds since midnight: 28800 is 08:00, although the clock of this test stands at 09:00.
    EXPECT_EQ(sent.at("expectedExecutionTime"), 8 * 3600);
    // Only the type is checked, as the test does not set the value.
    EXPECT_TRUE(sent.at("clientRequestId").is_string());
}

TEST_F(SchedulingWizardTest, AnEndPickedInTheHourSummerTimeSkipsIsTheMomentAfterIt)
{
    // On 29 March 2026 Berlin's clocks go from 02:00 straight to 03:00. The pickers' 02:30 of that day is no moment
    // at all, and such an end counted as earlier than any start: 01:00 to 02:30 was refused as ending first.
    const test::LocalZone berlin("Europe/Berlin");
    const QDate springForward(2026, 3, 29);
    ActivitySchedulingWizard *wizard = open(u"Miscellaneous"_s);
    tapStaff(2);
    click(u"Continue with 1 staff member"_s);
    pickOnTile(u"startTile"_s, springForward, QTime(1, 0));
    pickOnTile(u"endTile"_s, springForward, QTime(2, 30));
    // The picked 02:30 moves on by the skipped hour to 03:30, and the tile must show the moved
    // time as well.
    EXPECT_EQ(wizard->answers().endDateTime, QDateTime(springForward, QTime(3, 30)));
    EXPECT_EQ(visible<QLabel>(u"endTileValue"_s)->text(),
              u"Mar 29, 2026 "_s + tr(u"common.at"_s) + u' ' + farm::formatClockTime(QTime(3, 30)));
    visible<QPushButton>(u"continueToCheck"_s)->click();
    reachReview(wizard);
    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Reset the clocks"_s);
    visible<QPushButton>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    // Start and end go out as wall-clock seconds since midnight: 3600 is 01:00 and 12600 is 03:30,
    // although only 90 minutes pass between the two.
    EXPECT_EQ(bodies.front().at("expectedExecutionTime"), 3600);
    EXPECT_EQ(bodies.front().at("expectedEndDate"), dayNumberSince2020(springForward));
    EXPECT_EQ(bodies.front().at("expectedEndTime"), 3 * 3600 + 30 * 60);
}

TEST_F(SchedulingWizardTest, TheRepeatEndPickerSaysWhatItPicksAndEndsAYearAfterTheFarmsToday)
{
    // At noon UTC on 2 March it is already 3 March on a farm at UTC+14: the picker's last day is a year after
    // the farm's today, not UTC's.
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC));
    // Put in the store before the wizard opens, so that the wizard can find the farm's zone there.
    stack.services.secureStore.insert(u"farmTimezone"_s, u"UTC+14:00"_s);
    open(u"Miscellaneous"_s);
    tapStaff(2);
    click(u"Continue with 1 staff member"_s);
    visible<QCheckBox>(u"repeatSwitch"_s)->click();
    QTest::mouseClick(visible<engine::TapFrame>(u"repeatEndTile"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return window()->findChild<ui::DatePickerSheet *>() != nullptr; }));
    ui::DatePickerSheet *dates = window()->findChild<ui::DatePickerSheet *>();
    // 12:00 UTC plus 14 hours is 02:00 on 3 March 2026, so the last day is 3 March 2027. Counting
    // from the UTC date would give 2 March.
    EXPECT_EQ(dates->options().last, QDate(2027, 3, 3));
    EXPECT_TRUE(showsText(tr(u"labels.selectRepeatEndDate"_s)));
    EXPECT_EQ(dates->confirmButton()->text(), tr(u"buttons.ok"_s));
    EXPECT_EQ(dates->cancelButton()->text(), tr(u"buttons.cancel"_s));
    dates->cancel();
}

TEST_F(SchedulingWizardTest, OpenedInTheLastMinuteBeforeMidnightItsDefaultsRunToMidnight)
{
    // At 23:59:30 the default end of 23:59 lay before the default start of now: Continue refused the untouched page.
    const QDate day(2026, 3, 2);
    // The seconds matter: 23:59:30 lies after 23:59:00 but still on the same day.
    clock.set(QDateTime(day, QTime(23, 59, 30)));
    ActivitySchedulingWizard *wizard = open(u"Miscellaneous"_s);
    ASSERT_NE(wizard, nullptr);
    tapStaff(2);
    click(u"Continue with 1 staff member"_s);
    EXPECT_EQ(wizard->answers().startDateTime, QDateTime(day, QTime(23, 59, 30)));
    // Midnight belongs to the next day, so the end is 00:00 on 3 March, 30 seconds after the
    // start.
    EXPECT_EQ(wizard->answers().endDateTime, QDateTime(day.addDays(1), QTime(0, 0)));
    EXPECT_EQ(visible<QLabel>(u"endTileValue"_s)->text(),
              u"Mar 3, 2026 "_s + tr(u"common.at"_s) + u' ' + farm::formatClockTime(QTime(0, 0)));
    visible<QPushButton>(u"continueToCheck"_s)->click();
    reachReview(wizard);
    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Check the brooder lamps"_s);
    visible<QPushButton>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies.front().at("expectedExecutionDate"), dayNumberSince2020(day));
    // 82800 + 3540 + 30 = 86370, so the start keeps its seconds in the request.
    EXPECT_EQ(bodies.front().at("expectedExecutionTime"), 23 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(bodies.front().at("expectedEndDate"), dayNumberSince2020(day.addDays(1)));
    // Zero seconds is before the start's 86370, so only the later day number above puts the end
    // after the start.
    EXPECT_EQ(bodies.front().at("expectedEndTime"), 0);
}

TEST_F(SchedulingWizardTest, AFailureKeepsTheReviewAndItsAnswers)
{
    // The reply still arrives with status 200; it is "success" being false that makes it a
    // failure.
    answer = {{"success", false}, {"message", "Coop 101 is not part of this farm"}};
    ActivitySchedulingWizard *wizard = toReview();
    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Check the roof"_s);
    visible<QPushButton>(u"createSchedule"_s)->click();
    // The reply comes in the background, so the test waits for the submission to end before it
    // looks at the page.
    ASSERT_TRUE(test::waitUntil([&] { return !wizard->isSubmitting(); }));
    // The server's own message is shown behind the fixed prefix.
    EXPECT_EQ(snack(), u"Error: Failed to create activity master: Coop 101 is not part of this farm"_s);
    EXPECT_EQ(navigator->sheetCount(), 1);
    EXPECT_EQ(wizard->currentStepKind(), ScheduleStep::Review);
    // The button works again and the notes are kept, so the user can retry without typing anything
    // anew.
    EXPECT_TRUE(visible<QPushButton>(u"createSchedule"_s)->isEnabled());
    EXPECT_EQ(wizard->answers().notes, u"Check the roof"_s);
}

TEST_F(SchedulingWizardTest, ASlowAnswerIsToldAndTheScheduleIsNeverSentTwice)
{
    // Set before toReview, which builds the services. The short time lets the notice appear while
    // the reply is still held.
    timings.outcomeNotice = std::chrono::milliseconds(30);
    hold = true;
    ActivitySchedulingWizard *wizard = toReview();
    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Paint the gate"_s);
    QPushButton *create = visible<QPushButton>(u"createSchedule"_s);
    create->click();
    // Arrives while the request is still pending, so it is a notice and not the end of the
    // submission.
    EXPECT_EQ(snack(), tr(u"errors.errorCreatingActivity"_s) + u": "_s + tr(u"errors.noAnswerYet"_s));
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(create->text(), tr(u"buttons.creatingSchedule"_s));
    // Calls the method directly, because the disabled button would swallow a click; the method
    // itself has to refuse a second run.
    QCoro::Task<> again = wizard->submitSchedule();
    Q_UNUSED(again);
    // The handler checks every 5 ms, so the first request now gets its answer and the wizard
    // closes.
    hold = false;
    ASSERT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
    // Bodies are recorded before the handler waits, so a second request would be counted here even
    // without an answer.
    EXPECT_EQ(bodies.size(), 1u);
}

TEST_F(SchedulingWizardTest, ASwitchedFarmAndStaffThatLeftAreNotSent)
{
    ActivitySchedulingWizard *wizard = toReview();
    visible<QPlainTextEdit>(u"notesField"_s)->setPlainText(u"Count the trays"_s);
    farm::FarmDataLoadedState other = test::SelectorFarm::loaded();
    // The wizard was opened for another farm, so the answers on its review no longer fit the
    // selected one.
    other.selectedFarmId = 8;
    farmData.set(other);
    visible<QPushButton>(u"createSchedule"_s)->click();
    // The refusal comes before any request, and the wizard stays open for the second half of the
    // test.
    EXPECT_EQ(snack(), tr(u"errors.errorCreatingActivity"_s) + u": "_s + tr(u"errors.farmChangedWhileScheduling"_s));
    EXPECT_TRUE(bodies.empty());

    // Back on the farm, without the chosen member any more: the request names nobody who left.
    farm::FarmDataLoadedState back = test::SelectorFarm::loaded();
    // Only row 4 is left on the farm, while the answers still name staff 2.
    back.staff = farm::Immutable<std::vector<farm::StaffSummary>>(
        std::vector<farm::StaffSummary>{{4, u"user-1"_s, u"Grace Wanjiru"_s, u"FarmOwner"_s}});
    farmData.set(back);
    // The staff page is not on show, so the answers are changed directly. They now hold 2 and 4,
    // and only 4 may be sent.
    wizard->update([](ScheduleAnswers &answers) { toggleStaff(answers, 4, u"Grace Wanjiru"_s); });
    visible<QPushButton>(u"createSchedule"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies.front().at("staffIds"), json::array({4}));
}

TEST_F(SchedulingWizardTest, BackGoesAPageAndCloses)
{
    ActivitySchedulingWizard *wizard = open(u"Cleaning"_s);
    // One step more than the three of a miscellaneous task.
    EXPECT_EQ(wizard->steps().size(), 4u);
    EXPECT_FALSE(visible<QWidget>(u"wizardBack"_s));
    tapStaff(2);
    click(u"Continue with 1 staff member"_s);
    EXPECT_TRUE(visible<QWidget>(u"wizardBack"_s));
    // On a later page Escape goes one page back; on the first page, below, it asks to close.
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_EQ(wizard->currentStep(), 0);
    // The ticks are kept, so closing from the first page asks before it drops them.
    EXPECT_TRUE(button(u"Continue with 1 staff member"_s));
    QTest::keyClick(wizard, Qt::Key_Escape);
    answerDiscard(u"DiscardButton"_s);
    EXPECT_TRUE(test::waitUntil([&] { return navigator->sheetCount() == 0; }));
}

TEST_F(SchedulingWizardTest, ClosingWithChosenAnswersAsksBeforeDiscardingThem)
{
    // The close button dropped a half-made schedule without a word.
    ActivitySchedulingWizard *wizard = open(u"Cleaning"_s);
    // Closing may delete the wizard, and a QPointer then turns null where the plain pointer would
    // dangle. The waits below therefore accept either null or hidden.
    QPointer<ActivitySchedulingWizard> guard(wizard);
    tapStaff(2);
    click(u"Continue with 1 staff member"_s);
    ASSERT_EQ(wizard->currentStep(), 1);
    QTest::mouseClick(visible<QToolButton>(u"wizardClose"_s), Qt::LeftButton);
    answerDiscard(u"DiscardCancel"_s);
    // Gives a close that comes late the time to happen, so that the next check would catch it.
    test::spin(std::chrono::milliseconds(30));
    ASSERT_TRUE(guard && guard->isVisible());
    EXPECT_EQ(wizard->currentStep(), 1) << "Cancel keeps the page and its answers";
    QTest::mouseClick(visible<QToolButton>(u"wizardClose"_s), Qt::LeftButton);
    answerDiscard(u"DiscardButton"_s);
    ASSERT_TRUE(test::waitUntil([&guard] { return !guard || !guard->isVisible(); }));
    EXPECT_TRUE(bodies.empty());

    // Nothing chosen yet: the close button closes at once.
    ActivitySchedulingWizard *untouched = open(u"Cleaning"_s);
    QPointer<ActivitySchedulingWizard> second(untouched);
    QTest::mouseClick(visible<QToolButton>(u"wizardClose"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&second] { return !second || !second->isVisible(); }));
    // The search covers the whole navigator, so the dialog answered earlier must be gone by now as
    // well.
    EXPECT_EQ(navigator->findChild<QWidget *>(u"DiscardChangesDialog"_s), nullptr);
}

TEST_F(SchedulingWizardTest, ARefusedTypeShowsTheNoAccessPanelInstead)
{
    // SetUp has already loaded the full map, so the reduced one is stored and loaded again before
    // the wizard opens.
    codes = {401};
    test::storeAccessMap(stack.services, json{{"farmowner", codes}}, u"v2"_s);
    ASSERT_TRUE(test::runTask(access->loadMaps()));
    ActivitySchedulingWizard *wizard = open(u"Miscellaneous"_s);
    EXPECT_TRUE(wizard->isRefused());
    auto *panel = wizard->findChild<access::NoAccessPanel *>();
    ASSERT_NE(panel, nullptr);
    // 408 is the code the miscellaneous type asks for, and the new map grants only 401.
    EXPECT_EQ(panel->featureCode(), 408);
    // The panel takes the place of the pages, so the first page must not be on show either.
    EXPECT_FALSE(visible<QWidget>(u"staffPage"_s));
}

} // namespace
