// Stand-ins for the public map services the client's maps use, under /ext: the tiles of three providers and the
// world picture of the static map, painted from a coarse land mask (no image library, no map data files). A
// provider's tiles can be made to fail with 503, by TOLVANE_FAILING_TILES at start ("osm", "carto", "esri", or
// "all", comma-separated) or by POST /ext/test/failing-tiles {"provider": ...} ("" clears).
#include "devserver/devserver.h"
#include "devserver/qrpng.h"

#include <QtCore/QCache>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using Polygon = std::vector<std::pair<double, double>>; // longitude, latitude

/// The continents and the larger islands, a few dozen corners each: enough to tell land from sea on a map.
const std::vector<Polygon> &landMask()
{
    // Built on the first call and shared from then on. The outlines do not repeat their first
    // corner at the end, because fillLandRow joins the last corner to the first itself.
    static const std::vector<Polygon> land{
        // North America
        {{-168, 65}, {-140, 70}, {-95, 72}, {-80, 63}, {-60, 55}, {-53, 47}, {-70, 42}, {-76, 35}, {-81, 25},
         {-90, 29}, {-97, 26}, {-105, 20}, {-92, 15}, {-83, 9}, {-78, 8}, {-86, 13}, {-105, 22}, {-112, 30},
         {-118, 33}, {-124, 40}, {-124, 48}, {-135, 58}, {-150, 60}, {-165, 60}},
        // South America
        {{-80, 10}, {-62, 11}, {-50, 0}, {-35, -6}, {-40, -22}, {-48, -28}, {-58, -38}, {-65, -55}, {-72, -50},
         {-74, -40}, {-71, -18}, {-81, -5}, {-78, 2}},
        // Europe and Asia
        {{-10, 36}, {-9, 43}, {-2, 44}, {-5, 48}, {5, 52}, {8, 57}, {5, 62}, {15, 69}, {30, 71}, {60, 70},
         {80, 73}, {105, 78}, {140, 73}, {180, 68}, {180, 64}, {160, 60}, {142, 52}, {135, 43}, {122, 40},
         {121, 31}, {110, 21}, {105, 10}, {100, 13}, {98, 8}, {92, 21}, {80, 15}, {77, 8}, {72, 20}, {66, 25},
         {57, 25}, {50, 30}, {56, 26}, {52, 17}, {43, 12}, {35, 28}, {32, 31}, {27, 36}, {26, 40}, {22, 37},
         {19, 40}, {16, 38}, {12, 44}, {8, 44}, {3, 43}, {-5, 36}},
        // Africa
        {{-17, 21}, {-10, 30}, {-6, 36}, {10, 37}, {20, 32}, {32, 31}, {35, 28}, {43, 12}, {51, 11}, {42, -2},
         {40, -16}, {33, -26}, {20, -35}, {17, -30}, {12, -17}, {13, -5}, {9, 4}, {-5, 5}, {-15, 10}},
        // Australia
        {{114, -22}, {122, -18}, {131, -12}, {137, -12}, {142, -11}, {146, -19}, {153, -26}, {150, -37},
         {140, -38}, {131, -31}, {115, -34}},
        // Greenland
        {{-55, 60}, {-42, 60}, {-20, 70}, {-18, 81}, {-40, 83}, {-65, 80}, {-72, 77}, {-55, 70}},
        // Great Britain, Japan, Borneo, Sumatra, Madagascar, New Zealand
        {{-5.7, 50}, {1.7, 51}, {-1.5, 55}, {-3, 58.6}, {-6.2, 57}, {-5, 54}},
        {{130, 31}, {135, 34}, {141, 36}, {142, 43}, {140, 45}, {139, 40}, {132, 34}},
        {{109, 2}, {116, 7}, {119, 1}, {116, -4}, {110, -3}},
        {{95, 5}, {106, -6}, {101, -3}},
        {{44, -25}, {47, -25}, {50, -15}, {49, -12}, {44, -17}},
        {{172, -34}, {178, -38}, {174, -41}, {166, -46}, {170, -46}},
        // Antarctica
        {{-180, -70}, {180, -70}, {180, -90}, {-180, -90}},
    };
    return land;
}

