// A tab's icon and label stand together in the middle of the tab, the icon first in the reading direction, in
// both directions (a style sheet's tabs put them at opposite ends right to left).
#include "ui/icontabbar.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::ui::IconTabBar;
using tolvane::ui::placeIconBesideLabel;

namespace {

TEST(IconTabBar, TheIconStandsBeforeItsLabelInTheReadingDirectionBothCentred)
{
    const QRect area(10, 0, 200, 40);
    const struct {
        Qt::LayoutDirection direction;
        int labelWidth;
        QRect icon, label;
    } cases[] = {
        // 18 + 6 + 60 = 84 wide, from 10 + (200 - 84) / 2 = 68
        {Qt::LeftToRight, 60, QRect(68, 11, 18, 18), QRect(92, 0, 60, 40)},
        {Qt::RightToLeft, 60, QRect(134, 11, 18, 18), QRect(68, 0, 60, 40)},
        // a label too long keeps the icon whole and takes what is left
        {Qt::LeftToRight, 500, QRect(10, 11, 18, 18), QRect(34, 0, 176, 40)},
        {Qt::RightToLeft, 500, QRect(192, 11, 18, 18), QRect(10, 0, 176, 40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.direction) << " " << c.labelWidth);
        const auto placed = placeIconBesideLabel(area, 18, c.labelWidth, 6, c.direction);
        EXPECT_EQ(placed.icon, c.icon);
        EXPECT_EQ(placed.label, c.label);
    }
}

/// The first and last column of `image` where anything but the background is drawn.
std::pair<int, int> drawnColumns(const QImage &image)
{
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height() - 3; ++y) // above the current tab's line
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != Qt::white) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(IconTabBar, RightToLeftThePairStaysTogetherInTheMiddleOfTheTab)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        IconTabBar bar(Qt::darkGreen, Qt::gray);
        bar.setLayoutDirection(direction);
        bar.addIconTab(u"mail"_s, u"Offers"_s);
        bar.resize(400, bar.sizeHint().height());
        bar.setAutoFillBackground(true);
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, Qt::white);
        bar.setPalette(palette);
        const QImage image = bar.grab().toImage();
        const auto [first, last] = drawnColumns(image);
        ASSERT_LT(first, last);
        // Icon and label together are about 18 + 6 + a word: far from either end of the 400 wide tab.
        EXPECT_GT(first, 120);
        EXPECT_LT(last, 280);
        EXPECT_NEAR((first + last) / 2.0, 200.0, 20.0); // the glyph is narrower than its box
    }
}

} // namespace
