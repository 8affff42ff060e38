/*
 * Turns recorded HTTP requests into comparable values and brings up an access controller for a
 * signed-in user. The session, access map and sign-in must be in place before the controller is
 * created.
 */
#include "support/core/scriptedfarmapi.h"

#include "support/core/accesstestkit.h"
#include "support/core/coro.h"

namespace tolvane::test {

SentRequest sentRequestOf(const net::HttpRequest &request)
{
    SentRequest sent{QString::fromLatin1(request.method), request.url.path(), nlohmann::json()};
    // Parsing runs with exceptions off, so malformed text gives a discarded JSON value instead of
    // throwing.
    if (request.body && !request.body->isEmpty())
        sent.body = nlohmann::json::parse(request.body->toStdString(), nullptr, false);
    return sent;
}

std::unique_ptr<access::AccessController> signInWithAccess(NetStack &stack, net::AuthController &auth,
                                                           const QString &role, const nlohmann::json &roleMap)
{
    stack.storeSession(QStringLiteral("user-1"));
    storeAccessMap(stack.services, roleMap);
    publishSignedIn(stack.session, role);
    auto access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
    // Runs the event loop until the maps are loaded; on a timeout the controller is destroyed and
    // the caller gets null.
    if (!waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }))
        return nullptr;
    return access;
}

} // namespace tolvane::test
