/*
 * Turns session snapshots and user events into the sign-in state that screens follow. A successful
 * restore, farm selection or farmless sign-in emits no final state of its own: that arrives
 * through onSnapshot and mapSnapshot when the session publishes. The event handlers emit the
 * interim states and the outcome of failures. m_authenticated is kept apart from the visible state
 * and decides whether a resume of the app restores the session again.
 */
#include "net/authcontroller.h"

#include "net/failurekind.h"
#include "net/httptransport.h"
#include "net/logging.h"
#include "net/sessionservice.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {

// Absent or null fields keep their defaults, but one field of the wrong type discards the whole
// state. A status that is missing or not an object reads as an empty one and still yields a state.
std::optional<VersionExpired> versionExpiredState(const SessionSnapshot &snapshot)
{
    const nlohmann::json version =
        snapshot.versionStatus && snapshot.versionStatus->is_object() ? *snapshot.versionStatus : nlohmann::json::object();
    VersionExpired state;
    state.versionStatus = version;
    if (const auto it = version.find("clientVersion"); it != version.end() && !it->is_null()) {
        if (!it->is_string())
            return std::nullopt;
        state.clientVersion = QString::fromStdString(it->get<std::string>());
    }
    if (const auto it = version.find("downloadLinks"); it != version.end() && !it->is_null()) {
        if (!it->is_object())
            return std::nullopt;
        state.downloadLinks = *it;
    }
    if (const auto it = version.find("daysUntilDeactivation"); it != version.end() && !it->is_null()) {
        // Accepts 3 but neither 3.5 nor "3".
        if (!it->is_number_integer())
            return std::nullopt;
        state.daysUntilDeactivation = it->get<qint64>();
    }
    return state;
}

} // namespace

AuthController::AuthController(HttpTransport &transport, SessionService &session, QObject *parent)
    : StateHolder(AuthInitial{}, parent), m_transport(transport), m_session(session)
{
    connect(&m_session, &SessionService::snapshotPublished, this, &AuthController::onSnapshot);
    on<CheckAuthStatus>(&AuthController::onCheckAuthStatus);
    on<SignOutRequested>(&AuthController::onSignOut);
    on<SelectFarm>(&AuthController::onSelectFarm);
    on<AuthenticateWithoutFarm>(&AuthController::onAuthenticateWithoutFarm);
    // Overlapping, so a resume can come in while another handler is waiting; the checks in
    // onLifecycleChanged keep it from starting a second restore.
    on<AppLifecycleChanged>(&AuthController::onLifecycleChanged, engine::Concurrency::Overlapping);
}

// The order of the checks is the precedence: an expired version wins over the token status, and a
// pending farm selection over the signed-in states. An empty result means the snapshot cannot be
// mapped, and onSnapshot then leaves the current state standing.
std::optional<AuthState> AuthController::mapSnapshot(const SessionSnapshot &snapshot)
{
    if (snapshot.versionExpired) {
        if (auto state = versionExpiredState(snapshot))
            return *state;
        return std::nullopt;
    }
    if (snapshot.tokenStatus != TokenStatus::valid)
        return Unauthenticated{};
    if (!snapshot.userId)
        return std::nullopt;
    const std::vector<nlohmann::json> farms = snapshot.userFarms.value_or(std::vector<nlohmann::json>{});
    if (snapshot.needsFarmSelection)
        return FarmSelectionRequired{*snapshot.userId, snapshot.deviceId, farms};

    Authenticated state;
    state.userId = *snapshot.userId;
    state.deviceId = snapshot.deviceId;
    state.userFarms = farms;
    // Without a farm the selected-farm fields and farmRole stay unset, and the role is the user's
    // own.
    if (snapshot.hasNoFarms || snapshot.authenticatedWithoutFarm) {
        state.role = snapshot.userRole;
        state.hasNoFarms = snapshot.hasNoFarms;
        state.authenticatedWithoutFarm = snapshot.authenticatedWithoutFarm;
        return state;
    }
    // The role in the farm goes before the user's general role, which only fills in when the farm
    // gives none.
    state.role = snapshot.farmRole ? snapshot.farmRole : snapshot.userRole;
    state.selectedFarmDetails = snapshot.selectedFarmDetails;
    state.selectedFarmId = snapshot.selectedFarmId;
    state.farmRole = snapshot.farmRole;
    return state;
}

// Empty in every state but Authenticated, so also during SwitchingFarm and AuthChecking, although
// a session may exist then.
std::optional<QString> AuthController::userId() const
{
    if (const auto *authenticated = std::get_if<Authenticated>(&state()))
        return authenticated->userId;
    return std::nullopt;
}

