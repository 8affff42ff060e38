/*
 * Drives a Navigator through pages, sheets and snack bars and checks what is current, what is
 * drawn on top and where the snack bar stands. The usual path is to open something and keep the
 * task it returns, close it by finish, pop, resetTo or user input, then run the task to read the
 * outcome. Two optionals are nested in that outcome: the outer one comes from runTask, the inner
 * one holds the value the page or sheet closed with. Falling back to a number such as 7 therefore
 * tells a task that gave no result at all from one that completed without a value.
 */
#include "engine/widgets/navigator.h"

#include "support/core/coro.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::engine::Navigator;
using tolvane::engine::NavigatorTimings;
using tolvane::engine::SheetOptions;
using tolvane::test::runTask;
using tolvane::test::waitUntil;

namespace {

// Gives each test its own shown navigator with one root page, so depth starts at 1 and a pushed
// page makes it 2.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The geometry checks build on this size: a width share of 0.8 gives 344 and a height
        // share of 0.5 gives 450.
        navigator.resize(430, 900);
        navigator.setRoot(new QLabel(u"home"_s), u"/home"_s);
        // A child widget counts as visible only while its ancestors are shown, so the isVisible
        // checks in the tests need this call.
        navigator.show();
    }
    // Animations shortened: the behaviour, not the timing, is under test here.
    Navigator navigator{nullptr, NavigatorTimings{std::chrono::milliseconds(10), std::chrono::milliseconds(80)}};
};

/// The child of `navigator` drawn on top at `point`, taps or not: the bar passes taps through, so childAt
/// does not tell what shows.
QWidget *drawnOnTop(const Navigator &navigator, QPoint point)
{
    const QObjectList children = navigator.children();
    // Qt keeps sibling widgets in stacking order with the topmost last, so walking backwards meets
    // the widget drawn on top first. Hidden widgets and children that are not widgets are passed
    // over.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto *widget = qobject_cast<QWidget *>(*it); widget && widget->isVisible() && widget->geometry().contains(point))
            return widget;
    return nullptr;
}

} // namespace

TEST_F(NavigatorTest, PushedPageCompletesWithTheValueItFinishesWith)
{
    auto *page = new QLabel(u"picker"_s);
    auto result = navigator.push<int>(page, u"/picker"_s);
    // The push takes effect when it is called, not when its task is run: depth, route name and
    // current page are checked here before anything awaits the result.
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.currentRouteName(), u"/picker"_s);
    EXPECT_TRUE(navigator.isCurrent(page));
    navigator.finish(page, 42);
    // A fallback of nullopt is enough here, because the expected value is 42 and a missing result
    // can't be mistaken for it.
    EXPECT_EQ(runTask(std::move(result)).value_or(std::nullopt), std::optional<int>(42));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentRouteName(), u"/home"_s);
}

TEST_F(NavigatorTest, PopWithoutValueOrWithAnotherTypeGivesNothing)
{
    auto first = navigator.push<int>(new QLabel(u"a"_s));
    navigator.pop();
    // A task that gave no result would turn into 7 and fail, so only one that completed with an
    // empty value passes.
    EXPECT_EQ(runTask(std::move(first)).value_or(7), std::nullopt);
    auto second = navigator.push<int>(new QLabel(u"b"_s));
    // The page was pushed for an int and is popped with a string. The opener gets an empty value,
    // neither a converted one nor a task that waits on.
    navigator.pop(u"text"_s);
    EXPECT_EQ(runTask(std::move(second)).value_or(7), std::nullopt);
    navigator.pop(); // the root stays
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, NamedRoutesAndResetCloseEverythingAbove)
{
    navigator.registerRoute(u"/signin"_s, [](const QVariant &arg) { return new QLabel(arg.toString()); });
    // An unregistered name still completes its task, so a caller awaiting it is not left hanging.
    EXPECT_EQ(runTask(navigator.pushNamed<int>(u"/missing"_s)).value_or(7), std::nullopt);
    auto pending = navigator.pushNamed<int>(u"/signin"_s, u"hello"_s);
    // The argument given to pushNamed reaches the registered builder as a QVariant, and the label
    // text proves that it arrived.
    EXPECT_EQ(qobject_cast<QLabel *>(navigator.currentPage())->text(), u"hello"_s);
    auto sheet = navigator.showSheet<int>(new QLabel(u"sheet"_s));
    // Both the pushed page and the sheet above it are open at this point. The reset has to
    // complete the two waiting tasks with no value as well as remove what they opened, and the new
    // page becomes the only one, at depth 1.
    ASSERT_TRUE(navigator.resetTo(u"/signin"_s, u"again"_s));
    EXPECT_EQ(runTask(std::move(pending)).value_or(7), std::nullopt);
    EXPECT_EQ(runTask(std::move(sheet)).value_or(7), std::nullopt);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.sheetCount(), 0);
}

