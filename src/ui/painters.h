#pragma once

#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace tolvane::ui {

/// A circular progress ring sized by the canvas width: a faint track, a gradient arc clockwise from
/// 12 o'clock through `progress` (0 to 1) of the circle, and a dot at the arc's end.
struct ProgressRingPainter {
    double progress = 0;
    QColor colour;
    /// The theme's on-secondary colour; the track is drawn with it at 10 % opacity.
    QColor trackBase;
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ProgressRingPainter &old) const;
};

/// A short glowing segment at `progress` (0 to 1) of the way round the border of a rounded rectangle; drawn
/// with a repeating animation it travels clockwise from the top-left corner.
struct BorderHighlightPainter {
    double progress = 0;
    QColor colour;
    void paint(QPainter &painter, QSizeF size) const;
    /// Only a change of progress repaints, not a change of colour.
    bool shouldRepaint(const BorderHighlightPainter &old) const;
};

/// A barn with roof, door, windows, ground and fence.
struct FarmBuildingPainter {
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const FarmBuildingPainter &) const { return false; }
};

/// The placeholder of a map that cannot show: a light grid with three outlined land shapes.
struct OfflineMapPainter {
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const OfflineMapPainter &) const { return false; }
};

/// A widget that draws one of the painters over its whole area.
template<typename Painter>
class PainterView final : public QWidget {
public:
    explicit PainterView(Painter painter = {}, QWidget *parent = nullptr) : QWidget(parent), m_painter(std::move(painter))
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    const Painter &painter() const { return m_painter; }
    void setPainter(Painter painter)
    {
        const bool repaint = painter.shouldRepaint(m_painter);
        m_painter = std::move(painter);
        if (repaint)
            update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_painter.paint(painter, QSizeF(size()));
    }

private:
    Painter m_painter;
};

} // namespace tolvane::ui
