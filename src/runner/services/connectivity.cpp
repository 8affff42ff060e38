// Connectivity from QNetworkInformation. Without a backend the desktop counts as online.
#include "engine/servicechannels.h"
#include "runner/services/connectivitykinds.h"
#include "runner/services/services.h"

#include <QtCore/QCborArray>
#include <QtNetwork/QNetworkInformation>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

QStringList connectivityKinds(QNetworkInformation::Reachability reachability,
                              QNetworkInformation::TransportMedium medium, bool hasBackend)
{
    // Tested first because the caller without a backend passes value-initialised arguments that
    // say nothing about the network.
    if (!hasBackend)
        return {u"other"_s};
    using R = QNetworkInformation::Reachability;
    // Disconnected outranks the medium: Disconnected with WiFi gives "none", not "wifi". Other
    // states, such as Local or Unknown, go on to the medium, so Local over Ethernet still gives
    // "ethernet".
    if (reachability == R::Disconnected)
        return {u"none"_s};
    using M = QNetworkInformation::TransportMedium;
    switch (medium) {
    case M::Ethernet:
        return {u"ethernet"_s};
    case M::WiFi:
        return {u"wifi"_s};
    case M::Cellular:
        return {u"mobile"_s};
    default:
        return {u"other"_s};
    }
}

namespace {

QCborValue currentKinds()
{
    // instance() is null as long as no backend has been loaded, and the answer is then the
    // one-element list "other".
    QNetworkInformation *info = QNetworkInformation::instance();
    const QStringList kinds = info ? connectivityKinds(info->reachability(), info->transportMedium(), true)
                                   : connectivityKinds({}, {}, false);
    return QCborArray::fromStringList(kinds);
}

} // namespace

void registerConnectivity(const engine::Registrar &registrar)
{
    engine::Channels &channels = registrar.channels();
    // The backend has to be loaded before instance() returns an object to connect to.
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        QNetworkInformation *info = QNetworkInformation::instance();
        // Publishes the whole current state whichever property changed. The connections use the
        // channels as context object, so they end with it and the captured reference is not used
        // afterwards.
        const auto publish = [&channels] { channels.publish(ch::connectivity::Channel, currentKinds()); };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &channels, publish);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, &channels, publish);
    }
    channels.registerSyncChannel(ch::connectivity::Channel, [](const QString &method, const QCborValue &) {
        if (method != ch::connectivity::Check)
            throw engine::ChannelError(u"unknown_method"_s, method);
        return currentKinds();
    });
}

} // namespace tolvane::runner::services
