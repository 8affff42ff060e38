/*
 * Builds the JSON bodies of the account requests, posts them and turns the replies into results or
 * into errors the screens can word. Most public requests are thin wrappers: they start an inner
 * coroutine holding the real steps and pass it through one function that replaces unexpected
 * exceptions with that request's fixed error. Sign-in and registration share a longer path that
 * adds client details, posts, extracts both tokens, stores them, pauses, starts the websocket
 * session and reads the user id back from storage. Recovery is a chain in which the verified reset
 * returned by one step is the input of the next.
 */
#include "account/accountrequests.h"

#include "locale/translations.h"

#include "net/apierror.h"
#include "net/httptransport.h"
#include "net/sessionclaims.h"
#include "net/sessionservice.h"

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

// ordered_json keeps insertion order, so the bytes sent follow the order in which the members were
// added.
QByteArray encoded(const nlohmann::ordered_json &body)
{
    return QByteArray::fromStdString(body.dump());
}

// The recovery requests name the account by "email" when the identifier has an "@", else by "username".
nlohmann::ordered_json identifierBody(const QString &identifier)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body[identifier.contains(u'@') ? "email" : "username"] = identifier.toStdString();
    return body;
}

// The code is sent as a JSON number, not as text.
nlohmann::ordered_json resetCodeBody(const QString &identifier, qint64 code)
{
    nlohmann::ordered_json body = identifierBody(identifier);
    body["resetCode"] = code;
    return body;
}

// The second value is already JSON, so the same helper serves a text password and a numeric code.
nlohmann::ordered_json twoFields(const char *firstKey, const QString &first, const char *secondKey,
                                 const nlohmann::ordered_json &second)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body[firstKey] = first.toStdString();
    body[secondKey] = second;
    return body;
}

struct Tokens {
    QString access;
    QString refresh;
};

// Both tokens or nothing: a reply with only one of them counts as having none, so a session is not
// stored in halves.
std::optional<Tokens> tokensOf(const nlohmann::json &reply)
{
    const auto access = jsonText(reply, "token");
    const auto refresh = jsonText(reply, "refreshToken");
    if (!access || !refresh)
        return std::nullopt;
    return Tokens{*access, *refresh};
}

// A failure of a request other than an ApiError (an unreadable reply, a missing field, a key store error)
// becomes the request's own fixed error; an ApiError passes as it is.
/// A failure worded by us: the English table's words for the logs, the key's for the screen.
net::ApiError ownFailure(int status, net::ApiErrorCode code, const QString &key)
{
    return net::ApiError(status, code, locale::Translations::english()->translate(key)).ownWords(key);
}

// The request has already started when it arrives here; QCoro keeps its exception and rethrows it
// at the co_await, inside the try. `key` is taken by value because the caller returns while this
// coroutine may still be suspended.
template<typename T> QCoro::Task<T> failingAs(QCoro::Task<T> request, int status, net::ApiErrorCode code, QString key)
{
    try {
        co_return co_await std::move(request);
    } catch (const net::ApiError &) {
        // This handler must stay ahead of the general one, which would otherwise replace the more
        // precise error with the fixed one.
        throw;
    } catch (const std::exception &) {
        throw ownFailure(status, code, key);
    }
}

} // namespace

std::optional<QString> jsonText(const nlohmann::json &object, const char *key)
{
    // The order matters: at() throws for a missing member, so it is reached only once the member
    // is known to exist.
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string())
        return std::nullopt;
    return QString::fromStdString(object.at(key).get<std::string>());
}

QString describeFailure(const std::exception &error, const locale::Translations &t)
{
    if (const auto *api = dynamic_cast<const net::ApiError *>(&error)) {
        // An error with a text key is translated at display time, so it follows the language of
        // `t` even though its stored words are English.
        if (!api->textKey().isEmpty()) {
            locale::TranslationParams params;
            for (const auto &[name, value] : api->textParams())
                params.append({name, value});
            return t.translate(api->textKey(), params);
        }
        return api->toString();
    }
    return QString::fromUtf8(error.what());
}

AccountRequests::AccountRequests(net::HttpTransport &transport, AccountTimings timings,
                                 SessionChannelStarter startSessionChannel)
    : m_transport(transport), m_timings(timings), m_startSessionChannel(std::move(startSessionChannel))
{
}

QCoro::Task<QString> AccountRequests::deviceId()
{
    co_return co_await m_transport.deviceId();
}

