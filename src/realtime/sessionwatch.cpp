/*
 * Holds one current ConnectionManager and decides when it is opened, replaced or dropped. Sign-in
 * changes, restored connectivity and app lifecycle states feed in; connectForSignedInUser is where
 * a manager is created, and release is where it is given up. m_realtimeWanted remembers that a
 * session is desired even when none exists, which lets the reconnect check restore one after a
 * long pause or a failed attempt. Sign-in and connectivity changes are followed only once
 * connectIfSignedIn has run.
 */
#include "realtime/sessionwatch.h"

#include "realtime/connectivitymonitor.h"
#include "realtime/logging.h"

using namespace Qt::StringLiterals;

namespace tolvane::realtime {

namespace {

/// A farm id text read as a whole number; nullopt when absent or not one.
std::optional<qint64> farmNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Spaces around the number are tolerated: " 42 " gives 42, while "4x" clears ok and gives
    // nullopt.
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

const net::Authenticated *authenticated(const SessionContext &context)
{
    // The result points into the controller's own state, so it must not be kept across a co_await.
    return context.auth ? std::get_if<net::Authenticated>(&context.auth->state()) : nullptr;
}

} // namespace

SessionWatch::SessionWatch(ConnectionSetup setup, ConnectivityMonitor &connectivity, SessionWatchTimings timings,
                           QObject *parent)
    : QObject(parent), m_setup(std::move(setup)), m_connectivity(connectivity), m_timings(timings)
{
    m_pauseTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] {
        // The session may have ended before the timer ran out; then the status is left alone too.
        if (m_current)
            disposeGlobal(m_pauseContext);
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { onReconnectTimer(); });
}

SessionWatch::~SessionWatch()
{
    teardownAll();
}

bool SessionWatch::isSignedIn(const SessionContext &context)
{
    return authenticated(context) != nullptr;
}

QCoro::Task<> SessionWatch::connectIfSignedIn(SessionContext context)
{
    if (m_starting)
        co_return;
    m_starting = true;
    // The watch can be destroyed while the coroutine is suspended, so this is checked after the
    // wait before any member is touched.
    QPointer<SessionWatch> self(this);
    try {
        if (isSignedIn(context)) {
            m_realtimeWanted = true;
            co_await connectForSignedInUser(context);
            if (!self)
                co_return;
        }
        // Reached for a signed-out user too, and after a failed connection, whose exception
        // connectForSignedInUser logs and keeps to itself, so a later sign-in or network change
        // can still open a session.
        watchAuth(context);
        startConnectivityWatch(context);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcRealtime) << "starting the realtime session failed:" << e.what();
    }
    m_starting = false;
}

QCoro::Task<> SessionWatch::connectOnce(SessionContext context)
{
    if (m_connecting)
        co_return;
    // Set before connecting, so that a later reconnect check can retry a failed attempt.
    m_realtimeWanted = true;
    if (!m_current || !m_current->isConnected())
        co_await connectForSignedInUser(std::move(context));
}

QCoro::Task<> SessionWatch::connectForSignedInUser(SessionContext context)
{
    // m_connecting covers an attempt that is still suspended: its manager is not connected yet,
    // and a second call would otherwise dispose of it halfway.
    if (m_connecting || (m_current && m_current->isConnected()))
        co_return;
    const net::Authenticated *state = authenticated(context);
    if (!state || state->userId.isEmpty())
        co_return;
    // Copied out because the controller's state may change while the connection is awaited.
    const QString userId = state->userId;
    const QString deviceId = state->deviceId.value_or(u"unknown_device"_s);
    const std::optional<qint64> farm = farmNumber(state->selectedFarmId);

    m_connecting = true;
    QPointer<SessionWatch> self(this);
    try {
        if (m_current) {
            m_current->dispose();
            release();
        }
        auto *manager = new ConnectionManager(m_setup, std::move(context), this);
        // Stored before the wait, so that a teardown or sign-out can reach a manager that is still
        // connecting.
        m_current = manager;
        co_await manager->connectWithUser(userId, deviceId, farm);
        if (!self)
            co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcRealtime) << "opening the realtime session failed:" << e.what();
        // Leaves m_current null, the condition under which onReconnectTimer tries again.
        release();
    }
    m_connecting = false;
}

// Leaves m_realtimeWanted as it is: after a pause it is still true, so the reconnect check reopens
// the session, whereas onAuthState clears it before calling here on sign-out.
QCoro::Task<> SessionWatch::disposeGlobal(SessionContext context)
{
    if (m_current) {
        m_current->dispose();
        release();
    }
    if (context.status)
        context.status->add(ConnectionStatusChanged{ConnectionStatus::reconnecting});
    co_return;
}

