/*
 * Exercises the date picker sheet, first built directly and then opened through the functions that
 * show it over a page and deliver the answer to a coroutine. In the latter tests a task is
 * started, openSheet() waits for the sheet, the test clicks its buttons, and waitUntil() runs
 * until the task has stored its answer. The tests cover the limits of the selectable range, single
 * dates, date ranges and the disease filter's use of the picker. The last one only writes
 * screenshots and is skipped unless a directory is set.
 */
#include "ui/pickers/datepicker.h"

#include "maps/diseasefilter.h"

#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/gui/uifixture.h"

#include <QtCore/QDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace std::chrono_literals;
using ui::DatePickerOptions;
using ui::DatePickerSheet;
using ui::DateRange;

namespace {

// Stores the picker's answer where a test can poll for it. The outer optional is empty until the
// task has finished; the inner one is the answer itself, empty after a cancel. The target is
// written when the task completes, so it must still exist then.
template<typename T>
QCoro::Task<> resultInto(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>> *out)
{
    *out = co_await std::move(task);
}

class DatePickerTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        test::UiFixture::SetUp();
        window()->setStyleSheet(engine::look::applicationStyleSheet());
        window()->setPalette(engine::look::darkPalette());
    }
    /// The date picker in the sheet on top, once it shows.
    DatePickerSheet *openSheet()
    {
        // Looks the sheet up afresh on each call, since it may appear only after some events have
        // run. qobject_cast passes null through, so a missing sheet and one with other content
        // both give nullptr.
        const auto sheet = [&]() -> DatePickerSheet * {
            const auto *frame = qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent());
            return frame ? qobject_cast<DatePickerSheet *>(frame->content()) : nullptr;
        };
        // ASSERT macros need a void function, so a timeout is only recorded here and the caller
        // must check for nullptr itself.
        EXPECT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
        return sheet();
    }
    // False both for a disabled day and for a date without a button in the shown month, so show
    // the date's month first if the difference matters.
    static bool offered(const DatePickerSheet &sheet, QDate date)
    {
        const QAbstractButton *day = sheet.dayButton(date);
        return day && day->isEnabled();
    }
};

} // namespace

TEST_F(DatePickerTest, OffersOnlyTheSelectableRange)
{
    DatePickerSheet sheet(*t, {.initial = QDate(2019, 5, 5), .first = QDate(2020, 1, 1), .last = QDate(2020, 3, 5)});
    // An initial date before the range opens on the first date.
    EXPECT_EQ(sheet.selectedDate(), QDate(2020, 1, 1));
    // A month is given as its first day.
    EXPECT_EQ(sheet.shownMonth(), QDate(2020, 1, 1));
    EXPECT_FALSE(sheet.previousButton()->isEnabled());
    EXPECT_EQ(sheet.dayButton(QDate(2019, 12, 31)), nullptr);
    EXPECT_TRUE(offered(sheet, QDate(2020, 1, 1)));
    // A month outside the range is held at the nearest allowed one: June 2019 becomes January
    // 2020, and further down January 2024 becomes March 2020.
    sheet.showMonth(QDate(2019, 6, 1));
    EXPECT_EQ(sheet.shownMonth(), QDate(2020, 1, 1));

    sheet.nextButton()->click();
    sheet.nextButton()->click();
    EXPECT_EQ(sheet.shownMonth(), QDate(2020, 3, 1));
    EXPECT_FALSE(sheet.nextButton()->isEnabled());
    EXPECT_TRUE(sheet.previousButton()->isEnabled());
    EXPECT_TRUE(offered(sheet, QDate(2020, 3, 5)));
    EXPECT_FALSE(offered(sheet, QDate(2020, 3, 6)));
    sheet.showMonth(QDate(2024, 1, 1));
    EXPECT_EQ(sheet.shownMonth(), QDate(2020, 3, 1));
    // A day past the end is ignored, and paging through the months has not moved the selection
    // either, so it is still 1 January.
    sheet.selectDay(QDate(2020, 3, 6));
    EXPECT_EQ(sheet.selectedDate(), QDate(2020, 1, 1));
    sheet.dayButton(QDate(2020, 3, 2))->click();
    EXPECT_EQ(sheet.selectedDate(), QDate(2020, 3, 2));
}

