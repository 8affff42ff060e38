// Arbitrary bytes as the geocoder's and the IP-location service's replies, and as a stored farm location:
// every reader answers with results or none, and never gives a point off the globe.
#include "maps/placesearch.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using namespace tolvane::maps;

namespace {

void checkPoint(const GeoPoint &point)
{
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude) || std::abs(point.latitude) > 90
        || std::abs(point.longitude) > 180)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::vector<PlaceResult> places = parseGeocoderReply(body, QStringLiteral("Nakuru"));
        for (const PlaceResult &place : places)
            checkPoint({place.latitude, place.longitude});
        (void)mergeNearbyPlaces(places);
    } catch (const std::runtime_error &) {
        // Not a list: the search says it failed.
    }
    (void)formatPlaceName(body);
    if (const std::optional<IpLocation> located = parseIpLocationReply(body)) {
        checkPoint(located->point);
        (void)located->address();
        (void)timeZoneForLongitude(located->point.longitude);
        (void)shortCoordinateText(located->point);
    }
    if (const std::optional<GeoPoint> stored = parseStoredLocation(QString::fromUtf8(body))) {
        checkPoint(*stored);
        (void)coordinateText(*stored);
    }
    return 0;
}
