/*
 * Shows a pannable, zoomable tile map with circles and markers on top. The whole view follows from
 * m_centre, m_zoom and the widget size: topLeftWorldPixel() derives the corner from them, and
 * painting, hit testing and tile selection all measure from that corner. A change of view updates
 * the centre or zoom, asks the loader for the visible tiles and schedules a repaint; painting
 * draws whatever is already in memory, and tileReady triggers another repaint when more arrives.
 * viewChanged follows each finished move, but during a drag it waits for the button's release.
 */
#include "maps/screens/tilemapview.h"

#include "engine/widgets/look.h"
#include "maps/screens/tileloader.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace look = engine::look;

namespace {
/// How far the pointer may move for a press to still count as a tap.
constexpr double kTapSlop = 6;
constexpr int kWheelNotch = 120;

} // namespace

QToolButton *mapOverlayButton(const QString &icon, const QString &name, int side, bool round, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(look::icon(icon, 20, QColor(0x42, 0x42, 0x42)));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    // Half the side as corner radius makes the square a circle: a side of 40 gives a radius of 20.
    button->setStyleSheet(round ? u"QToolButton { background:#ffffff; border:none; border-radius:%1px; }"_s.arg(side / 2)
                                : u"QToolButton { background:#ffffff; border:1px solid #cccccc; border-radius:6px; }"_s);
    return button;
}

TileMapView::TileMapView(TileLoader *loader, GeoPoint centre, int zoom, QWidget *parent)
    : QWidget(parent), m_loader(loader), m_centre(centre), m_zoom(zoom)
{
    setObjectName(u"tileMapView"_s);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(100, 100);
    m_zoomIn = mapOverlayButton(u"add"_s, u"zoomIn"_s, 34, false, this);
    m_zoomOut = mapOverlayButton(u"remove"_s, u"zoomOut"_s, 34, false, this);
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomAround(m_zoom + 1, rect().center()); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomAround(m_zoom - 1, rect().center()); });
    // The loader is not owned and is read on every paint, so it must outlive the view. A tile of a
    // level the view has left is not drawn, so it needs no repaint.
    connect(m_loader, &TileLoader::tileReady, this, [this](const TileKey &key) {
        if (key.zoom == m_zoom)
            update();
    });
}

TileMapView::~TileMapView() = default;

void TileMapView::setZoomLimits(int minimum, int maximum)
{
    m_minZoom = minimum;
    // std::clamp needs its lower bound not to exceed its upper one, so limits of 5 and 3 become 5
    // and 5. The moveTo() below brings the current zoom inside the new limits and emits
    // viewChanged even when nothing moved.
    m_maxZoom = std::max(minimum, maximum);
    moveTo(m_centre, m_zoom);
}

void TileMapView::moveTo(GeoPoint point, int zoom)
{
    m_centre = point;
    m_zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
    requestTiles();
    update();
    Q_EMIT viewChanged();
}

void TileMapView::setMarkers(std::vector<MapMarker> markers)
{
    m_markers = std::move(markers);
    update();
}

void TileMapView::setCircles(std::vector<MapCircle> circles)
{
    m_circles = std::move(circles);
    update();
}

void TileMapView::setZoomButtonsVisible(bool visible)
{
    m_zoomIn->setVisible(visible);
    m_zoomOut->setVisible(visible);
}

QPointF TileMapView::topLeftWorldPixel() const
{
    // The corner may lie outside the world. At zoom 1 the world is 512 pixels wide; centred on
    // longitude 0 (x = 256) in a widget 800 wide, the left edge is 256 - 400 = -144.
    return worldPixel(m_centre, m_zoom) - QPointF(width() / 2.0, height() / 2.0);
}

QPointF TileMapView::pixelOf(GeoPoint point) const
{
    return worldPixel(point, m_zoom) - topLeftWorldPixel();
}

GeoPoint TileMapView::pointAt(QPointF position) const
{
    return geoPoint(topLeftWorldPixel() + position, m_zoom);
}

