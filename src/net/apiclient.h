#pragma once

#include "engine/timings.h"
#include "net/reply.h"
#include "net/requestfailure.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace tolvane::net {

class HttpTransport;

struct ApiClientTimings {
    /// Each attempt of an operation waits this long for its reply; then the operation fails, not retried.
    engine::Duration attemptTimeout{std::chrono::seconds(300)};
    /// The pause after the n-th failed attempt is this unit × 2^n (2 s, then 4 s).
    engine::Duration retryPauseUnit{std::chrono::seconds(1)};
};

/// A 2xx reply body as the parse function gets it: the bytes of a protobuf or octet-stream reply, or the
/// decoded JSON of any other.
using ResponseBody = std::variant<QByteArray, nlohmann::json>;
/// Builds and sends one attempt of an operation (headers are built again for every attempt).
using RequestFunction = std::function<QCoro::Task<Reply>()>;

/// The sender of the signed-in operations: bearer token and device id on every request, at most three attempts
/// with growing pauses, one token refresh on 401, and every failure as an ApiError or a RequestFailure.
/// Requests that are not idempotent are never resent once they may have reached the server.
///
/// A client may be destroyed while its requests are under way (a screen owns it): they go on with the
/// transport, which outlives every client, and never touch the client again.
class ApiClient {
public:
    explicit ApiClient(HttpTransport &transport, ApiClientTimings timings = {});

    /// "Content-Type", "Authorization" ("Bearer " + the stored token) and "x-device-id". Throws RequestFailure
    /// "Token not found" when no access token is stored.
    QCoro::Task<Headers> authHeaders();
    QCoro::Task<QString> deviceId();

    /// One request with "POST", "GET", "PUT" or "DELETE" (any letter case); the body goes only with POST and PUT.
    /// Yields the reply whatever its status; a connection that fails before the request could reach the
    /// server is tried once more at once.
    QCoro::Task<Reply> send(QString path, Headers headers, QString method, std::optional<QString> body = std::nullopt);

    /// The usual request function: fresh auth headers, then `send`. It uses the transport, not this client.
    /// The body goes out with its members in the order they stand in it.
    RequestFunction request(QString method, QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);

    /// Runs an operation with retries and the token refresh and yields the 2xx body.
    QCoro::Task<ResponseBody> sendWithRetry(RequestFunction request, QString operation);

    /// Runs an operation and hands its 2xx body to `parse`. A failure of `parse` becomes the RequestFailure
    /// "Failed to parse server response: ..." and is not retried.
    template<typename Parse>
    auto sendWithRetry(RequestFunction request, QString operation, Parse parse)
        -> QCoro::Task<std::invoke_result_t<Parse, const ResponseBody &>>
    {
        const ResponseBody body = co_await sendWithRetry(std::move(request), std::move(operation));
        try {
            co_return parse(body);
        } catch (const std::exception &e) {
            throw parseFailure(e);
        }
    }

    static RequestFailure parseFailure(const std::exception &error);

private:
    HttpTransport &m_transport;
    ApiClientTimings m_timings;
};

} // namespace tolvane::net
