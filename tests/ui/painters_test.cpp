/*
 * Paints the custom painters into small transparent images and checks single pixels for colour and
 * opacity. Each test builds a painter from plain values, passes it to render() and reads the
 * returned image, with blank() and near() as the comparisons. The sample points are worked out
 * from the geometry the painters are expected to use, so a changed margin, radius or drawing order
 * shows up as a wrong pixel.
 */
#include "ui/painters.h"

#include "engine/widgets/look.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::ui;

namespace {

// Takes any type with a const paint(QPainter &, QSizeF). One logical unit is one pixel here, so a
// painter's coordinates can be read as pixel positions.
template<typename Painter>
QImage render(const Painter &painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the alpha checks would read
    // arbitrary values.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    p.end();
    return image;
}

bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

/// Whether two colours match within a small tolerance per channel (anti-aliasing, premultiplication).
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

const QColor Teal(0x00, 0x96, 0x88);

} // namespace

TEST(ProgressRingPainterTest, ArcGradientTrackAndEndDot)
{
    // A quarter: the arc runs from 12 to 3 o'clock; the 12 o'clock end is faint, the dot sits at 3 o'clock.
    const QImage image = render(ProgressRingPainter{0.25, Teal, Qt::white}, QSize(100, 100));
    // With r at half the width less 4, the ring passes through the pixels (50, 4), (96, 50), (50,
    // 96) and (4, 50).
    const QPointF centre(50, 50);
    const double r = 46;
    // Sampled 8 px to the right of 12 o'clock, about 10 degrees into the arc, so that the pixel
    // lies on the arc and not on its starting edge.
    const QColor at12 = image.pixelColor(QPointF(centre.x() + 8, centre.y() - r).toPoint());
    const QColor at3 = image.pixelColor(QPointF(centre.x() + r, centre.y()).toPoint());
    const QColor at6 = image.pixelColor(QPointF(centre.x(), centre.y() + r).toPoint());
    const QColor at9 = image.pixelColor(QPointF(centre.x() - r, centre.y()).toPoint());
    EXPECT_TRUE(near(at3, Teal)) << "the end dot in the full colour";
    // Over the 10 % track: about 28 % of the colour just past 12 o'clock.
    EXPECT_NEAR(at12.alphaF(), 0.28 + 0.1 * 0.72, 0.05) << "the start of the arc is faint";
    EXPECT_TRUE(near(at6, QColor(255, 255, 255, 26), 3)) << "past the arc only the track shows";
    EXPECT_TRUE(near(at9, QColor(255, 255, 255, 26), 3));
    EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0) << "the middle stays empty";

    // Three quarters: the arc at 6 o'clock is about three quarters opaque.
    const QImage most = render(ProgressRingPainter{0.8, Teal, Qt::white}, QSize(100, 100));
    // The arc's 0.75 lies over the 10 % track, of which a quarter shows through: 0.775 in all.
    EXPECT_NEAR(most.pixelColor(QPointF(centre.x(), centre.y() + r).toPoint()).alphaF(), 0.75 + 0.1 * 0.25, 0.05);
}

TEST(ProgressRingPainterTest, AtZeroOnlyTrackAndDotAtTwelveAndTheWidthSetsTheSize)
{
    const QImage zero = render(ProgressRingPainter{0, Teal, Qt::white}, QSize(100, 100));
    EXPECT_TRUE(near(zero.pixelColor(50, 4), Teal)) << "the dot at 12 o'clock";
    EXPECT_TRUE(near(zero.pixelColor(96, 50), QColor(255, 255, 255, 26), 3)) << "the track at 3 o'clock";

    // Wider than high: centred vertically, radius from the width, so the ring runs past the top and bottom.
    const QImage wide = render(ProgressRingPainter{0.25, Teal, Qt::white}, QSize(200, 100));
    // Here r is 200 / 2 - 4 = 96, so the dot's centre is at x = 100 + 96 = 196.
    EXPECT_TRUE(near(wide.pixelColor(196, 50), Teal)) << "dot at (w/2 + r, h/2) with r = w/2 - 4";
    EXPECT_EQ(wide.pixelColor(100, 50).alpha(), 0);
}

