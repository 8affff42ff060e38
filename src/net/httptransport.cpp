/*
 * Sends the account requests and keeps the stored tokens in step with the replies. Token refresh,
 * farm selection and farmless sign-in follow one pattern: note the session they start from, read
 * its credentials, post through send, take both tokens from the reply and have the session service
 * store them under that condition. send repeats failed attempts with growing waits and turns
 * refusals into ApiError. Concurrent callers of refreshToken share one running refresh through
 * m_refreshInFlight. Failures of refresh and selection are thrown, while the farmless sign-in
 * reports them in its result.
 */
#include "net/httptransport.h"

#include "net/apierror.h"
#include "net/failurekind.h"
#include "net/logging.h"
#include "net/requestfailure.h"
#include "net/sessionservice.h"
#include "net/transportfailure.h"

#include <QtCore/QRandomGenerator>

#include <optional>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {

ApiError networkFailure(const QString &kind, const QString &key, QList<std::pair<QString, QString>> params = {})
{
    return ApiError::ownNetworkFailure(kind, key, std::move(params));
}
// The limit for counted failures, apart from one immediate repeat. With timeouts alone, the first
// three failures raise the count to 3 and the fourth throws. With connection failures alone, the
// first is repeated at once, so the fifth throws.
constexpr int MaxCountedAttempts = 3;

// Gives a null value for malformed text and for valid JSON that is not an object, such as an
// array, so callers need only one check.
nlohmann::json parseObject(const QString &text)
{
    nlohmann::json value = nlohmann::json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    return value.is_object() ? value : nlohmann::json();
}

