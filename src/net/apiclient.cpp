/*
 * Sends the signed-in requests and reports what goes wrong as an ApiError or a RequestFailure. Two
 * loops are nested: sendWithRetryThrough runs whole attempts, and an attempt built by
 * ApiClient::request gets its headers from authHeadersOf and goes out through sendThrough, which
 * may repeat it once on its own. An ApiError from an attempt ends the operation, while a
 * RequestFailure other than Parse or a resendable TransportFailure can lead to another attempt.
 * The ApiClient methods defined here are not coroutines themselves, so no frame of theirs keeps
 * the client.
 */
#include "net/apiclient.h"

#include "net/apierror.h"
#include "net/httptransport.h"
#include "net/logging.h"
#include "net/sessionservice.h"
#include "net/transportfailure.h"

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {

constexpr int MaxAttempts = 3;

// Matches a part of the header, so a type followed by parameters still counts; a reply with
// neither type is read as JSON by the retry loop.
bool isBinary(const Reply &reply)
{
    const QString type = reply.header(u"content-type"_s);
    return type.contains(u"application/x-protobuf"_s) || type.contains(u"application/octet-stream"_s);
}

/// A failed reply that is not an error body of the server's, worded by us by its status; the English for the
/// logs quotes what it said.
ApiError unreadableError(const Reply &reply)
{
    const QString status = QString::number(reply.statusCode);
    const QString logged =
        ApiError::englishText(u"apiErrors.quotedReply"_s, {{u"status"_s, status}, {u"text"_s, reply.text()}});
    return ApiError(reply.statusCode, ApiErrorCode::UNKNOWN_ERROR, logged)
        .ownWords(u"apiErrors.unreadableReply"_s, {{u"status"_s, status}});
}

// Parsing without exceptions yields a discarded value for text that is not JSON, and that fails
// is_object just as an array does. An HTML page with status 502 therefore becomes an UNKNOWN_ERROR
// with status 502.
ApiError errorFromReply(const Reply &reply)
{
    const nlohmann::json body = nlohmann::json::parse(reply.text().toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!body.is_object())
        return unreadableError(reply);
    try {
        return ApiError::fromJson(body, reply.statusCode);
    } catch (const nlohmann::json::exception &) {
        // The server answered, so the request arrived: report it, never send it again.
        return unreadableError(reply);
    }
}

RequestFailure exhausted(const QString &reason)
{
    return RequestFailure::own(RequestFailure::Kind::Exhausted, u"apiErrors.exhausted"_s, {{u"error"_s, reason}});
}

// Every coroutine below keeps what it uses after a wait (the transport, the timings) in its own frame and never
// touches the client again: a client is owned by a screen (the registration's referral check) that may be gone
// before the reply comes.

QCoro::Task<Headers> authHeadersOf(HttpTransport &transport)
{
    // Read anew on every call, so the attempt after a refresh carries the renewed token. A stored
    // but empty token counts as missing.
    const std::optional<QString> token = co_await transport.session().readAccessToken();
    if (!token || token->isEmpty())
        throw RequestFailure::own(RequestFailure::Kind::MissingToken, u"apiErrors.tokenNotFound"_s);
    const QString device = co_await transport.deviceId();
    co_return Headers{{u"Content-Type"_s, HttpTransport::jsonContentType()},
                      {u"Authorization"_s, u"Bearer "_s + *token},
                      {u"x-device-id"_s, device}};
}

// Takes all but the transport by value, because the frame must hold it across the wait. A reply of
// any status is returned, 401 and 500 included. A Deadline leaves as an ApiError, which the retry
// loop passes on without another attempt.
QCoro::Task<Reply> sendThrough(HttpTransport &transport, engine::Duration attemptTimeout, QString path,
                               Headers headers, QString method, std::optional<QString> body)
{
    const QString verb = method.toUpper();
    static const QStringList supported{u"GET"_s, u"POST"_s, u"PUT"_s, u"PATCH"_s, u"DELETE"_s};
    if (!supported.contains(verb))
        throw RequestFailure::own(RequestFailure::Kind::InvalidRequest, u"apiErrors.unsupportedMethod"_s,
                                  {{u"method"_s, method}});
    HttpRequest request{verb.toLatin1(), transport.urlFor(path), std::move(headers), std::nullopt, attemptTimeout};
    // POST and PUT always carry a body, an empty one when none is given; PATCH carries one only
    // when given, and with GET or DELETE a given body is dropped.
    if (verb == u"POST"_s || verb == u"PUT"_s || (verb == u"PATCH"_s && body))
        request.body = body.value_or(QString()).toUtf8();

    HttpClient &client = transport.client();
    for (int resend = 0;; ++resend) {
        try {
            co_return co_await client.send(request);
        } catch (const TransportFailure &f) {
            using Kind = TransportFailure::Kind;
            if (f.kind() == Kind::Deadline) {
                // The cast drops fractions: 1500 ms would be reported as 1 second.
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(attemptTimeout).count();
                throw ApiError::ownNetworkFailure(u"timeout"_s, u"apiErrors.timedOutAfter"_s,
                                                  {{u"seconds"_s, QString::number(seconds)}});
            }
            const bool beforeReachingServer = f.kind() == Kind::Tls || f.kind() == Kind::Connection;
            // This repeat lies inside one attempt of the retry loop. A connection that keeps
            // failing before the server is reached is thus tried 3 × 2 = 6 times, and a TLS
            // failure 2 × 2 = 4 times.
            if (resend == 0 && beforeReachingServer && f.safeToResend()) {
                qCInfo(lcNet) << "repeating" << verb << path << "after:" << f.detail();
                continue;
            }
            throw;
        }
    }
}

// The shift doubles the pause with each attempt; the clamp bounds the factor to 1 through 2^20, so
// no attempt number can overflow the shift.
QCoro::Task<> pauseBefore(int attempt, engine::Duration unit)
{
    co_await QCoro::sleepFor(engine::Duration(unit * (std::int64_t(1) << std::clamp(attempt, 0, 20))));
}

// Holds `request` by value for the whole operation, which the closure made by ApiClient::request
// needs while its reply is pending. The pause stands after the handlers because co_await is not
// allowed inside a catch block.
QCoro::Task<ResponseBody> sendWithRetryThrough(HttpTransport &transport, ApiClientTimings timings,
                                               RequestFunction request, QString operation)
{
    // Failures counted against MaxAttempts: 0 during the first attempt, 2 during the last.
    int count = 0;
    bool refreshed = false;
    SessionService &session = transport.session();
    for (;;) {
        std::optional<QString> reason; // set when the attempt failed in a way that may be retried
        try {
            // The token this attempt goes out with, to tell a stale 401 from one that needs a refresh.
            std::optional<QString> sentWith;
            // The value serves only for the comparison after a 401, so a failed read leaves it
            // empty and does not stop the attempt.
            try {
                sentWith = co_await session.readAccessToken();
            } catch (const std::exception &) {
            }
            const Reply reply = co_await request();
            if (reply.isSuccess()) {
                if (isBinary(reply))
                    co_return ResponseBody(reply.body);
                try {
                    co_return ResponseBody(nlohmann::json::parse(reply.text().toStdString()));
                } catch (const nlohmann::json::exception &e) {
                    throw ApiClient::parseFailure(e);
                }
            }
            if (reply.statusCode == 401 && !refreshed) {
                // Set before the refresh is tried, so a later 401 in the same operation goes to
                // errorFromReply even if the refresh failed.
                refreshed = true;
                std::optional<QString> current;
                try {
                    current = co_await session.readAccessToken();
                } catch (const std::exception &) {
                }
                // Another operation may have renewed the token while this one waited for its reply.
                if (current == sentWith)
                    co_await transport.refreshToken();
                else
                    qCInfo(lcNet) << operation << "got 401 for a token renewed meanwhile; repeating";
                // Skips both the count and the pause, so a first 401 on the third attempt still
                // gets its repeat.
                continue;
            }
            throw errorFromReply(reply);
        } catch (const ApiError &) {
            throw;
        } catch (const RequestFailure &f) {
            // A 2xx reply means the server has handled the request, so an unreadable body is no
            // reason to send it again. Other kinds, such as the MissingToken of authHeadersOf, are
            // retried and end as Exhausted.
            if (f.kind() == RequestFailure::Kind::Parse)
                throw;
            reason = f.message();
        } catch (const TransportFailure &f) {
            using Kind = TransportFailure::Kind;
            qCInfo(lcNet) << operation << "attempt" << count + 1 << "failed:" << f.detail();
            if (!f.safeToResend()) {
                throw ApiError::ownNetworkFailure(f.kind() == Kind::Timeout ? u"timeout"_s : u"connection"_s,
                                                  u"apiErrors.lostAfterSending"_s);
            }
            // `reason` stays unset on this path, so the block after the handlers does not log the
            // failure twice. A case that breaks goes on to the count and the pause.
            switch (f.kind()) {
            case Kind::Timeout:
            case Kind::Deadline:
                if (count >= MaxAttempts - 1)
                    throw ApiError::ownNetworkFailure(u"timeout"_s, u"apiErrors.timedOut"_s);
                break;
            case Kind::Tls:
                // A TLS failure at count 1 or 2 ends the operation, even when the earlier failures
                // were of another kind.
                if (count == 0) {
                    count = 1;
                    continue; // once more at once: the first TLS failure is often a stale connection
                }
                throw ApiError::ownNetworkFailure(u"ssl"_s, u"apiErrors.tlsFailed"_s);
            case Kind::Connection:
                if (count >= MaxAttempts - 1)
                    throw ApiError::ownNetworkFailure(u"socket"_s, u"apiErrors.cannotConnect"_s);
                break;
            case Kind::Other:
                if (count >= MaxAttempts - 1)
                    throw exhausted(f.detail());
                break;
            }
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        }
        if (reason) {
            qCInfo(lcNet) << operation << "attempt" << count + 1 << "failed:" << *reason;
            if (count >= MaxAttempts - 1)
                throw exhausted(*reason);
        }
        // Counted before the pause: the first failure waits 2 units and the second 4, while a
        // third has already thrown.
        ++count;
        co_await pauseBefore(count, timings.retryPauseUnit);
    }
}

} // namespace

