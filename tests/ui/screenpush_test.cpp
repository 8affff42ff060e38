// Opening a full screen over the current one: the value it closes with, none for the back button, and the
// screen below keeps its state.
#include "ui/screenpush.h"

#include "support/core/coro.h"
#include "support/gui/screenfixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

// Two screen classes of their own meta-objects: the route names follow the class.
using FirstScreen = QLineEdit;
using SecondScreen = QLabel;

class ScreenPush : public test::ScreenFixture {};

TEST_F(ScreenPush, CompletesWithTheValueOrNoneAndNamesTheRouteAfterTheClass)
{
    // The screen is already on top when pushScreen returns; the task only delivers the value it
    // closes with.
    auto closedWithValue = ui::pushScreen<int>(home, new FirstScreen);
    EXPECT_EQ(navigator->currentRouteName(), u"QLineEdit"_s);
    navigator->pop(42);
    EXPECT_EQ(test::runTask(std::move(closedWithValue)), std::optional<std::optional<int>>(42));

    auto closedByBack = ui::pushScreen<int>(home, new FirstScreen);
    navigator->pop();
    // The outer optional comes from runTask, the inner one from the screen. std::in_place builds a
    // filled outer around an empty inner: the task finished, but without a value.
    EXPECT_EQ(test::runTask(std::move(closedByBack)), std::optional<std::optional<int>>(std::in_place));

    // A value of another type than the caller asked for counts as none, just like the back button.
    auto wrongType = ui::pushScreen<int>(home, new SecondScreen);
    EXPECT_EQ(navigator->currentRouteName(), u"QLabel"_s);
    navigator->pop(u"text"_s);
    EXPECT_EQ(test::runTask(std::move(wrongType)), std::optional<std::optional<int>>(std::in_place));

    // The dynamic form hands over whatever was popped as std::any, so the caller must cast to the
    // exact type.
    auto dynamic = ui::pushScreenDynamic(home, new SecondScreen);
    navigator->pop(u"any"_s);
    const std::optional<std::any> value = test::runTask(std::move(dynamic));
    ASSERT_TRUE(value);
    EXPECT_EQ(std::any_cast<QString>(*value), u"any"_s);
}

TEST_F(ScreenPush, ClosingTheUpperScreenReturnsToTheLowerWithItsState)
{
    auto *first = new FirstScreen;
    auto lower = ui::pushScreen<bool>(home, first);
    first->setText(u"typed"_s);
    auto upper = ui::pushScreen<bool>(first, new SecondScreen);
    // Three pages: home, the first screen and the second above it.
    EXPECT_EQ(navigator->depth(), 3);
    navigator->pop(true);
    EXPECT_EQ(test::runTask(std::move(upper)), std::optional<std::optional<bool>>(true));
    ASSERT_EQ(navigator->currentPage(), first);
    EXPECT_EQ(first->text(), u"typed"_s);
    navigator->pop();
    EXPECT_TRUE(test::runTask(std::move(lower)));
}

TEST_F(ScreenPush, WithoutANavigatorTheScreenIsDeletedAndNothingWaits)
{
    QWidget loose;
    // QPointer turns null when its widget is deleted, which makes the deletion visible here.
    QPointer<QWidget> screen = new SecondScreen;
    auto result = ui::pushScreen<int>(&loose, screen);
    EXPECT_EQ(test::runTask(std::move(result)), std::optional<std::optional<int>>(std::in_place));
    EXPECT_TRUE(screen.isNull());
}

} // namespace