// Colours are 0xRRGGBB, the order in which put() takes them apart.
struct Palette {
    quint32 land;
    quint32 sea;
    quint32 grid;
};

/// Marks the land of one row of latitude `latitude` in `row` (one flag per column at `longitudes`).
void fillLandRow(double latitude, const std::vector<double> &longitudes, std::vector<char> &row)
{
    // The painters reuse one `row` for the whole picture and the loop below only sets flags, so
    // land of the previous row would stay without this.
    std::fill(row.begin(), row.end(), 0);
    std::vector<double> crossings;
    for (const Polygon &polygon : landMask()) {
        crossings.clear();
        // `j` trails `i` by one corner and starts at the last one, so the first edge looked at is
        // the one that closes the outline.
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const auto [x1, y1] = polygon[j];
            const auto [x2, y2] = polygon[i];
            // One side of the test is strict and the other is not, so a corner lying exactly on
            // the latitude is not counted twice by a line passing through it, and the crossings
            // stay even in number. A level edge never passes, so the division cannot be by zero.
            // Example: the edge (-10, 36) to (-9, 43) at latitude 39.5 crosses at -10 + 3.5 * 1 /
            // 7 = -9.5.
            if ((y1 > latitude) != (y2 > latitude))
                crossings.push_back(x1 + (latitude - y1) * (x2 - x1) / (y2 - y1));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted from west to east, each pair of crossings bounds one stretch of land. Writing the
        // bound as `k + 1` keeps an empty list from wrapping around the unsigned size.
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            for (std::size_t c = 0; c < longitudes.size(); ++c)
                if (longitudes[c] >= crossings[k] && longitudes[c] < crossings[k + 1])
                    row[c] = 1;
        }
    }
}

void put(QByteArray &rgb, std::size_t pixel, quint32 colour)
{
    // There is no bounds check: `rgb` must already hold three bytes for each pixel up to and
    // including `pixel`.
    char *at = rgb.data() + pixel * 3;
    at[0] = char((colour >> 16) & 0xff);
    at[1] = char((colour >> 8) & 0xff);
    at[2] = char(colour & 0xff);
}

/// One 256-pixel Web Mercator tile.
QByteArray paintTile(int zoom, qint64 x, qint64 y, const Palette &palette)
{
    constexpr int side = 256;
    // The width of the whole world in pixels at this zoom: 256 at zoom 0, 512 at zoom 1, doubling
    // each time.
    const double world = side * std::pow(2.0, zoom);
    std::vector<double> longitudes(side);
    // Longitudes are taken at pixel centres, hence the 0.5. Column 0 of the zoom 0 tile lies at
    // 0.5 / 256 * 360 - 180 = -179.296875. They are the same for every row, so they are worked out
    // once.
    for (int c = 0; c < side; ++c)
        longitudes[std::size_t(c)] = (double(x) * side + c + 0.5) / world * 360.0 - 180.0;
    QByteArray rgb(side * side * 3, '\0');
    std::vector<char> row(side);
    // Lines every 10 degrees up to zoom 6, every degree beyond, so each zoom shows some structure.
    const double step = zoom <= 6 ? 10.0 : 1.0;
    for (int r = 0; r < side; ++r) {
        // `n` falls evenly from pi at the top of the world to -pi at its bottom, and atan(sinh(n))
        // turns it into a latitude. The map therefore ends near 85.05 degrees north and south, not
        // at the poles.
        const double n = std::numbers::pi - 2.0 * std::numbers::pi * (double(y) * side + r + 0.5) / world;
        const double latitude = 180.0 / std::numbers::pi * std::atan(std::sinh(n));
        // The row below may belong to the next tile. Working out its latitude here lets a grid
        // line on the tile's edge be drawn without that tile.
        const double nextN = std::numbers::pi - 2.0 * std::numbers::pi * (double(y) * side + r + 1.5) / world;
        const double nextLatitude = 180.0 / std::numbers::pi * std::atan(std::sinh(nextN));
        // A line is drawn where this row and the next fall into different steps, so it is one
        // pixel thick at any zoom. With a step of 10, latitudes 10.2 and 9.8 give 1 and 0, which
        // makes a grid row.
        const bool gridRow = std::floor(latitude / step) != std::floor(nextLatitude / step);
        fillLandRow(latitude, longitudes, row);
        for (int c = 0; c < side; ++c) {
            const double lon = longitudes[std::size_t(c)];
            const double nextLon = lon + 360.0 / world;
            const bool gridColumn = std::floor(lon / step) != std::floor(nextLon / step);
            put(rgb, std::size_t(r) * side + std::size_t(c),
                gridRow || gridColumn ? palette.grid : (row[std::size_t(c)] ? palette.land : palette.sea));
        }
    }
    return rgbPng(side, side, rgb);
}