ApiClient::ApiClient(HttpTransport &transport, ApiClientTimings timings) : m_transport(transport), m_timings(timings) {}

QCoro::Task<Headers> ApiClient::authHeaders()
{
    return authHeadersOf(m_transport);
}

QCoro::Task<QString> ApiClient::deviceId()
{
    return m_transport.deviceId();
}

QCoro::Task<Reply> ApiClient::send(QString path, Headers headers, QString method, std::optional<QString> body)
{
    return sendThrough(m_transport, m_timings.attemptTimeout, std::move(path), std::move(headers), std::move(method),
                       std::move(body));
}

RequestFunction ApiClient::request(QString method, QString path, std::optional<nlohmann::ordered_json> body)
{
    std::optional<QString> text;
    if (body)
        text = QString::fromStdString(body->dump());
    // The transport and the timings, not this client: the function may run after the client is gone.
    HttpTransport *transport = &m_transport;
    const engine::Duration timeout = m_timings.attemptTimeout;
    // The captures live in the closure, not in the coroutine's frame, so the function object must
    // stay alive until its task has finished. They are copied, not moved, into sendThrough because
    // the same closure runs again on a retry.
    return [transport, timeout, method = std::move(method), path = std::move(path),
            text = std::move(text)]() -> QCoro::Task<Reply> {
        Headers headers = co_await authHeadersOf(*transport);
        co_return co_await sendThrough(*transport, timeout, path, std::move(headers), method, text);
    };
}

QCoro::Task<ResponseBody> ApiClient::sendWithRetry(RequestFunction request, QString operation)
{
    return sendWithRetryThrough(m_transport, m_timings, std::move(request), std::move(operation));
}

// The Parse kind matters: the retry loop recognises it and passes the failure on at once.
RequestFailure ApiClient::parseFailure(const std::exception &error)
{
    return RequestFailure::own(RequestFailure::Kind::Parse, u"apiErrors.parseFailed"_s,
                               {{u"detail"_s, QString::fromUtf8(error.what())}});
}

} // namespace tolvane::net
