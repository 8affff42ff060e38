#pragma once

#include "profile/profileidentity.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace tolvane::locale { class Translations; }
namespace tolvane::profile {


/// The six built-in avatars at 80 x 80 in rows; a tap stores the choice at once and the dialog stays open,
/// so several can be tried. "Close" or a tap outside closes it.
class AvatarPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvatarPicker)
public:
    AvatarPicker(const locale::Translations &t, QWidget *parent = nullptr);

Q_SIGNALS:
    /// A built-in avatar was tapped (its stored path).
    void picked(const QString &storedPath);
};

/// The user's id as a QR image, from the token's "qr" claim, with the alias below; no buttons.
class UserIdQrCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserIdQrCard)
public:
    UserIdQrCard(const ProfileIdentity &identity, QWidget *parent = nullptr);

    /// Whether the claim held an image that could be shown.
    bool showsImage() const { return m_showsImage; }

private:
    bool m_showsImage = false;
};

/// An avatar's image at `size`, drawn from its resource, with rounded corners.
QPixmap avatarPixmap(const QString &storedPath, int size);

} // namespace tolvane::profile
