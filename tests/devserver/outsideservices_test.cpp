// The local farm server's stand-ins for the public map, geocoding and IP-location services.
#include "fetch.h"

#include "support/server/localfarmserver.h"

#include <QtCore/QSize>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::test {
namespace {

// GoogleTest builds a new fixture object for each TEST_F, so every test talks to a server it
// started itself. Requests go over the network through get() and post(), and the tests judge only
// what comes back.
class OutsideServicesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no request goes to a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error().toStdString(); }
    Fetched get(const QString &path) { return fetch(network, server.request(path)); }
    Fetched post(const QString &path, const nlohmann::json &body)
    {
        // The body leaves as raw bytes, which carry no type of their own, so the request has to
        // name it.
        QNetworkRequest request = server.request(path);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        return fetch(network, request, "POST", QByteArray::fromStdString(body.dump()));
    }
    /// The width and height a PNG's header gives; zero when it is no PNG.
    static QSize pngSize(const QByteArray &png)
    {
        // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk name,
        // then 4 each for width and height. The check must come before the reads below.
        if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 24)
            return {};
        // PNG stores its integers big-endian: a width of 256 is the bytes 00 00 01 00, which a
        // little-endian machine would read as 65536 without the conversion.
        return QSize(int(qFromBigEndian<quint32>(png.constData() + 16)), int(qFromBigEndian<quint32>(png.constData() + 20)));
    }

    LocalFarmServer server;
    // Declared after the server, so it is destroyed before it.
    QNetworkAccessManager network;
};

TEST_F(OutsideServicesTest, TilesOfThreeProvidersWithRangesAndFailures)
{
    struct Case {
        const char *path;
        int status;
    };
    // Zoom z has 2^z tiles each way: at zoom 8, 140 and 97 are both below 256, while at zoom 3 the
    // last x is 7 and 8 is the first one refused. The third path has no ".png" ending, yet must
    // answer with a PNG too.
    const Case cases[] = {
        {"/ext/tiles/osm/8/140/97.png", 200},
        {"/ext/tiles/carto/light_all/0/0/0.png", 200},
        {"/ext/tiles/esri/ArcGIS/rest/services/World_Street_Map/MapServer/tile/3/2/7", 200},
        {"/ext/tiles/osm/3/8/0.png", 400},   // x beyond 2^z
        {"/ext/tiles/osm/20/0/0.png", 400},  // zoom beyond 19
        {"/ext/tiles/osm/3/-1/0.png", 400},
        {"/ext/tiles/osm/a/0/0.png", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Fetched reply = get(QString::fromLatin1(c.path));
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(reply.contentType, "image/png");
            EXPECT_EQ(pngSize(reply.body), QSize(256, 256));
        }
    }
    // Land and sea differ: a tile of the open ocean is smaller than one on a coast once compressed.
    EXPECT_NE(get(u"/ext/tiles/osm/2/0/1.png"_s).body, get(u"/ext/tiles/osm/2/2/1.png"_s).body);

    // The order matters here: carto must fail after this post and work again after the second one,
    // with osm checked in between.
    EXPECT_EQ(post(u"/ext/test/failing-tiles"_s, {{"provider", "carto"}}).status, 200);
    EXPECT_EQ(get(u"/ext/tiles/carto/light_all/0/0/0.png"_s).status, 503);
    EXPECT_EQ(get(u"/ext/tiles/osm/0/0/0.png"_s).status, 200) << "only the named provider fails";
    EXPECT_EQ(post(u"/ext/test/failing-tiles"_s, {{"provider", ""}}).status, 200);
    EXPECT_EQ(get(u"/ext/tiles/carto/light_all/0/0/0.png"_s).status, 200);
    EXPECT_EQ(post(u"/ext/test/failing-tiles"_s, {{"nothing", 1}}).status, 400);

    const Fetched world =
        get(u"/ext/wikipedia/commons/thumb/8/83/Equirectangular_projection_SW.jpg/1280px-Equirectangular_projection_SW.jpg"_s);
    EXPECT_EQ(world.status, 200);
    // An equirectangular map spans 360 by 180 degrees, so it is twice as wide as high.
    EXPECT_EQ(pngSize(world.body), QSize(1280, 640));
}

TEST_F(OutsideServicesTest, GeocoderAndIpLocation)
{
    const Fetched nairobi = get(u"/ext/geocoder/search?format=json&q=Nairobi&limit=10&addressdetails=1"_s);
    ASSERT_EQ(nairobi.status, 200);
    const nlohmann::json places = nairobi.json();
    // These must be ASSERTs: `places` is const, and indexing a const json at a missing place is
    // undefined, so the test has to stop before places[0].
    ASSERT_TRUE(places.is_array());
    ASSERT_GE(places.size(), 2u);
    EXPECT_TRUE(places[0]["lat"].is_string()) << "numbers written as strings";
    EXPECT_EQ(places[0]["address"]["country"], "Kenya");
    // The same search gave at least two places above, so a single one here shows the limit at
    // work.
    EXPECT_EQ(get(u"/ext/geocoder/search?format=json&q=Nairobi&limit=1"_s).json().size(), 1u) << "the limit holds";
    EXPECT_EQ(get(u"/ext/geocoder/search?format=json&q=Nowhereville"_s).json().size(), 0u);
    EXPECT_EQ(get(u"/ext/geocoder/search?q=Nairobi"_s).status, 400);

    const nlohmann::json ip = get(u"/ext/iplocation/json/?fields=status,country,regionName,city,lat,lon,timezone"_s).json();
    EXPECT_FALSE(ip.contains("error"));
    EXPECT_DOUBLE_EQ(ip["latitude"].get<double>(), 6.4474);
    EXPECT_EQ(ip["timezone"], "Africa/Lagos");
    // One post names two services, split by a comma. They fail in different ways: the IP lookup
    // still answers with JSON, whose "error" is true, and the geocoder with status 503.
    EXPECT_EQ(post(u"/ext/test/failing-location"_s, {{"service", "ip,geocoder"}}).status, 200);
    EXPECT_EQ(get(u"/ext/iplocation/json/"_s).json()["error"], true);
    EXPECT_EQ(get(u"/ext/geocoder/search?format=json&q=Nairobi"_s).status, 503);
}

} // namespace
} // namespace tolvane::test
