/*
 * Decides which application an auth state calls for and whether a state change means building a
 * new one. appKindFor() maps the state to a kind and leaves signed-in users to roleAppKind();
 * needsNewApplication() compares the kinds first and the states themselves second. These functions
 * keep nothing between calls.
 */
#include "app/appchoice.h"

#include "access/roles.h"
#include "realtime/sessionwatch.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

AppKind roleAppKind(const QString &role)
{
    switch (access::readRole(role).kind) {
    case access::RoleKind::Owner:
        return AppKind::Owner;
    case access::RoleKind::Manager:
        return AppKind::Manager;
    case access::RoleKind::Worker:
        return AppKind::Worker;
    default:
        break;
    }
    return AppKind::Auth;
}

AppKind appKindFor(const net::AuthState &state)
{
    // The branch is picked at compile time for each alternative of the state. A newly added
    // alternative lands in the last branch, as Auth, without a compile error.
    return std::visit(
        [](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, net::AuthInitial> || std::is_same_v<S, net::AuthChecking> ||
                          std::is_same_v<S, net::AuthLoading> || std::is_same_v<S, net::SwitchingFarm>)
                return AppKind::Loading;
            else if constexpr (std::is_same_v<S, net::VersionExpired>)
                return AppKind::UpdateRequired;
            else if constexpr (std::is_same_v<S, net::FarmSelectionRequired>)
                return AppKind::FarmSelection;
            else if constexpr (std::is_same_v<S, net::Authenticated>)
                return roleAppKind(s.role.value_or(QString()));
            else
                return AppKind::Auth;
        },
        state);
}

bool isRoleApp(AppKind kind)
{
    return kind == AppKind::Owner || kind == AppKind::Manager || kind == AppKind::Worker;
}

bool needsNewApplication(const net::AuthState &previous, const net::AuthState &next)
{
    // Past this test both states have the same kind, so switching on one covers both.
    const AppKind kind = appKindFor(next);
    if (appKindFor(previous) != kind)
        return true;
    switch (kind) {
    case AppKind::Owner:
    case AppKind::Manager:
    case AppKind::Worker:
        // One user's session holders are never shown to another (nor kept across a device change).
        return realtime::authIdentityChanged(previous, next);
    // These screens depend on the state's contents, so a difference within the same kind also
    // rebuilds them.
    case AppKind::FarmSelection:
    case AppKind::UpdateRequired:
        return !(previous == next);
    // Going from AuthChecking to AuthLoading, for instance, keeps the loading view in place.
    case AppKind::Loading:
    case AppKind::Auth:
        return false;
    }
    return false;
}

} // namespace tolvane::app