/// The equirectangular world picture of the static map, 1280 x 640.
QByteArray paintWorld()
{
    constexpr int width = 1280;
    constexpr int height = 640;
    std::vector<double> longitudes(width);
    for (int c = 0; c < width; ++c)
        longitudes[std::size_t(c)] = (c + 0.5) / width * 360.0 - 180.0;
    QByteArray rgb(width * height * 3, '\0');
    std::vector<char> row(width);
    for (int r = 0; r < height; ++r) {
        // Latitude falls evenly here, unlike in the tiles: a pixel is 0.28125 degrees both ways,
        // and row 0 lies at 89.859375.
        const double latitude = 90.0 - (r + 0.5) / height * 180.0;
        fillLandRow(latitude, longitudes, row);
        for (int c = 0; c < width; ++c)
            put(rgb, std::size_t(r) * width + std::size_t(c), row[std::size_t(c)] ? 0x8fb573 : 0x4a7fb5);
    }
    return rgbPng(width, height, rgb);
}

// Shared by all the handlers. `lock` guards both members, and even a cache lookup needs it,
// because QCache reorders its entries by last use.
struct TileState {
    QMutex lock;
    QSet<QString> failing;
    // Tiles are inserted at the default cost of 1, so this holds 512 of them and drops the least
    // recently used first.
    QCache<QString, QByteArray> tiles{512};
};

Response tileResponse(TileState &state, const QString &provider, const Palette &palette, const QString &z,
                      const QString &x, QString y)
{
    if (y.endsWith(u".png"_s))
        y.chop(4);
    bool okZ = false, okX = false, okY = false;
    const int zoom = z.toInt(&okZ);
    const qint64 column = x.toLongLong(&okX);
    const qint64 row = y.toLongLong(&okY);
    if (!okZ || !okX || !okY || zoom < 0 || zoom > 19)
        return Response::failure(Status::BadRequest, u"No such tile"_s);
    // A zoom level has 2^zoom tiles each way, so zoom 3 accepts 0 to 7. The zoom must be checked
    // before this shift.
    const qint64 side = qint64(1) << zoom;
    if (column < 0 || row < 0 || column >= side || row >= side)
        return Response::failure(Status::BadRequest, u"No such tile"_s);
    // Made from the parsed numbers, so "07" and "7" share an entry. The provider is part of it
    // because the palettes differ.
    const QString key = u"%1/%2/%3/%4"_s.arg(provider).arg(zoom).arg(column).arg(row);
    {
        // Failure is tested before the cache, so tiles painted earlier fail too. The lock ends
        // with this block, and painting does not hold up other requests.
        QMutexLocker locker(&state.lock);
        if (state.failing.contains(provider) || state.failing.contains(u"all"_s))
            return Response::failure(Status::ServiceUnavailable, u"Tiles are unavailable"_s);
        // The cache owns the array and may delete it at a later insert, so it is read while the
        // lock is held.
        if (const QByteArray *cached = state.tiles.object(key))
            return Response::bytes(*cached, "image/png").setHeader("Cache-Control", "max-age=86400");
    }
    // Two requests for one new tile may both paint it; the second insert then replaces the first
    // with equal bytes.
    const QByteArray png = paintTile(zoom, column, row, palette);
    QMutexLocker locker(&state.lock);
    state.tiles.insert(key, new QByteArray(png));
    return Response::bytes(png, "image/png").setHeader("Cache-Control", "max-age=86400");
}

} // namespace

