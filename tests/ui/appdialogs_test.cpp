/*
 * Opens sheets over a page through the navigator and checks where they sit, what closes them and
 * what their opener gets back. Most tests open a plain label as content, act on it with taps,
 * Escape or direct calls, then compare the navigator's sheet count with the state of the
 * completion or task. When a sheet asks before discarding, the question becomes the top sheet
 * itself, and its answer decides whether the sheet below goes. The helpers look only at the top
 * sheet, so what they return changes as sheets open and close. Transitions are mostly set to zero,
 * so pumping events is enough to settle; the last test runs a real one.
 */
#include "ui/appdialogs.h"

#include "ui/discardchangesdialog.h"
#include "locale/translations.h"
#include "support/gui/uifixture.h"
#include "support/core/coro.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class AppDialogsTest : public test::UiFixture {
protected:
    /// Opens a sheet over the home page with a plain content and returns its completion.
    std::shared_ptr<engine::Completion> open(AppDialogOptions options = {}, double topOffset = 100)
    {
        // Overwrites whatever transition the caller set, so a test that needs a running animation
        // has to call AppDialogs::open itself.
        options.timings.transition = 0ms;
        content = new QLabel(u"content"_s);
        content->setMinimumHeight(200);
        auto completion = AppDialogs::open(content, home, topOffset, std::move(options));
        QApplication::processEvents();
        return completion;
    }
    // Null when no sheet is open and also while the discard question is on top, because the cast
    // then fails. The overlay and tap helpers build on this, so they need a sheet frame on top.
    AppDialogFrame *frame() const { return qobject_cast<AppDialogFrame *>(navigator->topSheetContent()); }
    DiscardChangesDialog *confirmation() const
    {
        return qobject_cast<DiscardChangesDialog *>(navigator->topSheetContent());
    }
    /// The navigator's layer that holds the frame, where Escape arrives.
    QWidget *overlay() const { return frame()->parentWidget()->parentWidget(); }
    /// A tap on the dimmed area above the sheet.
    void tapAbove() { tapAt(frame(), QPoint(200, 10)); }

    // Replaced by each call to open(), so with stacked sheets it refers to the content of the
    // newest one.
    QLabel *content = nullptr;
};

} // namespace

TEST_F(AppDialogsTest, TheSheetStartsAtTheLargerOfTheTwoOffsets)
{
    struct Case {
        double topOffset;
        double minTopOffset;
        int top;
    };
    // The larger offset wins, whichever side it comes from: 40 against 80 puts the top at 80, and
    // 160 against 80 puts it at 160.
    for (const Case c : {Case{40, 80, 80}, Case{80, 60, 80}, Case{160, 80, 160}, Case{0.3 * 900, 80, 270}}) {
        AppDialogOptions options;
        options.minTopOffset = c.minTopOffset;
        auto completion = open(options, c.topOffset);
        ASSERT_TRUE(frame());
        EXPECT_EQ(frame()->sheet()->geometry().top(), c.top) << c.topOffset << " / " << c.minTopOffset;
        // QRect::bottom() is top + height - 1, so the last row of a full-height sheet is one less
        // than the navigator's height.
        EXPECT_EQ(frame()->sheet()->geometry().bottom(), navigator->height() - 1) << "reaches the bottom edge";
        EXPECT_EQ(frame()->geometry(), navigator->rect()) << "the dim layer covers the window";
        // Closing takes the content widget, not the frame. It also clears the navigator, so the
        // next case measures its own sheet alone.
        AppDialogs::close(content);
        EXPECT_TRUE(completion->isDone());
    }
}

TEST_F(AppDialogsTest, TapsOutsideTheContentCloseWithoutAValueAndTapsOnItDoNot)
{
    auto result = AppDialogs::show<QString>(new QLabel(u"pick"_s), home, 100, [] {
        AppDialogOptions o;
        o.timings.transition = 0ms;
        return o;
    }());
    QApplication::processEvents();
    ASSERT_TRUE(frame());
    // The content's geometry is relative to the sheet, while the tap is given in the frame's
    // coordinates, hence the added sheet position.
    tapAt(frame(), frame()->content()->geometry().center() + frame()->sheet()->pos());
    EXPECT_EQ(navigator->sheetCount(), 1) << "a tap on the content keeps the sheet";
    EXPECT_TRUE(navigator->isCurrent(frame()->content())) << "the sheet is the current route";
    EXPECT_FALSE(navigator->isCurrent(home));

    tapAt(frame(), frame()->grabHandle()->geometry().center() + frame()->sheet()->pos());
    EXPECT_EQ(navigator->sheetCount(), 0) << "the grab handle closes a dismissible sheet";
    const auto value = test::runTask(std::move(result));
    ASSERT_TRUE(value);
    // Two optionals are nested here: the outer one comes from running the task, the inner one is
    // the value the sheet was closed with.
    EXPECT_FALSE(*value) << "closed by a tap: no value, even for a typed caller";
}

