#pragma once

// What the operation tests against the local farm server share: the signed-in owner whose controllers send,
// and another member's device that the realtime sync keeps in step.

#include "access/accesscontroller.h"
#include "devserver/accountsstore.h"
#include "net/authcontroller.h"
#include "support/server/serverstack.h"
#include "support/server/synceddevice.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace tolvane::test {

/// The API timings of a client of the local farm server: a real TLS server on a loaded machine may take
/// longer than the scripted fakes' shrunken attempt timeout, so only the retry pauses shrink.
net::ApiClientTimings serverApiTimings();

/// Signs `email` in with the demo password as the sign-in screen does, lets `auth` take the stored session, and
/// makes an access controller over it that has read `roleMap` (the map the realtime session would have stored
/// from the server's announcement); none when any of that fails.
std::unique_ptr<access::AccessController> signInOnServer(ServerStack &stack, net::AuthController &auth,
                                                         const QString &email, const nlohmann::json &roleMap);

/// The device of the server user `publicId`, made a member of `membership`'s farm and connected; none when it
/// could not connect.
std::unique_ptr<SyncedDevice> connectedMember(ServerStack &stack, const QString &publicId,
                                              const devserver::accounts::FarmMembership &membership);

} // namespace tolvane::test
