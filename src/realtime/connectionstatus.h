#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <variant>

// The events and states of ConnectionStatusController.
namespace tolvane::realtime {

/// How the realtime session stands. `initial` is never reported: it holds until the first report.
enum class ConnectionStatus { initial, connecting, connected, reconnecting };

/// "ConnectionStatus.connected", ...
QString toString(ConnectionStatus status);

/// Reported by the connection manager and by the session watch.
struct ConnectionStatusChanged {
    ConnectionStatus status = ConnectionStatus::initial;
};
/// A changed list of network kinds from the connectivity monitor.
struct ConnectivityChanged {
    QStringList results;
};
/// The outcome of one connectivity check.
struct ConnectivityChecked {
    bool online = true;
};

struct ConnectionInitial {
    bool operator==(const ConnectionInitial &) const = default;
};
struct ConnectionStatusState {
    ConnectionStatus status = ConnectionStatus::initial;
    bool online = true;
    bool operator==(const ConnectionStatusState &) const = default;
};

using ConnectionState = std::variant<ConnectionInitial, ConnectionStatusState>;

} // namespace tolvane::realtime
