/*
 * Folds three kinds of event into one state that pairs the session status with an online flag.
 * Each handler updates its part and then emits both, so a status report keeps the last known
 * network and the reverse. The handlers are registered before the monitor is connected and the
 * first check starts, since both of those add events.
 */
#include "realtime/connectionstatuscontroller.h"

#include "realtime/connectivitymonitor.h"

#include <QtCore/QPointer>

namespace tolvane::realtime {

ConnectionStatusController::ConnectionStatusController(ConnectivityMonitor &monitor, QObject *parent)
    : StateHolder(ConnectionInitial{}, parent), m_monitor(monitor)
{
    on<ConnectionStatusChanged>(&ConnectionStatusController::onStatusChanged);
    on<ConnectivityChanged>(&ConnectionStatusController::onConnectivityChanged);
    on<ConnectivityChecked>(&ConnectionStatusController::onConnectivityChecked);
    connect(&m_monitor, &ConnectivityMonitor::changed, this,
            [this](const QStringList &kinds) { add(ConnectivityChanged{kinds}); });
    checkConnectivity();
}

QCoro::Task<> ConnectionStatusController::checkConnectivity()
{
    // The controller can be destroyed while the check is suspended, so this pointer is tested
    // before any member is used again.
    QPointer<ConnectionStatusController> self(this);
    const std::optional<QStringList> kinds = co_await m_monitor.check();
    if (!self)
        co_return;
    co_await add(ConnectivityChecked{!kinds || ConnectivityMonitor::isOnline(*kinds)});
}

QCoro::Task<> ConnectionStatusController::onStatusChanged(const ConnectionStatusChanged &event, Emitter &emit)
{
    m_status = event.status;
    emitCurrent(emit);
    co_return;
}

QCoro::Task<> ConnectionStatusController::onConnectivityChanged(const ConnectivityChanged &event, Emitter &emit)
{
    const bool wasOnline = m_online;
    m_online = ConnectivityMonitor::isOnline(event.results);
    // The flag starts as true, so a first event of ["none"] already counts as a loss and turns
    // even initial into reconnecting.
    if (wasOnline && !m_online)
        m_status = ConnectionStatus::reconnecting;
    emitCurrent(emit);
    co_return;
}

QCoro::Task<> ConnectionStatusController::onConnectivityChecked(const ConnectivityChecked &event, Emitter &emit)
{
    // Unlike a change event, an offline check leaves the status alone, so connected can be emitted
    // together with offline.
    m_online = event.online;
    emitCurrent(emit);
    co_return;
}

void ConnectionStatusController::emitCurrent(Emitter &emit) const
{
    emit(ConnectionStatusState{m_status, m_online});
}

} // namespace tolvane::realtime
