/*
 * Runs the time picker from opening to answer, once confirmed and once cancelled. pickInto()
 * starts the picker and stores its answer, openSheet() waits for the sheet, and the test then
 * works its buttons and polls for the result.
 */
#include "ui/pickers/timepicker.h"

#include "locale/translations.h"
#include "ui/appdialogs.h"

#include "support/core/coro.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

class TimePickerTest : public test::UiFixture {
protected:
    // Gives nullptr after a timeout or if the top sheet holds something else, so callers must
    // check before using it.
    ui::TimePickerSheet *openSheet()
    {
        const auto sheet = [&]() -> ui::TimePickerSheet * {
            const auto *frame = qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent());
            return frame ? qobject_cast<ui::TimePickerSheet *>(frame->content()) : nullptr;
        };
        EXPECT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
        return sheet();
    }
    // The outer optional tells that the picker has closed, the inner one whether a time was
    // chosen.
    static QCoro::Task<> pickInto(QWidget *context, QTime initial, std::optional<std::optional<QTime>> *out)
    {
        *out = co_await ui::showTimePicker(context, *locale::Translations::identity(), initial);
    }
};

} // namespace

TEST_F(TimePickerTest, APickedTimeHasNoSecondsAndCancelGivesNone)
{
    std::optional<std::optional<QTime>> picked;
    QCoro::Task<> picking = pickInto(navigator->currentPage(), QTime(10, 6, 42), &picked);
    ui::TimePickerSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->selectedTime(), QTime(10, 6));
    sheet->hourButton(14)->click();
    sheet->minuteButton(45)->click();
    sheet->stepMinute(16); // within the hour: 45 + 16 is 01
    EXPECT_EQ(sheet->selectedTime(), QTime(14, 1));
    // Stepping back wraps as well: 1 - 2 gives 59, and the hour stays 14.
    sheet->stepMinute(-2);
    EXPECT_EQ(sheet->selectedTime(), QTime(14, 59));
    EXPECT_EQ(sheet->minuteButton(7), nullptr); // only the five-minute steps have buttons
    sheet->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, QTime(14, 59));

    // Emptied first, or the wait below would end on the earlier answer.
    picked.reset();
    QCoro::Task<> cancelling = pickInto(navigator->currentPage(), QTime(), &picked);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->selectedTime(), QTime(8, 0)); // no time given: the working day's start
    sheet->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return picked.has_value(); }));
    EXPECT_FALSE(picked->has_value());
}
