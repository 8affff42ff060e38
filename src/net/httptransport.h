#pragma once

#include "engine/completion.h"
#include "engine/timings.h"
#include "net/httpclient.h"
#include "net/reply.h"

#include <QtCore/QUrl>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane::net {

class SessionService;

struct HttpTransportTimings {
    /// Each attempt waits this long for its reply.
    engine::Duration attemptTimeout{std::chrono::seconds(200)};
    /// Pause before counted attempt n: min(base × 2^n, cap) plus a random part below `jitter`.
    engine::Duration backoffBase{std::chrono::seconds(1)};
    engine::Duration backoffCap{std::chrono::seconds(10)};
    engine::Duration backoffJitter{std::chrono::milliseconds(1000)};
};

/// A random whole number in [0, bound).
using RandomSource = std::function<quint32(quint32 bound)>;
RandomSource defaultRandomSource();

/// The jittered pause before counted attempt `attempt`.
engine::Duration retryBackoff(int attempt, const HttpTransportTimings &timings, const RandomSource &random);

/// What a farm selection yields: the reply status and its decoded body.
struct SelectFarmResult {
    int statusCode = 0;
    nlohmann::json body;
};

/// What a farmless sign-in yields; it never fails.
struct FarmlessResult {
    bool success = false;
    int statusCode = 0;
    std::vector<nlohmann::json> userFarms;
    bool authenticatedWithoutFarm = false;
    QString error;
};

/// The sender of the account requests (sign-in, registration, recovery, farm selection, the token refresh):
/// JSON POSTs without a bearer token, retried with a jittered back-off. A request that may have reached the
/// server is never sent again on its own: the caller decides.
///
/// One transport is shared by every ApiClient, so that concurrent 401s wait for one token refresh.
class HttpTransport {
public:
    HttpTransport(HttpClient &client, SessionService &session, QUrl apiBase, HttpTransportTimings timings = {},
                  RandomSource random = defaultRandomSource());

    HttpClient &client() { return m_client; }
    SessionService &session() { return m_session; }
    const QUrl &apiBase() const { return m_apiBase; }
    /// The address of an API path ("/user/login", "/api/x?limit=5"). Throws RequestFailure for a path that is not
    /// an absolute path on the API host, so that no caller can send the tokens elsewhere.
    QUrl urlFor(const QString &path) const;

    /// POSTs `body`. Yields a reply below 400, or a 403 whose body names "VERSION_EXPIRED"; throws ApiError
    /// otherwise. `operation` names the request in logs.
    QCoro::Task<Reply> send(QByteArray body, QString path, Headers headers, QString operation = QString());
    QCoro::Task<QString> deviceId();
    /// Renews both tokens with the stored refresh token. Only one refresh runs at a time: a caller that comes
    /// while one runs waits for it and shares its outcome. The new tokens are stored only while the session is
    /// the one the refresh started from: after a sign-out the refresh fails; after newer tokens were stored
    /// (a farm switch) it succeeds and leaves them. Throws ApiError, or RequestFailure
    /// "Failed to refresh authentication token".
    QCoro::Task<bool> refreshToken();
    /// Asks the server for tokens of the given farm and stores them, unless the session was cleared meanwhile.
    /// Throws ApiError.
    QCoro::Task<SelectFarmResult> selectFarm(qint64 farmId);
    QCoro::Task<FarmlessResult> authenticateWithoutFarm();
    /// Clears the stored session; false when a token may have stayed in the key store.
    QCoro::Task<bool> signOut();

    /// "application/json; charset=UTF-8"
    static QString jsonContentType();

private:
    QCoro::Task<> refreshOnce();
    QCoro::Task<Headers> farmHeaders(const QString &accessToken);

    HttpClient &m_client;
    SessionService &m_session;
    QUrl m_apiBase;
    HttpTransportTimings m_timings;
    RandomSource m_random;
    std::shared_ptr<engine::Completion> m_refreshInFlight;
    /// Expires with the transport: a refresh whose request its client ended at exit (the client outlives the
    /// transport) must not touch the transport after it.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace tolvane::net
