/*
 * Turns account operations into SQLite statements and their rows back into plain structs, with
 * nothing cached between calls. createSchema has to run first, since the other methods expect its
 * tables and several lean on their keys, defaults and NOCASE columns. A code goes from putCode
 * through checkCode to consumeVerifiedCode; a refresh token goes from addRefresh through refresh
 * to markRefreshUsed. The store reports state such as revoked, used or suspended and leaves the
 * decision to its caller. Times for codes, sessions, failures and mail are passed in, so they
 * follow the caller's clock.
 */
#include "devserver/accountsstore.h"

#include "devserver/accountscrypto.h"

using namespace Qt::StringLiterals;

namespace tolvane::devserver::accounts {

namespace {

// Needs a row with the full column set, which is why the user lookups select * and searchUsers,
// which selects ids, goes back through userById. A NULL last_farm_id leaves lastFarmId unset,
// which is different from farm 0.
User toUser(const SqlRow &row)
{
    User user;
    user.id = row[u"id"_s].toInt();
    user.publicId = row[u"public_id"_s].toText();
    user.email = row[u"email"_s].toText();
    user.username = row[u"username"_s].toText();
    user.alias = row[u"alias"_s].toText();
    user.role = row[u"role"_s].toText();
    user.passwordHash = row[u"password_hash"_s].toText();
    if (!row[u"last_farm_id"_s].isNull())
        user.lastFarmId = row[u"last_farm_id"_s].toInt();
    return user;
}

std::optional<User> firstUser(const std::optional<SqlRow> &row)
{
    return row ? std::optional<User>(toUser(*row)) : std::nullopt;
}

} // namespace

QString maskedEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    return email.left(1) + u"***"_s + (at < 0 ? QString() : email.mid(at));
}

// Can run on every start: existing tables and their rows are kept. For the same reason a column
// added to a CREATE statement never reaches an existing table; it needs its own ALTER step, as
// "suspended" has below.
void AccountsStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS account_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // NOCASE on email and username applies both to the UNIQUE checks and to the "=" lookups in
    // this class, so "Anna" and "anna" are one user name. It folds ASCII letters only.
    m_db.exec("CREATE TABLE IF NOT EXISTS account_users ("
              " id INTEGER PRIMARY KEY, public_id TEXT NOT NULL UNIQUE,"
              " email TEXT NOT NULL UNIQUE COLLATE NOCASE, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
              " alias TEXT NOT NULL, role TEXT NOT NULL, password_hash TEXT NOT NULL,"
              " phone TEXT, iso_code TEXT, referral_code TEXT, last_farm_id INTEGER, created_at INTEGER NOT NULL)");
    // The (user_id, farm_id) key is the conflict target of addFarmMember. A farm's name and type
    // are repeated in the row of each member, so renaming a farm means updating all of its rows.
    m_db.exec("CREATE TABLE IF NOT EXISTS account_farm_members ("
              " user_id INTEGER NOT NULL, farm_id INTEGER NOT NULL, farm_name TEXT NOT NULL,"
              " farm_type TEXT NOT NULL DEFAULT '', farm_role TEXT NOT NULL, suspended INTEGER NOT NULL DEFAULT 0,"
              " PRIMARY KEY (user_id, farm_id))");
    // A data folder from before suspension was kept here lacks the column.
    if (!m_db.queryOne("SELECT 1 AS found FROM pragma_table_info('account_farm_members') WHERE name = 'suspended'"))
        m_db.exec("ALTER TABLE account_farm_members ADD COLUMN suspended INTEGER NOT NULL DEFAULT 0");
    // The (purpose, email) key allows one pending code per pair, and putCode's upsert depends on
    // it. verified_at stays NULL until checkCode accepts the code.
    m_db.exec("CREATE TABLE IF NOT EXISTS account_codes ("
              " purpose TEXT NOT NULL, email TEXT NOT NULL COLLATE NOCASE, code_hash TEXT NOT NULL,"
              " expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, verified_at INTEGER,"
              " PRIMARY KEY (purpose, email))");
    m_db.exec("CREATE TABLE IF NOT EXISTS account_sessions ("
              " id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, device_id TEXT NOT NULL,"
              " revoked INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS account_refresh_tokens ("
              " token_id_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, farm_id INTEGER,"
              " without_farm INTEGER NOT NULL, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)");
    // Has no key on purpose or time: two failures in the same second are two rows and both count.
    m_db.exec("CREATE TABLE IF NOT EXISTS account_login_failures (user_id INTEGER NOT NULL, at INTEGER NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS account_outbox ("
              " id INTEGER PRIMARY KEY, email TEXT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,"
              " created_at INTEGER NOT NULL)");
}

