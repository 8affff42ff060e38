/*
 * Sets up sign-in and access state for tests without a server. Snapshots are built by hand and
 * emitted through the session's own signal, so they reach the listeners connected at that moment,
 * not ones made later; an access map goes straight into the fake secure store.
 */
#include "support/core/accesstestkit.h"

#include "access/accesscontroller.h"

using namespace Qt::StringLiterals;

namespace tolvane::test {

void publishSignedIn(net::SessionService &session, std::optional<QString> farmRole, std::optional<QString> userRole)
{
    net::SessionSnapshot snapshot = net::SessionSnapshot::withStatus(net::TokenStatus::valid);
    snapshot.userId = u"user-1"_s;
    snapshot.deviceId = u"device-1"_s;
    snapshot.userRole = std::move(userRole);
    snapshot.farmRole = std::move(farmRole);
    snapshot.selectedFarmId = u"7"_s;
    Q_EMIT session.snapshotPublished(snapshot);
}

void publishSignedOut(net::SessionService &session)
{
    Q_EMIT session.snapshotPublished(net::SessionSnapshot::withStatus(net::TokenStatus::invalid));
}

void storeAccessMap(FakeServices &services, const nlohmann::json &roleMap, const QString &version,
                    std::optional<QString> lastUpdated)
{
    services.secureStore.insert(QString::fromUtf16(access::AccessController::RoleMapKey), QString::fromStdString(roleMap.dump()));
    services.secureStore.insert(QString::fromUtf16(access::AccessController::VersionKey), version);
    // Without a date the key is removed, so one stored by an earlier call does not linger.
    if (lastUpdated)
        services.secureStore.insert(QString::fromUtf16(access::AccessController::LastUpdatedKey), *lastUpdated);
    else
        services.secureStore.remove(QString::fromUtf16(access::AccessController::LastUpdatedKey));
}

} // namespace tolvane::test
