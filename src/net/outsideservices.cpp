/*
 * Builds the set of outside addresses either from fixed public hosts or under one base address.
 * Both functions fill the struct by position, so the values must follow the order of its fields.
 * Neighbouring fields often share a type, and swapping two of those would still compile.
 */
#include "net/outsideservices.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {
const QString kApplicationId = u"com.example.tolvane"_s;
const QString kContact = u"maps@tolvane.app"_s;
} // namespace

OutsideServices OutsideServices::publicHosts()
{
    // The Esri template puts {y} before {x}, unlike the other two.
    return OutsideServices{
        u"https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png"_s,
        u"https://{s}.basemaps.cartocdn.com/light_all/{z}/{x}/{y}.png"_s,
        u"https://server.arcgisonline.com/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}"_s,
        QUrl(u"https://upload.wikimedia.org"_s),
        QUrl(u"https://nominatim.openstreetmap.org"_s),
        kContact,
        QUrl(u"https://ipapi.co"_s),
        kApplicationId,
    };
}

OutsideServices OutsideServices::under(const QUrl &base)
{
    // Without the trailing slash, a base path "/ext/" and "/geocoder" join as "/ext/geocoder", not
    // with a double slash.
    QString root = base.toString(QUrl::StripTrailingSlash);
    auto at = [&root](const QString &path) { return QUrl(root + path); };
    return OutsideServices{
        root + u"/tiles/osm/{z}/{x}/{y}.png"_s,
        root + u"/tiles/carto/light_all/{z}/{x}/{y}.png"_s,
        root + u"/tiles/esri/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}"_s,
        at({}),
        at(u"/geocoder"_s),
        kContact,
        at(u"/iplocation"_s),
        kApplicationId,
    };
}

} // namespace tolvane::net
