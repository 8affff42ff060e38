/*
 * Prepares the two sides of a test on a running server: a signed-in account with its access
 * rights, and another user's connected device.
 */
#include "support/server/serversignin.h"

#include "devserver/accountsstore.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/server/servertokens.h"

namespace tolvane::test {

net::ApiClientTimings serverApiTimings()
{
    return {.attemptTimeout = std::chrono::seconds(10), .retryPauseUnit = std::chrono::milliseconds(1)};
}

std::unique_ptr<access::AccessController> signInOnServer(ServerStack &stack, net::AuthController &auth,
                                                         const QString &email, const nlohmann::json &roleMap)
{
    stack.signIn(email, QString::fromLatin1(ServerStack::DemoPassword));
    if (!runTask(auth.add(net::CheckAuthStatus{})) || !std::holds_alternative<net::Authenticated>(auth.state()))
        return nullptr;
    // The map is in place before the controller is made. Its loading may end later, so the state
    // is polled until it holds the maps.
    storeAccessMap(stack.services, roleMap);
    auto access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage());
    if (!waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }))
        return nullptr;
    return access;
}

std::unique_ptr<SyncedDevice> connectedMember(ServerStack &stack, const QString &publicId,
                                              const devserver::accounts::FarmMembership &membership)
{
    // serverUser() makes the user on first use, and the membership is added before the device's
    // constructor asks for tokens for that farm. That constructor looks up the same public id and
    // so finds this user again.
    devserver::accounts::AccountsStore(stack.database())
        .addFarmMember(serverUser(stack.server.server(), publicId).id, membership);
    auto device = std::make_unique<SyncedDevice>(stack.server, publicId, membership.farmId);
    if (!device->connect())
        return nullptr;
    return device;
}

} // namespace tolvane::test
