/*
 * Checks the text and number handling behind place search: time zone labels from longitude,
 * coordinate texts, merging of close results, and the replies of the geocoder and the IP location
 * service. Replies are given as literal JSON, so nothing is sent over the network. Unusable input
 * mostly yields an empty optional or a skipped entry; a geocoder reply that is not a list throws
 * instead.
 */
#include "maps/placesearch.h"
#include "net/outsideservices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane::maps {
namespace {

TEST(TimeZoneFromLongitude, WholeHoursHalvesAwayFromZero)
{
    // The offset is longitude / 15 rounded to whole hours, with halves going away from zero: 7.5
    // gives 0.5 and so +1, -157.5 gives -10.5 and so -11. A small negative such as -1.5 rounds to
    // zero and must read +00:00, not -00:00.
    const std::pair<double, const char *> cases[] = {
        {7.49, "UTC+00:00"}, {7.5, "UTC+01:00"}, {-7.5, "UTC-01:00"}, {-157.5, "UTC-11:00"},
        {180, "UTC+12:00"},  {-75, "UTC-05:00"}, {36.8219, "UTC+02:00"}, {-1.5, "UTC+00:00"},
    };
    for (const auto &[longitude, label] : cases)
        EXPECT_EQ(utcOffsetFromLongitude(longitude), QString::fromLatin1(label)) << longitude;
    // A longitude that is not finite has no offset, so the optional is empty; the time zone
    // function answers with plain UTC instead.
    EXPECT_FALSE(utcOffsetFromLongitude(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(timeZoneForLongitude(std::numeric_limits<double>::infinity()), u"UTC"_s);
}

TEST(CoordinateTexts, SixDecimalsShortestFormsAndStoredLocations)
{
    EXPECT_EQ(coordinateText({12.345678, -1.5}), u"12.345678, -1.500000"_s);
    EXPECT_EQ(shortCoordinateText({6.4474, 3.3903}), u"6.4474, 3.3903"_s);
    // The short form keeps at least one decimal, so whole degrees still read as coordinates.
    EXPECT_EQ(shortCoordinateText({6, -3}), u"6.0, -3.0"_s);
    // The coordinates are the last two pieces; the place name in front of them is passed over.
    EXPECT_EQ(parseStoredLocation(u"Green Hill, 6.5, 3.4"_s), (GeoPoint{6.5, 3.4}));
    EXPECT_FALSE(parseStoredLocation(u"6.5"_s));
    EXPECT_FALSE(parseStoredLocation(u"10.5, 200"_s)) << "longitude out of range";
    // Number parsers commonly accept "nan", so being parsed is not enough: the value must also be
    // a usable coordinate.
    EXPECT_FALSE(parseStoredLocation(u"nan, 3"_s));
    EXPECT_FALSE(parseStoredLocation(u"north, south"_s));
}

PlaceResult at(const char *name, double lat, double lon, double importance)
{
    PlaceResult result;
    result.name = QString::fromLatin1(name);
    result.latitude = lat;
    result.longitude = lon;
    result.importance = importance;
    return result;
}

TEST(MergeNearbyPlaces, KeepsOnePerKilometre)
{
    // 0.0054 degrees of latitude are about 600 m.
    const std::vector<PlaceResult> merged =
        mergeNearbyPlaces({at("a", 0, 0, 0.4), at("far", 1, 1, 0.1), at("b", 0.0054, 0, 0.7), at("c", 0.0108, 0, 0.7)});
    // b lies about 600 m from a and matters more, so a goes and b is added after far. c is 600 m
    // from b with equal importance, so it is dropped, although it is 1200 m from a.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].name, u"far"_s);
    EXPECT_EQ(merged[1].name, u"b"_s) << "the more important one stands last; c is within 1000 m of b";
    const std::vector<PlaceResult> equal = mergeNearbyPlaces({at("first", 0, 0, 0.5), at("second", 0.0054, 0, 0.5)});
    ASSERT_EQ(equal.size(), 1u);
    // On equal importance the earlier result stays.
    EXPECT_EQ(equal[0].name, u"first"_s);
    EXPECT_EQ(mergeNearbyPlaces({at("x", 0, 0, 0), at("y", 0.009, 0, 0)}).size(), 2u) << "1000 m apart both stay";
    // The expected value fits an earth radius of 6378137 m. A mean radius of 6371 km would give
    // about 1000.8 m, outside the tolerance.
    EXPECT_NEAR(haversineDistance({0, 0}, {0.009, 0}), 1001.9, 1.0);
}

TEST(GeocoderReply, ReadsNamesAndSkipsWhatItCannot)
{
    const QByteArray body = R"([
        {"lat":"-1.2921","lon":"36.8219","display_name":"Nairobi, Nairobi County, Kenya","type":"city","importance":0.5,
         "address":{"city":"Nairobi","state":"Nairobi County","country":"Kenya"}},
        {"lat":"1","lon":"2","display_name":"A, B, C, D, E","importance":"0.9"},
        {"lat":"1","lon":"2","display_name":"Only, Two"},
        {"lat":1,"lon":"2"},
        {"lat":"95","lon":"2"},
        {"lat":"1","lon":"2","display_name":7},
        "text"
    ])";
    const std::vector<PlaceResult> results = parseGeocoderReply(body, u"query"_s);
    // Kept are the three entries with usable text coordinates and a usable name, ordered by
    // importance: 0.9, then 0.5, then the one that gives none.
    ASSERT_EQ(results.size(), 3u);
    // More than three pieces are shortened. Splitting at the commas leaves each piece its leading
    // space, and joining with a comma and a space doubles it. The three-piece Nairobi name is left
    // as it was.
    EXPECT_EQ(results[0].name, u"A,  B,  E"_s) << "first, second and last piece as split";
    EXPECT_EQ(results[0].type, u"place"_s);
    EXPECT_DOUBLE_EQ(results[0].importance, 0.9);
    EXPECT_EQ(results[1].name, u"Nairobi, Nairobi County, Kenya"_s);
    EXPECT_EQ(results[2].name, u"Only, Two"_s);
    EXPECT_THROW(parseGeocoderReply("{}", u"q"_s), std::runtime_error);
    // The ampersand in the search text must be encoded, or it would end the q parameter and start
    // another one.
    EXPECT_EQ(geocoderSearchUrl(QUrl(u"https://g.example"_s), u"São Paulo & co!"_s).toString(QUrl::FullyEncoded),
              u"https://g.example/search?format=json&q=S%C3%A3o%20Paulo%20%26%20co!&limit=10&addressdetails=1"_s);
}

TEST(IpLocationReply, NeedsSuccessAndUsableCoordinates)
{
    const std::optional<IpLocation> lagos = parseIpLocationReply(
        R"({"status":"success","country":"Nigeria","regionName":"Lagos","lat":6.4474,"lon":3.3903,"timezone":"Africa/Lagos"})");
    ASSERT_TRUE(lagos);
    // Missing parts are left out together with their separators; with no parts at all, as in the
    // last check, the address is an empty string.
    EXPECT_EQ(lagos->address(), u"Lagos, Nigeria"_s) << "no city";
    EXPECT_EQ(lagos->timezone, u"Africa/Lagos"_s);
    EXPECT_FALSE(parseIpLocationReply(R"({"status":"fail","lat":1,"lon":2})"));
    EXPECT_FALSE(parseIpLocationReply(R"({"status":"success","lat":1,"lon":500})"));
    EXPECT_FALSE(parseIpLocationReply("not json"));
    EXPECT_EQ(parseIpLocationReply(R"({"status":"success","lat":1,"lon":2})")->address(), QString());
}

} // namespace
TEST(IpLocationReply, ReadsTheDefaultHttpsServicesShape)
{
    // This shape has no status field and names its fields differently, for example latitude and
    // country_name, yet the same parser must fill the same result.
    const std::optional<IpLocation> lagos = parseIpLocationReply(
        R"({"ip":"1.2.3.4","city":"Ikeja","region":"Lagos","country_name":"Nigeria","latitude":6.6,"longitude":3.35,)"
        R"("timezone":"Africa/Lagos"})");
    ASSERT_TRUE(lagos);
    EXPECT_EQ(lagos->address(), u"Ikeja, Lagos, Nigeria"_s);
    EXPECT_DOUBLE_EQ(lagos->point.longitude, 3.35);
    EXPECT_EQ(lagos->timezone, u"Africa/Lagos"_s);
    EXPECT_FALSE(parseIpLocationReply(R"({"ip":"127.0.0.1","error":true,"reason":"Reserved IP Address"})"));
    EXPECT_FALSE(parseIpLocationReply(R"({"latitude":"6.6","longitude":3.35})")) << "coordinates are numbers";
    EXPECT_FALSE(parseIpLocationReply(R"({"latitude":95,"longitude":3.35})"));
}

TEST(IpLocationReply, AsksTheJsonPathWithItsTrailingSlash)
{
    const QUrl url = ipLocationUrl(QUrl(u"https://127.0.0.1:5443/ext/iplocation"_s));
    // The path is added to the base's own path, so a service below a prefix such as
    // /ext/iplocation works too.
    EXPECT_EQ(url.path(), u"/ext/iplocation/json/"_s);
    EXPECT_EQ(url.query(), u"fields=status,country,regionName,city,lat,lon,timezone"_s);
    EXPECT_EQ(net::OutsideServices::publicHosts().ipLocationBase.scheme(), u"https"_s);
}

} // namespace tolvane::maps
