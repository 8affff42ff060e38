/*
 * Reads network kinds from one service channel in two ways: check() asks once, and onEvent() turns
 * published lists into changed(). Both decode with kindsOf(). Only published lists are remembered,
 * so the first one is signalled even when a check has just returned the same kinds.
 */
#include "realtime/connectivitymonitor.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "realtime/logging.h"

#include <QtCore/QCborArray>

using namespace Qt::StringLiterals;
namespace connectivity = tolvane::engine::services::connectivity;

namespace tolvane::realtime {

namespace {

QStringList kindsOf(const QCborValue &value)
{
    QStringList kinds;
    // An element that is not a string becomes an empty string, which isOnline() counts as a
    // network.
    for (const QCborValue &kind : value.toArray())
        kinds.append(kind.toString());
    return kinds;
}

} // namespace

ConnectivityMonitor::ConnectivityMonitor(engine::Channels &channels, QObject *parent)
    : QObject(parent), m_channels(channels)
{
    connect(&m_channels, &engine::Channels::eventPublished, this, &ConnectivityMonitor::onEvent);
}

QCoro::Task<std::optional<QStringList>> ConnectivityMonitor::check()
{
    try {
        const QCborValue reply = co_await m_channels.invoke(connectivity::Channel, connectivity::Check);
        if (reply.isArray())
            co_return kindsOf(reply);
        qCWarning(lcRealtime) << "the connectivity service answered without a list of kinds";
    } catch (const engine::ChannelError &e) {
        qCInfo(lcRealtime) << "connectivity is not available:" << e.code();
    }
    co_return std::nullopt;
}

bool ConnectivityMonitor::isOnline(const QStringList &kinds)
{
    // ["none", "vpn"] is online; an empty list is not, because any_of finds nothing in it.
    return std::any_of(kinds.cbegin(), kinds.cend(), [](const QString &kind) { return kind != u"none"_s; });
}

void ConnectivityMonitor::onEvent(const QString &channel, const QCborValue &event)
{
    if (channel != connectivity::Channel || !event.isArray())
        return;
    const QStringList kinds = kindsOf(event);
    // Order counts: ["wifi", "vpn"] followed by ["vpn", "wifi"] is signalled again.
    if (m_last && *m_last == kinds)
        return;
    m_last = kinds;
    Q_EMIT changed(kinds);
}

} // namespace tolvane::realtime
