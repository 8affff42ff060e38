/*
 * Builds the client's description, with the serial code computed from version and build; the
 * fallback carries a fixed serial instead.
 */
#include "net/clientinfo.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

ClientInfo ClientInfo::fallback()
{
    return {u"1.0.0"_s, u"1"_s, u"unknown"_s, u"unknown_serial"_s, u"Tolvane"_s};
}

ClientInfo ClientInfo::of(const QString &appName, const QString &version, const QString &buildNumber)
{
    return {version, buildNumber, QString::fromUtf16(ClientPlatform), buildSerialCode(version, buildNumber), appName};
}

QString buildSerialCode(const QString &version, const QString &buildNumber)
{
    const QString platform = QString::fromUtf16(ClientPlatform);
    const QString seed = version + u'_' + buildNumber + u'_' + platform;
    quint64 hash = 0; // unsigned arithmetic wraps like the signed 64-bit original, without undefined behaviour
    for (const QChar c : seed)
        hash = hash * 31u + c.unicode();
    const auto signedHash = static_cast<qint64>(hash);
    // Negating in unsigned arithmetic also works for the lowest signed value: a hash of all one
    // bits is -1 and gives 1.
    const quint64 magnitude = signedHash < 0 ? (~hash + 1u) : hash;
    QString versionDigits = version;
    versionDigits.remove(u'.');
    // Version "1.2.0" with build "45" starts with TV12045MA, followed by the hash.
    return u"TV"_s + versionDigits + buildNumber + platform.left(2).toUpper() + QString::number(magnitude, 16).toUpper();
}

} // namespace tolvane::net