// The parameters are taken by value so that they live in the coroutine while the transport works.
// The status code is handed on without being judged: a 403 that the transport returns as a reply
// reaches signIn together with its body.
QCoro::Task<AccountReply> AccountRequests::post(QByteArray body, QString path, QString operation)
{
    const net::Headers headers{{u"Content-Type"_s, net::HttpTransport::jsonContentType()}};
    const net::Reply reply = co_await m_transport.send(std::move(body), path, headers, operation);
    // Throws for a body that is not JSON; each request turns that into its own error.
    AccountReply decoded;
    decoded.statusCode = reply.statusCode;
    decoded.body = nlohmann::json::parse(reply.text().toStdString());
    co_return decoded;
}

QCoro::Task<nlohmann::ordered_json> AccountRequests::withClientInfo(nlohmann::ordered_json body)
{
    const net::ClientInfo info = co_await m_transport.session().clientInfo();
    // Assignment replaces a member of the same name already in the body. An empty version or
    // platform gets a fixed substitute, so both members are present in the request.
    body["clientVersion"] = info.version.isEmpty() ? std::string("1.0.0") : info.version.toStdString();
    body["clientPlatform"] = info.platform.isEmpty() ? std::string("unknown") : info.platform.toStdString();
    co_return body;
}

QCoro::Task<AccountReply> AccountRequests::login(nlohmann::ordered_json body)
{
    // Errors that signIn raises itself are ApiErrors and keep their own wording; the login failure
    // given here covers the rest, such as a reply that is not JSON.
    return failingAs(signIn(std::move(body)), 401, net::ApiErrorCode::INVALID_CREDENTIALS, u"auth.failures.loginFailed"_s);
}

QCoro::Task<AccountReply> AccountRequests::signIn(nlohmann::ordered_json body)
{
    const nlohmann::ordered_json complete = co_await withClientInfo(std::move(body));
    AccountReply reply = co_await post(encoded(complete), u"/user/login"_s, u"login"_s);
    const std::optional<Tokens> tokens = tokensOf(reply.body);
    // Tested before the tokens are required, because an expired version is reported even when the
    // reply carries none. The tokens are only saved here, without the pause and the websocket
    // start of a full sign-in. A 403 with another error code, or with none, falls through to the
    // token check.
    if (reply.statusCode == 403 && jsonText(reply.body, "errorCode") == u"VERSION_EXPIRED"_s) {
        // The tokens of a refused sign-in are kept: their claims tell the app to ask for an update.
        if (tokens)
            co_await m_transport.session().saveSession(tokens->access, tokens->refresh);
        reply.versionExpired = true;
        co_return reply;
    }
    if (!tokens)
        throw ownFailure(401, net::ApiErrorCode::INVALID_CREDENTIALS, u"auth.failures.noTokens"_s);
    const std::optional<QString> userId = co_await completeSignIn(tokens->access, tokens->refresh);
    // The id comes from the stored token rather than the reply, so a token that cannot be read
    // back is refused just like one without a user.
    if (!userId || userId->isEmpty())
        throw ownFailure(401, net::ApiErrorCode::USER_NOT_FOUND, u"auth.failures.noUser"_s);
    co_return reply;
}

QCoro::Task<AccountReply> AccountRequests::registerAccount(nlohmann::ordered_json body)
{
    // As with login, the missing-token error keeps its own wording and this one covers other
    // exceptions.
    return failingAs(registerOnce(std::move(body)), 500, net::ApiErrorCode::INTERNAL_SERVER_ERROR, u"auth.failures.registrationFailed"_s);
}

QCoro::Task<AccountReply> AccountRequests::registerOnce(nlohmann::ordered_json body)
{
    const nlohmann::ordered_json complete = co_await withClientInfo(std::move(body));
    AccountReply reply = co_await post(encoded(complete), u"/user/register"_s, u"register"_s);
    const std::optional<Tokens> tokens = tokensOf(reply.body);
    // There is no special case for an expired version here: a 403 without both tokens ends as this
    // error.
    if (!tokens)
        throw ownFailure(500, net::ApiErrorCode::INTERNAL_SERVER_ERROR, u"auth.failures.noTokens"_s);
    // Unlike a sign-in, a registration whose token names nobody is not refused here.
    co_await completeSignIn(tokens->access, tokens->refresh);
    co_return reply;
}

QCoro::Task<std::optional<QString>> AccountRequests::completeSignIn(QString token, QString refreshToken)
{
    // The save publishes the new session, which moves the app on; it is not waited for before the pause.
    QCoro::Task<bool> saving = m_transport.session().saveSession(std::move(token), std::move(refreshToken));
    // The save is already running during the pause, so the two overlap instead of adding up. With
    // a pause of 500 ms, a save of 200 ms gives a wait of about 500 ms, and one of 800 ms a wait
    // of about 800 ms.
    co_await QCoro::sleepFor(m_timings.sessionStartDelay);
    // A key store slower than the pause must not make the user id below be read from the old tokens.
    co_await saving;
    // The starter is optional; an empty function would throw when called. It runs only after the
    // save has finished, so the channel can find the new tokens in the store.
    if (m_startSessionChannel) {
        // Not waited for: it reports its own failures.
        QCoro::Task<> starting = m_startSessionChannel();
        // Destroying the task at the end of this block does not cancel it; the coroutine runs on
        // by itself.
        Q_UNUSED(starting);
    }
    co_return co_await readSignedInUserId();
}