TEST_F(DatePickerTest, ConfirmGivesThePickedDateCancelGivesNone)
{
    std::optional<std::optional<QDate>> result;
    auto running = resultInto(ui::showDatePicker(home, *t, {QDate(2024, 5, 10), QDate(2020, 1, 1), QDate(2025, 1, 1)}),
                              &result);
    DatePickerSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->shownMonth(), QDate(2024, 5, 1));
    sheet->dayButton(QDate(2024, 5, 21))->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    // The inner optional equals a date only if it holds one, so this also rules out a cancelled
    // result.
    EXPECT_EQ(*result, QDate(2024, 5, 21));
    EXPECT_EQ(navigator->sheetCount(), 0);

    // Must be emptied before the second run, or the wait below would end at once on the old
    // answer.
    result.reset();
    auto cancelled = resultInto(ui::showDatePicker(home, *t, {QDate(2024, 5, 10), QDate(2020, 1, 1), QDate(2025, 1, 1)}),
                                &result);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // A day is picked first to show that cancelling discards it.
    sheet->dayButton(QDate(2024, 5, 21))->click();
    sheet->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(DatePickerTest, RangeModePicksAStartThenAnEndOnOrAfterIt)
{
    std::optional<std::optional<DateRange>> result;
    auto running = resultInto(
        ui::showDateRangePicker(home, *t, {QDate(2024, 5, 10), QDate(2020, 1, 1), QDate(2025, 1, 1)}), &result);
    DatePickerSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // There is no end date yet, so there is no range to confirm.
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // The header keeps its one line whatever the dates read: the grid never moves under the pointer.
    QCoreApplication::processEvents();
    // Measured in the sheet's coordinates through the button of 1 May, so it works only while May
    // is shown. Events are processed before each measurement so that pending layout changes have
    // taken effect.
    const auto gridTop = [&] { return sheet->dayButton(QDate(2024, 5, 1))->mapTo(sheet, QPoint(0, 0)).y(); };
    const int gridAtOpen = gridTop();
    sheet->selectDay(QDate(2024, 5, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(gridTop(), gridAtOpen);
    sheet->selectDay(QDate(2024, 5, 12)); // before the start: a new start
    EXPECT_EQ(sheet->selectedDate(), QDate(2024, 5, 12));
    EXPECT_FALSE(sheet->selectedEnd());
    sheet->nextButton()->click();
    sheet->dayButton(QDate(2024, 6, 3))->click();
    EXPECT_EQ(sheet->selectedEnd(), QDate(2024, 6, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->dayButton(QDate(2024, 6, 1))->mapTo(sheet, QPoint(0, 0)).y(), gridAtOpen); // the first row
    const auto *headline = sheet->findChild<QLabel *>(u"dateHeadline"_s);
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text(), u"May 12, 2024 – Jun 3, 2024"_s) << "the days as the screens write them";
    // A click on a disabled button does nothing, and the wait below would then run to its timeout.
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    sheet->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (DateRange{QDate(2024, 5, 12), QDate(2024, 6, 3)}));
}

TEST_F(DatePickerTest, DiseaseFilterDatesThroughThePicker)
{
    // The fixed clock makes the expected dates constant: the picker opens on this day and allows
    // dates up to one year later, 14 March 2027.
    test::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    maps::DiseaseFilterSheetState state({}, {}, clock);
    bool done = false;
    auto pick = [&]() {
        // The coroutine gets its data as parameters, which are copied into its frame. Captures
        // would live in the temporary lambda object, which is gone while the coroutine is still
        // waiting for the sheet.
        return [](maps::DiseaseFilterSheetState *s, maps::DatePickFn fn, bool *flag) -> QCoro::Task<> {
            co_await s->pickDate(maps::FilterDate::End, std::move(fn));
            *flag = true;
        }(&state, ui::datePickerOver(home, *t), &done);
    };
    auto first = pick();
    DatePickerSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->selectedDate(), QDate(2026, 3, 14));
    EXPECT_EQ(sheet->options().first, QDate(2020, 1, 1));
    EXPECT_EQ(sheet->options().last, QDate(2027, 3, 14));
    sheet->showMonth(QDate(2027, 3, 1));
    EXPECT_TRUE(offered(*sheet, QDate(2027, 3, 14)));
    EXPECT_FALSE(offered(*sheet, QDate(2027, 3, 15)));
    sheet->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_FALSE(state.endDate());

    done = false;
    auto second = pick();
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->dayButton(QDate(2026, 3, 2))->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // The picked day is stored as its midnight, without the clock's time of noon.
    EXPECT_EQ(state.endDate(), QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
}

TEST_F(DatePickerTest, Screenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the date picker";
    QDir().mkpath(shots);
    home->setStyleSheet(u"background:#121212; color:#ffffff;"_s);
    std::optional<std::optional<QDate>> single;
    auto one = resultInto(ui::showDatePicker(home, *t, {QDate::currentDate(), QDate(2020, 1, 1),
                                                         QDate::currentDate().addDays(365)}),
                          &single);
    ASSERT_NE(openSheet(), nullptr);
    test::spin(500ms);
    EXPECT_TRUE(grab(shots + u"/datepicker.png"_s));
    // The first sheet is closed and its task finished before the next picker opens, so that
    // openSheet() cannot find the old one.
    openSheet()->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return single.has_value(); }));

    std::optional<std::optional<DateRange>> range;
    auto two = resultInto(ui::showDateRangePicker(home, *t, {QDate(2020, 1, 6), QDate(2020, 1, 1), QDate(2020, 3, 1),
                                                            true, QDate(2020, 1, 17)}),
                          &range);
    ASSERT_NE(openSheet(), nullptr);
    test::spin(500ms);
    EXPECT_TRUE(grab(shots + u"/daterangepicker.png"_s));
}
