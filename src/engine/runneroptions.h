#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace tolvane::engine {

/// The farm server the application talks to. The built-in address holds unless the runner was started with
/// `--api-base` (and optionally `--ws-base`) for test and development use.
struct ServerAddress {
    static constexpr int ApiPort = 5443;
    static constexpr int SocketPort = 8443;
    /// The built-in API host.
    static QString builtInHost();

    QUrl apiBase;    ///< "https://host:5443", no path
    QUrl socketBase; ///< "wss://host:8443", no path

    static ServerAddress builtIn();
    /// The socket address that goes with an API address: same host, "wss", port 8443.
    static QUrl socketBaseFor(const QUrl &apiBase);
};

/// The runner's command-line options.
struct RunnerOptions {
    ServerAddress server = ServerAddress::builtIn();
    /// A PEM file of an extra certificate authority to trust (the local farm server's); never a way to turn
    /// verification off.
    QString caFile;
    /// One address standing in for every outside service (the live-chat pages, ...), for test and development use.
    std::optional<QUrl> outsideBase;
    /// Where the start-up trace goes (`--startup-trace`: "-" stderr, else a file); empty: no trace.
    QString startupTrace;

    /// Parses the arguments after the program name. Returns nullopt and sets `error` on an unknown option,
    /// a missing value or an address that is not an absolute https/wss URL.
    static std::optional<RunnerOptions> parse(const QStringList &arguments, QString *error);
};

/// Adds the certificates of a PEM file to the trusted authorities of every later TLS connection of the process.
/// Returns false (with `error` set) when the file cannot be read or holds no certificate.
bool trustExtraCertificateAuthority(const QString &pemPath, QString *error);

} // namespace tolvane::engine
