/*
 * Converts between geographic points and Web Mercator world pixels, and builds tile addresses.
 * World pixels start at the north-west corner, grow east and south, and double in range with each
 * zoom level.
 */
#include "maps/tilemath.h"

#include <QtCore/QHashFunctions>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace {
constexpr double kEarthRadius = 6378137.0;

double worldSize(double zoom)
{
    return kTileSize * std::pow(2.0, zoom);
}
} // namespace

QPointF worldPixel(const GeoPoint &point, double zoom)
{
    const double size = worldSize(zoom);
    // At a pole sinLat would be 1 or -1 and the logarithm below infinite, so latitudes beyond the
    // limit land on the map's edge.
    const double latitude = std::clamp(point.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double sinLat = std::sin(latitude * std::numbers::pi / 180.0);
    const double x = (point.longitude + 180.0) / 360.0 * size;
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * size;
    return {x, y};
}

GeoPoint geoPoint(const QPointF &pixel, double zoom)
{
    const double size = worldSize(zoom);
    double longitude = pixel.x() / size * 360.0 - 180.0;
    // Wraps into -180 up to but not including 180: 190 becomes 370, then 10, then -170. fmod keeps
    // the sign, hence the correction for negative results.
    longitude = std::fmod(longitude + 180.0, 360.0);
    if (longitude < 0)
        longitude += 360.0;
    longitude -= 180.0;
    // n runs from pi at the top edge through 0 at the equator to -pi at the bottom.
    const double n = std::numbers::pi - 2.0 * std::numbers::pi * pixel.y() / size;
    const double latitude = 180.0 / std::numbers::pi * std::atan(std::sinh(n));
    return {latitude, longitude};
}

double metresPerPixel(double latitude, double zoom)
{
    // Mercator stretches with latitude, so a pixel covers about 156543 m on the equator at zoom 0
    // and half that at 60 degrees.
    return std::cos(latitude * std::numbers::pi / 180.0) * 2 * std::numbers::pi * kEarthRadius / worldSize(zoom);
}

size_t qHash(const TileKey &key, size_t seed)
{
    return qHashMulti(seed, key.zoom, key.x, key.y);
}

QString TileSource::tileUrl(const TileKey &key) const
{
    QString url = urlTemplate;
    url.replace(u"{z}"_s, QString::number(key.zoom));
    url.replace(u"{x}"_s, QString::number(key.x));
    url.replace(u"{y}"_s, QString::number(key.y));
    if (url.contains(u"{s}"_s)) {
        // The choice depends only on the key, so a tile keeps the same URL and can be found in the
        // disk cache again. With three subdomains, x = 5 and y = 3 give 8 % 3 = 2, the third.
        const QString label = subdomains.isEmpty()
                                  ? QString()
                                  : subdomains.at(static_cast<qsizetype>((key.x + key.y) % subdomains.size()));
        url.replace(u"{s}"_s, label);
    }
    return url;
}

QString tileUserAgent(const QString &applicationId)
{
    return u"TolvaneTileLayer/1.0 (%1)"_s.arg(applicationId);
}

} // namespace tolvane::maps
