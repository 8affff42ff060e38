#pragma once

#include "engine/clock.h"
#include "engine/stateholder.h"
#include "access/accessstates.h"

#include <QtCore/QStringList>

#include <optional>

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::net { class AuthController; }
namespace tolvane::access {


/// The server's decision of which roles may use which feature codes, kept in the key store, and the gate
/// every screen and operation controller asks (`hasFeatureAccess`). Gating here is a convenience for the
/// user: the server checks every operation itself.
///
/// Loads and saves are events of this holder and run one at a time, so a load never reads the store halfway
/// through a save. However many checks find the map not loaded, at most one load they start is in flight.
class AccessController final : public engine::StateHolder<AccessState> {
public:
    static constexpr char16_t RoleMapKey[] = u"privy_role_access_map";
    static constexpr char16_t VersionKey[] = u"privy_access_map_version";
    static constexpr char16_t LastUpdatedKey[] = u"privy_last_updated";

    /// Loads the stored map as soon as (and whenever) `auth` is Authenticated while no map is loaded.
    AccessController(net::AuthController &auth, settings::SecureStorage &storage, const engine::Clock &clock = engine::systemClock(),
                     QObject *parent = nullptr);

    /// One of "guest", "visitor", "staff", "manager", "farmowner".
    static QString normaliseRole(const QString &role);
    /// The five role names from the lowest rank to the highest.
    static const QStringList &roleRanking();
    /// The codes that pass while no map is loaded.
    static bool isAllowedWithoutMap(qint64 featureCode);

    /// Whether the signed-in user's role may use `featureCode`. Answers at once from memory; when no map is
    /// loaded it starts a load (unless one is already on its way) and answers from the fixed list.
    bool hasFeatureAccess(qint64 featureCode);
    bool isFarmOwner() const;
    bool isManager() const;
    /// Owners always; managers when the map gives them code 500.
    bool canManageFarm();
    /// Whether a screen that changes the farm through `featureCode` is offered to the signed-in user: the role
    /// is one the server lets change a farm (an owner's or a manager's) and the loaded map gives it the code.
    /// Before any map is loaded the role alone answers, so an owner is not shown a locked screen while the map
    /// is on its way.
    bool mayChangeFarm(qint64 featureCode);
    /// Whether the signed-in role may delete, edit or reverse what the farm recorded (data reports, sales,
    /// schedules, transactions, staff, places and flocks): an owner's or a manager's, as the server allows. A
    /// worker files reports and completes activities and changes nothing recorded, so no such action is offered.
    bool mayChangeRecords() const;

    /// Reads the stored map into the state; completes when that load has run.
    QCoro::Task<> loadMaps();
    /// Stores a map that arrived from the server and makes it the state; completes when stored.
    QCoro::Task<> saveMaps(nlohmann::json roleMap, QString version);

    /// The role map of the loaded state; nullptr while none is loaded.
    const RoleMap *roleMap() const;
    /// Stops listening to the authentication controller, then closes.
    void close() override;

private:
    struct EnsureLoaded {};

    QCoro::Task<> onLoad(const LoadAccessMaps &, Emitter &emit);
    QCoro::Task<> onEnsureLoaded(const EnsureLoaded &, Emitter &emit);
    QCoro::Task<> onReceived(const AccessMapsReceived &event, Emitter &emit);
    QCoro::Task<> readStoredMaps(Emitter &emit);
    void onAuthStateChanged();
    void requestLoad();
    /// The Authenticated state's farm role, else its account role, else ""; nullopt when not Authenticated.
    std::optional<QString> signedInRole() const;

    net::AuthController &m_auth;
    settings::SecureStorage &m_storage;
    const engine::Clock &m_clock;
    QMetaObject::Connection m_authListener;
    bool m_loadRequested = false;
};

} // namespace tolvane::access
