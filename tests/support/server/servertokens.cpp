/*
 * Creates users and sessions directly in the server's database, under public ids the tests choose.
 * serverTokens() gets its user from serverUser(), so repeated calls for one id start sessions of
 * the same user.
 */
#include "support/server/servertokens.h"

#include "devserver/accountsstore.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>

using namespace Qt::StringLiterals;

namespace tolvane::test {

devserver::accounts::User serverUser(devserver::DevServer &server, const QString &publicId)
{
    devserver::accounts::AccountsStore store(server.database());
    if (const auto existing = store.userByPublicId(publicId))
        return *existing;
    // A public id may be any text, so the address is built from its hash: SHA-1 gives 40 hex
    // digits, and the first 16 are kept. The same id gives the same handle each time.
    const QString handle =
        QString::fromLatin1(QCryptographicHash::hash(publicId.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const auto user = store.createUser(handle + u"@users.test"_s, u"user"_s + handle, publicId, u"FarmOwner"_s, u"-"_s,
                                       QString(), u"US"_s, QString());
    // The server makes up public ids; tests name theirs.
    server.database().exec("UPDATE account_users SET public_id = ? WHERE id = ?", {publicId, user.id});
    // Read again because `user` still carries the public id the server made up.
    return *store.userById(user.id);
}

devserver::accounts::AccountsService::TokenPair serverTokens(devserver::DevServer &server, const QString &publicId,
                                                             std::optional<qint64> farmId,
                                                             std::chrono::seconds issuedAgo, const QString &deviceId)
{
    const devserver::accounts::User user = serverUser(server, publicId);
    const qint64 issuedAt = QDateTime::currentSecsSinceEpoch() - issuedAgo.count();
    // The service gets a clock that stands still at the issue time: at 10000 seconds with an
    // `issuedAgo` of 3600 it reads 6400.
    devserver::accounts::AccountsService accounts(server.database(), [issuedAt] { return issuedAt; });
    return accounts.startSession(user, deviceId, farmId);
}

} // namespace tolvane::test
