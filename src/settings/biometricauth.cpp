/*
 * Turns calls on the local-authentication channel into plain yes-or-no answers. The two methods
 * treat a failing channel differently: the availability query swallows the error, while
 * authentication lets it through, so callers of the latter need a handler. The object holds only a
 * reference to the channels, which must outlive it and its running tasks.
 */
#include "settings/biometricauth.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"

#include <QtCore/QCborMap>

using namespace Qt::StringLiterals;

namespace tolvane::settings {

namespace ch = engine::services;

BiometricAuth::BiometricAuth(engine::Channels &channels) : m_channels(channels) {}

QCoro::Task<bool> BiometricAuth::isAvailable()
{
    try {
        const QCborValue canCheck = co_await m_channels.invoke(ch::localAuth::Channel, ch::localAuth::CanCheckBiometrics);
        const QCborValue supported = co_await m_channels.invoke(ch::localAuth::Channel, ch::localAuth::IsDeviceSupported);
        // Both must be true, and an answer that is not a boolean, such as null, counts as no.
        co_return canCheck.toBool(false) && supported.toBool(false);
    } catch (const engine::ChannelError &) {
        co_return false;
    }
}

QCoro::Task<bool> BiometricAuth::authenticate(QString reason)
{
    QCborMap arguments;
    arguments.insert(u"reason"_s, reason);
    arguments.insert(u"useErrorDialogs"_s, true);
    arguments.insert(u"stickyAuth"_s, true);
    arguments.insert(u"sensitiveTransaction"_s, true);
    arguments.insert(u"biometricOnly"_s, true);
    const QCborValue answer = co_await m_channels.invoke(ch::localAuth::Channel, ch::localAuth::Authenticate, arguments);
    co_return answer.toBool(false);
}

} // namespace tolvane::settings
