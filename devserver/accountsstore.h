#pragma once

#include "devserver/statedatabase.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::devserver::accounts {

struct User {
    qint64 id = 0;
    QString publicId; ///< the "_id" of the tokens
    QString email;
    QString username;
    QString alias;
    QString role;
    QString passwordHash;
    std::optional<qint64> lastFarmId;
};

/// An address as shown to someone who did not type it: the first character of its local part, "***" and the
/// domain ("j***@example.com").
QString maskedEmail(const QString &email);

/// A farm the user belongs to, as the farm modules record it in "account_farm_members".
struct FarmMembership {
    qint64 farmId = 0;
    QString name;
    QString type;
    QString role;
    /// The member's staff row is suspended: the farm refuses their requests until they are reactivated. Kept
    /// here, where the sign-in's farm list and the session's access are read from.
    bool suspended = false;
};

struct Session {
    QString id;
    qint64 userId = 0;
    QString deviceId;
    bool revoked = false;
};

/// One issued refresh token (by the hash of its id) and the farm choice it carries on to the next pair.
struct RefreshRecord {
    QString tokenIdHash;
    QString sessionId;
    std::optional<qint64> farmId;
    bool withoutFarm = false;
    qint64 expiresAt = 0;
    bool used = false;
};

/// How a one-time code check went.
enum class CodeCheck { Accepted, Wrong, Expired, TooManyAttempts, Missing };

/// The account endpoints' tables in the server's state database. Every value is a bound parameter.
class AccountsStore
{
public:
    explicit AccountsStore(StateDatabase &database) : m_db(database) {}

    /// Creates the tables when missing.
    void createSchema();

    QString setting(const QString &key, const QString &fallback = QString());
    void setSetting(const QString &key, const QString &value);
    void removeSetting(const QString &key);
    /// The token signing key, made on first use and kept.
    QByteArray signingKey();

    std::optional<User> userByLogin(const QString &emailOrUsername);
    std::optional<User> userByEmail(const QString &email);
    std::optional<User> userById(qint64 id);
    /// The user whose tokens carry this "_id".
    std::optional<User> userByPublicId(const QString &publicId);
    /// The user a session path names: by the tokens' "_id", or by the account's number (tests that mint their own
    /// tokens use it).
    std::optional<User> userBySessionName(const QString &name);
    /// The user whose referral code this is: on the local server a user's code is the user name, in any case.
    std::optional<User> userByReferralCode(const QString &code);
    /// The longest user name the store makes.
    static constexpr qsizetype MaxUsernameLength = 10;

    /// Adds a user; the username is made unique from `usernameBase` (letters and digits only), at most
    /// MaxUsernameLength characters long.
    User createUser(const QString &email, const QString &usernameBase, const QString &alias, const QString &role,
                    const QString &passwordHash, const QString &phone, const QString &isoCode,
                    const QString &referralCode);
    void setPasswordHash(qint64 userId, const QString &hash);
    void setLastFarm(qint64 userId, std::optional<qint64> farmId);

    std::vector<FarmMembership> farmsOf(qint64 userId);
    void addFarmMember(qint64 userId, const FarmMembership &farm);
    /// Ends one membership (a staff member removed from the farm).
    void removeFarmMember(qint64 userId, qint64 farmId);
    /// Users whose user name or alias matches `likePattern` (escaped with "\\") or whose public id is `publicId`,
    /// `excluding` left out, by alias. The e-mail address is never matched here.
    std::vector<User> searchUsers(const QString &likePattern, const QString &publicId, qint64 excluding, int limit);
    /// Farms (by their owner's membership) whose name matches `likePattern`, leaving out those `memberId` belongs to.
    std::vector<FarmMembership> searchFarms(const QString &likePattern, qint64 memberId, int limit);
    /// Ends every membership of a deleted farm and forgets it as anyone's last farm.
    void removeFarm(qint64 farmId);
    /// The largest farm id any membership names; 0 when there is none.
    qint64 largestMemberFarmId();

    /// Replaces the pending code of (purpose, email).
    void putCode(const QString &purpose, const QString &email, const QString &codeHash, qint64 expiresAt);
    /// Checks a code; a wrong one counts against `maxAttempts`, after which the code is gone.
    CodeCheck checkCode(const QString &purpose, const QString &email, const QString &codeHash, qint64 now,
                        int maxAttempts);
    /// Takes a code that was accepted no longer than `window` seconds ago; true when there was one.
    bool consumeVerifiedCode(const QString &purpose, const QString &email, qint64 now, qint64 window);

    Session createSession(qint64 userId, const QString &deviceId, qint64 now);
    std::optional<Session> session(const QString &id);
    void revokeSession(const QString &id);
    void revokeSessionsOf(qint64 userId);

    void addRefresh(const RefreshRecord &record);
    std::optional<RefreshRecord> refresh(const QString &tokenIdHash);
    /// Marks a refresh token used; false when it already was (a replayed token).
    bool markRefreshUsed(const QString &tokenIdHash);
    /// Retires every unused refresh token of a session, so only the newest pair stays usable.
    void retireRefreshTokens(const QString &sessionId);

    int recentLoginFailures(qint64 userId, qint64 since);
    void addLoginFailure(qint64 userId, qint64 at);
    void clearLoginFailures(qint64 userId);

    /// Keeps a message the real server would e-mail (the local server's stand-in for mail).
    void sendMail(const QString &email, const QString &subject, const QString &body, qint64 at);

private:
    StateDatabase &m_db;
};

} // namespace tolvane::devserver::accounts
