#pragma once

#include "net/authstates.h"

#include <QtCore/QString>

namespace tolvane::app {

/// The one application the root shows for an auth state.
enum class AppKind { Loading, UpdateRequired, FarmSelection, Auth, Owner, Manager, Worker };

/// The role application of a farm role by the role rule (access/roles.h): the owner's, a manager's or a worker's
/// ("Worker", "Staff", ...). Any other text (a visitor's role or an empty text) is the account application.
AppKind roleAppKind(const QString &role);

/// The application for `state`: the loading view while a check, a sign-in or a farm switch runs, the update
/// screen for an expired version, the farm picker, the role application of a signed-in user, else sign-in.
AppKind appKindFor(const net::AuthState &state);

bool isRoleApp(AppKind kind);

/// Whether moving from `previous` to `next` must build a new application: another kind, another signed-in
/// identity (user, device or role) under a role application, or new inputs of the farm picker or the update
/// screen. A farm that changes under the same identity keeps the application and its session.
bool needsNewApplication(const net::AuthState &previous, const net::AuthState &next);

} // namespace tolvane::app
