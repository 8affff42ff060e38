/*
 * Four painters draw with QPainter into a given size: a progress ring, a glowing segment that
 * travels round a rounded border, a farm building and a grid with map-like outlines. Positions
 * scale with the size, while pen widths are fixed. Nothing is kept between calls, and each `paint`
 * that gets as far as drawing brackets it with `save` and `restore`, so the caller's pen, brush
 * and render hints survive.
 */
#include "ui/painters.h"

#include "engine/widgets/look.h"

#include <QtGui/QConicalGradient>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvane::ui {

namespace {

QColor withOpacity(QColor colour, double opacity)
{
    // Replaces the colour's own alpha rather than multiplying it; the argument is a copy, so the
    // caller's colour stays as it was.
    colour.setAlphaF(opacity);
    return colour;
}

// The rounded rectangle's outline, clockwise from the end of the top-left corner.
QPainterPath roundedOutline(const QRectF &r, double radius)
{
    const double d = 2 * radius;
    QPainterPath path;
    path.moveTo(r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    // Each corner is a quarter of a circle in a square of side `d`. Qt counts angles
    // counter-clockwise from 3 o'clock, so the -90 sweep is what keeps the path clockwise. The
    // radius must not exceed half the shorter side, or the straight edges would run backwards.
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), r.bottom() - radius);
    path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    path.lineTo(r.left() + radius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    return path;
}

// The part of `path` from distance `start` to `end` along it, as a polyline fine enough for a stroke.
QPainterPath subPath(const QPainterPath &path, double start, double end)
{
    QPainterPath part;
    const double step = 0.5;
    part.moveTo(path.pointAtPercent(path.percentAtLength(start)));
    // Expects 0 <= start < end <= the path's length. The loop stops short of `end` and the last
    // line lands on it exactly: from 10 to 11.2 the points lie at 10, 10.5, 11 and 11.2.
    for (double d = start + step; d < end; d += step)
        part.lineTo(path.pointAtPercent(path.percentAtLength(d)));
    part.lineTo(path.pointAtPercent(path.percentAtLength(end)));
    return part;
}

} // namespace

void ProgressRingPainter::paint(QPainter &painter, QSizeF size) const
{
    constexpr double Pi = std::numbers::pi;
    const double w = size.width();
    const QPointF centre(w / 2, size.height() / 2);
    // The 4 is half the pen's width, which keeps the stroke inside the widget's width: a width of
    // 100 gives a radius of 46 and an outer edge at 50. Only the width sets the radius, so the
    // height should be at least as large.
    const double r = w / 2 - 4;
    if (r <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

    QPen track(withOpacity(trackBase, 0.1), 8, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);

    // The sweep runs clockwise from 9 o'clock; Qt's conical gradient runs counter-clockwise, so the stops are
    // mirrored.
    const double p = std::clamp(progress, 0.0, 1.0);
    // The gradient is fixed to the ring, not to the progress. Its faint end lies just clockwise of
    // 9 o'clock, so at 12 o'clock, where the arc starts, the position is 0.75 and the opacity
    // about 0.25.
    QConicalGradient sweep(centre, 180);
    sweep.setColorAt(0.0, withOpacity(colour, 1.0));
    sweep.setColorAt(1.0 - 0.6, withOpacity(colour, 0.6));
    sweep.setColorAt(1.0 - 0.2, withOpacity(colour, 0.2));
    sweep.setColorAt(1.0, withOpacity(colour, 0.05));
    if (p > 0) {
        painter.setPen(QPen(QBrush(sweep), 8, Qt::SolidLine, Qt::RoundCap));
        // `drawArc` takes sixteenths of a degree, with 90 at 12 o'clock and negative spans
        // clockwise. A progress of 0.25 gives a span of -1440, which ends at 3 o'clock.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(p * 360 * 16)));
    }

    // The dot marks the arc's end and is drawn at zero progress too. Since y grows downwards, a
    // growing angle runs clockwise like the arc: 0 gives the top, 0.25 gives 3 o'clock.
    const double theta = p * 2 * Pi - Pi / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(centre.x() + std::cos(theta) * r, centre.y() + std::sin(theta) * r), 5, 5);
    painter.restore();
}

bool ProgressRingPainter::shouldRepaint(const ProgressRingPainter &old) const
{
    return old.progress != progress || old.colour != colour || old.trackBase != trackBase;
}