// The fallback stands in for a missing row, not for an empty value: a key stored with empty text
// returns that text.
QString AccountsStore::setting(const QString &key, const QString &fallback)
{
    const auto row = m_db.queryOne("SELECT value FROM account_settings WHERE key = ?", {key});
    return row ? (*row)[u"value"_s].toText() : fallback;
}

void AccountsStore::setSetting(const QString &key, const QString &value)
{
    m_db.exec("INSERT INTO account_settings (key, value) VALUES (?, ?)"
              " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
              {key, value});
}

void AccountsStore::removeSetting(const QString &key)
{
    m_db.exec("DELETE FROM account_settings WHERE key = ?", {key});
}

// The key is stored as hex text and returned as the decoded bytes. Removing or emptying
// "token_key" makes the next call create a different key, and tokens signed with the old one then
// stop verifying.
QByteArray AccountsStore::signingKey()
{
    QString key = setting(u"token_key"_s);
    if (key.isEmpty()) {
        key = randomHex(32);
        setSetting(u"token_key"_s, key);
    }
    return QByteArray::fromHex(key.toLatin1());
}

std::optional<User> AccountsStore::userByLogin(const QString &emailOrUsername)
{
    return firstUser(m_db.queryOne("SELECT * FROM account_users WHERE email = ? OR username = ?",
                                   {emailOrUsername, emailOrUsername}));
}

std::optional<User> AccountsStore::userByEmail(const QString &email)
{
    return firstUser(m_db.queryOne("SELECT * FROM account_users WHERE email = ?", {email}));
}

// Searches the user name. The referral_code column, which createUser fills from its argument,
// plays no part here.
std::optional<User> AccountsStore::userByReferralCode(const QString &code)
{
    return firstUser(m_db.queryOne("SELECT * FROM account_users WHERE username = ?", {code}));
}

std::optional<User> AccountsStore::userById(qint64 id)
{
    return firstUser(m_db.queryOne("SELECT * FROM account_users WHERE id = ?", {id}));
}

std::optional<User> AccountsStore::userByPublicId(const QString &publicId)
{
    return firstUser(m_db.queryOne("SELECT * FROM account_users WHERE public_id = ?", {publicId}));
}

// The public id is tried first, so a name made of digits that is someone's public id wins over an
// account number. Otherwise "42" means the user with id 42, and text that is not a number or
// overflows qint64 finds nobody.
std::optional<User> AccountsStore::userBySessionName(const QString &name)
{
    if (std::optional<User> user = userByPublicId(name))
        return user;
    bool numeric = false;
    const qint64 number = name.toLongLong(&numeric);
    return numeric ? userById(number) : std::nullopt;
}

// Makes the user name unique but not the email, which must not be in use yet or the UNIQUE column
// rejects the insert. The password arrives already hashed, and the public id is made here.
User AccountsStore::createUser(const QString &email, const QString &usernameBase, const QString &alias,
                               const QString &role, const QString &passwordHash, const QString &phone,
                               const QString &isoCode, const QString &referralCode)
{
    // The client signs in with user names of at most MaxUsernameLength letters and digits: a long base is cut,
    // and a number that makes it unique replaces its last characters.
    QString username = usernameBase.left(MaxUsernameLength);
    // Each try cuts the original base again, so numbers don't pile up. With "sunflowers" taken,
    // the next tries are "sunflower1" to "sunflower9", then "sunflowe10"; a short base such as
    // "anna" just grows to "anna1". The lookup ignores case, like the UNIQUE column it protects.
    for (int suffix = 1; m_db.queryOne("SELECT 1 FROM account_users WHERE username = ?", {username}); ++suffix) {
        const QString number = QString::number(suffix);
        username = usernameBase.left(MaxUsernameLength - number.size()) + number;
    }
    m_db.exec("INSERT INTO account_users (public_id, email, username, alias, role, password_hash, phone, iso_code,"
              " referral_code, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, strftime('%s', 'now'))",
              {randomHex(12), email, username, alias, role, passwordHash, phone, isoCode, referralCode});
    // Reads the new row back so the caller gets the generated id and public id. No other insert
    // may come between the two calls, or the last insert id would name a different row.
    return *userById(m_db.lastInsertId());
}

