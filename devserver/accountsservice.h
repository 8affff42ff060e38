#pragma once

#include "devserver/accountsstore.h"
#include "devserver/request.h"
#include "devserver/response.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <variant>

namespace tolvane::devserver::accounts {

/// Who sent a request with a valid access token.
struct Identity {
    User user;
    Session session;
    std::optional<qint64> selectedFarmId;
    bool withoutFarm = false;
};

/// Who holds a refresh token that is still good: the server signed it, it is a refresh token, its record is
/// neither spent nor expired, and its session has not ended.
struct RefreshIdentity {
    User user;
    Session session;
    RefreshRecord record;
    nlohmann::json claims;
};

/// Why a refresh token is not good.
enum class RefreshRefusal {
    Invalid,      ///< not ours, not a refresh token, unreadable
    Expired,      ///< ours, but past its expiry
    Spent,        ///< already exchanged for a newer pair
    SessionEnded, ///< its session was revoked or is gone, or its user is
};

/// The account endpoints: sign-up with e-mail codes, sign-in, password recovery, token refresh with rotating
/// refresh tokens, farm selection and farmless sign-in. Tokens are HS256 JWTs carrying the session claims the
/// client reads; refresh tokens are single-use, and replaying one ends its session.
class AccountsService
{
public:
    using Clock = std::function<qint64()>; ///< seconds since the epoch

    explicit AccountsService(StateDatabase &database, Clock now = {});

    struct TokenPair {
        QString access;
        QString refresh;
    };

    /// Tables, settings from the environment, and the demo users: the owner, a manager and a worker, all with the
    /// password from TOLVANE_DEMO_PASSWORD, else one made up and printed.
    void setUp();

    Response createUnverified(const Request &request);
    Response verifyUnverified(const Request &request);
    Response registerUser(const Request &request);
    Response login(const Request &request);
    Response requestPasswordReset(const Request &request);
    Response verifyPasswordReset(const Request &request);
    Response resetPassword(const Request &request);
    Response refreshToken(const Request &request);
    Response selectFarm(const Request &request);
    Response authenticateWithoutFarm(const Request &request);
    /// The sign-up's referral code check (no token): whether the code names a user, and that user's alias.
    Response validateReferralCode(const Request &request);

    /// The sender of a request that carries an access token ("Authorization: Bearer ..." or "auth-token"), or
    /// the 401 to answer it with.
    std::variant<Identity, Response> authenticate(const Request &request);
    /// Checks a refresh token as the refresh endpoint does, without spending it (the session socket's check).
    std::variant<RefreshIdentity, RefreshRefusal> verifyRefreshToken(const QString &token);
    /// Opens a session of `user` on `deviceId` without a password and issues its first pair of tokens: for
    /// tests and local tooling that need tokens the server accepts.
    TokenPair startSession(const User &user, const QString &deviceId, std::optional<qint64> farmId = std::nullopt,
                           const QString &clientVersion = QString());

    AccountsStore &store() { return m_store; }

    static constexpr char16_t DemoEmail[] = u"demo@tolvane.local";
    static constexpr char16_t DemoManagerEmail[] = u"demo-manager@tolvane.local";
    static constexpr char16_t DemoWorkerEmail[] = u"demo-worker@tolvane.local";
    static constexpr char16_t DemoApplicantEmail[] = u"amina@tolvane.local";
    static constexpr char16_t DemoEmployeeEmail[] = u"joseph@tolvane.local";
    static constexpr char16_t DemoJobSeekerEmail[] = u"jobseeker@tolvane.local";
    static constexpr char16_t DemoDairyOwnerEmail[] = u"sunrise@tolvane.local";

private:
    struct FarmChoice {
        std::optional<qint64> farmId;
        bool withoutFarm = false;
    };
    TokenPair issue(const User &user, const Session &session, FarmChoice choice, const QString &clientVersion);
    nlohmann::json accessClaims(const User &user, const Session &session, FarmChoice choice,
                                const QString &clientVersion);
    bool versionExpired(const QString &clientVersion);
    nlohmann::json versionStatus(const QString &clientVersion);
    FarmChoice farmForSignIn(const User &user);
    Response sessionReply(const User &user, const Session &session, FarmChoice choice, const QString &clientVersion,
                          const QString &message, Status status = Status::Ok);
    /// Mails a new code for (purpose, email) that is good for `lifetime` seconds.
    void sendCode(const QString &purpose, const QString &email, const QString &subject, qint64 lifetime);
    qint64 setting(const QString &key, qint64 fallback);

    AccountsStore m_store;
    Clock m_now;
};

} // namespace tolvane::devserver::accounts