// A missing member, a member of another type and a non-object all give nullopt; an empty string
// counts as present.
std::optional<QString> textMember(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// JSON bodies are built outside the coroutines: GCC 12 rejects brace-initialised string literals in
// coroutine frames.
QByteArray refreshBody(const QString &refreshToken, const QString &deviceId, const ClientInfo &info)
{
    const nlohmann::json body{{"refreshToken", refreshToken.toStdString()},
                              {"deviceId", deviceId.toStdString()},
                              {"clientVersion", info.version.toStdString()},
                              {"clientPlatform", info.platform.toStdString()}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray selectFarmBody(qint64 farmId, const ClientInfo &info)
{
    // The farm id goes out as a JSON number, not as text.
    const nlohmann::json body{{"farmId", farmId},
                              {"clientVersion", info.version.toStdString()},
                              {"clientPlatform", info.platform.toStdString()}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray clientBody(const ClientInfo &info)
{
    const nlohmann::json body{{"clientVersion", info.version.toStdString()},
                              {"clientPlatform", info.platform.toStdString()}};
    return QByteArray::fromStdString(body.dump());
}

/// A refusal without an error body of the server's, worded by us by its status: the English for the logs
/// says which status, the screens the language's sentence.
ApiError unwordedRefusal(int status)
{
    const QList<std::pair<QString, QString>> params{{u"status"_s, QString::number(status)}};
    return ApiError(status, ApiErrorCode::UNKNOWN_ERROR, ApiError::englishText(u"apiErrors.statusOnly"_s, params))
        .ownWords(u"apiErrors.serverReturned"_s, params);
}

Headers jsonHeaders()
{
    return {{u"Content-Type"_s, HttpTransport::jsonContentType()}};
}

} // namespace

RandomSource defaultRandomSource()
{
    return [](quint32 bound) { return bound == 0 ? 0u : QRandomGenerator::global()->bounded(bound); };
}

// Doubles the base per attempt, cuts the result to the cap and then adds jitter, so a wait can
// exceed the cap. For example, with base 500 and cap 8000, attempt 1 gives 1000, attempt 3 gives
// 4000, and attempt 5 would give 16000 but is cut to 8000, each before jitter.
engine::Duration retryBackoff(int attempt, const HttpTransportTimings &timings, const RandomSource &random)
{
    // Keeps the shift defined for negative attempts and within 64 bits for large ones.
    const int exponent = std::clamp(attempt, 0, 30);
    const engine::Duration grown = timings.backoffBase * (std::int64_t(1) << exponent);
    const auto capped = std::min(grown, timings.backoffCap);
    // A negative jitter would turn into a huge unsigned bound, so it becomes 0.
    const auto jitterBound = static_cast<quint32>(std::max<qint64>(timings.backoffJitter.count(), 0));
    return capped + engine::Duration(random(jitterBound));
}

HttpTransport::HttpTransport(HttpClient &client, SessionService &session, QUrl apiBase, HttpTransportTimings timings,
                             RandomSource random)
    : m_client(client), m_session(session), m_apiBase(std::move(apiBase)), m_timings(timings), m_random(std::move(random))
{
}

QString HttpTransport::jsonContentType()
{
    return u"application/json; charset=UTF-8"_s;
}

QUrl HttpTransport::urlFor(const QString &path) const
{
    // Accepts only a path on the configured host: "user/x" lacks the slash, and "//host/x" would
    // name another host. Since the path is absolute, resolving it replaces any path of the base:
    // base path /v1 with /user/selectFarm gives /user/selectFarm.
    const QUrl relative(path, QUrl::StrictMode);
    if (!path.startsWith(u'/') || path.startsWith(u"//"_s) || !relative.isValid() || !relative.scheme().isEmpty()
        || !relative.authority().isEmpty()) {
        throw RequestFailure::own(RequestFailure::Kind::InvalidRequest, u"apiErrors.invalidPath"_s);
    }
    return m_apiBase.resolved(relative);
}

// Parameters are taken by value because the coroutine uses them after suspending, when a caller's
// temporaries may be gone. Gives back replies below 400 and the expired-version refusal; other
// outcomes are thrown.
QCoro::Task<Reply> HttpTransport::send(QByteArray body, QString path, Headers headers, QString operation)
{
    if (operation.isEmpty())
        operation = u"auth_request"_s;
    // The path is checked before the loop, so a bad one throws RequestFailure with nothing sent
    // and is not reworded as a network failure.
    HttpRequest request{"POST", urlFor(path), std::move(headers), std::move(body), m_timings.attemptTimeout};
    int count = 0;
    bool fastRetried = false;
    for (;;) {
        std::optional<TransportFailure> failure;
        try {
            // The request is copied for each attempt, so its body and headers are still there for
            // the next one.
            const Reply reply = co_await m_client.send(request);
            if (reply.statusCode < 400)
                co_return reply;
            const nlohmann::json error = parseObject(reply.text());
            // An expired version comes back as an ordinary reply, so callers can't take a returned
            // reply as success and must look at its content.
            if (reply.statusCode == 403 && textMember(error, "errorCode") == u"VERSION_EXPIRED"_s)
                co_return reply;
            qCInfo(lcNet) << operation << "answered with status" << reply.statusCode;
            std::optional<ApiError> refusal;
            try {
                // A null value means the body was no JSON object. An object whose members have
                // unexpected types can still throw, and then the status alone words the refusal.
                refusal = error.is_null() ? unwordedRefusal(reply.statusCode) : ApiError::fromJson(error, reply.statusCode);
            } catch (const nlohmann::json::exception &) {
                refusal = unwordedRefusal(reply.statusCode);
            }
            throw *refusal;
        } catch (const TransportFailure &f) {
            // Kept for use after the handler, because C++ forbids co_await inside a catch block
            // and the retry has to wait.
            failure = f;
        } catch (const ApiError &) {
            // Must stand before the general handler, which would otherwise reword the server's
            // refusal as an unexpected failure.
            throw;
        } catch (const std::exception &e) {
            throw networkFailure(u"unknown"_s, u"apiErrors.unexpected"_s, {{u"detail"_s, QString::fromUtf8(e.what())}});
        }

        qCInfo(lcNet) << operation << "attempt failed:" << failure->detail();
        using Kind = TransportFailure::Kind;
        // Comes before any retry rule: each request here is a POST, and a second one could repeat
        // work the server has already done.
        if (!failure->safeToResend())
            throw failure->kind() == Kind::Connection
                ? networkFailure(u"connection"_s, u"apiErrors.lostAfterSending"_s)
                : networkFailure(u"timeout"_s, u"apiErrors.timedOut"_s);
        switch (failure->kind()) {
        case Kind::Tls:
        case Kind::Connection: {
            const bool tls = failure->kind() == Kind::Tls;
            // Nobody listens at the address: waiting will not bring a server there, so the user hears it now.
            if (failure->networkError() == QNetworkReply::ConnectionRefusedError)
                throw networkFailure(u"connection"_s, u"apiErrors.cannotConnect"_s);
            // Granted once per send. It clears the count, so earlier timeouts no longer weigh, and
            // continue skips both the counting and the wait below.
            if (!fastRetried) { // the first failure of this kind is often a stale connection: repeat at once
                fastRetried = true;
                count = 0;
                continue;
            }
            if (count >= MaxCountedAttempts)
                throw tls ? networkFailure(u"ssl"_s, u"apiErrors.tlsFailed"_s)
                          : networkFailure(u"connection"_s, u"apiErrors.cannotConnect"_s);
            break;
        }
        case Kind::Deadline:
        case Kind::Timeout:
            if (count >= MaxCountedAttempts)
                throw networkFailure(u"timeout"_s, u"apiErrors.timedOut"_s);
            break;
        case Kind::Other:
            throw networkFailure(u"unknown"_s, u"apiErrors.unexpected"_s, {{u"detail"_s, failure->detail()}});
        }
        // Counting comes before the wait, so the first backoff uses attempt 1 and is already twice
        // the base.
        ++count;
        co_await QCoro::sleepFor(retryBackoff(count, m_timings, m_random));
    }
}

QCoro::Task<QString> HttpTransport::deviceId()
{
    co_return co_await m_session.deviceId();
}

// The first caller runs the refresh and later ones wait for its outcome, so one refresh token is
// not sent by several callers at once. Returns true or throws, never false.
QCoro::Task<bool> HttpTransport::refreshToken()
{
    // The local copy keeps the completion alive after the first caller has cleared the member.
    if (const auto running = m_refreshInFlight) {
        const std::any outcome = co_await engine::Completion::wait(running);
        // The outcome holds an exception pointer even on success; it is then null, hence the
        // second test.
        if (const auto *error = std::any_cast<std::exception_ptr>(&outcome); error && *error)
            std::rethrow_exception(*error);
        co_return true;
    }
    const auto flight = std::make_shared<engine::Completion>();
    m_refreshInFlight = flight;
    // This object may be destroyed while the refresh is suspended; the weak pointer shows that
    // without touching a member.
    const std::weak_ptr<int> life = m_life;
    std::exception_ptr error;
    try {
        co_await refreshOnce();
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the waiters are told, so one that asks again starts a new refresh instead of
    // joining the finished one.
    if (!life.expired())
        m_refreshInFlight.reset();
    flight->finish(error);
    if (error)
        std::rethrow_exception(error);
    co_return true;
}

QCoro::Task<> HttpTransport::refreshOnce()
{
    try {
        // What the refresh starts from: its reply is stored only while the session is still this one.
        const SaveCondition from = co_await m_session.currentSession();
        const QString device = co_await m_session.deviceId();
        // Without a refresh token nothing is sent, and the 401 passes through the handler below
        // unchanged.
        if (!from.refreshToken)
            throw ApiError::own(401, ApiErrorCode::TOKEN_EXPIRED, u"apiErrors.noRefreshToken"_s);
        const ClientInfo info = co_await m_session.clientInfo();
        const Reply reply = co_await send(refreshBody(*from.refreshToken, device, info), u"/user/refreshToken"_s,
                                          jsonHeaders(), u"refresh_token"_s);
        const nlohmann::json tokens = parseObject(reply.text());
        const auto access = textMember(tokens, "token");
        const auto renewed = textMember(tokens, "refreshToken");
        // Both tokens are required, so a reply with only one leaves the stored pair as it was.
        if (!access || !renewed)
            throw RequestFailure(RequestFailure::Kind::RefreshFailed, u"the reply carries no tokens"_s);
        switch (co_await m_session.saveSessionIf(from, *access, *renewed)) {
        case SaveOutcome::Saved:
            qCInfo(lcNet) << "token refreshed";
            break;
        case SaveOutcome::Superseded:
            // Newer tokens (a farm switch, the realtime session) were stored meanwhile: they are the ones to use.
            qCInfo(lcNet) << "token refresh overtaken by newer tokens";
            break;
        case SaveOutcome::SignedOut:
            throw RequestFailure(RequestFailure::Kind::RefreshFailed, u"the session ended during the refresh"_s);
        case SaveOutcome::Failed:
            throw RequestFailure(RequestFailure::Kind::RefreshFailed, u"the new tokens were not stored"_s);
        }
    } catch (const ApiError &) {
        // Keeps status and code for the caller; other exceptions below become one RefreshFailed,
        // with only their kind logged.
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "token refresh failed:" << failureKind(e);
        throw RequestFailure::own(RequestFailure::Kind::RefreshFailed, u"apiErrors.refreshFailed"_s);
    }
}

QCoro::Task<Headers> HttpTransport::farmHeaders(const QString &accessToken)
{
    const QString device = co_await m_session.deviceId();
    // The farm endpoints take the bare token in "auth-token", not a bearer header.
    co_return Headers{{u"Content-Type"_s, jsonContentType()}, {u"auth-token"_s, accessToken}, {u"x-device-id"_s, device}};
}

QCoro::Task<SelectFarmResult> HttpTransport::selectFarm(qint64 farmId)
{
    try {
        // A sign-out while the selection is under way wins: its tokens are then not stored.
        SaveCondition from;
        // Taken before the first suspension, so that a sign-out during any later wait shows as a
        // changed generation.
        from.generation = m_session.generation();
        const std::optional<QString> access = co_await m_session.readAccessToken();
        const Headers headers = co_await farmHeaders(access.value_or(QString()));
        if (!access)
            throw ApiError::own(401, ApiErrorCode::TOKEN_EXPIRED, u"apiErrors.tokenExpired"_s);
        const ClientInfo info = co_await m_session.clientInfo();
        const Reply reply = co_await send(selectFarmBody(farmId, info), u"/user/selectFarm"_s, headers, u"select_farm"_s);
        const nlohmann::json decoded = nlohmann::json::parse(reply.text().toStdString(), nullptr, false);
        const auto token = textMember(decoded, "token");
        const auto refresh = textMember(decoded, "refreshToken");
        // Also covers a body that is not JSON and an expired-version reply without tokens.
        if (!token || !refresh)
            throw ApiError::own(400, ApiErrorCode::TOKEN_EXPIRED, u"apiErrors.missingTokens"_s);
        const SaveOutcome saved = co_await m_session.saveSessionIf(from, *token, *refresh);
        if (saved == SaveOutcome::SignedOut)
            throw ApiError::own(401, ApiErrorCode::TOKEN_EXPIRED, u"apiErrors.signedOutDuringSelection"_s);
        // Unlike in the refresh, newer tokens stored meanwhile are no success here, because they
        // need not belong to the chosen farm.
        if (saved != SaveOutcome::Saved)
            throw RequestFailure(RequestFailure::Kind::RefreshFailed, u"the new tokens were not stored"_s);
        co_return SelectFarmResult{reply.statusCode, decoded};
    } catch (const ApiError &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "farm selection failed:" << failureKind(e);
        throw ApiError::own(500, ApiErrorCode::INTERNAL_SERVER_ERROR, u"apiErrors.farmSelectionFailed"_s);
    }
}

// Standard exceptions end up as text in the result, so the caller checks success instead of
// catching them.
QCoro::Task<FarmlessResult> HttpTransport::authenticateWithoutFarm()
{
    FarmlessResult result;
    try {
        SaveCondition from;
        from.generation = m_session.generation();
        const std::optional<QString> access = co_await m_session.readAccessToken();
        if (!access) {
            result.error = ApiError::englishText(u"apiErrors.noToken"_s);
            co_return result;
        }
        const Headers headers = co_await farmHeaders(*access);
        const ClientInfo info = co_await m_session.clientInfo();
        const Reply reply =
            co_await send(clientBody(info), u"/user/authenticateWithoutFarm"_s, headers, u"farmless_login"_s);
        const nlohmann::json decoded = parseObject(reply.text());
        const auto token = textMember(decoded, "token");
        const auto refresh = textMember(decoded, "refreshToken");
        // The order matters: the save runs only after status 200 and both tokens are confirmed.
        // Other statuses below 400 count as failure.
        if (reply.statusCode == 200 && token && refresh
            && co_await m_session.saveSessionIf(from, *token, *refresh) == SaveOutcome::Saved) {
            result.success = true;
            result.statusCode = 200;
            result.authenticatedWithoutFarm = true;
            // The list is optional; without an array the sign-in still succeeds.
            if (const auto farms = decoded.find("userFarms"); farms != decoded.end() && farms->is_array())
                result.userFarms.assign(farms->begin(), farms->end());
            co_return result;
        }
        // Reached for a refused reply and for a failed save alike; the server's own text is
        // preferred when it sent one.
        result.error = textMember(decoded, "error").value_or(ApiError::englishText(u"apiErrors.farmlessFailed"_s));
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    co_return result;
}

QCoro::Task<bool> HttpTransport::signOut()
{
    co_return co_await m_session.clearSession();
}

} // namespace tolvane::net
