#pragma once

#include "engine/stateholder.h"
#include "realtime/connectionstatus.h"

namespace tolvane::realtime {

class ConnectivityMonitor;

/// How the realtime session stands and whether the device has a network at all. The connection manager reports
/// the session's status; the connectivity monitor reports the network kinds. Losing the network while online
/// turns the status to reconnecting; the controller never sets connecting or connected by itself, so a network
/// that comes back leaves the status as it was until the manager reports again.
class ConnectionStatusController final : public engine::StateHolder<ConnectionState> {
public:
    explicit ConnectionStatusController(ConnectivityMonitor &monitor, QObject *parent = nullptr);

    /// Asks the monitor once and adds ConnectivityChecked; a monitor that cannot say counts as online.
    QCoro::Task<> checkConnectivity();

    ConnectionStatus status() const { return m_status; }
    bool isOnline() const { return m_online; }

private:
    QCoro::Task<> onStatusChanged(const ConnectionStatusChanged &event, Emitter &emit);
    QCoro::Task<> onConnectivityChanged(const ConnectivityChanged &event, Emitter &emit);
    QCoro::Task<> onConnectivityChecked(const ConnectivityChecked &event, Emitter &emit);
    void emitCurrent(Emitter &emit) const;

    ConnectivityMonitor &m_monitor;
    bool m_online = true;
    ConnectionStatus m_status = ConnectionStatus::initial;
};

} // namespace tolvane::realtime