TEST_F(AppDialogsTest, TheContentClosesWithItsValue)
{
    auto result = AppDialogs::show<QString>(new QLabel(u"pick"_s), home, 100);
    QApplication::processEvents();
    AppDialogs::close(frame()->content(), u"de"_s);
    EXPECT_EQ(test::runTask(std::move(result)).value_or(std::nullopt), u"de"_s);
}

TEST_F(AppDialogsTest, ANonDismissibleSheetIgnoresTapsAndEscapeEvenWithConfirmDiscard)
{
    AppDialogOptions options;
    options.dismissible = false;
    options.confirmDiscard = true;
    auto completion = open(options);
    tapAbove();
    QTest::keyClick(overlay(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 1);
    EXPECT_FALSE(confirmation()) << "no confirmation is asked";
    EXPECT_FALSE(completion->isDone());
}

TEST_F(AppDialogsTest, DiscardSequence)
{
    // A clean form closes at once; a form that asks goes through the confirmation every way it is left.
    {
        auto completion = open();
        QTest::keyClick(overlay(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(completion->isDone()) << "Escape closes a clean sheet without asking";
    }
    AppDialogOptions options;
    options.confirmDiscard = true;
    auto completion = open(options);
    content->setText(u"typed text"_s);

    tapAbove();
    ASSERT_TRUE(confirmation());
    EXPECT_TRUE(showsText(u"Discard Changes?"_s));
    EXPECT_TRUE(showsText(u"Are you sure you want to discard your changes?"_s));
    click(u"Cancel"_s);
    EXPECT_EQ(navigator->sheetCount(), 1) << "Cancel keeps the sheet";
    EXPECT_EQ(content->text(), u"typed text"_s) << "and what was typed";

    tapAbove();
    ASSERT_TRUE(confirmation());
    // Dismisses only the confirmation, which is the top sheet at this point, so the request
    // succeeds while the form beneath it stays open.
    EXPECT_TRUE(test::runTask(navigator->requestDismissTopSheet()).value_or(false)) << "a tap outside the confirmation";
    EXPECT_EQ(navigator->sheetCount(), 1) << "counts as Cancel";
    EXPECT_FALSE(completion->isDone());

    QTest::keyClick(overlay(), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(confirmation()) << "Escape asks too";
    click(u"Discard"_s);
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_TRUE(completion->isDone());
    EXPECT_FALSE(completion->value().has_value()) << "discarded: no value";
    EXPECT_EQ(navigator->depth(), 1) << "the page under it stays";
}

TEST_F(AppDialogsTest, TheDiscardQuestionSpeaksTheLanguageItsOpenerGave)
{
    const auto german = locale::Translations::load(u"de"_s);
    const DiscardTexts texts = discardTexts(*german);
    AppDialogOptions options;
    options.confirmDiscard = true;
    options.discardTexts = texts;
    auto completion = open(options);
    tapAbove();
    ASSERT_TRUE(confirmation());
    QStringList shown;
    // Labels are gathered before buttons, which gives the order expected below: title, message,
    // cancel, discard.
    for (const QLabel *label : confirmation()->findChildren<QLabel *>())
        shown << label->text();
    for (const QPushButton *button : confirmation()->findChildren<QPushButton *>())
        shown << button->text();
    EXPECT_EQ(shown, (QStringList{texts.title, texts.message, texts.cancel, texts.discard}));
    EXPECT_FALSE(shown.contains(u"Discard Changes?"_s)) << "not the English default";
    click(texts.discard);
    EXPECT_TRUE(completion->isDone());
}

TEST_F(AppDialogsTest, DiscardNeverClosesWhatIsNoLongerTheSheet)
{
    AppDialogOptions options;
    options.confirmDiscard = true;
    auto completion = open(options);
    // A QPointer turns null when the frame is deleted, so the later comparison with the new frame
    // cannot be fooled by a reused address.
    QPointer<AppDialogFrame> asking = frame();
    auto answer = DiscardChangesDialog::confirmBeforeLeaving(asking);
    ASSERT_TRUE(confirmation());
    // Falling back to true makes a run without a result fail the check, so the second request has
    // to finish and answer false.
    EXPECT_FALSE(test::runTask(DiscardChangesDialog::confirmBeforeLeaving(asking), 50ms).value_or(true))
        << "a second request while the confirmation shows does nothing";

    // Other code closes the sheet while the question is open (which ends the question), then opens another.
    navigator->finish(asking);
    QApplication::processEvents();
    // Opened before the first answer is collected, so a late discard aimed at whatever sheet is on
    // top would close this one and drop the count to zero.
    auto other = open();
    ASSERT_NE(frame(), asking);
    EXPECT_EQ(navigator->sheetCount(), 1);
    EXPECT_FALSE(test::runTask(std::move(answer), 50ms).value_or(true)) << "the question ended without closing anything";
    EXPECT_EQ(navigator->sheetCount(), 1) << "the new sheet stays";
    EXPECT_TRUE(completion->isDone());
    EXPECT_FALSE(other->isDone());
}

TEST_F(AppDialogsTest, StackedSheetsCloseTopFirstAndALowerSheetIgnoresCloseRequests)
{
    auto lower = open();
    QPointer<AppDialogFrame> lowerFrame = frame();
    auto upper = open();
    EXPECT_EQ(navigator->sheetCount(), 2);
    EXPECT_FALSE(test::runTask(lowerFrame->requestClose()).value_or(true)) << "not the current route";
    EXPECT_FALSE(navigator->isCurrent(lowerFrame));
    EXPECT_EQ(navigator->sheetCount(), 2);

    // The tap goes to whichever frame is on top: the upper sheet now, and the lower one on the
    // second tap, once it is current again.
    tapAbove();
    EXPECT_TRUE(upper->isDone());
    EXPECT_FALSE(lower->isDone());
    EXPECT_EQ(frame(), lowerFrame);
    EXPECT_TRUE(navigator->isCurrent(lowerFrame));
    tapAbove();
    EXPECT_TRUE(lower->isDone());
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(AppDialogsTest, WithoutANavigatorNothingOpens)
{
    QWidget loose;
    EXPECT_FALSE(AppDialogs::open(new QLabel, &loose, 100));
    const auto value = test::runTask(AppDialogs::show<int>(new QLabel, &loose, 100));
    ASSERT_TRUE(value);
    EXPECT_FALSE(*value);
}

TEST_F(AppDialogsTest, TheSwitchFarmCloseButtonGoesThroughTheCloseSequence)
{
    auto tile = new QLabel(u"farms"_s);
    // The identity translations return the key itself, which is why the title is looked up as a
    // key below.
    auto shown = showSwitchFarmDialog(home, tile, *locale::Translations::identity(), AppDialogTimings{0ms, 0ms});
    QApplication::processEvents();
    ASSERT_TRUE(frame());
    EXPECT_EQ(frame()->sheet()->geometry().top(), 120);
    EXPECT_TRUE(showsText(u"farm.switch_farm"_s));
    auto *close = frame()->findChild<QToolButton *>(u"SwitchFarmClose"_s);
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_TRUE(test::runTask(std::move(shown)));
}

TEST_F(AppDialogsTest, TheSlideAndFadeRunsItsCourseBothWays)
{
    AppDialogOptions options;
    options.timings.transition = 120ms;
    content = new QLabel(u"content"_s);
    auto completion = AppDialogs::open(content, home, 100, options);
    auto *panel = navigator->findChild<QWidget *>(u"SheetPanel"_s);
    ASSERT_TRUE(panel);
    test::spin(30ms);
    EXPECT_GT(panel->y(), 0) << "still sliding up";
    // Both conditions matter: the panel must have reached its resting place, and the effect used
    // for fading must have been removed.
    EXPECT_TRUE(test::waitUntil([&] { return panel->y() == 0 && !panel->graphicsEffect(); }, 2s))
        << "in place and fully opaque";
    tapAt(frame(), QPoint(200, 10));
    // No waiting comes before this check, so the opener gets its result while the panel is still
    // sliding out.
    EXPECT_TRUE(completion->isDone()) << "the result is there at once";
    // Watches the panel without owning it; the pointer becomes null once the panel is destroyed
    // after the slide.
    QPointer<QWidget> leaving(panel);
    EXPECT_TRUE(test::waitUntil([&] { return leaving.isNull(); }, 2s)) << "gone after sliding out";
}
