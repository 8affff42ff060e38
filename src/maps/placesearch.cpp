/*
 * Turns raw service replies and stored text into checked places and coordinates, and writes
 * coordinates back as text. JSON is parsed without exceptions, so a malformed body shows up as a
 * value of the wrong kind; after that, textMember throws on a member of the wrong type and the
 * public functions catch it. How failure is reported differs: a geocoder reply that is no array
 * throws, one bad element in it is dropped alone, and the IP and stored-location readers return
 * none. Coordinates from all three sources must pass isUsablePoint before they are returned.
 */
#include "maps/placesearch.h"


#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace {

/// A string member, none when absent or null; throws when it has another type.
std::optional<QString> textMember(const nlohmann::json &object, const char *name)
{
    // Absent and null are treated alike because both mean "not given". Another type throws
    // instead, which lets the caller give up on the whole object rather than show half of it.
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::runtime_error(name);
    return QString::fromStdString(it->get<std::string>());
}

/// A number written as a string ("6.52").
std::optional<double> numberText(const nlohmann::json &object, const char *name)
{
    // A JSON number is turned down here, as the coordinates are expected in quotes. Text that
    // reads as infinity or not-a-number can still come through, so callers check with
    // isUsablePoint.
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    bool ok = false;
    const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Takes at most one name from each group, in order of preference: with both "town" and "village"
// present only the town is used. If no group yields anything, the display name is cut down
// instead.
QString placeName(const nlohmann::json &reply)
{
    // A missing address, or one that is not an object, becomes an empty object, so the lookups
    // below find nothing and the display name is used.
    const nlohmann::json address = reply.contains("address") && reply["address"].is_object() ? reply["address"]
                                                                                              : nlohmann::json::object();
    QStringList parts;
    for (const auto &group : {std::vector<const char *>{"city", "town", "village"}, std::vector<const char *>{"state", "region"},
                              std::vector<const char *>{"country"}}) {
        for (const char *key : group) {
            if (std::optional<QString> part = textMember(address, key)) {
                parts.append(*part);
                break;
            }
        }
    }
    if (!parts.isEmpty())
        return parts.join(u", "_s);
    const QString display = textMember(reply, "display_name").value_or(QString());
    const QStringList pieces = display.split(u',');
    // With fewer than three pieces there is nothing to shorten, and reading the second and the
    // last would repeat or overrun, so the text is returned whole.
    if (pieces.size() < 3)
        return display;
    return pieces.first() + u", "_s + pieces.at(1) + u", "_s + pieces.last();
}

} // namespace

// Angles are converted to radians first, as the trigonometric functions need them. One degree of
// latitude comes out at about 111,319 m, so the 1000 m used for merging is roughly 0.009 degrees.
double haversineDistance(const GeoPoint &a, const GeoPoint &b)
{
    constexpr double pi = 3.141592653589793;
    const double lat1 = a.latitude * pi / 180, lat2 = b.latitude * pi / 180;
    const double dLat = lat2 - lat1, dLon = (b.longitude - a.longitude) * pi / 180;
    const double h = std::pow(std::sin(dLat / 2), 2) + std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLon / 2), 2);
    return 2 * 6378137.0 * std::asin(std::sqrt(h));
}

// Each result is compared with the first kept one closer than 1000 m. On equal importance the
// earlier stays: after a place of 0.5, a neighbour of 0.5 is dropped while one of 0.7 takes over
// and moves to the end. The output is therefore not always sorted by importance.
std::vector<PlaceResult> mergeNearbyPlaces(const std::vector<PlaceResult> &results)
{
    std::vector<PlaceResult> out;
    for (const PlaceResult &result : results) {
        const GeoPoint at{result.latitude, result.longitude};
        const auto near = std::find_if(out.begin(), out.end(), [&](const PlaceResult &kept) {
            return haversineDistance({kept.latitude, kept.longitude}, at) < 1000.0;
        });
        if (near == out.end()) {
            out.push_back(result);
        } else if (result.importance > near->importance) {
            out.erase(near);
            out.push_back(result);
        }
    }
    return out;
}

