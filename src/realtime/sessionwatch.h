#pragma once

#include "net/authstates.h"
#include "realtime/connectionmanager.h"
#include "realtime/connectiontimings.h"
#include "realtime/sessioncontext.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

namespace tolvane::realtime {

class ConnectivityMonitor;

/// The process-wide slot of the one ConnectionManager, with its start guards and the watches that keep the
/// session open while a user is signed in: it follows the auth state (connect, follow a farm change, drop at
/// sign-out), the network (a missing session is opened again 10 s after a usable network appears), and the app
/// lifecycle (dropped 2 minutes after a pause, checked again 10 s after a resume, torn down when detached).
/// One per process; the application passes it to the signed-in applications, which lend their context.
class SessionWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionWatch)
public:
    SessionWatch(ConnectionSetup setup, ConnectivityMonitor &connectivity, SessionWatchTimings timings = {},
                 QObject *parent = nullptr);
    ~SessionWatch() override;

    /// The current manager, if any.
    ConnectionManager *current() const { return m_current; }
    bool realtimeWanted() const { return m_realtimeWanted; }
    bool isConnecting() const { return m_connecting; }
    bool isStarting() const { return m_starting; }
    bool reconnectCheckPending() const { return m_reconnectTimer.isActive(); }
    bool pauseTimerPending() const { return m_pauseTimer.isActive(); }

    /// At a shell's start and after a sign-in: connects when signed in, then (re)installs the auth and
    /// connectivity watches. One run at a time.
    QCoro::Task<> connectIfSignedIn(SessionContext context);
    /// Makes sure the session is open; nothing while a manager is being created.
    QCoro::Task<> connectOnce(SessionContext context);
    /// Replaces a manager that is not connected by a new one for the signed-in user and connects it.
    QCoro::Task<> connectForSignedInUser(SessionContext context);
    /// Drops the session at sign-out (or after a long pause) and reports reconnecting.
    QCoro::Task<> disposeGlobal(SessionContext context);
    /// Ends every watch and timer and drops the session.
    void teardownAll();

    /// Follows the auth controller's states (replacing an earlier watch).
    void watchAuth(SessionContext context);
    /// Follows connectivity changes (replacing an earlier watch).
    void startConnectivityWatch(SessionContext context);
    /// The signed-in application's lifecycle hook.
    void onLifecycle(SessionContext context, net::AppLifecycleState state);

private:
    QCoro::Task<> onAuthState(SessionContext context);
    QCoro::Task<> onReconnectTimer();
    void scheduleReconnectCheck(SessionContext context);
    void startPauseTimer(SessionContext context);
    /// Drops the current manager from the slot (disposed by the caller first).
    void release();
    static bool isSignedIn(const SessionContext &context);

    ConnectionSetup m_setup;
    ConnectivityMonitor &m_connectivity;
    SessionWatchTimings m_timings;
    QPointer<ConnectionManager> m_current;
    bool m_realtimeWanted = false;
    bool m_connecting = false;
    bool m_starting = false;
    QMetaObject::Connection m_authSubscription;
    QMetaObject::Connection m_connectivitySubscription;
    QTimer m_pauseTimer;
    QTimer m_reconnectTimer;
    SessionContext m_pauseContext;
    SessionContext m_reconnectContext;
};

/// Whether a new auth state shows another identity than the remembered one, so the application must be
/// rebuilt: states of different kinds; for two Authenticated states a different role, user or device. A change
/// of the selected farm alone is no change of identity.
bool authIdentityChanged(const net::AuthState &previous, const net::AuthState &next);

} // namespace tolvane::realtime
