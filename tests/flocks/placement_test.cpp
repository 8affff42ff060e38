// Placing a new flock's animals on the farm's locations: the batch rules of the form record, the location
// labels, and the details and placement pages as a user drives them.
#include "locale/translations.h"
#include "flockfixture.h"

#include "flocks/assignment.h"
#include "flocks/screens/flockdetailsstep.h"
#include "flocks/screens/structureassignmentstep.h"
#include "ui/numerickeypad.h"
#include "ui/pickers/datepicker.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;

namespace {

const QDate May1(2025, 5, 1);
const QDate May2(2025, 5, 2);

// One row of the table below: the batches go into a fresh Assignment in the order given, and the
// entries must come out equal to `expected`, order included, since whole vectors are compared.
struct BatchCase {
    const char *name;
    bool individualDates;
    std::vector<std::tuple<qint64, qint64, std::optional<QDate>>> batches; // path, count, day
    std::vector<AssignmentEntry> expected;
    // Checked on its own, so a dropped day or a merge that loses animals shows even where the
    // entries look right.
    qint64 total;
};

TEST(Assignment, BatchesMergeOnThePlaceAndWithIndividualDatesOnTheDay)
{
    // Without individual dates the place alone is the key: 5 on May 1 and 3 on May 2 at 1101 lose
    // their days and become one entry of 8. With them the key is place and day, so the same
    // batches stay as 5 and 3. A count of 0 or -4 makes no entry and leaves the total at 0.
    const std::vector<BatchCase> cases{
        {"same coop merges", false, {{1101, 5, {}}, {1101, 3, {}}}, {{1101, 8, {}}}, 8},
        {"a day given without individual dates is dropped", false, {{1101, 5, May1}, {1101, 3, May2}},
         {{1101, 8, {}}}, 8},
        {"two days at one coop stay apart", true, {{1101, 5, May1}, {1101, 3, May2}},
         {{1101, 5, May1}, {1101, 3, May2}}, 8},
        {"the same day twice merges", true, {{1101, 5, May1}, {1101, 3, May1}}, {{1101, 8, May1}}, 8},
        {"places keep their first order", false, {{1102, 2, {}}, {1, 4, {}}, {1102, 1, {}}},
         {{1102, 3, {}}, {1, 4, {}}}, 7},
        {"no count adds nothing", false, {{1101, 0, {}}, {1101, -4, {}}}, {}, 0},
    };
    for (const BatchCase &c : cases) {
        Assignment assignment;
        for (const auto &[path, count, day] : c.batches)
            assignment.addBatch(path, count, day, c.individualDates);
        EXPECT_EQ(assignment.entries, c.expected) << c.name;
        EXPECT_EQ(assignment.total, c.total) << c.name;
    }
}

TEST(Assignment, RemovingTakesTheEntrysAnimalsOffATotalThatStartedAtTheFlocksCount)
{
    // Adding animals to a flock of 12: the total starts there, the entries carry only the new ones.
    Assignment assignment{{}, 12};
    assignment.addBatch(1101, 5, {}, false);
    assignment.addBatch(1102, 3, {}, false);
    // The total counts the animals already there, 12 + 5 + 3 = 20, while assigned() sums the
    // entries only, 5 + 3 = 8.
    EXPECT_EQ(assignment.total, 20);
    EXPECT_EQ(assignment.assigned(), 8);
    // Removing by index takes that entry's count off the total, 20 - 5 = 15. The later entry moves
    // down to index 0.
    EXPECT_TRUE(assignment.removeEntry(0));
    EXPECT_EQ(assignment.total, 15);
    // An index past the end is refused with false and changes nothing; the entry at 1102 is still
    // there.
    EXPECT_FALSE(assignment.removeEntry(5));
    EXPECT_EQ(assignment.entries, (std::vector<AssignmentEntry>{{1102, 3, {}}}));
}

TEST(Assignment, ARequestStopsAtTheLimitTheServerKeeps)
{
    Assignment assignment;
    // The limit is inclusive: a batch of exactly MaxAnimalsPerRequest is taken.
    EXPECT_EQ(assignment.addBatch(1101, MaxAnimalsPerRequest, {}, false), BatchResult::Added);
    // One more animal is refused although it goes to another coop, so the limit holds for the
    // total of the request and not for each place.
    EXPECT_EQ(assignment.addBatch(1102, 1, {}, false), BatchResult::OverLimit);
    EXPECT_EQ(assignment.addBatch(1101, 0, {}, false), BatchResult::InvalidCount);
    // Neither refused batch leaves a trace: the total and the single entry are those of the first
    // call.
    EXPECT_EQ(assignment.total, MaxAnimalsPerRequest);
    EXPECT_EQ(assignment.entries.size(), 1u);
}

TEST(LocationLabels, NameThePlaceOfAPathOrItsIdInTheLanguage)
{
    const farm::FarmDataState loaded = test::SelectorFarm::loaded();
    const auto english = locale::Translations::english();
    // Path 1 is the farm itself, 10 a building, 110 a section, 1101 and 2101 coops. 999 names no
    // place in this farm and falls back to its id.
    const std::vector<std::pair<qint64, QString>> cases{
        {1, u"Farm Level"_s},          {10, u"Building: Barn A"_s},  {110, u"Section: North Room"_s},
        {1101, u"Coop: Coop One"_s},   {2101, u"Coop: Coop Three"_s}, {999, u"Path ID: 999"_s},
    };
    // One cache object serves both the English and the German round, so the second round shows
    // whether a change of language is noticed.
    LocationLabels labels;
    for (const auto &[path, label] : cases) {
        EXPECT_EQ(pathLocationLabel(path, loaded, *english), label) << path;
        EXPECT_EQ(labels.label(path, loaded, *english), label) << path;
    }
    // While the farm data is still loading there are no names to look up, so even a path that is
    // known later reads as its id.
    EXPECT_EQ(pathLocationLabel(1101, farm::FarmDataLoadingState{}, *english), u"Path ID: 1101"_s);

    // The same labels in German, also from the cache the English ones filled.
    const auto german = locale::Translations::load(u"de"_s);
    for (const auto &[path, label] : cases) {
        const QString worded = labels.label(path, loaded, *german);
        // This also covers 999, so the fallback text is translated as well and not only the kinds
        // of place.
        EXPECT_NE(worded, label) << path;
        EXPECT_EQ(worded, pathLocationLabel(path, loaded, *german)) << path;
    }
    // Only the kind of place is translated; the building keeps the name the farm gave it.
    EXPECT_TRUE(labels.label(10, loaded, *german).contains(u"Barn A"_s));
}

TEST(LocationLabels, FollowANewLoadOfTheFarmData)
{
    farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
    LocationLabels labels;
    // This first call fills the cache with the old name, without which the last check would prove
    // nothing about stale labels.
    EXPECT_EQ(labels.label(1101, state, *locale::Translations::english()), u"Coop: Coop One"_s);
    // The list in the state is immutable, so the rename is made on a copy that then replaces it.
    // The first coop is the one at path 1101.
    std::vector<farm::CoopSummary> coops = *state.coops;
    coops.front().name = u"Pen 1A1"_s;
    state.coops = farm::Immutable<std::vector<farm::CoopSummary>>(std::move(coops));
    // The generation goes up together with the new list, as for a new load. The cached "Coop One"
    // must not outlive it.
    state.generation += 1;
    EXPECT_EQ(labels.label(1101, state, *locale::Translations::english()), u"Coop: Pen 1A1"_s);
}

class DetailsStepTest : public test::FlockFixture {
protected:
    // The page shares `record` with the test, so whatever a test wants prefilled has to be set
    // before this call. The callbacks only count; they don't move the navigator on.
    FlockDetailsStep *open()
    {
        return push(new FlockDetailsStep(services(), record, [this] { ++nexts; }, [this] { ++backs; }));
    }
    QLineEdit *nameField() const { return window()->findChild<QLineEdit *>(u"FlockNameField"_s); }
    QPushButton *continueButton() const { return window()->findChild<QPushButton *>(u"ContinueButton"_s); }