// Unparsable text and non-objects are replaced by an empty object, which yields an empty name; a
// member of the wrong type ends in the same empty result.
QString formatPlaceName(const QByteArray &replyObjectJson)
{
    const nlohmann::json reply = nlohmann::json::parse(replyObjectJson.toStdString(), nullptr, false);
    try {
        return placeName(reply.is_object() ? reply : nlohmann::json::object());
    } catch (const std::exception &) {
        return {};
    }
}

std::vector<PlaceResult> parseGeocoderReply(const QByteArray &body, const QString &query)
{
    const nlohmann::json reply = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!reply.is_array())
        throw GeocoderFailure();
    std::vector<PlaceResult> results;
    for (const nlohmann::json &element : reply) {
        if (!element.is_object())
            continue;
        // The try block is inside the loop so that one malformed element costs only itself and the
        // rest of the list survives.
        try {
            const std::optional<double> lat = numberText(element, "lat");
            const std::optional<double> lon = numberText(element, "lon");
            if (!lat || !lon || !isUsablePoint({*lat, *lon}))
                continue;
            PlaceResult result;
            result.name = placeName(element);
            result.address = textMember(element, "display_name").value_or(query);
            result.latitude = *lat;
            result.longitude = *lon;
            result.type = textMember(element, "type").value_or(u"place"_s);
            // Importance may be a number or a number in quotes. Anything else, or a value that is
            // not finite, counts as 0; a NaN would break the ordering that the sort below relies
            // on.
            if (const auto it = element.find("importance"); it != element.end()) {
                bool ok = false;
                const double value = it->is_number()   ? it->get<double>()
                                     : it->is_string() ? QString::fromStdString(it->get<std::string>()).toDouble(&ok)
                                                       : 0.0;
                result.importance = (it->is_number() || ok) && std::isfinite(value) ? value : 0.0;
            }
            results.push_back(std::move(result));
        } catch (const std::exception &) {
            continue; // a member of the wrong type: this element is skipped
        }
    }
    // A stable sort keeps the service's own order among results of equal importance.
    std::stable_sort(results.begin(), results.end(),
                     [](const PlaceResult &a, const PlaceResult &b) { return a.importance > b.importance; });
    return results;
}

QUrl geocoderSearchUrl(const QUrl &base, const QString &query)
{
    QUrl url = base;
    url.setPath(base.path() + u"/search"_s);
    // The query as encodeURIComponent writes it: its UTF-8 bytes, letters, digits and -_.!~*'() kept.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query, "!~*'()"));
    // The query is already percent-encoded, and strict mode keeps it that way: "a&b" travels as
    // "a%26b" and cannot start a new parameter. The base should have no trailing slash, since
    // "/search" is simply appended to its path.
    url.setQuery(u"format=json&q="_s + encoded + u"&limit=10&addressdetails=1"_s, QUrl::StrictMode);
    return url;
}

QString IpLocation::address() const
{
    QStringList parts;
    for (const QString &part : {city, region, country})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(u", "_s);
}