// Sessions and refresh tokens stay as they are; ending them after a password change is a separate
// call to revokeSessionsOf.
void AccountsStore::setPasswordHash(qint64 userId, const QString &hash)
{
    m_db.exec("UPDATE account_users SET password_hash = ? WHERE id = ?", {hash, userId});
}

// Doesn't check that the user belongs to the farm. removeFarmMember and removeFarm clear the value
// when the membership ends.
void AccountsStore::setLastFarm(qint64 userId, std::optional<qint64> farmId)
{
    m_db.exec("UPDATE account_users SET last_farm_id = ? WHERE id = ?", {SqlValue(farmId), userId});
}

// Suspended memberships are included with their flag set, so a caller granting access has to look
// at it. A user without farms gets an empty list.
std::vector<FarmMembership> AccountsStore::farmsOf(qint64 userId)
{
    std::vector<FarmMembership> farms;
    for (const SqlRow &row : m_db.query("SELECT farm_id, farm_name, farm_type, farm_role, suspended"
                                        " FROM account_farm_members WHERE user_id = ? ORDER BY farm_id",
                                        {userId})) {
        farms.push_back({row[u"farm_id"_s].toInt(), row[u"farm_name"_s].toText(), row[u"farm_type"_s].toText(),
                         row[u"farm_role"_s].toText(), row[u"suspended"_s].toInt() != 0});
    }
    return farms;
}

// Also updates an existing membership, replacing all its fields. To change just a role, pass the
// current suspended value along: the struct's default of false would lift a suspension.
void AccountsStore::addFarmMember(qint64 userId, const FarmMembership &farm)
{
    m_db.exec("INSERT INTO account_farm_members (user_id, farm_id, farm_name, farm_type, farm_role, suspended)"
              " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, farm_id) DO UPDATE SET"
              " farm_name = excluded.farm_name, farm_type = excluded.farm_type, farm_role = excluded.farm_role,"
              " suspended = excluded.suspended",
              {userId, farm.farmId, farm.name, farm.type, farm.role, farm.suspended});
}

void AccountsStore::removeFarmMember(qint64 userId, qint64 farmId)
{
    m_db.exec("DELETE FROM account_farm_members WHERE user_id = ? AND farm_id = ?", {userId, farmId});
    // Clears the last farm only if it is the one being left: a user leaving farm 7 whose last farm
    // is 9 keeps 9.
    m_db.exec("UPDATE account_users SET last_farm_id = NULL WHERE id = ? AND last_farm_id = ?", {userId, farmId});
}

std::vector<User> AccountsStore::searchUsers(const QString &likePattern, const QString &publicId, qint64 excluding,
                                             int limit)
{
    std::vector<User> users;
    // The C++ '\\' is a single backslash in SQL, so the caller must have put one before any
    // literal "%", "_" or backslash in the search text. The id breaks ties between equal aliases,
    // which keeps the cut at LIMIT stable.
    for (const SqlRow &row : m_db.query("SELECT id FROM account_users WHERE id <> ?"
                                        " AND (username LIKE ? ESCAPE '\\' OR alias LIKE ? ESCAPE '\\' OR public_id = ?)"
                                        " ORDER BY alias COLLATE NOCASE, id LIMIT ?",
                                        {excluding, likePattern, likePattern, publicId, limit})) {
        if (std::optional<User> user = userById(row[u"id"_s].toInt()))
            users.push_back(std::move(*user));
    }
    return users;
}

std::vector<FarmMembership> AccountsStore::searchFarms(const QString &likePattern, qint64 memberId, int limit)
{
    std::vector<FarmMembership> farms;
    // Lowercasing and dropping underscores lets "FARM_OWNER", "farmOwner" and "Owner" all count as
    // owner roles. GROUP BY folds a farm with several owners into one result, and a farm without
    // an owner row is not found.
    for (const SqlRow &row : m_db.query(
             "SELECT farm_id, farm_name, farm_type, farm_role FROM account_farm_members"
             " WHERE lower(replace(farm_role, '_', '')) IN ('farmowner', 'owner') AND farm_name LIKE ? ESCAPE '\\'"
             " AND farm_id NOT IN (SELECT farm_id FROM account_farm_members WHERE user_id = ?)"
             " GROUP BY farm_id ORDER BY farm_name COLLATE NOCASE, farm_id LIMIT ?",
             {likePattern, memberId, limit})) {
        // The suspended flag is not selected, so it keeps its default of false here and says
        // nothing about the owner's row.
        farms.push_back({row[u"farm_id"_s].toInt(), row[u"farm_name"_s].toText(), row[u"farm_type"_s].toText(),
                         row[u"farm_role"_s].toText()});
    }
    return farms;
}

