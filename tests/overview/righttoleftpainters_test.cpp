// Painted labels keep their piece at the reading side's start in a right-to-left language: an animal tile's id
// badge follows its title to the right, and the overview options button's icon leads its text from the right.
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewoptionsbutton.h"
#include "overview/screens/visualtiles.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using tolvane::overview::OverviewOptionsButton;
using tolvane::overview::OverviewTimings;
using tolvane::overview::VisualTile;

/// The first and last column of a nearly white, opaque pixel within rows [top, bottom); none when there is none.
std::optional<std::pair<int, int>> whiteColumns(const QImage &image, int top, int bottom)
{
    std::optional<std::pair<int, int>> found;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200 || c.red() < 235 || c.green() < 235 || c.blue() < 235)
                continue;
            found = found ? std::pair{std::min(found->first, x), std::max(found->second, x)} : std::pair{x, x};
        }
    return found;
}

/// `widget` painted over black (on a black parent), so that only its own white (text, digits) reads as white.
QImage rendered(QWidget &widget, Qt::LayoutDirection direction, QSize size)
{
    QWidget backdrop;
    QPalette dark = backdrop.palette();
    dark.setColor(QPalette::Window, Qt::black);
    backdrop.setPalette(dark);
    backdrop.setAutoFillBackground(true);
    backdrop.resize(size);
    backdrop.setLayoutDirection(direction);
    widget.setParent(&backdrop);
    widget.setGeometry(QRect(QPoint(0, 0), size));
    const QImage image = backdrop.grab().toImage();
    widget.setParent(nullptr);
    return image;
}

TEST(RightToLeftPainters, AnAnimalTilesIdBadgeSitsOnTheSideItsTitleStartsAt)
{
    const QSize size(160, 200);
    // The badge's row: below the silhouette and the title (titleSize = 200 / 9 = 22).
    const int top = size.height() - 1 - int(22 * 1.7);
    const int bottom = top + int(22 * 1.3);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        VisualTile tile(u"Animal"_s, 7, u"Cow"_s);
        const std::optional<std::pair<int, int>> digits = whiteColumns(rendered(tile, direction, size), top, bottom);
        ASSERT_TRUE(digits.has_value()) << int(direction);
        if (direction == Qt::LeftToRight)
            EXPECT_LT(digits->second, size.width() / 3);
        else
            EXPECT_GT(digits->first, size.width() * 2 / 3);
    }
}

TEST(RightToLeftPainters, TheOptionsButtonsTextFollowsItsIconFromTheReadingSide)
{
    const QSize size(320, 36);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        OverviewOptionsButton button(u"Options"_s, OverviewTimings{});
        const std::optional<std::pair<int, int>> text = whiteColumns(rendered(button, direction, size), 4, 32);
        ASSERT_TRUE(text.has_value()) << int(direction);
        // The text starts just past the icon, not at the far end of a wide button.
        if (direction == Qt::LeftToRight) {
            EXPECT_GE(text->first, 30);
            EXPECT_LT(text->first, 45);
        } else {
            EXPECT_LE(text->second, size.width() - 30);
            EXPECT_GT(text->second, size.width() - 45);
        }
    }
}

TEST(RightToLeftPainters, ASheetTitleBarsIconKeepsItsMarginOnTheStartSide)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(direction);
        std::unique_ptr<QWidget> bar(tolvane::overview::sheetTitleBar(u"Farm menu"_s, u"dashboard"_s));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        bar->setLayoutDirection(direction);
        bar->resize(600, 64);
        bar->layout()->activate();
        const QWidget *close = bar->findChild<QToolButton *>(u"SheetClose"_s);
        const QWidget *icon = nullptr;
        for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child != close && child->objectName() != u"SheetTitle"_s)
                icon = child;
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(close, nullptr);
        const auto fromStart = [&](const QWidget *w) {
            return direction == Qt::LeftToRight ? w->geometry().left() : bar->width() - 1 - w->geometry().right();
        };
        const auto fromEnd = [&](const QWidget *w) {
            return direction == Qt::LeftToRight ? bar->width() - 1 - w->geometry().right() : w->geometry().left();
        };
        EXPECT_EQ(fromStart(icon), 16) << int(direction);
        EXPECT_EQ(fromEnd(close), 8) << int(direction);
    }
}

} // namespace
