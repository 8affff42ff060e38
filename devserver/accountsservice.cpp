/*
 * Carries out the account endpoints: sign-up with a mailed code, sign-in, password reset, token
 * refresh and the choice of a farm. Each handler checks its JSON fields, asks the store, and
 * answers with either a failure carrying an error code or a success body. Flows that sign a user
 * in or change the farm meet in issue(), which replaces the session's refresh token and signs a
 * new pair of tokens. Requests to other routes go through authenticate(), which checks the access
 * token against the stored session. Codes, sessions, refresh records and settings live in the
 * store, so the handlers keep nothing between requests.
 */
#include "devserver/accountsservice.h"

#include "devserver/accountscrypto.h"
#include "devserver/accountstokens.h"
#include "devserver/logging.h"
#include "devserver/qrpng.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::accounts {

namespace {

// Lifetimes and windows are in seconds, the unit of the service's clock.
constexpr qint64 SignUpCodeLifetime = 15 * 60;
constexpr qint64 ResetCodeLifetime = 5 * 60; // the app's reset-code screen says 5 minutes
constexpr int CodeAttempts = 5;
constexpr qint64 SignUpWindow = 60 * 60;      // a confirmed address may register for an hour
constexpr qint64 ResetWindow = 15 * 60;       // a verified reset code allows one reset for 15 minutes
constexpr qint64 FailureWindow = 15 * 60;
constexpr int MaxLoginFailures = 5;
// The roles a client may ask for when registering; another role is refused there.
const QStringList SignUpRoles{u"FarmOwner"_s, u"FarmManager"_s, u"Worker"_s};

// The shape shared by the error answers: clients can branch on errorCode, while the message is
// text for people.
Response failure(Status status, const char *code, const QString &message)
{
    return Response::json({{"success", false}, {"errorCode", code}, {"message", message.toStdString()}}, status);
}

const QString VersionExpiredMessage = u"This version of Tolvane is no longer supported. Please update the app."_s;

// For calls that refuse an outdated client without giving it tokens. sessionReply() uses the same
// code and message but sends tokens along.
Response versionRefusal()
{
    return failure(Status::Forbidden, "VERSION_EXPIRED", VersionExpiredMessage);
}

// Returns nothing when the body is not a JSON object, the key is missing or the value is not a
// string. A number or null in a text field thus counts as absent.
std::optional<QString> text(const Request &request, const char *key)
{
    if (!request.hasJson() || !request.json.is_object())
        return std::nullopt;
    const auto it = request.json.find(key);
    if (it == request.json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The fallback replaces an absent value, not an empty one: a body with "role": "" yields the empty
// text, which registerUser() then refuses as an unknown role.
QString textOr(const Request &request, const char *key, const QString &fallback = QString())
{
    return text(request, key).value_or(fallback);
}

// Accepts JSON integers only: 123456 passes, while "123456" in quotes and 5.0 count as absent.
std::optional<qint64> integer(const Request &request, const char *key)
{
    if (!request.hasJson() || !request.json.is_object())
        return std::nullopt;
    const auto it = request.json.find(key);
    if (it != request.json.end() && it->is_number_integer())
        return it->get<qint64>();
    return std::nullopt;
}

bool isEmailAddress(const QString &email)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

// Accounts and codes are looked up by this form, so a different case or stray spaces lead to the
// same entry.
QString normalisedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// "1.10.2" after "1.9": numeric segment by segment, missing segments being 0.
bool versionBefore(const QString &version, const QString &minimum)
{
    const QStringList a = version.split(u'.');
    const QStringList b = minimum.split(u'.');
    // 1.10.2 against 1.9: the first segments are equal, then 10 is above 9, so the answer is
    // false. 1.9 against 1.9.0 runs to the end and is not before either. A segment that is no
    // number counts as 0, which puts 1.9-beta before 1.9.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a.at(i).toInt() : 0;
        const int y = i < b.size() ? b.at(i).toInt() : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

nlohmann::json farmJson(const FarmMembership &farm)
{
    return {{"farmId", farm.farmId},
            {"farmName", farm.name.toStdString()},
            {"farmType", farm.type.toStdString()},
            {"role", farm.role.toStdString()},
            {"isOwner", farm.role == u"FarmOwner"_s},
            {"isSuspended", farm.suspended}};
}

nlohmann::json farmsJson(const std::vector<FarmMembership> &farms)
{
    // Set up as an array explicitly, so that a user without farms gets [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const FarmMembership &farm : farms)
        list.push_back(farmJson(farm));
    return list;
}

// The user as clients see it, in replies and as the base of the access claims. The _id is the
// public id, which authenticate() later compares with the session's user; the numeric database id
// is not sent.
nlohmann::json userJson(const User &user)
{
    return {{"_id", user.publicId.toStdString()},
            {"username", user.username.toStdString()},
            {"userAlias", user.alias.toStdString()},
            {"email", user.email.toStdString()},
            {"role", user.role.toStdString()}};
}

// The profile's user-id card shows this image: the QR code of the user name, which is what staff search
// looks a user up by.
std::string userQrClaim(const User &user)
{
    // If no image could be made, the claim is an empty string, not a data URL without data.
    const QByteArray png = qrPng(user.username);
    return png.isEmpty() ? std::string() : "data:image/png;base64," + png.toBase64().toStdString();
}

// For the developer at the console. Standard error, because scripts read where the server listens from the
// first lines of standard output.
void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

// Without a clock the system time is used. A given one must return seconds since the epoch, as
// expiry times and windows are all reckoned from it.
AccountsService::AccountsService(StateDatabase &database, Clock now)
    : m_store(database), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentSecsSinceEpoch(); }))
{
}

// Prepares the tables, the minimum client version and the demo users. The schema comes first
// because the steps after it read and write its tables. It can run again on a filled database:
// existing demo users are kept and get the password of this start.
void AccountsService::setUp()
{
    m_store.createSchema();
    // The variable of this start decides: without it, a minimum an earlier start was given no longer holds.
    if (const QString minimum = qEnvironmentVariable("TOLVANE_MIN_CLIENT_VERSION").trimmed(); !minimum.isEmpty())
        m_store.setSetting(u"min_client_version"_s, minimum);
    else
        m_store.removeSetting(u"min_client_version"_s);

    // An unset or empty variable means a random password, different at each start. The lines
    // printed at the end are then where the developer learns it.
    QString password = qEnvironmentVariable("TOLVANE_DEMO_PASSWORD");
    const bool generated = password.isEmpty();
    if (generated)
        password = randomPassword();
    // The demo farm module ties the manager and the worker to staff rows of these names.
    const struct {
        const char16_t *email;
        QString username;
        QString alias;
        QString role;
    } demoUsers[] = {
        {DemoEmail, u"demo"_s, u"Demo Farmer"_s, u"FarmOwner"_s},
        {DemoManagerEmail, u"demo-manager"_s, u"Peter Otieno"_s, u"FarmManager"_s},
        {DemoWorkerEmail, u"demo-worker"_s, u"John Kamau"_s, u"Worker"_s},
        // The employment module's demo requests: an applicant, an employee to admit, a farmless job seeker and
        // the owner of the farm that offers the job seeker work.
        {DemoApplicantEmail, u"amina"_s, u"Amina Hassan"_s, u"Worker"_s},
        {DemoEmployeeEmail, u"joseph"_s, u"Joseph Otieno"_s, u"Worker"_s},
        {DemoJobSeekerEmail, u"jobseeker"_s, u"Faith Chebet"_s, u"Worker"_s},
        {DemoDairyOwnerEmail, u"sunrise"_s, u"Daniel Mutua"_s, u"FarmOwner"_s},
    };
    // One hash for them all: they share a documented password, and each hash costs a noticeable part of a start.
    const QString hash = hashPassword(password);
    for (const auto &demo : demoUsers) {
        const QString email = QString::fromUtf16(demo.email);
        // An existing user keeps its id, names and role; only the password hash is replaced.
        if (const auto user = m_store.userByEmail(email))
            m_store.setPasswordHash(user->id, hash);
        else
            m_store.createUser(email, demo.username, demo.alias, demo.role, hash, QString(), u"US"_s, QString());
    }
    printLine(u"Demo user: %1 password: %2%3"_s.arg(QString::fromUtf16(DemoEmail), password,
                                                     generated ? u" (set TOLVANE_DEMO_PASSWORD to choose it)"_s
                                                               : QString()));
    printLine(u"Demo manager: %1, demo worker: %2 (the same password)"_s.arg(QString::fromUtf16(DemoManagerEmail),
                                                                             QString::fromUtf16(DemoWorkerEmail)));
    printLine(u"Demo job seeker: %1 (the same password)"_s.arg(QString::fromUtf16(DemoJobSeekerEmail)));
}

// Reads a number from the settings. A missing, non-numeric, zero or negative value gives the
// fallback, so a bad entry can't produce tokens that expire at once: "900" gives 900, while "0"
// and "abc" give the fallback.
qint64 AccountsService::setting(const QString &key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = m_store.setting(key).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// With no minimum set, no client is outdated. A client that names no version counts as version 0
// and so falls below a minimum such as 1.2.
bool AccountsService::versionExpired(const QString &clientVersion)
{
    const QString minimum = m_store.setting(u"min_client_version"_s);
    return !minimum.isEmpty() && versionBefore(clientVersion.isEmpty() ? u"0"_s : clientVersion, minimum);
}

// The status is fixed, so call this only for a client that versionExpired() has found outdated.
nlohmann::json AccountsService::versionStatus(const QString &clientVersion)
{
    const QString download = m_store.setting(u"download_url"_s, u"https://tolvane.app/download"_s);
    return {{"status", "expired"},
            {"clientVersion", clientVersion.toStdString()},
            {"minimumVersion", m_store.setting(u"min_client_version"_s).toStdString()},
            {"downloadLinks", {{"macos", download.toStdString()}}}};
}

// Picks the farm to open at sign-in: the last one used if the user still belongs to it, otherwise
// the user's only farm. With several farms and no usable last one it picks none, and the claims
// then ask the client for a choice.
AccountsService::FarmChoice AccountsService::farmForSignIn(const User &user)
{
    const std::vector<FarmMembership> farms = m_store.farmsOf(user.id);
    for (const FarmMembership &farm : farms) {
        if (user.lastFarmId == farm.farmId)
            return {farm.farmId, false};
    }
    if (farms.size() == 1)
        return {farms.front().farmId, false};
    return {};
}

// Builds what the client reads from its access token. Memberships are read from the store on each
// call, so a farm joined or left shows up with the next token. The times are added by issue().
nlohmann::json AccountsService::accessClaims(const User &user, const Session &session, FarmChoice choice,
                                             const QString &clientVersion)
{
    const std::vector<FarmMembership> farms = m_store.farmsOf(user.id);
    nlohmann::json claims = userJson(user);
    claims["qr"] = userQrClaim(user);
    claims["sid"] = session.id.toStdString();
    claims["typ"] = "access";
    claims["userFarms"] = farmsJson(farms);
    claims["hasNoFarms"] = farms.empty();
    claims["authenticatedWithoutFarm"] = choice.withoutFarm;
    // True when there is something to choose and nothing has been chosen. Two farms and no choice
    // give true. No farms give false, with hasNoFarms true instead. A user who went on without a
    // farm is not asked either.
    claims["needsFarmSelection"] = !choice.withoutFarm && !choice.farmId && !farms.empty();
    // The choice becomes claims only if it is among the memberships. Otherwise the token names no
    // selected farm, and authenticate() will report none.
    for (const FarmMembership &farm : farms) {
        if (choice.farmId == farm.farmId) {
            claims["selectedFarmId"] = farm.farmId;
            claims["farmRole"] = farm.role.toStdString();
            claims["selectedFarmDetails"] = farmJson(farm);
        }
    }
    const bool expired = versionExpired(clientVersion);
    claims["versionExpired"] = expired;
    if (expired)
        claims["versionStatus"] = versionStatus(clientVersion);
    return claims;
}

// The one place where tokens are made. Each call leaves the session with a new refresh token and
// records the farm choice beside it, so that a later refresh can restore it. The access token
// carries the full claims; the refresh token holds little more than ids and times.
AccountsService::TokenPair AccountsService::issue(const User &user, const Session &session, FarmChoice choice,
                                                  const QString &clientVersion)
{
    const qint64 now = m_now();
    const QString tokenId = randomHex(16);
    // Without a setting this is 30 days, or 2592000 seconds. The same moment goes into the stored
    // record and the signed token.
    const qint64 refreshExpiry = now + setting(u"refresh_token_seconds"_s, 30 * 24 * 3600);
    // Has to come before the new record is added: it works by session id, and the new record has
    // the same one.
    m_store.retireRefreshTokens(session.id);
    // The store gets the hash of the token id, while the id itself travels in the token as jti. A
    // refresh hashes the jti again to find this record.
    m_store.addRefresh({sha256Hex(tokenId), session.id, choice.farmId, choice.withoutFarm, refreshExpiry, false});
    // Remembers the farm for the next sign-in. Going on without a farm leaves the earlier one in
    // place.
    if (choice.farmId)
        m_store.setLastFarm(user.id, choice.farmId);

    const TokenSigner signer(m_store.signingKey());
    nlohmann::json access = accessClaims(user, session, choice, clientVersion);
    access["iat"] = now;
    // 15 minutes unless a setting says otherwise. After that the client needs its refresh token to
    // get a new access token.
    access["exp"] = now + setting(u"access_token_seconds"_s, 15 * 60);
    // The typ claim keeps the two kinds apart, since one key signs both: authenticate() accepts
    // "access" and refreshToken() accepts "refresh".
    const nlohmann::json refresh{{"_id", user.publicId.toStdString()},
                                 {"sid", session.id.toStdString()},
                                 {"jti", tokenId.toStdString()},
                                 {"typ", "refresh"},
                                 {"iat", now},
                                 {"exp", refreshExpiry}};
    return {signer.sign(access), signer.sign(refresh)};
}

// The common answer of registration and login. Tokens are issued before the version is checked, so
// an outdated client gets them too, with status 403 in place of the one passed in.
Response AccountsService::sessionReply(const User &user, const Session &session, FarmChoice choice,
                                       const QString &clientVersion, const QString &message, Status status)
{
    const TokenPair tokens = issue(user, session, choice, clientVersion);
    nlohmann::json body{{"success", true},
                        {"message", message.toStdString()},
                        {"token", tokens.access.toStdString()},
                        {"refreshToken", tokens.refresh.toStdString()},
                        {"user", userJson(user)}};
    if (versionExpired(clientVersion)) {
        // The client stores these tokens and learns from their claims that it must be updated.
        body["success"] = false;
        body["errorCode"] = "VERSION_EXPIRED";
        body["message"] = VersionExpiredMessage.toStdString();
        return Response::json(body, Status::Forbidden);
    }
    return Response::json(body, status);
}

// Makes a code, stores its hash under purpose and address, and mails the plain number. The purpose
// keeps sign-up and reset codes apart: one requested for "signup" is not looked up for "reset".
void AccountsService::sendCode(const QString &purpose, const QString &email, const QString &subject, qint64 lifetime)
{
    const int code = randomCode();
    const qint64 now = m_now();
    // The hash is taken over the decimal text. The checking endpoints must build the same text
    // from the number they receive, or no code would match.
    m_store.putCode(purpose, email, sha256Hex(QString::number(code)), now + lifetime);
    // Whole minutes: 900 seconds read as 15 and 300 as 5. A lifetime that is no multiple of 60
    // would be rounded down in the mail.
    const QString body = u"Your code is %1. It expires in %2 minutes."_s.arg(code).arg(lifetime / 60);
    m_store.sendMail(email, subject, body, now);
    // The local server's stand-in for sending mail: the developer reads the code here or in account_outbox.
    printLine(u"Mail to %1: %2: %3"_s.arg(email, subject, body));
}

// The first of three sign-up steps. It creates no account, just a code for the address;
// verifyUnverified() checks that code and registerUser() makes the user.
Response AccountsService::createUnverified(const Request &request)
{
    const QString email = normalisedEmail(textOr(request, "email"));
    if (!isEmailAddress(email))
        return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Enter a valid email address"_s);
    if (m_store.userByEmail(email))
        return failure(Status::Conflict, "DUPLICATE_ENTRY", u"An account with this email address already exists"_s);
    sendCode(u"signup"_s, email, u"Your Tolvane verification code"_s, SignUpCodeLifetime);
    return Response::json({{"success", true}, {"message", "Verification code sent"}, {"email", email.toStdString()}});
}

Response AccountsService::verifyUnverified(const Request &request)
{
    const QString email = normalisedEmail(textOr(request, "email"));
    // The code arrives as a JSON number. That loses no digits, because randomCode() never starts a
    // code with a zero.
    const auto code = integer(request, "verificationCode");
    if (email.isEmpty() || !code)
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Email and verification code are required"_s);
    switch (m_store.checkCode(u"signup"_s, email, sha256Hex(QString::number(*code)), m_now(), CodeAttempts)) {
    case CodeCheck::Accepted:
        return Response::json({{"success", true}, {"message", "Email verified"}, {"email", email.toStdString()}});
    case CodeCheck::TooManyAttempts:
        return failure(Status::TooManyRequests, "TOO_MANY_REQUESTS", u"Too many attempts. Request a new code."_s);
    // A wrong, expired or unknown code gets the same answer, so the client is not told which it
    // was.
    default:
        return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Invalid or expired verification code"_s);
    }
}

// The last step of sign-up, which relies on a code verified shortly before. Success opens a
// session at once, so the new user needs no separate login.
Response AccountsService::registerUser(const Request &request)
{
    const QString email = normalisedEmail(textOr(request, "email"));
    const QString password = textOr(request, "password");
    const QString role = textOr(request, "role", u"FarmOwner"_s);
    if (!isEmailAddress(email) || password.isEmpty())
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Email and password are required"_s);
    // Counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as
    // two.
    if (password.size() < 8)
        return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Password must be at least 8 characters"_s);
    if (!SignUpRoles.contains(role))
        return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Unknown role"_s);
    if (m_store.userByEmail(email))
        return failure(Status::Conflict, "DUPLICATE_ENTRY", u"An account with this email address already exists"_s);
    // Comes after the other checks because it uses up the confirmation. A short password or
    // unknown role can thus be corrected and sent again without a new code.
    if (!m_store.consumeVerifiedCode(u"signup"_s, email, m_now(), SignUpWindow))
        return failure(Status::Forbidden, "NOT_AUTHORIZED", u"Confirm your email address first"_s);

    // The part before the @ becomes the alias, and its letters and digits the user name: mary.w+1
    // gives the alias mary.w+1 and the name maryw1. The address is already in lower case, so the
    // pattern drops no capitals. If nothing is left, the name is "farmer".
    const QString localPart = email.section(u'@', 0, 0);
    QString usernameBase = localPart;
    usernameBase.remove(QRegularExpression(u"[^a-z0-9]"_s));
    if (usernameBase.isEmpty())
        usernameBase = u"farmer"_s;
    const User user = m_store.createUser(email, usernameBase, localPart, role, hashPassword(password),
                                         textOr(request, "phoneNumber"), textOr(request, "isoCode", u"US"_s),
                                         textOr(request, "referralCode"));
    // The session is tied to this device id. Later requests that name a device must name the same
    // one, so a session opened without an id is refused to a client that starts sending its own.
    const Session session = m_store.createSession(user.id, textOr(request, "deviceId", u"unknown_device"_s), m_now());
    qCInfo(lcDevServer) << "registered a user as" << role;
    // A new user starts with no farm chosen, hence the empty choice.
    return sessionReply(user, session, {}, textOr(request, "clientVersion"), u"Registration successful"_s,
                        Status::Created);
}

Response AccountsService::login(const Request &request)
{
    // The login is trimmed but the password is not, since spaces may belong to it.
    const QString login = textOr(request, "login").trimmed();
    const QString password = textOr(request, "password");
    if (login.isEmpty() || password.isEmpty())
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Login and password are required"_s);
    const qint64 now = m_now();
    const auto user = m_store.userByLogin(login);
    // Comes before the password check, so during a block even the right password is refused.
    // Refused attempts are not recorded and so don't prolong it. With failures at minutes 0, 1, 2,
    // 3 and 4, an attempt at minute 5 is refused; once the first failure is older than 15 minutes,
    // four remain and the next attempt is checked.
    if (user && m_store.recentLoginFailures(user->id, now - FailureWindow) >= MaxLoginFailures)
        return failure(Status::TooManyRequests, "TOO_MANY_REQUESTS", u"Too many failed sign-ins. Try again later."_s);
    // An unknown login and a wrong password get the same answer. A failure is recorded only where
    // there is an account to count it against.
    if (!user || !verifyPassword(password, user->passwordHash)) {
        if (user)
            m_store.addLoginFailure(user->id, now);
        return failure(Status::Unauthorized, "INVALID_CREDENTIALS", u"Invalid login or password"_s);
    }
    m_store.clearLoginFailures(user->id);
    const Session session = m_store.createSession(user->id, textOr(request, "deviceId", u"unknown_device"_s), now);
    return sessionReply(*user, session, farmForSignIn(*user), textOr(request, "clientVersion"), u"Login successful"_s);
}

Response AccountsService::requestPasswordReset(const Request &request)
{
    // The user name is used when the email field is absent or not a string. An empty email is
    // still taken as given and leads to the error below.
    const QString identifier = text(request, "email").value_or(textOr(request, "username")).trimmed();
    if (identifier.isEmpty())
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Email or username is required"_s);
    // The same answer whether or not the account exists, so the endpoint tells nobody who has one.
    if (const auto user = m_store.userByLogin(identifier))
        sendCode(u"reset"_s, user->email, u"Your Tolvane password reset code"_s, ResetCodeLifetime);
    return Response::json(
        {{"success", true}, {"message", "If your account exists, you will receive a password reset code."}});
}

Response AccountsService::verifyPasswordReset(const Request &request)
{
    const QString identifier = text(request, "email").value_or(textOr(request, "username")).trimmed();
    const auto code = integer(request, "resetCode");
    if (identifier.isEmpty() || !code)
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Email and reset code are required"_s);
    const auto user = m_store.userByLogin(identifier);
    // The code was stored under the account's own address, so it is looked up by that even if the
    // request gave a user name. An unknown account is treated as a missing code and gets the same
    // answer as a wrong one.
    const CodeCheck check = user ? m_store.checkCode(u"reset"_s, user->email, sha256Hex(QString::number(*code)),
                                                     m_now(), CodeAttempts)
                                 : CodeCheck::Missing;
    // The reply carries the address because resetPassword() finds the account by email alone, also
    // for a client that began with a user name.
    if (check == CodeCheck::Accepted)
        return Response::json({{"success", true}, {"message", "Reset code verified"}, {"email", user->email.toStdString()}});
    if (check == CodeCheck::TooManyAttempts)
        return failure(Status::TooManyRequests, "TOO_MANY_REQUESTS", u"Too many attempts. Request a new code."_s);
    return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Invalid or expired reset code"_s);
}

Response AccountsService::resetPassword(const Request &request)
{
    const QString email = normalisedEmail(textOr(request, "email"));
    const QString password = textOr(request, "newPassword");
    if (email.isEmpty() || password.isEmpty())
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Email and new password are required"_s);
    // Checked before the verified code is consumed, so that a password refused for its length
    // doesn't cost the user the code.
    if (password.size() < 8)
        return failure(Status::BadRequest, "INVALID_INPUT_FORMAT", u"Password must be at least 8 characters"_s);
    // The request names no code: only an address whose reset code was just verified may set a password.
    const auto user = m_store.userByEmail(email);
    if (!user || !m_store.consumeVerifiedCode(u"reset"_s, user->email, m_now(), ResetWindow))
        return failure(Status::Forbidden, "NOT_AUTHORIZED", u"Verify the reset code first"_s);
    m_store.setPasswordHash(user->id, hashPassword(password));
    // Ends the user's sessions on all devices, so tokens issued under the old password stop
    // working: authenticate() and refreshToken() both refuse a revoked session.
    m_store.revokeSessionsOf(user->id);
    // Lifts a block caused by failed attempts, so the user can sign in with the new password
    // straight away.
    m_store.clearLoginFailures(user->id);
    return Response::json({{"success", true}, {"message", "Password has been reset"}});
}

// Checks a refresh token without using it up, and reports why it was refused. It marks nothing as
// used, ends no session and compares no device; refreshToken() does those things itself.
std::variant<RefreshIdentity, RefreshRefusal> AccountsService::verifyRefreshToken(const QString &token)
{
    const auto payload = TokenSigner(m_store.signingKey()).verify(token);
    if (!payload || payload->value("typ", "") != "refresh" || !payload->contains("jti") || !(*payload)["jti"].is_string())
        return RefreshRefusal::Invalid;
    const qint64 now = m_now();
    // A token without an expiry counts as expired, since the default is 0. One that expires in
    // this very second is still accepted.
    if (payload->value("exp", qint64(0)) < now)
        return RefreshRefusal::Expired;
    const auto record = m_store.refresh(sha256Hex(QString::fromStdString((*payload)["jti"].get<std::string>())));
    if (!record)
        return RefreshRefusal::Invalid;
    // Told apart from an invalid token, so the caller can react to a reused one in its own way.
    if (record->used)
        return RefreshRefusal::Spent;
    if (record->expiresAt < now)
        return RefreshRefusal::Expired;
    const auto session = m_store.session(record->sessionId);
    if (!session || session->revoked)
        return RefreshRefusal::SessionEnded;
    const auto user = m_store.userById(session->userId);
    // The public id in the token must belong to the session's user; a mismatch is reported like an
    // ended session.
    if (!user || user->publicId.toStdString() != payload->value("_id", std::string()))
        return RefreshRefusal::SessionEnded;
    return RefreshIdentity{*user, *session, *record, *payload};
}

// Opens a session for a user the caller has already identified: no password or code is checked
// here. A given farm should be one the user belongs to, since accessClaims() adds the farm claims
// for memberships alone.
AccountsService::TokenPair AccountsService::startSession(const User &user, const QString &deviceId,
                                                         std::optional<qint64> farmId, const QString &clientVersion)
{
    const Session session = m_store.createSession(user.id, deviceId, m_now());
    return issue(user, session, {farmId, false}, clientVersion);
}

// Trades a refresh token for a new pair in the same session. Checks that may fail for harmless
// reasons come before the token is marked as used, so a wrong device id or an outdated app doesn't
// spend it.
Response AccountsService::refreshToken(const Request &request)
{
    const QString token = textOr(request, "refreshToken");
    if (token.isEmpty())
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"Refresh token is required"_s);
    const auto payload = TokenSigner(m_store.signingKey()).verify(token);
    if (!payload || payload->value("typ", "") != "refresh" || !payload->contains("jti") || !(*payload)["jti"].is_string())
        return failure(Status::Unauthorized, "INVALID_TOKEN", u"Invalid refresh token"_s);
    const qint64 now = m_now();
    if (payload->value("exp", qint64(0)) < now)
        return failure(Status::Unauthorized, "TOKEN_EXPIRED", u"Refresh token expired"_s);
    const auto record = m_store.refresh(sha256Hex(QString::fromStdString((*payload)["jti"].get<std::string>())));
    const auto session = record ? m_store.session(record->sessionId) : std::nullopt;
    if (!record || !session)
        return failure(Status::Unauthorized, "INVALID_TOKEN", u"Invalid refresh token"_s);
    // Checked before reuse, so a token that returns after its session has ended is answered with
    // SESSION_EXPIRED.
    if (session->revoked)
        return failure(Status::Unauthorized, "SESSION_EXPIRED", u"The session has ended. Please sign in again."_s);
    const QString deviceId = textOr(request, "deviceId");
    if (!deviceId.isEmpty() && deviceId != session->deviceId)
        return failure(Status::Unauthorized, "INVALID_DEVICE", u"This token belongs to another device"_s);
    const QString clientVersion = textOr(request, "clientVersion");
    // No tokens go out here, unlike at login. The refresh token stays unused, so the updated app
    // can still present it while it lasts.
    if (versionExpired(clientVersion))
        return versionRefusal();
    // Marks and tests in one call: false means that the token had been used before.
    if (!m_store.markRefreshUsed(record->tokenIdHash)) {
        // A refresh token is good for one use: a second use means it was copied, so the session ends.
        m_store.revokeSession(session->id);
        qCWarning(lcDevServer) << "a used refresh token came back; its session was ended";
        return failure(Status::Unauthorized, "TOKEN_REFRESH_FAILED", u"Refresh token already used"_s);
    }
    const auto user = m_store.userById(session->userId);
    if (!user)
        return failure(Status::Unauthorized, "USER_NOT_FOUND", u"The account no longer exists"_s);
    // The choice stored with the old token carries over, so the user stays in the same farm, or
    // without one, across refreshes.
    FarmChoice choice{record->farmId, record->withoutFarm};
    if (choice.farmId) {
        const auto farms = m_store.farmsOf(user->id);
        // The user may have left the farm since the last token. The choice is then dropped, and
        // the new claims ask for another farm if any memberships remain.
        if (std::none_of(farms.begin(), farms.end(), [&](const FarmMembership &f) { return f.farmId == choice.farmId; }))
            choice.farmId.reset();
    }
    const TokenPair tokens = issue(*user, *session, choice, clientVersion);
    return Response::json({{"success", true},
                           {"token", tokens.access.toStdString()},
                           {"refreshToken", tokens.refresh.toStdString()}});
}

// Switches the session to a farm by issuing new tokens that name it. The client has to use the new
// access token, because the old one keeps its earlier farm.
Response AccountsService::selectFarm(const Request &request)
{
    auto identity = authenticate(request);
    if (auto *refused = std::get_if<Response>(&identity))
        return *refused;
    const Identity &who = std::get<Identity>(identity);
    const auto farmId = integer(request, "farmId");
    if (!farmId)
        return failure(Status::BadRequest, "MISSING_REQUIRED_FIELDS", u"farmId is required"_s);
    const QString clientVersion = textOr(request, "clientVersion");
    if (versionExpired(clientVersion))
        return versionRefusal();
    const auto farms = m_store.farmsOf(who.user.id);
    // Compared with the stored memberships, not the token's list, so a farm joined after the token
    // was issued can be selected without a refresh.
    if (std::none_of(farms.begin(), farms.end(), [&](const FarmMembership &f) { return f.farmId == *farmId; }))
        return failure(Status::Forbidden, "FARM_ACCESS_DENIED", u"You do not have access to this farm"_s);
    const TokenPair tokens = issue(who.user, who.session, {*farmId, false}, clientVersion);
    return Response::json({{"success", true},
                           {"message", "Farm selected"},
                           {"token", tokens.access.toStdString()},
                           {"refreshToken", tokens.refresh.toStdString()},
                           {"selectedFarmId", *farmId}});
}

// Lets a signed-in user go on without choosing a farm, whether or not there are any. The flag is
// stored with the refresh token, so later refreshes don't ask for a farm again.
Response AccountsService::authenticateWithoutFarm(const Request &request)
{
    auto identity = authenticate(request);
    if (auto *refused = std::get_if<Response>(&identity))
        return *refused;
    const Identity &who = std::get<Identity>(identity);
    const QString clientVersion = textOr(request, "clientVersion");
    if (versionExpired(clientVersion))
        return versionRefusal();
    const TokenPair tokens = issue(who.user, who.session, {std::nullopt, true}, clientVersion);
    return Response::json({{"success", true},
                           {"token", tokens.access.toStdString()},
                           {"refreshToken", tokens.refresh.toStdString()},
                           {"userFarms", farmsJson(m_store.farmsOf(who.user.id))},
                           {"authenticatedWithoutFarm", true}});
}

// Succeeds for unknown codes too: "valid" tells whether the code belongs to someone, and the alias
// is added only then. A blank code is not looked up at all.
Response AccountsService::validateReferralCode(const Request &request)
{
    const QString code = request.param(u"code"_s).trimmed();
    const auto referrer = code.isEmpty() ? std::nullopt : m_store.userByReferralCode(code);
    nlohmann::json body{{"success", true}, {"valid", referrer.has_value()}};
    if (referrer)
        body["referrerAlias"] = referrer->alias.toStdString();
    return Response::json(body);
}

// Finds out who sent a request, or returns the 401 to answer with. The signature, type and expiry
// are checked first, from the token alone; after that the session and user are read from the
// store.
std::variant<Identity, Response> AccountsService::authenticate(const Request &request)
{
    QString token;
    const QByteArray authorization = request.header("authorization");
    // "Bearer " is seven characters long, hence mid(7). Without that prefix the auth-token header
    // is read instead.
    if (authorization.startsWith("Bearer "))
        token = QString::fromLatin1(authorization.mid(7)).trimmed();
    else
        token = QString::fromLatin1(request.header("auth-token")).trimmed();
    if (token.isEmpty())
        return failure(Status::Unauthorized, "INVALID_TOKEN", u"Authentication required"_s);
    const auto payload = TokenSigner(m_store.signingKey()).verify(token);
    if (!payload || payload->value("typ", "") != "access" || !(*payload)["sid"].is_string())
        return failure(Status::Unauthorized, "INVALID_TOKEN", u"Invalid token"_s);
    if (payload->value("exp", qint64(0)) < m_now())
        return failure(Status::Unauthorized, "TOKEN_EXPIRED", u"Token expired"_s);
    // Read on each request, so ending a session takes effect at once and not when the access token
    // expires.
    const auto session = m_store.session(QString::fromStdString((*payload)["sid"].get<std::string>()));
    if (!session || session->revoked)
        return failure(Status::Unauthorized, "SESSION_EXPIRED", u"The session has ended. Please sign in again."_s);
    // The header is optional: the device is compared only if the client names one.
    const QString device = QString::fromUtf8(request.header("x-device-id"));
    if (!device.isEmpty() && device != session->deviceId)
        return failure(Status::Unauthorized, "INVALID_DEVICE", u"This token belongs to another device"_s);
    const auto user = m_store.userById(session->userId);
    if (!user || user->publicId.toStdString() != payload->value("_id", std::string()))
        return failure(Status::Unauthorized, "INVALID_TOKEN", u"Invalid token"_s);
    // User and session come from the store and are current, while the farm choice comes from the
    // token's claims. Two live access tokens of one session can therefore stand for different
    // farms, for instance just after selectFarm().
    Identity identity{*user, *session, std::nullopt, payload->value("authenticatedWithoutFarm", false)};
    // The claim is absent when no farm is selected, and selectedFarmId then stays empty.
    if (const auto farm = payload->find("selectedFarmId"); farm != payload->end() && farm->is_number_integer())
        identity.selectedFarmId = farm->get<qint64>();
    return identity;
}

} // namespace tolvane::devserver::accounts
