#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tolvane::net {

/// The public services outside the farm server: map tiles, the world picture of the static map, the geocoder
/// and the IP-location service. Public hosts by default; `--outside-base` points every one of them at one
/// address (the local farm server's stand-ins), and tests set them as they need.
struct OutsideServices {
    /// Tile URL templates with "{z}", "{x}", "{y}" and, where the host has one, "{s}".
    QString openStreetMapTiles;
    QString cartoLightTiles;
    QString esriStreetTiles;
    /// The media server of the static map's world picture.
    QUrl worldPictureBase;
    /// The geocoding service (its "/search" is asked) and the contact address its User-Agent names.
    QUrl geocoderBase;
    QString geocoderContact;
    /// The IP-location service (its "/json/" is asked).
    QUrl ipLocationBase;
    /// The application identifier in the tile requests' User-Agent.
    QString tileApplicationId;

    static OutsideServices publicHosts();
    /// Every service under `base` ("https://127.0.0.1:5443/ext"): tiles under "/tiles/<provider>", the world
    /// picture at the media path itself, "/geocoder" and "/iplocation".
    static OutsideServices under(const QUrl &base);
};

} // namespace tolvane::net