std::optional<QString> AuthController::selectedFarmId() const
{
    if (const auto *authenticated = std::get_if<Authenticated>(&state()))
        return authenticated->selectedFarmId;
    return std::nullopt;
}

void AuthController::onSnapshot(const SessionSnapshot &snapshot)
{
    if (isClosed())
        return;
    if (auto mapped = mapSnapshot(snapshot))
        setState(std::move(*mapped));
}

QCoro::Task<> AuthController::onCheckAuthStatus(const CheckAuthStatus &, Emitter &emit)
{
    emit(AuthChecking{});
    co_await restoreSession(emit);
}

// Shared by the status check and the resume, with m_restoring turning away a second caller. An
// exception counts as not restored and ends in Unauthenticated, so the state does not stay at
// AuthChecking.
QCoro::Task<> AuthController::restoreSession(Emitter &emit)
{
    if (m_restoring)
        co_return;
    m_restoring = true;
    bool restored = false;
    try {
        restored = co_await m_session.restore();
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "session restore failed:" << failureKind(e);
    }
    if (!emit.isActive())
        co_return;
    m_restoring = false;
    // The restored state itself arrived with the snapshot the restore published.
    m_authenticated = restored;
    if (!restored)
        emit(Unauthenticated{});
}

QCoro::Task<> AuthController::onSignOut(const SignOutRequested &event, Emitter &emit)
{
    // The event may not outlive the first suspension: keep what is needed of it.
    const QString reasonKey = event.reasonKey;
    emit(AuthLoading{});
    // Cleared before the wait, so a resume during the sign-out does not start a restore.
    m_authenticated = false;
    const bool cleared = co_await m_transport.signOut();
    Unauthenticated signedOut;
    signedOut.tokensLeftInKeyStore = !cleared;
    signedOut.reasonKey = reasonKey;
    emit(signedOut);
}

QCoro::Task<> AuthController::onSelectFarm(const SelectFarm &event, Emitter &emit)
{
    // A copy, because the emit below replaces the state; the pointers taken from it stay valid and
    // it can be emitted again on failure.
    const AuthState previous = state();
    QString userId;
    std::optional<QString> deviceId;
    std::vector<nlohmann::json> farms;
    if (const auto *a = std::get_if<Authenticated>(&previous)) {
        userId = a->userId;
        deviceId = a->deviceId;
        farms = a->userFarms;
    } else if (const auto *f = std::get_if<FarmSelectionRequired>(&previous)) {
        userId = f->userId;
        deviceId = f->deviceId;
        farms = f->userFarms;
    } else {
        co_return;
    }
    emit(SwitchingFarm{userId, farms, event.farmId});
    // Taken before the request: a different number afterwards means the session was cleared while
    // the reply was pending.
    const quint64 generation = m_session.generation();
    bool selected = false;
    try {
        const SelectFarmResult result = co_await m_transport.selectFarm(event.farmId);
        // A status other than 200 is treated like an exception: the state from before the switch
        // comes back.
        selected = result.statusCode == 200;
    } catch (const std::exception &e) {
        qCInfo(lcNet) << "farm selection failed:" << failureKind(e);
    }
    if (selected || !emit.isActive())
        co_return; // the stored tokens brought the new state with their snapshot
    if (generation != m_session.generation()) {
        emit(Unauthenticated{}); // the session was cleared meanwhile: there is no previous state to go back to
        co_return;
    }
    if (std::holds_alternative<Authenticated>(previous))
        emit(previous);
    else
        emit(FarmSelectionRequired{userId, deviceId, farms});
}

QCoro::Task<> AuthController::onAuthenticateWithoutFarm(const AuthenticateWithoutFarm &, Emitter &emit)
{
    const auto *current = std::get_if<FarmSelectionRequired>(&state());
    if (!current)
        co_return;
    // Copied before the emit, which replaces the state `current` points into; needed again if the
    // sign-in fails.
    const FarmSelectionRequired previous = *current;
    emit(AuthLoading{});
    const FarmlessResult result = co_await m_transport.authenticateWithoutFarm();
    if (!emit.isActive())
        co_return;
    if (result.success) {
        // Lets a later resume restore this session; the state itself is left to the snapshot.
        m_authenticated = true;
        co_return;
    }
    qCInfo(lcNet) << "farmless sign-in failed:" << result.error;
    emit(previous);
}

QCoro::Task<> AuthController::onLifecycleChanged(const AppLifecycleChanged &event, Emitter &emit)
{
    if (event.state != AppLifecycleState::resumed || !m_authenticated || m_restoring || m_session.isSaving())
        co_return;
    // No AuthChecking is emitted here, unlike in onCheckAuthStatus, so the screen keeps its state
    // while the restore runs.
    co_await restoreSession(emit);
}

} // namespace tolvane::net
