#pragma once

#include "profile/profileidentity.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
namespace tolvane::ui { class AdaptiveLabel; }

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::net {
class AuthController;
}

namespace tolvane::locale { class Translations; }
namespace tolvane::profile {

class ProfileServiceTile;
class RoleBadge;

/// Where the profile's tiles and account entries lead. The screens behind them belong to other parts of the
/// application, which the home shell wires in; an entry left unset opens the coming-soon sheet of its feature
/// (the last segment of its label key) with its icon and colour.
struct ProfileLinks {
    using Open = std::function<void(QWidget *context)>;
    Open diseaseMonitor;
    Open offlineReports;
    Open animalGuide;
    Open affiliate;
    Open myEmployment;
    Open liveSupport;
    /// The coming-soon sheet of a feature key, with the tile's icon and colour.
    std::function<void(QWidget *context, const QString &feature, const QString &icon, const QColor &colour)> comingSoon;
    /// The farm menu of the current farm (its id and name when the farm data is loaded).
    Open farmMenu;
    Open switchFarm;
};

struct ProfileServices {
    net::AuthController &auth;
    settings::SecureStorage &secure;
    std::shared_ptr<const locale::Translations> translations;
    ProfileLinks links;
};

/// The profile tab: who is signed in (avatar, name, id with its QR card, role badge), the services menu and
/// the account card with the farm menu, the farm switch and sign-out.
class ProfileScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileScreen)
public:
    explicit ProfileScreen(ProfileServices services, QWidget *parent = nullptr);

    const ProfileIdentity &identity() const { return m_identity; }
    /// Reads the token claims and the avatar again, then redraws (what pulling the list down does).
    QCoro::Task<> refresh();
    /// Pending plus failed reports of the offline queue while it is loaded; 0 or less shows no count.
    void setOfflineReportCount(int count);

    QCoro::Task<> openAvatarPicker();
    QCoro::Task<> openQrCard();
    /// Asks for confirmation, then signs out.
    QCoro::Task<> signOut();

    /// The role text of the badge for an auth state: its farm role, else its user role; "owner" when not
    /// signed in.
    static QString roleText(const net::AuthController &auth);

private:
    void showComingSoon(const QString &feature, const QString &icon, const QColor &colour);
    void redrawIdentity();
    void redrawRole();
    QWidget *servicesCard();
    QWidget *accountCard();
    QString translate(const QString &key) const;

    ProfileServices m_services;
    ProfileIdentityStore m_identityStore;
    ProfileIdentity m_identity;
    QLabel *m_avatar = nullptr;
    ui::AdaptiveLabel *m_alias = nullptr;
    ui::AdaptiveLabel *m_username = nullptr;
    RoleBadge *m_badge = nullptr;
    ProfileServiceTile *m_offlineTile = nullptr;
};

} // namespace tolvane::profile
