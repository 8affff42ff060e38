// Geolocation through Qt Positioning, where the desktop offers a position source.
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborMap>
#include <QtPositioning/QGeoPositionInfoSource>

#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

namespace {

// The source belongs to the coroutine's frame: it stays alive across the wait and is deleted on
// return as well as on a throw.
QCoro::Task<QCborValue> currentPosition(int timeoutMs)
{
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        throw engine::ChannelError(ch::NotAvailable, u"No position source on this desktop"_s);
    QGeoPositionInfoSource *raw = source.get();
    raw->requestUpdate(timeoutMs);
    // The wait lasts one second longer than the time given to the source, 11000 ms for a timeout
    // of 10000, so that a late position is not cut off. A source that gives up does not emit this
    // signal; the wait then runs out and yields an empty optional.
    const auto update = co_await qCoro(raw, &QGeoPositionInfoSource::positionUpdated,
                                       std::chrono::milliseconds(timeoutMs + 1000));
    if (!update || !update->isValid())
        throw engine::ChannelError(ch::NotAvailable, u"No position could be determined"_s);
    const QGeoCoordinate c = update->coordinate();
    // A two-dimensional fix has no altitude, so null is sent for it. The timestamp is in
    // milliseconds since the epoch.
    co_return QCborMap{{u"latitude"_s, c.latitude()},
                       {u"longitude"_s, c.longitude()},
                       {u"altitude"_s, c.type() == QGeoCoordinate::Coordinate3D ? QCborValue(c.altitude()) : QCborValue(nullptr)},
                       {u"accuracy"_s, update->attribute(QGeoPositionInfo::HorizontalAccuracy)},
                       {u"timestamp"_s, update->timestamp().toMSecsSinceEpoch()}};
}

} // namespace

void registerGeolocation(const engine::Registrar &registrar)
{
    registrar.channels().registerChannel(ch::geolocation::Channel, [](const QString &method,
                                                                      const QCborValue &args) -> QCoro::Task<QCborValue> {
        if (method == ch::geolocation::IsServiceEnabled)
            co_return !QGeoPositionInfoSource::availableSources().isEmpty();
        // No permission is requested from the desktop: the answer follows from whether Qt finds
        // any position source.
        if (method == ch::geolocation::CheckPermission)
            co_return QGeoPositionInfoSource::availableSources().isEmpty() ? u"denied"_s : u"whileInUse"_s;
        if (method == ch::geolocation::CurrentPosition) {
            const qint64 timeout = args.toMap().value(u"timeoutMs"_s).toInteger(10000);
            // A missing timeout counts as 10000; 50 is raised to 100 and 600000 lowered to 120000.
            // Clamping comes before the cast, so neither the narrowing to int nor the second added
            // later can overflow.
            co_return co_await currentPosition(static_cast<int>(std::clamp<qint64>(timeout, 100, 120000)));
        }
        throw engine::ChannelError(u"unknown_method"_s, method);
    });
}

} // namespace tolvane::runner::services