TEST_F(NavigatorTest, SheetCoversThePageAndClosesWithItsValue)
{
    auto *content = new QLabel(u"choose"_s);
    auto result = navigator.showSheet<QString>(content);
    EXPECT_EQ(navigator.sheetCount(), 1);
    EXPECT_TRUE(navigator.isCurrent(content));
    // currentPage and isCurrent differ while a sheet is open: the page is still the top page, but
    // the sheet's content is what counts as current.
    EXPECT_FALSE(navigator.isCurrent(navigator.currentPage()));
    navigator.finish(content, u"Coop 3"_s);
    EXPECT_EQ(runTask(std::move(result)).value_or(std::nullopt), std::optional<QString>(u"Coop 3"_s));
    EXPECT_TRUE(navigator.isCurrent(navigator.currentPage()));
}

/// Options whose confirmation counts its calls in `token` (a temporary at the call).
static SheetOptions confirmedBy(std::shared_ptr<int> token)
{
    SheetOptions options;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
    // options that hold this closure must therefore still be alive when the confirmation is asked,
    // which is what the test below measures through the token.
    options.confirmDismiss = [token]() -> QCoro::Task<bool> {
        ++*token;
        co_return true;
    };
    return options;
}

TEST_F(NavigatorTest, AwaitedWithDefaultedAndTemporaryArgumentsEachArgumentLivesOnceAndLongEnough)
{
    // The calls as screens write them, inside co_await: a defaulted options value, a temporary one holding a
    // confirmation, a defaulted route name. The confirmation's captured token counts the copies still alive.
    auto token = std::make_shared<int>(0);
    std::vector<std::optional<int>> results;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, so the coroutine does not
    // depend on the closure. The token is copied into the frame; results and done are references
    // and must outlive the running task.
    auto awaiting = [](Navigator &on, std::shared_ptr<int> token, std::vector<std::optional<int>> &results,
                       bool &done) -> QCoro::Task<> {
        results.push_back(co_await on.showSheet<int>(new QLabel(u"defaulted"_s)));
        results.push_back(co_await on.showSheet<int>(new QLabel(u"temporary"_s), confirmedBy(token)));
        results.push_back(co_await on.push<int>(new QLabel(u"page"_s)));
        done = true;
    };
    // Taken before the token is moved away. From then on the test owns no reference, and the watch
    // expires only when the coroutine and every copy of the options have let go.
    const std::weak_ptr<int> watch = token;
    // Held in an optional so that the test can destroy the task at a chosen moment, before it
    // looks at the watch for the last time.
    std::optional<QCoro::Task<>> running = awaiting(navigator, std::move(token), results, done);
    ASSERT_TRUE(waitUntil([&] { return navigator.sheetCount() == 1; }));
    navigator.finish(navigator.topSheetContent(), 1);
    // The sheet count is 1 for the first sheet and again for the second, so it can't show the
    // change alone. The first stored result tells that the next sheet is the one on show.
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1 && navigator.sheetCount() == 1; }));
    // The temporary's confirmation is asked after the call that built it has long returned.
    EXPECT_TRUE(runTask(navigator.requestDismissTopSheet()).value_or(false));
    // Depth 2 shows that the dismissed sheet's task completed and that the coroutine went on to
    // push its page.
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2 && navigator.depth() == 2; }));
    // The coroutine is still waiting for the page and holds its token parameter, so the count can
    // be read through the watch.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*watch.lock(), 1) << "asked once";
    navigator.finish(navigator.currentPage(), 3);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The middle entry is empty because that sheet was dismissed by the user's path and not
    // finished with a value.
    EXPECT_EQ(results, (std::vector<std::optional<int>>{1, std::nullopt, 3}));
    // Destroys the coroutine together with its own token. A reference that survives this could
    // only sit in a leftover copy of the options.
    running.reset();
    EXPECT_TRUE(watch.expired()) << "every copy of the options is gone, none twice";
}