void outsidemaps(DevServer &server)
{
    // Each handler holds a share of the state, which must outlive this function.
    auto state = std::make_shared<TileState>();
    // No lock is needed yet, as no route has been added. An unset variable gives no names.
    for (const QString &provider : qEnvironmentVariable("TOLVANE_FAILING_TILES").split(u',', Qt::SkipEmptyParts))
        state->failing.insert(provider.trimmed());

    const Palette osm{0xf2efe9, 0xaad3df, 0xd9d0c9};
    const Palette carto{0xfafaf8, 0xd4dadc, 0xe6e6e3};
    const Palette esri{0xf4f1e6, 0x99b3cc, 0xd8d2c4};
    server.route(u"GET"_s, u"/ext/tiles/osm/<z>/<x>/<y>"_s, [state, osm](const Request &request) {
        return tileResponse(*state, u"osm"_s, osm, request.param(u"z"_s), request.param(u"x"_s), request.param(u"y"_s));
    });
    server.route(u"GET"_s, u"/ext/tiles/carto/light_all/<z>/<x>/<y>"_s, [state, carto](const Request &request) {
        return tileResponse(*state, u"carto"_s, carto, request.param(u"z"_s), request.param(u"x"_s),
                            request.param(u"y"_s));
    });
    // Row before column, as this provider's paths have it.
    server.route(u"GET"_s, u"/ext/tiles/esri/ArcGIS/rest/services/World_Street_Map/MapServer/tile/<z>/<y>/<x>"_s,
                 [state, esri](const Request &request) {
                     // Parameters are fetched by name, so the swapped path still yields column,
                     // then row.
                     return tileResponse(*state, u"esri"_s, esri, request.param(u"z"_s), request.param(u"x"_s),
                                         request.param(u"y"_s));
                 });
    server.route(u"GET"_s,
                 u"/ext/wikipedia/commons/thumb/8/83/Equirectangular_projection_SW.jpg/1280px-Equirectangular_projection_SW.jpg"_s,
                 [state](const Request &) {
                     {
                         QMutexLocker locker(&state->lock);
                         // The picture answers to a name of its own, "world", beside "all".
                         if (state->failing.contains(u"world"_s) || state->failing.contains(u"all"_s))
                             return Response::failure(Status::ServiceUnavailable, u"The picture is unavailable"_s);
                     }
                     // Painted at the first request that needs it, outside the lock, so tiles are
                     // served meanwhile.
                     static const QByteArray world = paintWorld();
                     return Response::bytes(world, "image/png");
                 });
    server.route(u"POST"_s, u"/ext/test/failing-tiles"_s, [state](const Request &request) {
        const nlohmann::json &body = request.json;
        // The type is checked first because get<std::string>() throws on anything but a string.
        if (!body.is_object() || !body.contains("provider") || !body["provider"].is_string())
            return Response::failure(Status::BadRequest, u"Expected {\"provider\": text}"_s);
        const QString provider = QString::fromStdString(body["provider"].get<std::string>());
        QMutexLocker locker(&state->lock);
        // The new list replaces the old one: "osm,esri" followed by "carto" leaves just carto
        // failing. The lock covers clearing and refilling, so no request sees a half-filled set.
        state->failing.clear();
        for (const QString &name : provider.split(u',', Qt::SkipEmptyParts))
            state->failing.insert(name.trimmed());
        return Response::json({{"success", true}});
    });
}

} // namespace tolvane::devserver::modules