void BorderHighlightPainter::paint(QPainter &painter, QSizeF size) const
{
    if (progress == 0)
        return;
    const double w = size.width();
    const double h = size.height();
    const QPainterPath outline = roundedOutline(QRectF(0, 0, w, h), 6);
    const double perimeter = 2 * (w + h);
    // The segment covers 15% of the perimeter, centred on the progress. At 200 by 100 the
    // perimeter is 600, so a progress of 0.5 spans 255 to 345; near 0 the clamp cuts off the part
    // before the start.
    const double half = 0.15 * perimeter / 2;
    const double start = std::clamp(progress * perimeter - half, 0.0, perimeter);
    const double end = std::clamp(progress * perimeter + half, 0.0, perimeter);
    // The corners make the real outline a little shorter than the estimate: near the end of a lap the
    // segment would run past it, so it is not drawn.
    const double length = outline.length();
    // At 200 by 100 the rounded corners shorten the outline to about 589.7, so the segment
    // vanishes once progress passes roughly 0.907. An empty size also ends here, as start and end
    // are both 0.
    if (length <= start || length < end || end <= start)
        return;
    const QPainterPath segment = subPath(outline, start, end);
    const QRectF box = segment.boundingRect();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow fades by horizontal position within the segment's box, not by distance along the
    // path.
    QLinearGradient glow(box.left(), 0, box.right(), 0);
    glow.setColorAt(0.0, withOpacity(colour, 0));
    glow.setColorAt(0.2, withOpacity(colour, 0.3));
    glow.setColorAt(0.4, withOpacity(colour, 0.9));
    glow.setColorAt(0.5, withOpacity(Qt::white, 0.9));
    glow.setColorAt(0.6, withOpacity(colour, 0.9));
    glow.setColorAt(0.8, withOpacity(colour, 0.3));
    glow.setColorAt(1.0, withOpacity(colour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(glow), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(segment);
    // A second, thinner pass over the same segment gives the glow a bright core.
    painter.setPen(QPen(withOpacity(Qt::white, 0.4), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(segment);
    painter.restore();
}

bool BorderHighlightPainter::shouldRepaint(const BorderHighlightPainter &old) const
{
    return old.progress != progress;
}

void FarmBuildingPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    // Coordinates are fractions of the size, so the building stretches with it. Later shapes cover
    // earlier ones, which makes the drawing order part of the picture.
    const auto at = [w, h](double x, double y) { return QPointF(x * w, y * h); };
    const auto box = [&at](double x1, double y1, double x2, double y2) { return QRectF(at(x1, y1), at(x2, y2)); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.fillRect(box(0.2, 0.4, 0.8, 0.95), engine::look::Red700);
    painter.setBrush(QColor(155, 98, 85));
    const QPointF roof[] = {at(0.1, 0.4), at(0.5, 0.1), at(0.9, 0.4)};
    painter.drawPolygon(roof, 3);
    painter.fillRect(box(0.4, 0.65, 0.6, 0.95), engine::look::Brown900);
    painter.setBrush(engine::look::Amber);
    // Both radii come from the width, so the knob stays round when width and height differ.
    painter.drawEllipse(at(0.55, 0.8), 0.02 * w, 0.02 * w);
    const QRectF windows[] = {box(0.25, 0.5, 0.37, 0.62), box(0.65, 0.5, 0.77, 0.62)};
    for (const QRectF &window : windows)
        painter.fillRect(window, engine::look::LightBlue200);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(engine::look::Brown900, 2));
    for (const QRectF &window : windows)
        painter.drawRect(window);
    painter.drawLine(at(0.25, 0.56), at(0.37, 0.56));
    painter.drawLine(at(0.31, 0.5), at(0.31, 0.62));
    painter.drawLine(at(0.65, 0.56), at(0.77, 0.56));
    painter.drawLine(at(0.71, 0.5), at(0.71, 0.62));

    painter.setPen(QPen(engine::look::Brown900, 1));
    for (int i = 0;; ++i) {
        const double x = 0.25 + 0.05 * i; // counted, so rounding never adds or drops a plank
        // Planks run from 0.25 to 0.75. The tolerance makes the twelfth, at 0.8, stop the loop
        // even if rounding puts it slightly below the wall's edge.
        if (x >= 0.8 - 1e-9)
            break;
        painter.drawLine(at(x, 0.4), at(x, 0.95));
    }

    painter.fillRect(box(0, 0.95, 1, 1), engine::look::Green600);

    painter.setPen(QPen(engine::look::Brown300, 3));
    painter.drawLine(at(0.05, 0.8), at(0.95, 0.8));
    painter.drawLine(at(0.05, 0.9), at(0.95, 0.9));
    for (int i = 0;; ++i) {
        const double x = 0.05 + 0.1 * i;
        // Here the end is included: ten posts from 0.05 to 0.95, with the tolerance guarding the
        // last one against rounding.
        if (x > 0.95 + 1e-9)
            break;
        painter.drawLine(at(x, 0.75), at(x, 0.95));
    }
    painter.restore();
}

void OfflineMapPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(engine::look::Grey, 0.3), 1));
    // Nine lines each way make eight equal cells, with the first and last on the edges.
    for (int i = 0; i <= 8; ++i) {
        painter.drawLine(QPointF(i * w / 8, 0), QPointF(i * w / 8, h));
        painter.drawLine(QPointF(0, i * h / 8), QPointF(w, i * h / 8));
    }
    painter.setPen(QPen(withOpacity(engine::look::Grey, 0.5), 2));
    painter.setBrush(Qt::NoBrush);
    const std::initializer_list<std::initializer_list<QPointF>> shapes{
        {{0.15, 0.2}, {0.25, 0.15}, {0.35, 0.25}, {0.3, 0.4}, {0.2, 0.45}},
        {{0.45, 0.15}, {0.55, 0.2}, {0.52, 0.35}, {0.48, 0.6}, {0.45, 0.5}},
        {{0.6, 0.15}, {0.8, 0.2}, {0.85, 0.35}, {0.75, 0.4}, {0.65, 0.25}},
    };
    for (const auto &shape : shapes) {
        QPolygonF polygon;
        for (const QPointF &p : shape)
            polygon << QPointF(p.x() * w, p.y() * h);
        // `drawPolygon` joins the last point to the first, so the shapes need not repeat their
        // starting point.
        painter.drawPolygon(polygon);
    }
    painter.restore();
}

} // namespace tolvane::ui