TEST_F(NavigatorTest, UserDismissalGoesThroughTheSheetsConfirmation)
{
    // One way for a user to dismiss a sheet and what should come of it. A case that leaves
    // confirmAnswer empty installs no confirmation, so asked has to stay 0.
    struct Case {
        const char *name;
        bool dismissible;
        std::optional<bool> confirmAnswer; // nullopt: no confirmation asked
        bool closes;
    };
    const Case cases[] = {
        {"plain sheet closes", true, std::nullopt, true},
        {"confirmed discard closes", true, true, true},
        {"refused discard stays", true, false, false},
        {"non-dismissible stays", false, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        SheetOptions options;
        options.dismissible = c.dismissible;
        if (c.confirmAnswer) {
            // The answer is copied into the closure while asked is a reference, so the count made
            // inside the confirmation can be read by the loop.
            options.confirmDismiss = [&asked, answer = *c.confirmAnswer]() -> QCoro::Task<bool> {
                ++asked;
                co_return answer;
            };
        }
        auto result = navigator.showSheet<int>(new QLabel(u"form"_s), options);
        QWidget *overlay = navigator.findChild<QWidget *>(u"SheetOverlay"_s);
        ASSERT_TRUE(overlay);
        // The key goes to the overlay, so the dismissal takes the path of user input and not that
        // of a direct call to the navigator.
        QTest::keyClick(overlay, Qt::Key_Escape);
        // For a sheet that should stay the condition holds at once; only closing cases wait for
        // the count to drop.
        ASSERT_TRUE(waitUntil([&] { return !c.closes || navigator.sheetCount() == 0; }));
        EXPECT_EQ(navigator.sheetCount(), c.closes ? 0 : 1);
        EXPECT_EQ(asked, c.confirmAnswer ? 1 : 0);
        // A sheet that stayed is closed by hand with 1. That completes its task, and the value
        // proves that the refused dismissal had not already completed it.
        if (!c.closes)
            navigator.finish(navigator.topSheetContent(), 1);
        EXPECT_EQ(runTask(std::move(result)).value_or(9), c.closes ? std::nullopt : std::optional<int>(1));
        // The overlay is looked up by name, so the loop waits for this one to disappear. Otherwise
        // the next case's findChild could return the old overlay and send the key to it.
        waitUntil([&] { return navigator.findChildren<QWidget *>(u"SheetOverlay"_s).isEmpty(); }, 1s);
    }
}

TEST_F(NavigatorTest, TapOnTheDimLayerDismissesAndSnackBarHidesAfterItsTime)
{
    auto result = navigator.showSheet<int>(new QLabel(u"small"_s));
    QWidget *overlay = navigator.findChild<QWidget *>(u"SheetOverlay"_s);
    ASSERT_TRUE(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(200, 20)); // well above the panel
    EXPECT_EQ(runTask(std::move(result)).value_or(9), std::nullopt);

    navigator.showSnackBar(u"Saved"_s);
    EXPECT_EQ(navigator.snackBarText(), u"Saved"_s);
    EXPECT_TRUE(waitUntil([&] { return navigator.snackBarText().isEmpty(); }, 2s));
}

TEST_F(NavigatorTest, CentredDialogSitsInTheMiddleAtItsShareOfTheWidth)
{
    auto *content = new QLabel(u"dialog"_s);
    content->setMinimumHeight(200);
    SheetOptions options;
    options.placement = tolvane::engine::SheetPlacement::Centre;
    options.widthShare = 0.8;
    options.maxHeightShare = 0.5;
    navigator.openSheet(content, options);
    QWidget *panel = content->parentWidget();
    ASSERT_TRUE(panel);
    // 0.8 of the navigator's width of 430 is 344.
    EXPECT_EQ(panel->width(), 344);
    EXPECT_EQ(panel->geometry().center().x(), navigator.rect().center().x());
    // One pixel of slack allows for rounding when the panel's height or the space around it is
    // odd.
    EXPECT_NEAR(panel->geometry().center().y(), navigator.rect().center().y(), 1);
    EXPECT_LE(panel->height(), 450);

    content->setMinimumHeight(800); // taller than allowed: capped
    navigator.resize(430, 900);
    // The call before this repeats the present size, which changes nothing. Going from 430 to 431
    // is a real resize, so the new minimum height of 800 has to meet the cap of half of 900 again.
    navigator.resize(431, 900);
    EXPECT_LE(panel->height(), 450);

    navigator.showSnackBar(u"Checked"_s, std::nullopt, QColor(0x38, 0x8e, 0x3c));
    EXPECT_EQ(navigator.snackBarColor(), QColor(0x38, 0x8e, 0x3c));
    // Shown directly after a coloured message, so this also proves that a given colour does not
    // carry over to the next snack bar.
    navigator.showSnackBar(u"Plain"_s);
    EXPECT_EQ(navigator.snackBarColor(), QColor(0x32, 0x32, 0x32));
}

TEST_F(NavigatorTest, ASnackShownAsAFormClosesStaysAboveThePageThatRemains)
{
    // A form tells its outcome and closes at once: the page under it becomes current and must not cover the bar.
    auto *form = new QLabel(u"form"_s);
    auto closed = navigator.push<int>(form, u"/form"_s);
    // The order matters: the message is shown while the form is still on top, and closing the form
    // then brings another page forward under a bar that already exists.
    navigator.showSnackBar(u"Offer sent"_s);
    navigator.finish(form, 1);
    QCoreApplication::processEvents();
    auto *bar = navigator.findChild<QLabel *>(u"SnackBar"_s);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(drawnOnTop(navigator, bar->geometry().center()), bar) << "the remaining page is drawn over the snack bar";

    // The same when a page opens over a bar on show.
    navigator.pushPage(new QLabel(u"next"_s), u"/next"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawnOnTop(navigator, bar->geometry().center()), bar);
    // The outcome is of no interest here; running the task only lets it complete before the test
    // ends.
    Q_UNUSED(runTask(std::move(closed)));
}

TEST_F(NavigatorTest, ASnackStandsAboveTheTabBarOfThePageOnShowAndLeavesItsTapsToIt)
{
    // A page with a bottom tab bar, as the home shell has.
    auto *shell = new QWidget;
    auto *column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the tabs to the bottom edge. With no margins and a fixed height of 60 in
    // a window of 900, they begin at y 840.
    column->addStretch(1);
    auto *tabs = new QPushButton(u"Farm"_s);
    tabs->setFixedHeight(60);
    column->addWidget(tabs);
    navigator.setRoot(shell, u"/home"_s);
    // Lets pending layout work run, so that the tabs have their final place before the snack bar
    // is positioned against them.
    QCoreApplication::processEvents();
    navigator.keepSnackBarsAbove(tabs);

    navigator.showSnackBar(u"Saved"_s, 30s); // it stays through the whole test
    QCoreApplication::processEvents();
    ASSERT_FALSE(navigator.snackBarGeometry().isEmpty());
    // The tabs are nested in the shell, so their position is mapped to the navigator's
    // coordinates, the ones snackBarGeometry is compared in.
    const int tabsTop = tabs->mapTo(&navigator, QPoint(0, 0)).y();
    EXPECT_LE(navigator.snackBarGeometry().bottom(), tabsTop);
    // A tap on the tabs reaches them while the message shows.
    QSignalSpy taps(tabs, &QPushButton::clicked);
    // The target is looked up with childAt instead of being clicked directly, so anything that
    // covered the tabs and took taps would be hit in their place.
    QTest::mouseClick(navigator.childAt(tabs->mapTo(&navigator, tabs->rect().center())), Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);

    // Over a sheet, and on a page without the bar, the message goes to the bottom again.
    auto sheet = navigator.showSheet<int>(new QLabel(u"sheet"_s));
    QCoreApplication::processEvents();
    // QRect::bottom is the last row inside the rectangle, hence the extra 1: with a height of 900
    // and a margin of 16 the bar ends at row 883.
    EXPECT_EQ(navigator.snackBarGeometry().bottom(), navigator.height() - 16 - 1);
    navigator.finish(navigator.topSheetContent());
    Q_UNUSED(runTask(std::move(sheet)));
    // The same message moves back above the tabs once the sheet is gone; it is not shown anew.
    EXPECT_LE(navigator.snackBarGeometry().bottom(), tabsTop);
    navigator.pushPage(new QLabel(u"details"_s), u"/details"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator.snackBarGeometry().bottom(), navigator.height() - 16 - 1);
    navigator.pop();
    QCoreApplication::processEvents();
    EXPECT_LE(navigator.snackBarGeometry().bottom(), tabsTop);
}

TEST_F(NavigatorTest, ASnackLeavesTapsToWhatLiesUnderItButItsOwnAction)
{
    // A page whose whole face is one button, so the bar always lies over it.
    auto *under = new QPushButton(u"Under"_s);
    navigator.setRoot(under, u"/home"_s);
    QCoreApplication::processEvents();
    // The action's callback captures this counter by reference, and it must stay 0 until the
    // action itself is tapped.
    int actions = 0;
    navigator.showSnackBar(u"Saved"_s, 30s, std::nullopt, Navigator::SnackAction{u"Undo"_s, [&] { ++actions; }});
    QCoreApplication::processEvents();
    const QRect bar = navigator.snackBarGeometry();
    ASSERT_FALSE(bar.isEmpty());
    QPushButton *action = navigator.snackBarAction();
    ASSERT_NE(action, nullptr);

    QSignalSpy taps(under, &QPushButton::clicked);
    struct Case {
        const char *where;
        QPoint at;
    };
    // Eight pixels left of the action at half its height: still on the bar, but outside the only
    // part of it that may take a tap.
    const QPoint textEnd = action->mapTo(&navigator, QPoint(0, action->height() / 2)) - QPoint(8, 0);
    for (const Case &c : {Case{"the text's start", QPoint(bar.left() + 4, bar.center().y())},
                          Case{"just before the action", textEnd}, Case{"the bar's top edge", QPoint(bar.center().x() - 40, bar.top())}}) {
        const int before = int(taps.count());
        QWidget *target = navigator.childAt(c.at);
        ASSERT_NE(target, nullptr) << c.where;
        // The points are in the navigator's coordinates while mouseClick expects the target's own,
        // so the point is mapped back before the click.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&navigator, c.at));
        EXPECT_EQ(taps.count(), before + 1) << "a tap on " << c.where << " is lost to the snack bar";
        EXPECT_FALSE(navigator.snackBarGeometry().isEmpty()) << "a tap through the bar leaves it on show";
    }
    EXPECT_EQ(actions, 0);

    // Its action still takes its own tap, and only that one.
    const QPoint onAction = action->mapTo(&navigator, action->rect().center());
    // At the action's centre childAt has to find the action, although everywhere else on the bar
    // it finds what lies beneath.
    ASSERT_EQ(navigator.childAt(onAction), action);
    const int before = int(taps.count());
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(taps.count(), before);
    // Using the action also takes the message away, and snackBarAction then returns null, so the
    // pointer obtained earlier must not be used any more.
    EXPECT_TRUE(navigator.snackBarGeometry().isEmpty());
    EXPECT_EQ(navigator.snackBarAction(), nullptr);
}

TEST_F(NavigatorTest, APageOpenedFromASheetLiesAboveItAndTheSheetReturnsWhenItCloses)
{
    // A sheet of tiles (the reports sheet) opens a page (a screen, or its access-denied page): the page shows
    // on top, the sheet waits under it and comes back when the page is closed.
    auto *tiles = new QLabel(u"tiles"_s);
    auto sheet = navigator.showSheet<int>(tiles);
    auto *denied = new QLabel(u"access denied"_s);
    auto page = navigator.push<int>(denied);
    QCoreApplication::processEvents();
    // A low point, at (215, 860) in the 430 by 900 window, where a sheet at the bottom would show
    // if it were drawn above the page.
    const QPoint middle(navigator.width() / 2, navigator.height() - 40);
    EXPECT_EQ(drawnOnTop(navigator, middle), denied) << "the page is drawn above the sheet that opened it";
    EXPECT_TRUE(navigator.isCurrent(denied));
    EXPECT_FALSE(navigator.isCurrent(tiles));
    EXPECT_FALSE(tiles->isVisible());
    // The hidden sheet still counts as open; only its visibility changes while the page lies over
    // it.
    EXPECT_EQ(navigator.sheetCount(), 1);

    // A sheet opened over the page shows over it and closes with it.
    auto *detail = new QLabel(u"detail"_s);
    auto over = navigator.showSheet<int>(detail);
    EXPECT_TRUE(navigator.isCurrent(detail));
    // The pop applies to the page and not to the sheet lying over it: the page's opener receives 5
    // and the sheet's opener receives nothing.
    navigator.pop(5);
    EXPECT_EQ(runTask(std::move(page)).value_or(std::nullopt), std::optional<int>(5));
    EXPECT_EQ(runTask(std::move(over)).value_or(7), std::nullopt);
    // What remains is the sheet of tiles that was open before the page was pushed. Only the sheet
    // opened on top of the page went with it.
    EXPECT_EQ(navigator.sheetCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tiles->isVisible()) << "the sheet shows again over the page it was opened on";
    EXPECT_TRUE(navigator.isCurrent(tiles));

    navigator.finish(tiles, 1);
    EXPECT_EQ(runTask(std::move(sheet)).value_or(std::nullopt), std::optional<int>(1));

    // Closing the page a sheet was opened over closes the sheet with it.
    auto *form = new QLabel(u"form"_s);
    auto formPage = navigator.push<int>(form);
    auto picker = navigator.showSheet<int>(new QLabel(u"picker"_s));
    // Finishing the form names a page that is not current, because the picker lies over it. The
    // form still gets its 3, and the picker's task completes empty instead of waiting for a sheet
    // that is gone.
    navigator.finish(form, 3);
    EXPECT_EQ(runTask(std::move(formPage)).value_or(std::nullopt), std::optional<int>(3));
    EXPECT_EQ(runTask(std::move(picker)).value_or(7), std::nullopt);
    EXPECT_EQ(navigator.sheetCount(), 0);
    EXPECT_TRUE(navigator.isCurrent(navigator.currentPage()));
}