void AccountsStore::removeFarm(qint64 farmId)
{
    m_db.exec("DELETE FROM account_farm_members WHERE farm_id = ?", {farmId});
    m_db.exec("UPDATE account_users SET last_farm_id = NULL WHERE last_farm_id = ?", {farmId});
}

qint64 AccountsStore::largestMemberFarmId()
{
    // MAX over an empty table still returns one row, holding NULL, so the value has to be tested
    // as well as the row.
    const std::optional<SqlRow> row = m_db.queryOne("SELECT MAX(farm_id) FROM account_farm_members");
    return row && !row->at(0).isNull() ? row->at(0).toInt() : 0;
}

void AccountsStore::putCode(const QString &purpose, const QString &email, const QString &codeHash, qint64 expiresAt)
{
    // Resetting attempts and verified_at matters as much as the new hash: the new code starts with
    // its full number of tries, and an earlier acceptance can't be consumed in its name.
    m_db.exec("INSERT INTO account_codes (purpose, email, code_hash, expires_at) VALUES (?, ?, ?, ?)"
              " ON CONFLICT (purpose, email) DO UPDATE SET code_hash = excluded.code_hash,"
              " expires_at = excluded.expires_at, attempts = 0, verified_at = NULL",
              {purpose, email, codeHash, expiresAt});
}

// Expiry is tested before the hash, so a right code that comes too late is Expired. An accepted
// code keeps its row for consumeVerifiedCode, while an expired or exhausted one is deleted and
// later checks report Missing.
CodeCheck AccountsStore::checkCode(const QString &purpose, const QString &email, const QString &codeHash, qint64 now,
                                   int maxAttempts)
{
    const auto row = m_db.queryOne("SELECT code_hash, expires_at, attempts FROM account_codes"
                                   " WHERE purpose = ? AND email = ?",
                                   {purpose, email});
    if (!row)
        return CodeCheck::Missing;
    // The comparison is strict, so a code still works in the very second of its expiry.
    if ((*row)[u"expires_at"_s].toInt() < now) {
        m_db.exec("DELETE FROM account_codes WHERE purpose = ? AND email = ?", {purpose, email});
        return CodeCheck::Expired;
    }
    if (constantTimeEquals((*row)[u"code_hash"_s].toText().toLatin1(), codeHash.toLatin1())) {
        m_db.exec("UPDATE account_codes SET verified_at = ? WHERE purpose = ? AND email = ?", {now, purpose, email});
        return CodeCheck::Accepted;
    }
    // Counts the current try before it is stored. With maxAttempts 5, the fifth wrong code finds
    // attempts at 4, and 4 + 1 >= 5 deletes the row.
    if ((*row)[u"attempts"_s].toInt() + 1 >= maxAttempts) {
        m_db.exec("DELETE FROM account_codes WHERE purpose = ? AND email = ?", {purpose, email});
        return CodeCheck::TooManyAttempts;
    }
    m_db.exec("UPDATE account_codes SET attempts = attempts + 1 WHERE purpose = ? AND email = ?", {purpose, email});
    return CodeCheck::Wrong;
}

// Test and removal are one statement, so an accepted code yields true once. With now 1000 and
// window 600, a code verified at 400 still counts and one verified at 399 does not. The window
// runs from verified_at; expires_at is not looked at again.
bool AccountsStore::consumeVerifiedCode(const QString &purpose, const QString &email, qint64 now, qint64 window)
{
    return m_db.exec("DELETE FROM account_codes WHERE purpose = ? AND email = ? AND verified_at IS NOT NULL"
                     " AND verified_at >= ?",
                     {purpose, email, now - window})
           > 0;
}

Session AccountsStore::createSession(qint64 userId, const QString &deviceId, qint64 now)
{
    Session session{randomHex(16), userId, deviceId, false};
    m_db.exec("INSERT INTO account_sessions (id, user_id, device_id, created_at) VALUES (?, ?, ?, ?)",
              {session.id, userId, deviceId, now});
    return session;
}

