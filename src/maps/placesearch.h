#pragma once

#include "maps/tilemath.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <stdexcept>
#include <vector>

// Finding a farm's place: the address search's results and their merging, the IP location's reply, the time
// zone worked out from a longitude, and the coordinate text the farm design keeps.
namespace tolvane::maps {

/// One place the geocoder found.
struct PlaceResult {
    QString name;
    QString address;
    double latitude = 0;
    double longitude = 0;
    QString source = QStringLiteral("nominatim");
    QString type = QStringLiteral("place");
    double importance = 0;
    bool operator==(const PlaceResult &) const = default;
};

/// Metres between two points on the sphere of radius 6378137 m.
double haversineDistance(const GeoPoint &a, const GeoPoint &b);
/// At most one result per 1000 m: a later, more important result replaces the earlier one (and stands last).
std::vector<PlaceResult> mergeNearbyPlaces(const std::vector<PlaceResult> &results);
/// The short name of one reply object: city, state and country, or the display name's first, second and last
/// pieces; empty where the reply names no place (the screen words it).
QString formatPlaceName(const QByteArray &replyObjectJson);

/// A geocoder search that was refused or answered with something other than a list. No one reads its words: a
/// failed search shows no results.
class GeocoderFailure : public std::runtime_error {
public:
    GeocoderFailure() : std::runtime_error("geocoder search failed") {}
};

/// The results of a geocoder reply body (a JSON array), most important first; unreadable elements are skipped,
/// and so are coordinates that are not finite or out of range. Throws GeocoderFailure when the body is not
/// an array.
std::vector<PlaceResult> parseGeocoderReply(const QByteArray &body, const QString &query);
/// The geocoder request's address: "<base>/search?format=json&q=<query>&limit=10&addressdetails=1".
QUrl geocoderSearchUrl(const QUrl &base, const QString &query);

/// What the IP-location service said.
struct IpLocation {
    GeoPoint point;
    QString city;
    QString region;
    QString country;
    std::optional<QString> timezone;
    /// The present names joined by ", ".
    QString address() const;
};
/// Reads a reply body in either service's shape; none on a failure answer or without finite coordinates in range.
std::optional<IpLocation> parseIpLocationReply(const QByteArray &body);
/// "<base>/json/?fields=status,country,regionName,city,lat,lon,timezone".
QUrl ipLocationUrl(const QUrl &base);

/// "UTC+03:00", "UTC-05:00": the whole hours of longitude / 15, halves away from zero; none when not finite.
std::optional<QString> utcOffsetFromLongitude(double longitude);
/// `utcOffsetFromLongitude`, or "UTC".
QString timeZoneForLongitude(double longitude);
/// "6.524400, 3.379200".
QString coordinateText(const GeoPoint &point);
/// The shortest decimal forms that read back as the same numbers, a whole number keeping ".0": "6.4474, 3.3903".
QString shortCoordinateText(const GeoPoint &point);
/// The last two comma-separated numbers of a stored location as latitude and longitude; none when they are
/// missing, not numbers or out of range.
std::optional<GeoPoint> parseStoredLocation(const QString &location);
/// Whether a point can stand on the map: finite, latitude within ±90 and longitude within ±180.
bool isUsablePoint(const GeoPoint &point);

} // namespace tolvane::maps
