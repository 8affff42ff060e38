#pragma once

#include "engine/stateholder.h"
#include "net/authstates.h"
#include "net/sessionsnapshot.h"

#include <optional>

namespace tolvane::net {

class HttpTransport;
class SessionService;

/// Whether somebody is signed in, and how: with a selected farm, without a farm yet, with an app version the
/// server no longer accepts, or not at all. Its states come from its own handlers (progress, sign-out, a
/// failed farm selection) and from every snapshot the session service publishes, mapped by `mapSnapshot`.
///
/// Events run in order, except AppLifecycleChanged, which may arrive while another event runs; a restore
/// that is already running makes it return at once.
class AuthController final : public engine::StateHolder<AuthState> {
public:
    AuthController(HttpTransport &transport, SessionService &session, QObject *parent = nullptr);

    /// The state a snapshot stands for; nullopt when it changes nothing (a valid token without a user, or a
    /// version object with members of the wrong kind).
    static std::optional<AuthState> mapSnapshot(const SessionSnapshot &snapshot);

    /// The signed-in user's id; nullopt in any state other than Authenticated (a late background result may
    /// ask after the user signed out).
    std::optional<QString> userId() const;
    /// The selected farm of the Authenticated state; nullopt in any other state or without a farm.
    std::optional<QString> selectedFarmId() const;

private:
    QCoro::Task<> onCheckAuthStatus(const CheckAuthStatus &, Emitter &emit);
    QCoro::Task<> onSignOut(const SignOutRequested &, Emitter &emit);
    QCoro::Task<> onSelectFarm(const SelectFarm &event, Emitter &emit);
    QCoro::Task<> onAuthenticateWithoutFarm(const AuthenticateWithoutFarm &, Emitter &emit);
    QCoro::Task<> onLifecycleChanged(const AppLifecycleChanged &event, Emitter &emit);
    QCoro::Task<> restoreSession(Emitter &emit);
    void onSnapshot(const SessionSnapshot &snapshot);

    HttpTransport &m_transport;
    SessionService &m_session;
    bool m_authenticated = false;
    bool m_restoring = false;
};

} // namespace tolvane::net
