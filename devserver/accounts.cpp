/*
 * Connects the account service to the server's routes and gives other modules two direct calls
 * into it. One service object is shared by the database set-up step and the route handlers. A POST
 * request runs its endpoint first and then closes the sockets of sessions that have ended. The two
 * functions at the end make a service or store for a single call over the database they are given.
 */
#include "devserver/accounts.h"

#include "devserver/devserver.h"
#include "devserver/endedsessions.h"

#include <QtCore/QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::accounts {

void install(DevServer &server)
{
    // The lambdas below hold copies of this pointer, so the service lives as long as the last of
    // them.
    auto service = std::make_shared<AccountsService>(server.database());
    server.setUpDatabase([service](StateDatabase &) { service->setUp(); });

    using Endpoint = Response (AccountsService::*)(const Request &);
    const std::pair<QString, Endpoint> endpoints[] = {
        {u"/user/unverified/create"_s, &AccountsService::createUnverified},
        {u"/user/unverified/verify"_s, &AccountsService::verifyUnverified},
        {u"/user/register"_s, &AccountsService::registerUser},
        {u"/user/login"_s, &AccountsService::login},
        {u"/user/requestPasswordReset"_s, &AccountsService::requestPasswordReset},
        {u"/user/verifyPasswordReset"_s, &AccountsService::verifyPasswordReset},
        {u"/user/resetPassword"_s, &AccountsService::resetPassword},
        {u"/user/refreshToken"_s, &AccountsService::refreshToken},
        {u"/user/selectFarm"_s, &AccountsService::selectFarm},
        {u"/user/authenticateWithoutFarm"_s, &AccountsService::authenticateWithoutFarm},
    };
    // Becomes null when the server is destroyed, so a handler that outlives it skips the socket
    // step.
    QPointer<DevServer> guard(&server);
    for (const auto &[path, endpoint] : endpoints) {
        server.route(u"POST"_s, path, [service, endpoint, guard](const Request &request) {
            // Must come before the socket step, which would otherwise miss the sessions this very
            // request has ended.
            Response response = ((*service).*endpoint)(request);
            // A password reset or a replayed refresh token ends sessions: their open sockets go with them.
            if (guard)
                closeEndedSessions(*guard);
            return response;
        });
    }
    // Looking up a referral code ends no session, so this route needs no socket step.
    server.route(u"GET"_s, u"/api/affiliate/validate-code/<code>"_s,
                 [service](const Request &request) { return service->validateReferralCode(request); });
}

std::variant<Identity, Response> authenticate(StateDatabase &database, const Request &request)
{
    return AccountsService(database).authenticate(request);
}

void addFarmMember(StateDatabase &database, qint64 userId, const FarmMembership &farm)
{
    AccountsStore(database).addFarmMember(userId, farm);
}

} // namespace tolvane::devserver::accounts