std::optional<IpLocation> parseIpLocationReply(const QByteArray &body)
{
    const nlohmann::json reply = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    // Two reply shapes are read, so that the service stays a setting: the default HTTPS service's
    // ("latitude", "longitude", "region", "country_name"; "error": true on a failure) and the older one's
    // ("status": "success", "lat", "lon", "regionName", "country").
    const bool older = reply.contains("status");
    // The older shape must say "success" outright, while the other counts as good unless "error"
    // is present and not false.
    if (older ? reply["status"] != "success" : reply.value("error", nlohmann::json(false)) != false)
        return std::nullopt;
    const char *latitude = older ? "lat" : "latitude";
    const char *longitude = older ? "lon" : "longitude";
    try {
        if (!reply.contains(latitude) || !reply.contains(longitude) || !reply[latitude].is_number()
            || !reply[longitude].is_number())
            return std::nullopt;
        IpLocation location;
        location.point = {reply[latitude].get<double>(), reply[longitude].get<double>()};
        if (!isUsablePoint(location.point))
            return std::nullopt;
        location.city = textMember(reply, "city").value_or(QString());
        location.region = textMember(reply, older ? "regionName" : "region").value_or(QString());
        location.country = textMember(reply, older ? "country" : "country_name").value_or(QString());
        location.timezone = textMember(reply, "timezone");
        return location;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The requested field names are those of the older reply shape, so they must stay in step with the
// names parseIpLocationReply reads for it.
QUrl ipLocationUrl(const QUrl &base)
{
    QUrl url = base;
    url.setPath(base.path() + u"/json/"_s);
    url.setQuery(u"fields=status,country,regionName,city,lat,lon,timezone"_s);
    return url;
}

std::optional<QString> utcOffsetFromLongitude(double longitude)
{
    if (!std::isfinite(longitude))
        return std::nullopt;
    // -74 / 15 is about -4.93 and rounds to -5, giving "UTC-05:00"; 7.5 / 15 is 0.5 and gives
    // "UTC+01:00". The sign is written separately, hence the absolute value, and zero gets a plus.
    const long hours = std::lround(longitude / 15.0); // halves away from zero
    return u"UTC%1%2:00"_s.arg(hours < 0 ? u"-"_s : u"+"_s).arg(std::labs(hours), 2, 10, QChar(u'0'));
}

QString timeZoneForLongitude(double longitude)
{
    return utcOffsetFromLongitude(longitude).value_or(u"UTC"_s);
}

QString coordinateText(const GeoPoint &point)
{
    return u"%1, %2"_s.arg(point.latitude, 0, 'f', 6).arg(point.longitude, 0, 'f', 6);
}

QString shortCoordinateText(const GeoPoint &point)
{
    // Tries ever more significant digits until the text reads back as the same double. For 6.4474
    // the tries "6", "6.4", "6.45" and "6.447" fail and "6.4474" is taken. Seventeen digits are
    // enough for any finite double.
    auto shortest = [](double value) {
        QString text = QString::number(value, 'g', 17);
        // The shortest form that reads back as the same number.
        for (int digits = 1; digits <= 17; ++digits) {
            const QString candidate = QString::number(value, 'g', digits);
            if (candidate.toDouble() == value) {
                text = candidate;
                break;
            }
        }
        // 7 is found as "7" and becomes "7.0". Text with an exponent is left alone, because a
        // suffix after it would no longer read as a number.
        if (!text.contains(u'.') && !text.contains(u'e'))
            text += u".0"_s;
        return text;
    };
    return shortest(point.latitude) + u", "_s + shortest(point.longitude);
}

// The limits themselves are allowed, so the poles and the 180th meridian pass.
bool isUsablePoint(const GeoPoint &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90.0
           && std::abs(point.longitude) <= 180.0;
}

std::optional<GeoPoint> parseStoredLocation(const QString &location)
{
    // Only the last two pieces count, so a place name with commas may stand in front: "Farm,
    // North, 6.5, 3.4" gives 6.5 and 3.4. A trailing comma leaves an empty last piece, which is
    // not a number, and the result is none.
    const QStringList pieces = location.split(u',');
    if (pieces.size() < 2)
        return std::nullopt;
    bool okLat = false, okLon = false;
    const GeoPoint point{pieces.at(pieces.size() - 2).trimmed().toDouble(&okLat), pieces.last().trimmed().toDouble(&okLon)};
    if (!okLat || !okLon || !isUsablePoint(point))
        return std::nullopt;
    return point;
}

} // namespace tolvane::maps