// Revoked sessions are returned too, so finding one doesn't mean it is still open: check the
// revoked field.
std::optional<Session> AccountsStore::session(const QString &id)
{
    const auto row = m_db.queryOne("SELECT id, user_id, device_id, revoked FROM account_sessions WHERE id = ?", {id});
    if (!row)
        return std::nullopt;
    return Session{(*row)[u"id"_s].toText(), (*row)[u"user_id"_s].toInt(), (*row)[u"device_id"_s].toText(),
                   (*row)[u"revoked"_s].toInt() != 0};
}

// Sets a flag and keeps the row, so session() can still find it. The session's refresh token rows
// are not touched.
void AccountsStore::revokeSession(const QString &id)
{
    m_db.exec("UPDATE account_sessions SET revoked = 1 WHERE id = ?", {id});
}

void AccountsStore::revokeSessionsOf(qint64 userId)
{
    m_db.exec("UPDATE account_sessions SET revoked = 1 WHERE user_id = ?", {userId});
}

// record.used is not written: a new row starts unused through the column's default.
void AccountsStore::addRefresh(const RefreshRecord &record)
{
    m_db.exec("INSERT INTO account_refresh_tokens (token_id_hash, session_id, farm_id, without_farm, expires_at)"
              " VALUES (?, ?, ?, ?, ?)",
              {record.tokenIdHash, record.sessionId, SqlValue(record.farmId), record.withoutFarm, record.expiresAt});
}

// Spent and expired records are returned as well, which lets a caller tell those cases from an
// unknown token.
std::optional<RefreshRecord> AccountsStore::refresh(const QString &tokenIdHash)
{
    const auto row = m_db.queryOne("SELECT * FROM account_refresh_tokens WHERE token_id_hash = ?", {tokenIdHash});
    if (!row)
        return std::nullopt;
    RefreshRecord record;
    record.tokenIdHash = tokenIdHash;
    record.sessionId = (*row)[u"session_id"_s].toText();
    if (!(*row)[u"farm_id"_s].isNull())
        record.farmId = (*row)[u"farm_id"_s].toInt();
    record.withoutFarm = (*row)[u"without_farm"_s].toInt() != 0;
    record.expiresAt = (*row)[u"expires_at"_s].toInt();
    record.used = (*row)[u"used"_s].toInt() != 0;
    return record;
}

// The "used = 0" condition makes check and mark one step: of two exchanges of the same token, just
// the first changes a row and gets true. An unknown hash gives false too.
bool AccountsStore::markRefreshUsed(const QString &tokenIdHash)
{
    return m_db.exec("UPDATE account_refresh_tokens SET used = 1 WHERE token_id_hash = ? AND used = 0", {tokenIdHash})
           > 0;
}

// Call it before addRefresh stores the new token; afterwards it would retire that one as well.
void AccountsStore::retireRefreshTokens(const QString &sessionId)
{
    m_db.exec("UPDATE account_refresh_tokens SET used = 1 WHERE session_id = ? AND used = 0", {sessionId});
}

// Failures at exactly `since` are counted. Older rows are ignored but stay in the table until
// clearLoginFailures.
int AccountsStore::recentLoginFailures(qint64 userId, qint64 since)
{
    const auto row = m_db.queryOne("SELECT COUNT(*) AS n FROM account_login_failures WHERE user_id = ? AND at >= ?",
                                   {userId, since});
    return row ? static_cast<int>((*row)[u"n"_s].toInt()) : 0;
}

void AccountsStore::addLoginFailure(qint64 userId, qint64 at)
{
    m_db.exec("INSERT INTO account_login_failures (user_id, at) VALUES (?, ?)", {userId, at});
}

void AccountsStore::clearLoginFailures(qint64 userId)
{
    m_db.exec("DELETE FROM account_login_failures WHERE user_id = ?", {userId});
}

// Nothing leaves the server: the message, including any code in its body, becomes a readable row
// in account_outbox.
void AccountsStore::sendMail(const QString &email, const QString &subject, const QString &body, qint64 at)
{
    m_db.exec("INSERT INTO account_outbox (email, subject, body, created_at) VALUES (?, ?, ?, ?)",
              {email, subject, body, at});
}

} // namespace tolvane::devserver::accounts
