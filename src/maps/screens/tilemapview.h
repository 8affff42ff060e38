#pragma once

#include "maps/tilemath.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <vector>

class QToolButton;

namespace tolvane::maps {

class TileLoader;

/// A white button over a map (zoom, my location, layers): `side` pixels, a circle when `round`.
QToolButton *mapOverlayButton(const QString &icon, const QString &name, int side, bool round, QWidget *parent);

/// A picture standing on the map: its centre sits on `at`.
struct MapMarker {
    GeoPoint at;
    QPixmap picture;
    /// A marker that does not answer taps lets a tap on it reach the map (to move a point a short way).
    bool tappable = true;
};

/// A circle of a radius on the ground, so it grows and shrinks with the zoom.
struct MapCircle {
    GeoPoint centre;
    double radiusMetres = 0;
    QColor fill;
    QColor border;
    double borderWidth = 2;
};

/// A slippy map of 256-pixel Web Mercator tiles: drag to pan, the wheel, a double click or the +/- buttons to
/// zoom (whole levels, within the limits), markers that answer taps and circles in metres. The tiles come from
/// a `TileLoader`, which only fetches what is on screen.
class TileMapView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TileMapView)
public:
    TileMapView(TileLoader *loader, GeoPoint centre, int zoom, QWidget *parent = nullptr);
    ~TileMapView() override;

    void setZoomLimits(int minimum, int maximum);
    int zoom() const { return m_zoom; }
    GeoPoint centre() const { return m_centre; }
    /// Moves the view to centre `point` at `zoom` (clamped to the limits).
    void moveTo(GeoPoint point, int zoom);
    void setMarkers(std::vector<MapMarker> markers);
    void setCircles(std::vector<MapCircle> circles);
    const std::vector<MapMarker> &markers() const { return m_markers; }
    /// The index of the top tappable marker under `position` (widget pixels), or -1.
    int markerAt(QPointF position) const;
    /// Where `point` is drawn, in widget pixels.
    QPointF pixelOf(GeoPoint point) const;
    GeoPoint pointAt(QPointF position) const;
    /// The tiles the view shows now.
    QList<TileKey> visibleTiles() const;
    void setZoomButtonsVisible(bool visible);
    /// Asks the loader again for what is on screen (after its provider changed).
    void reloadTiles();

Q_SIGNALS:
    void markerTapped(int index);
    void mapTapped(const maps::GeoPoint &point);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void zoomAround(int zoom, QPointF anchor);
    void requestTiles();
    QPointF topLeftWorldPixel() const;

    TileLoader *m_loader;
    GeoPoint m_centre;
    int m_zoom;
    int m_minZoom = 1;
    int m_maxZoom = 19;
    std::vector<MapMarker> m_markers;
    std::vector<MapCircle> m_circles;
    QPointF m_pressAt;
    QPointF m_lastDrag;
    bool m_dragging = false;
    /// The wheel's turn not yet making a whole notch.
    int m_wheelSum = 0;
    QToolButton *m_zoomIn;
    QToolButton *m_zoomOut;
};

} // namespace tolvane::maps
