/*
 * Fills the profile identity from two entries of the secure storage: the access token, whose
 * payload supplies the text claims, and the avatar path kept per user. The store reads the entries
 * and hands the token text to the identity, which decodes it and changes only the fields it finds.
 * Storage failures are logged and leave the identity as it was, so a profile can be drawn before,
 * during and after a load.
 */
#include "profile/profileidentity.h"

#include "net/jwt.h"
#include "settings/securestorage.h"

#include <QtCore/QLoggingCategory>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <exception>

using namespace Qt::StringLiterals;

namespace tolvane::profile {

namespace {

Q_LOGGING_CATEGORY(lcProfile, "tolvane.profile")

const QString TokenKey = u"jwt"_s;

// The type is checked first because reading a number or null as a string would throw.
void copyTextClaim(const nlohmann::json &payload, const char *claim, QString &field)
{
    const auto it = payload.find(claim);
    if (it != payload.end() && it->is_string())
        field = QString::fromStdString(it->get<std::string>());
}

} // namespace

QString ProfileIdentity::defaultAvatarPath()
{
    return builtInAvatars().constFirst();
}

const QStringList &ProfileIdentity::builtInAvatars()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList paths = [] {
        QStringList list;
        for (int i = 1; i <= 6; ++i)
            list << u"assets/avatars/avatar"_s + QString::number(i) + u".png"_s;
        return list;
    }();
    return paths;
}

QString ProfileIdentity::avatarResource(const QString &storedPath)
{
    // The stored value keeps the path form the other installations write; the images themselves are drawn
    // as SVG among the application's resources.
    const qsizetype index = builtInAvatars().indexOf(storedPath);
    // An unknown path has index -1 and gets avatar 1; "assets/avatars/avatar3.png" has index 2 and
    // gets "avatar3.svg".
    return u":/assets/images/avatars/avatar"_s + QString::number(index < 0 ? 1 : index + 1) + u".svg"_s;
}

void ProfileIdentity::applyToken(const QString &token)
{
    const QStringList segments = token.split(u'.');
    if (segments.size() < 2)
        return;
    nlohmann::json payload;
    try {
        const QString text = net::decodeBase64UrlText(segments.at(1));
        // With exceptions off, malformed JSON yields a discarded value, which the object check
        // below rejects.
        payload = nlohmann::json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    } catch (const net::JwtError &) {
        return;
    }
    if (!payload.is_object())
        return;
    copyTextClaim(payload, "userAlias", alias);
    copyTextClaim(payload, "username", username);
    copyTextClaim(payload, "qr", qrImage);
}

std::optional<QByteArray> ProfileIdentity::qrImageBytes(const QString &qrImage)
{
    if (qrImage.isEmpty())
        return std::nullopt;
    // Without a comma the index is -1, so the cut starts at 0 and keeps the whole text.
    const QString data = qrImage.mid(qrImage.lastIndexOf(u',') + 1).trimmed();
    // Aborting on errors rejects text with foreign characters, which the lenient default would
    // skip over.
    auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return *decoded;
}

ProfileIdentityStore::ProfileIdentityStore(settings::SecureStorage &secure, UserId userId)
    : m_secure(secure), m_userId(std::move(userId))
{
}

QString ProfileIdentityStore::avatarKey(const QString &userId)
{
    return userId + u"_avatarPath"_s;
}

QCoro::Task<> ProfileIdentityStore::loadClaims(ProfileIdentity &identity)
{
    try {
        const std::optional<QString> token = co_await m_secure.read(TokenKey);
        if (token)
            identity.applyToken(*token);
    } catch (const std::exception &e) {
        qCWarning(lcProfile) << "reading the token for the profile failed:" << e.what();
    }
}

QCoro::Task<> ProfileIdentityStore::loadAvatar(ProfileIdentity &identity)
{
    const std::optional<QString> user = m_userId ? m_userId() : std::nullopt;
    if (!user || user->isEmpty())
        co_return;
    try {
        const std::optional<QString> path = co_await m_secure.read(avatarKey(*user));
        if (path && ProfileIdentity::builtInAvatars().contains(*path))
            identity.avatarPath = *path;
    } catch (const std::exception &e) {
        qCWarning(lcProfile) << "reading the avatar choice failed:" << e.what();
    }
}

QCoro::Task<> ProfileIdentityStore::loadAll(ProfileIdentity &identity)
{
    // QCoro tasks start when called, so both reads are under way before the first wait. They fill
    // different fields of `identity`, which must stay alive until both are done.
    QCoro::Task<> claims = loadClaims(identity);
    QCoro::Task<> avatar = loadAvatar(identity);
    co_await claims;
    co_await avatar;
}

QCoro::Task<bool> ProfileIdentityStore::selectAvatar(QString storedPath)
{
    const std::optional<QString> user = m_userId ? m_userId() : std::nullopt;
    // Checked before writing, by the same list that loadAvatar applies when it reads the entry
    // back.
    if (!ProfileIdentity::builtInAvatars().contains(storedPath) || !user || user->isEmpty())
        co_return false;
    try {
        co_await m_secure.write(avatarKey(*user), storedPath);
    } catch (const std::exception &e) {
        qCWarning(lcProfile) << "storing the avatar choice failed:" << e.what();
        co_return false;
    }
    co_return true;
}

} // namespace tolvane::profile
