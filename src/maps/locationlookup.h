#pragma once

#include "engine/timings.h"
#include "maps/placesearch.h"
#include "net/outsideservices.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::engine { class Channels; }
namespace tolvane::net { class HttpClient; }
namespace tolvane::maps {

struct LocationLookupTimings {
    /// The wizard's device fix.
    engine::Duration wizardFix{std::chrono::seconds(10)};
    /// The location step's device fix.
    engine::Duration stepFix{std::chrono::seconds(15)};
    engine::Duration ipLocation{std::chrono::seconds(10)};
    engine::Duration geocoder{std::chrono::seconds(10)};
    /// The pause in typing after which the address search runs.
    engine::Duration searchDebounce{std::chrono::milliseconds(800)};
};

/// The lookups behind a farm's place: the device position through the geolocation channel, the IP location and
/// the geocoder, over HTTPS only (a plain-HTTP service is not asked: its answer could be read and changed on the
/// way, and it decides the farm's place and zone).
class LocationLookup {
public:
    LocationLookup(net::HttpClient &http, engine::Channels &channels, net::OutsideServices outside,
                   LocationLookupTimings timings = {});

    const LocationLookupTimings &timings() const { return m_timings; }
    /// The IP location; none on any failure.
    QCoro::Task<std::optional<IpLocation>> ipLocation();
    /// The device's position within `limit`; none when the permission is refused, no source answers or the
    /// position is unusable.
    QCoro::Task<std::optional<GeoPoint>> devicePosition(engine::Duration limit);
    /// The geocoder's results for `query`, most important first; throws on a failed request.
    QCoro::Task<std::vector<PlaceResult>> search(QString query);

private:
    net::HttpClient &m_http;
    engine::Channels &m_channels;
    net::OutsideServices m_outside;
    LocationLookupTimings m_timings;
};

/// The search field's debounced search: one request per pause in typing, at most eight merged results, and a
/// search that a newer one or a clear has overtaken is dropped when it ends.
class AddressSearch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressSearch)
public:
    explicit AddressSearch(LocationLookup &lookup, QObject *parent = nullptr);

    void onQueryChanged(const QString &text);
    /// Empties the results and drops the pending and the running search.
    void clear();
    bool isSearching() const { return m_searching; }
    const std::vector<PlaceResult> &results() const { return m_results; }
    int requestsSent() const { return m_requests; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(QString query);

    LocationLookup &m_lookup;
    QTimer m_debounce;
    QString m_pending;
    quint64 m_generation = 0;
    bool m_searching = false;
    int m_requests = 0;
    std::vector<PlaceResult> m_results;
};

} // namespace tolvane::maps
