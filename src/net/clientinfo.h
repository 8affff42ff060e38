#pragma once

#include <QtCore/QString>

namespace tolvane::net {

/// What every account request and the websocket say about the running client.
struct ClientInfo {
    QString version;
    QString buildNumber;
    QString platform;
    QString serialCode;
    QString appName;

    /// The values used when the package information cannot be read.
    static ClientInfo fallback();
    /// The information of an application with this name, version and build.
    static ClientInfo of(const QString &appName, const QString &version, const QString &buildNumber);

    bool operator==(const ClientInfo &) const = default;
};

/// The platform name the server knows this client by.
inline constexpr char16_t ClientPlatform[] = u"macos";

/// "TV", the version without dots, the build, "MA" and the hexadecimal magnitude of a 31-based rolling hash
/// of "version_build_macos". The server recognises builds by it, so the formula must not change.
QString buildSerialCode(const QString &version, const QString &buildNumber);

} // namespace tolvane::net
