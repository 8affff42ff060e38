#pragma once

#include "devserver/accountsservice.h"

namespace tolvane::devserver {

class DevServer;

namespace accounts {

/// Adds the account endpoints ("/user/...") and their tables to the server.
void install(DevServer &server);

/// For the other modules' routes: who sent `request` (by its access token), or the 401 to answer with.
std::variant<Identity, Response> authenticate(StateDatabase &database, const Request &request);

/// Makes `userId` a member of a farm, so that it appears in the user's tokens and can be selected.
void addFarmMember(StateDatabase &database, qint64 userId, const FarmMembership &farm);

} // namespace accounts
} // namespace tolvane::devserver
