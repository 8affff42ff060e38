/*
 * Finds places by IP address, device position or typed address, and drives the typed search from
 * keystroke to result list. The IP and device lookups turn failures into an empty result, while
 * the geocoder search throws and leaves the handling to its caller. AddressSearch waits for a
 * pause in typing, runs that search and catches its failures. A generation counter, raised by each
 * new run and each clear, decides whether a finished run may still publish.
 */
#include "maps/locationlookup.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "net/httpclient.h"

#include <QtCore/QCborMap>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace {
Q_LOGGING_CATEGORY(lcMaps, "tolvane.maps")

constexpr int kShownResults = 8;

bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}
} // namespace

LocationLookup::LocationLookup(net::HttpClient &http, engine::Channels &channels, net::OutsideServices outside,
                               LocationLookupTimings timings)
    : m_http(http), m_channels(channels), m_outside(std::move(outside)), m_timings(timings)
{
}

QCoro::Task<std::optional<IpLocation>> LocationLookup::ipLocation()
{
    const QUrl url = ipLocationUrl(m_outside.ipLocationBase);
    if (!isHttps(url)) {
        qCWarning(lcMaps) << "the IP location service is not asked over plain HTTP";
        co_return std::nullopt;
    }
    try {
        net::HttpRequest request{"GET", url, {}, std::nullopt, m_timings.ipLocation};
        const net::Reply reply = co_await m_http.send(std::move(request));
        if (reply.statusCode != 200)
            co_return std::nullopt;
        co_return parseIpLocationReply(reply.body);
    } catch (const std::exception &) {
        // Failures of the request and of reading its reply both end here, so callers see a plain
        // absence.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<GeoPoint>> LocationLookup::devicePosition(engine::Duration limit)
{
    namespace geo = engine::services::geolocation;
    // The registry, not this lookup, serves the second call: the lookup may go with its screen meanwhile.
    engine::Channels &channels = m_channels;
    try {
        const QString permission = (co_await channels.invoke(geo::Channel, geo::CheckPermission)).toString();
        // The desktop has no prompt to ask again: the check's answer is the answer.
        if (permission == u"denied"_s || permission == u"deniedForever"_s)
            co_return std::nullopt;
        QCborMap arguments;
        // The channel takes its limit in whole milliseconds, so a finer duration is cut down to
        // them.
        arguments.insert(u"timeoutMs"_s, qint64(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
        const QCborMap position = (co_await channels.invoke(geo::Channel, geo::CurrentPosition, arguments)).toMap();
        // A missing or non-numeric coordinate becomes NaN instead of 0, since 0 is a real latitude
        // and longitude.
        const GeoPoint point{position.value(u"latitude"_s).toDouble(std::nan("")),
                             position.value(u"longitude"_s).toDouble(std::nan(""))};
        if (!isUsablePoint(point))
            co_return std::nullopt;
        co_return point;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Refused addresses and statuses other than 200 throw GeocoderFailure, and exceptions from the
// request pass through, so a failure stays distinct from an empty result list.
QCoro::Task<std::vector<PlaceResult>> LocationLookup::search(QString query)
{
    const QUrl url = geocoderSearchUrl(m_outside.geocoderBase, query);
    if (!isHttps(url))
        throw GeocoderFailure();
    net::Headers headers;
    headers.insert(u"User-Agent"_s, u"TolvaneApp/1.0 (%1)"_s.arg(m_outside.geocoderContact));
    net::HttpRequest request{"GET", url, headers, std::nullopt, m_timings.geocoder};
    const net::Reply reply = co_await m_http.send(std::move(request));
    if (reply.statusCode != 200)
        throw GeocoderFailure();
    co_return parseGeocoderReply(reply.body, query);
}

AddressSearch::AddressSearch(LocationLookup &lookup, QObject *parent) : QObject(parent), m_lookup(lookup)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(lookup.timings().searchDebounce));
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // The text is copied into the coroutine, so later typing cannot change a running search.
        // Letting go of the task does not stop it; it carries on by itself.
        QCoro::Task<> searching = run(m_pending);
        Q_UNUSED(searching);
    });
}

void AddressSearch::onQueryChanged(const QString &text)
{
    if (!text.trimmed().isEmpty()) {
        m_pending = text;
        // Starting a running timer restarts its interval, so only the last text before a pause is
        // searched. Results already shown stay until that search ends.
        m_debounce.start();
        return;
    }
    m_debounce.stop();
    // Stopping the timer drops a search not yet begun; raising the generation makes one already
    // under way discard its results.
    ++m_generation;
    m_results.clear();
    m_searching = false;
    Q_EMIT changed();
}

void AddressSearch::clear()
{
    m_debounce.stop();
    ++m_generation;
    m_results.clear();
    m_searching = false;
    Q_EMIT changed();
}

QCoro::Task<> AddressSearch::run(QString query)
{
    // The wait may outlast this object, so `self` is checked ahead of the generation, which is a
    // member.
    QPointer<AddressSearch> self(this);
    const quint64 generation = ++m_generation;
    m_searching = true;
    // Counts searches begun, including those that then fail.
    ++m_requests;
    Q_EMIT changed();
    std::vector<PlaceResult> found;
    try {
        found = co_await m_lookup.search(query);
    } catch (const std::exception &) {
        // A failed search goes on as one with no results, so the searching state is still ended
        // below.
        found.clear();
    }
    // A newer search or a clear overtook this one: its results are dropped.
    if (!self || generation != m_generation)
        co_return;
    found = mergeNearbyPlaces(found);
    // The cut follows the merge so that the limit counts merged entries, not raw ones.
    if (found.size() > std::size_t(kShownResults))
        found.resize(kShownResults);
    m_results = std::move(found);
    // Reached by the latest run alone; an overtaken one must leave this flag to the search or
    // clear that replaced it.
    m_searching = false;
    Q_EMIT changed();
}

} // namespace tolvane::maps