QList<TileKey> TileMapView::visibleTiles() const
{
    const QPointF topLeft = topLeftWorldPixel();
    const qint64 side = tilesPerSide(m_zoom);
    // Rounding down, not towards zero, matters left of the world's edge: -144 / 256 is -0.56,
    // which has to give column -1. The right edge, 656 / 256 = 2.56, gives column 2.
    const qint64 firstX = qint64(std::floor(topLeft.x() / kTileSize));
    const qint64 lastX = qint64(std::floor((topLeft.x() + width()) / kTileSize));
    // Rows are cut to the world because the map repeats only sideways; above and below it the
    // background shows.
    const qint64 firstY = std::max<qint64>(0, qint64(std::floor(topLeft.y() / kTileSize)));
    const qint64 lastY = std::min<qint64>(side - 1, qint64(std::floor((topLeft.y() + height()) / kTileSize)));
    // Nearest the centre first, so the middle of the screen fills in first.
    const QPointF centre = worldPixel(m_centre, m_zoom) / kTileSize;
    QList<std::pair<double, TileKey>> keyed;
    for (qint64 y = firstY; y <= lastY; ++y) {
        for (qint64 x = firstX; x <= lastX; ++x) {
            // The remainder of a negative number is negative in C++, so the side is added before
            // the second remainder: with 2 tiles per side, column -1 becomes 1 and column 2
            // becomes 0.
            const qint64 wrapped = ((x % side) + side) % side;
            // Both points are in tile units; adding 0.5 measures from the middle of the tile
            // instead of its corner.
            const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            const TileKey key{m_zoom, wrapped, y};
            // A view wider than the world meets the same tile in several columns, such as -1 and 1
            // at zoom 1; it is requested once.
            if (std::none_of(keyed.cbegin(), keyed.cend(), [&](const auto &k) { return k.second == key; }))
                keyed.append({distance, key});
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<TileKey> keys;
    for (const auto &k : keyed)
        keys.append(k.second);
    return keys;
}

void TileMapView::requestTiles()
{
    if (width() > 0 && height() > 0)
        m_loader->want(visibleTiles());
}

void TileMapView::reloadTiles()
{
    requestTiles();
    update();
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xee, 0xee, 0xee));
    const QPointF topLeft = topLeftWorldPixel();
    const qint64 side = tilesPerSide(m_zoom);
    // The same range as in visibleTiles(), walked again because drawing needs the unwrapped column
    // for the position and the wrapped one only for the key. That is how one tile is drawn in each
    // repeat of the world.
    const qint64 firstX = qint64(std::floor(topLeft.x() / kTileSize));
    const qint64 lastX = qint64(std::floor((topLeft.x() + width()) / kTileSize));
    const qint64 firstY = std::max<qint64>(0, qint64(std::floor(topLeft.y() / kTileSize)));
    const qint64 lastY = std::min<qint64>(side - 1, qint64(std::floor((topLeft.y() + height()) / kTileSize)));
    for (qint64 y = firstY; y <= lastY; ++y) {
        for (qint64 x = firstX; x <= lastX; ++x) {
            const QImage tile = m_loader->tile(TileKey{m_zoom, ((x % side) + side) % side, y});
            const QPointF at(double(x * kTileSize) - topLeft.x(), double(y * kTileSize) - topLeft.y());
            // A tile not in memory leaves the grey background. Whole-pixel positions keep the
            // images from being resampled.
            if (!tile.isNull())
                painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), tile);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MapCircle &circle : m_circles) {
        // The scale is taken at the circle's own latitude: 1000 m at zoom 10 is about 6.5 pixels
        // on the equator and about 13 at 60 degrees.
        const double radius = circle.radiusMetres / metresPerPixel(circle.centre.latitude, m_zoom);
        const QPointF centre = pixelOf(circle.centre);
        // The widget's rectangle grown by the radius still accepts a circle whose centre is off
        // screen but whose edge reaches in.
        if (!QRectF(rect()).adjusted(-radius, -radius, radius, radius).contains(centre))
            continue;
        painter.setPen(QPen(circle.border, circle.borderWidth));
        painter.setBrush(circle.fill);
        painter.drawEllipse(centre, radius, radius);
    }
    for (const MapMarker &marker : m_markers) {
        const QSizeF size = marker.picture.deviceIndependentSize();
        const QPointF centre = pixelOf(marker.at);
        const QRectF box(centre - QPointF(size.width() / 2, size.height() / 2), size);
        if (box.intersects(rect()))
            painter.drawPixmap(box.topLeft(), marker.picture);
    }
}

