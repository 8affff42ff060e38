#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::profile {

/// Who is signed in, as the profile shows it: three claims of the stored access token and the avatar chosen
/// on this installation. Nothing of it comes from the database or the server.
struct ProfileIdentity {
    QString alias;    ///< claim "userAlias": the display name
    QString username; ///< claim "username": shown as the user's id
    QString qrImage;  ///< claim "qr": base64 image data, optionally behind a prefix ending with ","
    QString avatarPath = defaultAvatarPath();

    /// The stored path of the first built-in avatar.
    static QString defaultAvatarPath();
    /// The stored paths of the six built-in avatars, in order.
    static const QStringList &builtInAvatars();
    /// The resource that draws a stored avatar path; the first avatar's for a path that names none.
    static QString avatarResource(const QString &storedPath);

    /// Copies the three claims of a token into this identity. A token that cannot be read, or a claim that is
    /// absent or not text, leaves the fields as they were.
    void applyToken(const QString &token);

    /// The image bytes of the QR claim (the part after its last ","), nullopt when empty or not base64.
    static std::optional<QByteArray> qrImageBytes(const QString &qrImage);

    bool operator==(const ProfileIdentity &) const = default;
};

/// Reads and keeps the profile identity: the claims of the stored token and the avatar choice. The choice is
/// the signed-in user's own, stored under the user id, "_" and "avatarPath", so the next user of the device
/// never starts with it; it survives sign-out.
class ProfileIdentityStore {
public:
    /// Whose avatar is read and chosen: the signed-in user's id, none while nobody is.
    using UserId = std::function<std::optional<QString>()>;
    ProfileIdentityStore(settings::SecureStorage &secure, UserId userId);

    /// The key-store entry of a user's avatar choice.
    static QString avatarKey(const QString &userId);

    /// Copies the claims of the stored "jwt" into `identity`; a missing or unreadable token changes nothing.
    QCoro::Task<> loadClaims(ProfileIdentity &identity);
    /// Copies the user's stored avatar into `identity` when it names a built-in avatar; nothing without a user.
    QCoro::Task<> loadAvatar(ProfileIdentity &identity);
    /// Both loads, run together; completes when both have.
    QCoro::Task<> loadAll(ProfileIdentity &identity);
    /// Stores a built-in avatar as the user's choice. False (and nothing stored) for any other path, without a
    /// signed-in user, or when the write fails.
    QCoro::Task<bool> selectAvatar(QString storedPath);

private:
    settings::SecureStorage &m_secure;
    UserId m_userId;
};

} // namespace tolvane::profile