TEST(BorderHighlightPainterTest, NothingAtZeroNorPastTheRealOutline)
{
    EXPECT_TRUE(blank(render(BorderHighlightPainter{0, Teal}, QSize(120, 40))));
    // With the perimeter estimated at 2 * (120 + 40) = 320 and a half-length of 24, the segment
    // would end near 343.7, and nothing is drawn rather than a clipped piece. At 0.5 it runs from
    // 136 to 184, well inside.
    EXPECT_TRUE(blank(render(BorderHighlightPainter{0.999, Teal}, QSize(120, 40))))
        << "the segment's end lies beyond the outline's real length";
    EXPECT_FALSE(blank(render(BorderHighlightPainter{0.5, Teal}, QSize(120, 40))));
}

TEST(BorderHighlightPainterTest, ASmallProgressStartsAtTheOutlineStartAndIsShorterThanTheWholeSegment)
{
    // Perimeter estimate 320, half-length 24: at 0.02 the segment runs from 0 to 30.4 along the top edge.
    const QImage image = render(BorderHighlightPainter{0.02, Teal}, QSize(120, 40));
    // Without any ink first stays -1, which fails the lower bound below.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, 0).alpha() > 0 || image.pixelColor(x, 1).alpha() > 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    EXPECT_GE(first, 4);
    EXPECT_LE(first, 8) << "starts at the outline's start, just after the top-left corner";
    EXPECT_LT(last - first, 48) << "shorter than 2 L";
    EXPECT_GT(last - first, 20);
    for (int y = 8; y < 40; ++y)
        EXPECT_EQ(image.pixelColor(119, y).alpha(), 0) << "nothing on the right edge yet";
    // A new colour at the same progress asks for no repaint. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_FALSE((BorderHighlightPainter{0.3, Teal}.shouldRepaint(BorderHighlightPainter{0.3, Qt::red})));
    EXPECT_TRUE((BorderHighlightPainter{0.3, Teal}.shouldRepaint(BorderHighlightPainter{0.4, Teal})));
}

TEST(FarmBuildingPainterTest, PartsInTheirColours)
{
    const QImage image = render(FarmBuildingPainter{}, QSize(400, 400));
    struct Probe {
        double x, y;
        QColor colour;
        const char *part;
    };
    // Positions are fractions of the image's side. Where parts overlap, the expected colour is
    // that of the part on top, so the table also checks the drawing order.
    const Probe probes[] = {
        {0.32, 0.45, engine::look::Red700, "wall"},
        {0.5, 0.3, QColor(155, 98, 85), "roof"},
        {0.47, 0.72, engine::look::Brown900, "door"},
        {0.56, 0.787, engine::look::Amber, "door knob, beside the post and above the rail that cross it"},
        {0.55, 0.8, engine::look::Brown300, "the fence is drawn last, over the door"},
        {0.34, 0.59, engine::look::LightBlue200, "window"},
        {0.5, 0.98, engine::look::Green600, "ground"},
        {0.12, 0.8, engine::look::Brown300, "fence rail"},
        {0.05, 0.77, engine::look::Brown300, "fence post"},
        {0.5, 0.05, QColor(0, 0, 0, 0), "sky"},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(image.pixelColor(int(p.x * 400), int(p.y * 400)), p.colour))
            << p.part << ": " << image.pixelColor(int(p.x * 400), int(p.y * 400)).name(QColor::HexArgb).toStdString();
}

TEST(OfflineMapPainterTest, GridAndShapeOutlines)
{
    const QImage image = render(OfflineMapPainter{}, QSize(160, 160));
    // A 1 px line on a pixel edge shares its ink between the two pixels beside it.
    EXPECT_NEAR(image.pixelColor(19, 110).alphaF() + image.pixelColor(20, 110).alphaF(), 0.3, 0.08)
        << "grid line at w/8";
    EXPECT_EQ(image.pixelColor(30, 110).alpha(), 0) << "between the lines";
    // The threshold of 60 is above what a grid line alone would leave: its 0.3 split over two
    // pixels is about 38 of 255 each.
    EXPECT_GT(image.pixelColor(int(0.25 * 160), int(0.15 * 160)).alpha(), 60) << "a corner of the first shape";
    EXPECT_EQ(image.pixelColor(int(0.27 * 160), int(0.3 * 160)).alpha(), 0) << "shapes are outlines only";
}
