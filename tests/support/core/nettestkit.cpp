/*
 * Builds the real session, transport and API client over a scripted HTTP client and in-memory
 * services. A test usually seeds a session, sets the HTTP handler and calls runOperation, whose
 * request passes through the API client and the transport to FakeHttpClient, and whose result
 * comes back as an Outcome. Tokens take their expiry from the stack's fake clock, so moving that
 * clock is what makes them expire.
 */
#include "support/core/nettestkit.h"
#include "net/sessionuser.h"

#include "support/core/coro.h"
#include "engine/servicechannels.h"

#include <QtCore/QCborMap>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::test {

QCoro::Task<net::Reply> FakeHttpClient::send(net::HttpRequest request)
{
    // Recorded before the handler runs, so attempts that end in an exception are counted too. The
    // handler must be set; calling an empty one throws. It receives a reference to this
    // coroutine's own copy, which lives until the reply is ready.
    requests.append(request);
    co_return co_await handler(request);
}

int FakeHttpClient::count(const QString &path) const
{
    // Compares the path alone, so requests that differ only in query or method count together.
    return static_cast<int>(std::count_if(requests.cbegin(), requests.cend(),
                                          [&](const net::HttpRequest &r) { return r.url.path() == path; }));
}

net::Reply jsonReply(int status, const nlohmann::json &body)
{
    return rawReply(status, QByteArray::fromStdString(body.dump()), u"application/json"_s);
}

net::Reply rawReply(int status, const QByteArray &body, const QString &contentType)
{
    net::Reply reply;
    reply.statusCode = status;
    reply.body = body;
    if (!contentType.isEmpty())
        reply.headers.insert(u"content-type"_s, contentType);
    return reply;
}

net::TransportFailure failureFor(const net::HttpRequest &request, net::TransportFailure::Kind kind, bool requestSent)
{
    return net::TransportFailure(kind, requestSent, request.isIdempotent(), u"scripted failure"_s);
}

QString makeToken(const nlohmann::json &payload)
{
    const auto encode = [](const std::string &text) {
        return QString::fromLatin1(QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding
                                                                            | QByteArray::OmitTrailingEquals));
    };
    // The third part is the encoded word "signature", the same for every token. A payload of {}
    // gives "e30" as the middle part, its trailing "=" dropped.
    return encode(R"({"alg":"HS256","typ":"JWT"})") + u'.' + encode(payload.dump()) + u'.' + encode("signature");
}

QString makeToken(const engine::Clock &clock, std::chrono::seconds validFor, const QString &userId,
                  const nlohmann::json &extra)
{
    // The extra claims go in first, so "_id" and "exp" replace entries of the same name. An
    // expired token needs a negative validFor, not an "exp" in extra.
    nlohmann::json payload = extra;
    payload["_id"] = userId.toStdString();
    payload["exp"] = clock.nowSecs() + validFor.count();
    return makeToken(payload);
}

Outcome runOperation(net::ApiClient &api, const QString &method, const QString &path, std::optional<nlohmann::json> body,
                     std::chrono::milliseconds timeout)
{
    // One field is filled when the operation ends in time. After a timeout all three stay empty
    // and runTask has already failed the test; exceptions of other types pass through to the
    // caller.
    Outcome outcome;
    try {
        if (auto result = runTask(api.sendWithRetry(api.request(method, path, std::move(body)), u"test"_s), timeout))
            outcome.body = *result;
    } catch (const net::ApiError &e) {
        outcome.apiError = e;
    } catch (const net::RequestFailure &e) {
        outcome.failure = e;
    }
    return outcome;
}

net::HttpTransportTimings fastTransportTimings()
{
    using namespace std::chrono_literals;
    return {.attemptTimeout = 500ms, .backoffBase = 1ms, .backoffCap = 5ms, .backoffJitter = 2ms};
}

net::ApiClientTimings fastApiTimings()
{
    using namespace std::chrono_literals;
    return {.attemptTimeout = 200ms, .retryPauseUnit = 1ms};
}

NetStack::NetStack()
    : transport(http, session, QUrl(u"https://api.test:5443"_s), fastTransportTimings(), [](quint32) { return 0u; }),
      api(transport, fastApiTimings())
{
    // Until a test sets its own handler, every request gets a 404.
    http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> { co_return jsonReply(404, {}); };
}

void NetStack::storeSession(const QString &userId, const nlohmann::json &claims)
{
    using namespace std::chrono_literals;
    // Written straight into the map, so secureStoreCalls does not rise and a configured failure
    // does not interfere. The extra claims go into this token only, not into the refresh token.
    services.secureStore.insert(u"jwt"_s, makeToken(clock, 1h, userId, claims));
    services.secureStore.insert(u"refreshToken"_s, makeToken(clock, 24h * 7, userId));
    // As a sign-in leaves it: no signed-out marker of an earlier sign-out.
    services.preferences.remove(QString::fromUtf16(net::SessionService::SignedOutKey));
    services.preferences.insert(QString::fromUtf16(net::SessionUserKey), userId);
}

void delayedKeyStore(NetStack &stack, std::chrono::milliseconds delay, std::function<void(const QString &key)> onCall)
{
    namespace ks = engine::services::secureStorage;
    // Held by reference, so the stack must outlive any pending call. The replacement ignores the
    // fake's failure code, locked keys and call counter.
    QMap<QString, QString> &store = stack.services.secureStore;
    stack.channels.registerChannel(
        ks::Channel,
        [&store, delay, onCall = std::move(onCall)](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
            const QString key = args.toMap().value(QStringLiteral("key")).toString();
            if (onCall)
                onCall(key);
            // The map is touched only after the pause, so calls can overlap. With a delay of 10
            // ms, a write begun at 0 lands at about 10, and a read begun at 5 looks at about 15
            // and finds it.
            co_await QCoro::sleepFor(delay);
            if (method == ks::Read)
                co_return store.contains(key) ? QCborValue(store.value(key)) : QCborValue(nullptr);
            if (method == ks::Write)
                store.insert(key, args.toMap().value(QStringLiteral("value")).toString());
            else if (method == ks::Delete)
                store.remove(key);
            // Methods other than Read also end here with null, including ones this store does not
            // implement.
            co_return QCborValue(nullptr);
        });
}

} // namespace tolvane::test
