#pragma once

// What the screen fixtures over a scripted farm API share: the signed-in user with the access map a test
// gives, and each request the controllers sent, as the tests read it.

#include "access/accesscontroller.h"
#include "net/authcontroller.h"
#include "net/httpclient.h"
#include "support/core/nettestkit.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace tolvane::test {

/// One request a controller sent: its method, path and body (null without one or when it does not parse).
struct SentRequest {
    QString method;
    QString path;
    nlohmann::json body;
};

SentRequest sentRequestOf(const net::HttpRequest &request);

/// Signs "user-1" in on `stack` with the farm role `role` and the stored access map `roleMap`, and makes an
/// access controller over `auth` that has read that map; none when the map did not load in time.
std::unique_ptr<access::AccessController> signInWithAccess(NetStack &stack, net::AuthController &auth,
                                                           const QString &role, const nlohmann::json &roleMap);

} // namespace tolvane::test