// Ends the subscriptions along with the session and clears m_realtimeWanted, so a later reconnect
// check does nothing until connectIfSignedIn or connectOnce is called again.
void SessionWatch::teardownAll()
{
    disconnect(m_connectivitySubscription);
    disconnect(m_authSubscription);
    m_pauseTimer.stop();
    m_reconnectTimer.stop();
    if (m_current)
        m_current->dispose();
    release();
    m_realtimeWanted = false;
    m_connecting = false;
    m_starting = false;
}

void SessionWatch::release()
{
    // m_current is cleared before the manager is released, so a call coming back in meanwhile
    // finds no current manager.
    ConnectionManager *manager = m_current.data();
    m_current = nullptr;
    if (!manager)
        return;
    manager->release();
    // Later: the manager may be the one calling in.
    manager->deleteLater();
}

void SessionWatch::watchAuth(SessionContext context)
{
    // Replaces the earlier subscription; without this a repeated start would handle each state
    // change twice.
    disconnect(m_authSubscription);
    if (!context.auth)
        return;
    net::AuthController *auth = context.auth.data();
    m_authSubscription =
        connect(auth, &net::AuthController::stateChanged, this, [this, context] { onAuthState(context); });
}

QCoro::Task<> SessionWatch::onAuthState(SessionContext context)
{
    if (!context.auth)
        co_return;
    const net::AuthState &state = context.auth->state();
    // A state that is neither Authenticated nor Unauthenticated leaves the session untouched.
    if (const auto *signedIn = std::get_if<net::Authenticated>(&state)) {
        const std::optional<qint64> farm = farmNumber(signedIn->selectedFarmId);
        // A state that names no farm, or the farm the manager already has, needs no new session:
        // with farm 7 in use, "7" returns here.
        if (m_realtimeWanted && m_current && (!signedIn->selectedFarmId || m_current->selectedFarmId() == farm))
            co_return;
        m_realtimeWanted = true;
        co_await connectForSignedInUser(std::move(context));
    } else if (std::holds_alternative<net::Unauthenticated>(state)) {
        m_realtimeWanted = false;
        co_await disposeGlobal(std::move(context));
    }
}

void SessionWatch::startConnectivityWatch(SessionContext context)
{
    disconnect(m_connectivitySubscription);
    m_connectivitySubscription =
        connect(&m_connectivity, &ConnectivityMonitor::changed, this, [this, context](const QStringList &kinds) {
            if (ConnectivityMonitor::isOnline(kinds))
                scheduleReconnectCheck(context);
        });
}

// Each call starts the wait over, so a burst of network changes ends in one check: with a delay of
// 2 s, calls at 0 s and 1.5 s give a single check at 3.5 s, using the last context.
void SessionWatch::scheduleReconnectCheck(SessionContext context)
{
    m_reconnectContext = std::move(context);
    m_reconnectTimer.stop();
    m_reconnectTimer.start(engine::toTimerMs(m_timings.reconnectCheck));
}

QCoro::Task<> SessionWatch::onReconnectTimer()
{
    // An existing manager is left alone even while it is disconnected; only a dropped or failed
    // one is replaced here.
    if (isSignedIn(m_reconnectContext) && m_realtimeWanted && !m_current)
        co_await connectForSignedInUser(m_reconnectContext);
}

void SessionWatch::onLifecycle(SessionContext context, net::AppLifecycleState state)
{
    if (!isSignedIn(context))
        return;
    switch (state) {
    case net::AppLifecycleState::paused:
        startPauseTimer(std::move(context));
        break;
    case net::AppLifecycleState::resumed:
        // A pause shorter than pauseDrop ends here with the session kept; after a longer one, the
        // check below opens a new one.
        m_pauseTimer.stop();
        scheduleReconnectCheck(std::move(context));
        break;
    case net::AppLifecycleState::detached:
        teardownAll();
        break;
    case net::AppLifecycleState::inactive:
    case net::AppLifecycleState::hidden:
        // The manager's own background timer covers these; the session comes back on resume.
        break;
    }
}

void SessionWatch::startPauseTimer(SessionContext context)
{
    m_pauseContext = std::move(context);
    m_pauseTimer.stop();
    m_pauseTimer.start(engine::toTimerMs(m_timings.pauseDrop));
}

// Compares the kind of state first, then role, user and device, so a change of the selected farm
// alone gives false.
bool authIdentityChanged(const net::AuthState &previous, const net::AuthState &next)
{
    if (previous.index() != next.index())
        return true;
    const auto *before = std::get_if<net::Authenticated>(&previous);
    const auto *after = std::get_if<net::Authenticated>(&next);
    // Both states are of the same kind but not signed in, so there is no identity to compare.
    if (!before || !after)
        return false;
    return before->role != after->role || before->userId != after->userId || before->deviceId != after->deviceId;
}

} // namespace tolvane::realtime
