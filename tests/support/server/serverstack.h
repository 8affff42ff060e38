#pragma once

#include "devserver/accounts.h"
#include "devserver/accountscrypto.h"
#include "engine/channels.h"
#include "net/apiclient.h"
#include "net/httptransport.h"
#include "net/networkhttpclient.h"
#include "net/sessionservice.h"
#include "support/core/fakeservices.h"
#include "support/server/localfarmserver.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace tolvane::test {

/// The real client (HTTP over TLS, session service, transport, API client) against a local farm server on
/// loopback, with in-memory native services and shrunken retry pauses.
struct ServerStack {
    static constexpr char DemoPassword[] = "demo-password-1";

    explicit ServerStack(net::SessionTimings sessionTimings = {});

    LocalFarmServer server;
    bool started;
    engine::Channels channels;
    FakeServices services{channels};
    net::SessionService session;
    net::NetworkHttpClient http;
    net::HttpTransport transport;
    net::ApiClient api;

    devserver::StateDatabase &database() { return server.server().database(); }
    /// A user made directly in the server's state, member of the given farms.
    devserver::accounts::User createUser(const QString &email, const QString &password,
                                         const std::vector<devserver::accounts::FarmMembership> &farms = {});
    /// POSTs a JSON body with the account transport and decodes the reply; throws ApiError for refusals.
    nlohmann::json post(const QString &path, const nlohmann::json &body, int *status = nullptr);
    /// Signs in like the sign-in screen does and stores the session; returns the reply.
    nlohmann::json signIn(const QString &login, const QString &password, int *status = nullptr);
    /// The newest mail to `email` (the local server's outbox), empty when none.
    QString lastMail(const QString &email);
    /// The code in the newest mail to `email`.
    int lastMailedCode(const QString &email);
};

} // namespace tolvane::test
