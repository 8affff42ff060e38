#pragma once

#include "engine/channels.h"
#include "net/apiclient.h"
#include "net/apierror.h"
#include "net/httpclient.h"
#include "net/httptransport.h"
#include "net/sessionservice.h"
#include "net/transportfailure.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"

#include <QtCore/QList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>

// Shared pieces of the server-access tests: scripted HTTP replies, token minting and a wired-up client stack
// with shrunken timings.
namespace tolvane::test {

/// An HTTP client whose answers a test scripts; it records every request.
class FakeHttpClient final : public net::HttpClient {
public:
    using Handler = std::function<QCoro::Task<net::Reply>(const net::HttpRequest &)>;
    QCoro::Task<net::Reply> send(net::HttpRequest request) override;

    Handler handler;
    QList<net::HttpRequest> requests;
    /// Requests sent to one path.
    int count(const QString &path) const;
};

net::Reply jsonReply(int status, const nlohmann::json &body);
net::Reply rawReply(int status, const QByteArray &body, const QString &contentType = QString());
/// A failure as the HTTP client reports it, for the request it failed.
net::TransportFailure failureFor(const net::HttpRequest &request, net::TransportFailure::Kind kind,
                                 bool requestSent = false);

/// An unsigned token "header.payload.signature" with the payload as given (base64url without padding).
QString makeToken(const nlohmann::json &payload);
/// A token of user `userId` with an "exp" `validFor` after `clock`'s now, plus `extra` claims.
QString makeToken(const engine::Clock &clock, std::chrono::seconds validFor, const QString &userId,
                  const nlohmann::json &extra = nlohmann::json::object());

/// How an API operation ended: its 2xx body, or the error it failed with.
struct Outcome {
    std::optional<net::ResponseBody> body;
    std::optional<net::ApiError> apiError;
    std::optional<net::RequestFailure> failure;
};

/// Runs one operation through `sendWithRetry` with the usual request function.
Outcome runOperation(net::ApiClient &api, const QString &method, const QString &path,
                     std::optional<nlohmann::json> body = std::nullopt,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

/// Channels with in-memory services, a fake clock, the session service, a scripted HTTP client, the transport
/// and an API client, all with timings shrunk to milliseconds.
struct NetStack {
    NetStack();

    engine::Channels channels;
    FakeServices services{channels};
    FakeClock clock;
    net::SessionService session{channels, clock};
    FakeHttpClient http;
    net::HttpTransport transport;
    net::ApiClient api;

    /// Stores a signed-in session of `userId` (access token valid for an hour, refresh token for a week), as a
    /// sign-in leaves it (no signed-out marker).
    void storeSession(const QString &userId = QStringLiteral("user-1"),
                      const nlohmann::json &claims = nlohmann::json::object());
};

net::HttpTransportTimings fastTransportTimings();
net::ApiClientTimings fastApiTimings();

/// Puts a key store over the same in-memory entries in place of the fake's, taking `delay` a call as the desktop
/// keyring does; `onCall` hears the key of each call as it starts.
void delayedKeyStore(NetStack &stack, std::chrono::milliseconds delay,
                     std::function<void(const QString &key)> onCall = {});

} // namespace tolvane::test
