#pragma once

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Web Mercator (EPSG:3857) arithmetic of square 256-pixel tiles: where a latitude and longitude fall on the
// world map of a zoom level, and back.
namespace tolvane::maps {

/// A latitude and longitude in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

inline constexpr int kTileSize = 256;
/// The latitude Web Mercator stops at.
inline constexpr double kMaxMercatorLatitude = 85.05112878;

/// The point's position on the world map at `zoom` (fractional zooms allowed), in pixels from the top left.
QPointF worldPixel(const GeoPoint &point, double zoom);
/// The point at a world-map pixel; the longitude wraps into [-180, 180).
GeoPoint geoPoint(const QPointF &pixel, double zoom);
/// Metres on the ground per world-map pixel at `latitude`.
double metresPerPixel(double latitude, double zoom);
/// The number of tiles along one side at a whole zoom level.
inline qint64 tilesPerSide(int zoom)
{
    return qint64(1) << zoom;
}

/// One tile of a provider: zoom, column and row.
struct TileKey {
    int zoom = 0;
    qint64 x = 0;
    qint64 y = 0;
    bool operator==(const TileKey &) const = default;
};
size_t qHash(const TileKey &key, size_t seed = 0);

/// A map tile provider: its name and the URL template of its tiles.
struct TileSource {
    QString name;
    /// "{z}", "{x}", "{y}" and "{s}" are replaced per tile.
    QString urlTemplate;
    QStringList subdomains;

    /// The URL of one tile; "{s}" takes one of the subdomains, the same one for the same tile every time.
    QString tileUrl(const TileKey &key) const;
};

/// "<token> (<application id>)": the User-Agent of tile requests.
QString tileUserAgent(const QString &applicationId);

} // namespace tolvane::maps