    std::shared_ptr<AddAnimalsFormData> record = std::make_shared<AddAnimalsFormData>();
    int nexts = 0;
    int backs = 0;
};

TEST_F(DetailsStepTest, AOneLetterNameIsRefusedOnContinueAndBlanksKeepItDisabled)
{
    // With the day already given, the name alone decides whether Continue is enabled.
    record->dateAtDayOld = QDate(2026, 2, 1);
    open();
    nameField()->setText(u"   "_s);
    EXPECT_FALSE(continueButton()->isEnabled());
    // One letter between blanks is enough to enable the button. The minimum of two characters is
    // checked on the click, which then shows the message and doesn't call the next step.
    nameField()->setText(u" A "_s);
    ASSERT_TRUE(continueButton()->isEnabled());
    continueButton()->click();
    EXPECT_EQ(nexts, 0);
    EXPECT_TRUE(seen(tr(u"flock.flock_name_min_2_characters"_s)));
    // Blanks around the name are dropped before it is stored, while the one inside stays.
    nameField()->setText(u"  Broilers 2 "_s);
    continueButton()->click();
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(record->flockName, u"Broilers 2"_s);
}

TEST_F(DetailsStepTest, ADayIsNeededUnlessIndividualDatesAreOnWhichClearIt)
{
    record->flockName = u"Layers"_s;
    FlockDetailsStep *step = open();
    // The page starts from the name in the record, so only the missing day holds it back here.
    EXPECT_EQ(nameField()->text(), u"Layers"_s);
    EXPECT_FALSE(step->canContinue());
    EXPECT_TRUE(seen(tr(u"flock.tap_to_select_date"_s)));

    // The picker offers 2000-01-01 to today and opens 30 days back.
    EXPECT_EQ(step->pickerStartDate(), QDate(2026, 2, 12));
    step->pickDateOfBirth();
    auto *picker = sheetContent<ui::DatePickerSheet>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->options().first, QDate(2000, 1, 1));
    // The last day on offer is the fixture's today, 14 March 2026. Thirty days before it is 12
    // February, as that February has 28 days.
    EXPECT_EQ(picker->options().last, QDate(2026, 3, 14));
    picker->selectDay(QDate(2026, 1, 5));
    picker->confirm();
    // The picked day reaches the record only after the sheet has closed, so the test waits; the
    // next line would read an empty optional otherwise.
    ASSERT_TRUE(test::waitUntil([&] { return record->dateAtDayOld.has_value(); }));
    EXPECT_EQ(*record->dateAtDayOld, QDate(2026, 1, 5));
    EXPECT_TRUE(step->canContinue());
    // The day reads as the placement rows and the review write it, not in a longer form of its own.
    EXPECT_TRUE(seen(u"Jan 5, 2026"_s));