int TileMapView::markerAt(QPointF position) const
{
    // Markers are painted in list order, so the last one lies on top; searching backwards finds
    // the one the user sees. The box matches the one painted, transparent corners included.
    for (int i = static_cast<int>(m_markers.size()) - 1; i >= 0; --i) {
        const MapMarker &marker = m_markers[static_cast<std::size_t>(i)];
        if (!marker.tappable)
            continue;
        const QSizeF size = marker.picture.deviceIndependentSize();
        const QPointF centre = pixelOf(marker.at);
        if (QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).contains(position))
            return i;
    }
    return -1;
}

void TileMapView::resizeEvent(QResizeEvent *)
{
    // The buttons sit 12 pixels from the right edge with a 6 pixel gap around the middle: at a
    // height of 400 the upper one spans 163 to 197 and the lower one starts at 203.
    m_zoomIn->move(width() - m_zoomIn->width() - 12, height() / 2 - m_zoomIn->height() - 3);
    m_zoomOut->move(width() - m_zoomOut->width() - 12, height() / 2 + 3);
    requestTiles();
    Q_EMIT viewChanged();
}

void TileMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press position stays fixed to measure the tap slop, while m_lastDrag advances with every
    // drag step.
    m_pressAt = event->position();
    m_lastDrag = event->position();
    m_dragging = false;
}

void TileMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragging && QLineF(m_pressAt, event->position()).length() > kTapSlop) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (!m_dragging)
        return;
    // m_lastDrag still holds the press position on the first step, so the map catches up with the
    // distance spent inside the slop.
    const QPointF delta = event->position() - m_lastDrag;
    m_lastDrag = event->position();
    // The content follows the pointer, so the centre moves the opposite way: dragging 10 pixels
    // right takes 10 from the centre's x.
    const QPointF centre = worldPixel(m_centre, m_zoom) - delta;
    m_centre = geoPoint(centre, m_zoom);
    update();
    requestTiles();
}

void TileMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        Q_EMIT viewChanged();
        // The release that ends a drag must not count as a tap as well.
        return;
    }
    const int marker = markerAt(event->position());
    if (marker >= 0)
        Q_EMIT markerTapped(marker);
    else
        Q_EMIT mapTapped(pointAt(event->position()));
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (markerAt(event->position()) < 0)
        zoomAround(m_zoom + 1, event->position());
}

void TileMapView::wheelEvent(QWheelEvent *event)
{
    // A touchpad sends many steps smaller than a wheel's notch: they add up until they make one. A turn the
    // other way starts the sum again, so a half step one way never takes away from the next notch.
    const int delta = event->angleDelta().y();
    if ((delta > 0 && m_wheelSum < 0) || (delta < 0 && m_wheelSum > 0))
        m_wheelSum = 0;
    m_wheelSum += delta;
    // Division towards zero works alike both ways: a sum of 150 gives one step and leaves 30, and
    // -150 gives minus one and leaves -30.
    const int steps = m_wheelSum / kWheelNotch;
    m_wheelSum -= steps * kWheelNotch;
    if (steps != 0)
        zoomAround(m_zoom + steps, event->position());
    event->accept();
}

void TileMapView::zoomAround(int zoom, QPointF anchor)
{
    zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
    if (zoom == m_zoom)
        return;
    // The point under the anchor stays under it.
    const GeoPoint fixed = pointAt(anchor);
    // The anchor must be converted to a point while m_zoom still holds the old level. Example: an
    // anchor 100 pixels right of a centre at x = 300 lies at 400; one level up that is 800, so the
    // new centre is 800 - 100 = 700.
    const QPointF fixedPixel = worldPixel(fixed, zoom);
    const QPointF centrePixel = fixedPixel - (anchor - QPointF(width() / 2.0, height() / 2.0));
    m_zoom = zoom;
    m_centre = geoPoint(centrePixel, zoom);
    requestTiles();
    update();
    Q_EMIT viewChanged();
}

} // namespace tolvane::maps