QCoro::Task<std::optional<QString>> AccountRequests::readSignedInUserId()
{
    // No stored token, an unreadable one and claims without an id all give nullopt. Callers
    // therefore cannot tell them apart, and signIn answers all three with the same error.
    try {
        const std::optional<QString> token = co_await m_transport.session().readAccessToken();
        if (!token)
            co_return std::nullopt;
        co_return net::SessionClaims::read(*token).userId;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AccountRequests::requestPasswordReset(QString identifier)
{
    // An exception becomes the recovery error, while a reply with a different message is an
    // ordinary false.
    return failingAs(askForResetCode(std::move(identifier)), 400, net::ApiErrorCode::INVALID_INPUT_FORMAT,
                     u"auth.failures.recoveryFailed"_s);
}

QCoro::Task<bool> AccountRequests::askForResetCode(QString identifier)
{
    const AccountReply reply = co_await post(encoded(identifierBody(identifier)), u"/user/requestPasswordReset"_s,
                                             u"password_reset_request"_s);
    // jsonText would give nullopt for a body that is not an object, and the comparison below would
    // turn that into false. Throwing makes such a reply a failed request instead of a missing
    // acknowledgement.
    if (!reply.body.is_object())
        throw std::invalid_argument("not an object");
    // The server acknowledges a reset it sent with this one sentence, matched as it stands.
    co_return jsonText(reply.body, "message") == u"If your account exists, you will receive a password reset code."_s;
}

QCoro::Task<VerifiedReset> AccountRequests::verifyPasswordReset(QString identifier, qint64 code)
{
    return failingAs(checkResetCode(std::move(identifier), code), 400, net::ApiErrorCode::INVALID_INPUT_FORMAT,
                     u"auth.failures.verifyCodeFailed"_s);
}

QCoro::Task<VerifiedReset> AccountRequests::checkResetCode(QString identifier, qint64 code)
{
    const AccountReply reply =
        co_await post(encoded(resetCodeBody(identifier, code)), u"/user/verifyPasswordReset"_s, u"verify_reset_code"_s);
    // The address is taken from the reply, not from what was typed: someone who began with a user
    // name gets the e-mail address that the next step needs.
    const std::optional<QString> email = jsonText(reply.body, "email");
    if (!email)
        throw std::invalid_argument("no email");
    // The constructor is private and open to this class alone, so reaching this line is the way to
    // obtain the value that resetPassword demands.
    co_return VerifiedReset(*email);
}

QCoro::Task<nlohmann::json> AccountRequests::resetPassword(VerifiedReset reset, QString newPassword)
{
    return failingAs(setNewPassword(std::move(reset), std::move(newPassword)), 400, net::ApiErrorCode::INVALID_INPUT_FORMAT,
                     u"auth.failures.resetFailed"_s);
}

QCoro::Task<nlohmann::json> AccountRequests::setNewPassword(VerifiedReset reset, QString newPassword)
{
    // The account is named by its e-mail address here, even if the recovery began with a user
    // name. The reset code is not sent again.
    const nlohmann::ordered_json body = twoFields("email", reset.email(), "newPassword", newPassword.toStdString());
    const AccountReply reply = co_await post(encoded(body), u"/user/resetPassword"_s, u"reset_password"_s);
    co_return reply.body;
}

QCoro::Task<AccountReply> AccountRequests::createUnverifiedUser(QString email)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email.toStdString();
    // This is not a coroutine, so `body` goes away on return. The request is unaffected, because
    // post receives the encoded bytes by value.
    return failingAs(post(encoded(body), u"/user/unverified/create"_s, u"create_unverified"_s), 500,
                     net::ApiErrorCode::INTERNAL_SERVER_ERROR, u"auth.failures.createUnverifiedFailed"_s);
}

QCoro::Task<AccountReply> AccountRequests::verifyUnverifiedEmail(QString email, qint64 code)
{
    // `code` converts to a JSON number here, as in the password reset, but under a different
    // member name.
    const nlohmann::ordered_json body = twoFields("email", email, "verificationCode", code);
    return failingAs(post(encoded(body), u"/user/unverified/verify"_s, u"confirm_email"_s), 400,
                     net::ApiErrorCode::INVALID_INPUT_FORMAT, u"auth.failures.confirmationFailed"_s);
}

} // namespace tolvane::account