    auto *individual = window()->findChild<QCheckBox *>(u"IndividualDatesSwitch"_s);
    individual->setChecked(true);
    EXPECT_TRUE(record->useIndividualDates);
    EXPECT_FALSE(record->dateAtDayOld.has_value());
    EXPECT_TRUE(step->canContinue());
    // Switching back doesn't restore the cleared day: the field asks for a date again and the step
    // can't continue.
    individual->setChecked(false);
    EXPECT_FALSE(step->canContinue());
    EXPECT_TRUE(seen(tr(u"flock.tap_to_select_date"_s)));
}

class PlacementStepTest : public test::FlockFixture {
protected:
    StructureAssignmentStep *open()
    {
        return push(new StructureAssignmentStep(services(), record, [this] { ++nexts; }, [this] { ++backs; }));
    }
    // Reads the visible labels with this object name, one text for each placement row.
    QStringList rowTexts(const QString &name) const
    {
        // Queued rebuilds and layout have to run first, or the labels read would be those from
        // before the last change.
        QCoreApplication::processEvents();
        QStringList texts;
        for (QLabel *label : window()->findChildren<QLabel *>(name))
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

    std::shared_ptr<AddAnimalsFormData> record = std::make_shared<AddAnimalsFormData>();
    int nexts = 0;
    int backs = 0;
};

TEST_F(PlacementStepTest, BatchesInACoopMergeAndDeletingTheRowBringsBackTheEmptyState)
{
    StructureAssignmentStep *step = open();
    EXPECT_FALSE(step->continueButton()->isEnabled());
    EXPECT_TRUE(seen(tr(u"flockCreation.assignment.noAnimalsAddedYet"_s)));

    step->addBatch(5, 1101, u"Coop One"_s, std::nullopt);
    EXPECT_EQ(rowTexts(u"EntryLocation"_s), QStringList{u"Coop: Coop One"_s});
    EXPECT_EQ(rowTexts(u"EntryCount"_s), QStringList{u"5"_s});
    EXPECT_TRUE(seen(u"5"_s));
    EXPECT_TRUE(step->bannerShown());
    // The second batch goes into the row that is there: one count label remains and reads 5 + 3 =
    // 8.
    step->addBatch(3, 1101, u"Coop One"_s, std::nullopt);
    EXPECT_EQ(rowTexts(u"EntryCount"_s), QStringList{u"8"_s});
    EXPECT_TRUE(step->continueButton()->isEnabled());
    // No date column without a general day or individual dates.
    EXPECT_TRUE(rowTexts(u"EntryDate"_s).isEmpty());

    auto *remove = window()->findChild<QPushButton *>(u"RemoveEntryButton"_s);
    ASSERT_NE(remove, nullptr);
    // Deleting the only row empties the list, so the hint returns, Continue is disabled again and
    // the banner tells of the removal in orange.
    remove->click();
    EXPECT_TRUE(seen(tr(u"flockCreation.assignment.noAnimalsAddedYet"_s)));
    EXPECT_FALSE(step->continueButton()->isEnabled());
    EXPECT_EQ(step->bannerColour(), engine::look::Orange);
    // The banner hides itself.
    EXPECT_TRUE(test::waitUntil([&] { return !step->bannerShown(); }, 1s));
}

TEST_F(PlacementStepTest, BackWritesNothingAndContinueWritesTheEntriesAndTotal)
{
    record->dateAtDayOld = QDate(2026, 1, 5);
    StructureAssignmentStep *step = open();
    step->addBatch(200, 1101, u"Coop One"_s, std::nullopt);
    step->addBatch(150, 1102, u"Coop Two"_s, std::nullopt);
    // The rows show the general day of the record, though the batches were added without a day and
    // their entries keep none, as the check after Continue shows.
    EXPECT_EQ(rowTexts(u"EntryDate"_s), (QStringList{u"Jan 5, 2026"_s, u"Jan 5, 2026"_s}));
    // The back callback only counts, so the page stays open with its two rows and the same page
    // can then be continued.
    click(tr(u"common.back"_s));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(record->flockDetails.empty());
    EXPECT_EQ(record->totalNumberOfFlock, 0);
    click(tr(u"common.continue"_s));
    EXPECT_EQ(nexts, 1);
    // Only Continue copies the entries into the record, together with their sum, 200 + 150 = 350.
    EXPECT_EQ(record->flockDetails, (std::vector<AssignmentEntry>{{1101, 200, {}}, {1102, 150, {}}}));
    EXPECT_EQ(record->totalNumberOfFlock, 350);
}

TEST_F(PlacementStepTest, TheKeypadRefusesZeroStaysOpenAndTakesAtMostSixDigits)
{
    StructureAssignmentStep *step = open();
    step->askCount(1101, u"Coop One"_s);
    auto *keypad = sheetContent<ui::NumericKeypad>();
    ASSERT_NE(keypad, nullptr);
    keypad->pressKey(u'0');
    keypad->pressConfirm();
    EXPECT_EQ(navigator->snackBarText(), tr(u"flockCreation.assignment.enterValidNumber"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
    EXPECT_EQ(navigator->sheetCount(), 1);
    // The refused 0 is still on the keypad and is cleared before the next number is typed.
    keypad->pressClear();
    // The seventh digit is ignored, which leaves 123456.
    for (const QChar digit : u"1234567"_s)
        keypad->pressKey(digit);
    EXPECT_EQ(keypad->firstText(), u"123456"_s);
    keypad->pressConfirm();
    // Six digits go past what one request may carry: refused, nothing added.
    ASSERT_TRUE(test::waitUntil([&] { return step->bannerShown(); }));
    EXPECT_EQ(step->bannerColour(), engine::look::Red);
    EXPECT_TRUE(step->assignment().entries.empty());

    // Asking again opens a new sheet, so the keypad is looked up anew and not reused from the
    // first round.
    step->askCount(1101, u"Coop One"_s);
    keypad = sheetContent<ui::NumericKeypad>();
    ASSERT_NE(keypad, nullptr);
    keypad->pressKey(u'4');
    keypad->pressKey(u'2');
    keypad->pressConfirm();
    ASSERT_TRUE(test::waitUntil([&] { return !step->assignment().entries.empty(); }));
    EXPECT_EQ(step->assignment().entries.front(), (AssignmentEntry{1101, 42, {}}));
}

TEST_F(PlacementStepTest, WithIndividualDatesTheCountIsFollowedByTheDayDialog)
{
    record->useIndividualDates = true;
    StructureAssignmentStep *step = open();
    step->askCount(1101, u"Coop One"_s);
    auto *keypad = sheetContent<ui::NumericKeypad>();
    ASSERT_NE(keypad, nullptr);
    keypad->pressKey(u'5');
    keypad->pressConfirm();
    // After the count is confirmed the top sheet changes from the keypad to the day dialog, and
    // there may be no sheet in between. The lambda polls until the button turns up and gives
    // nullptr on a timeout, which the next check reports.
    auto *add = [&]() -> QPushButton * {
        QPushButton *found = nullptr;
        test::waitUntil([&] {
            QWidget *top = navigator->topSheetContent();
            found = top ? top->findChild<QPushButton *>(u"AddAnimalsButton"_s) : nullptr;
            return found != nullptr;
        });
        return found;
    }();
    ASSERT_NE(add, nullptr);
    // No day has been chosen yet, so the dialog can't be confirmed and the count of 5 isn't in the
    // assignment either.
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(step->assignment().entries.empty());
}

} // namespace
