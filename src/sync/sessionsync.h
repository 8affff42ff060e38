#pragma once

#include "database/farmdatabase.h"
#include "realtime/syncengines.h"
#include "sync/entitysyncengine.h"
#include "sync/farmselection.h"
#include "sync/fullsync.h"
#include "sync/synclink.h"
#include "sync/synctimings.h"

#include <memory>

namespace tolvane::realtime { class ConnectionManager; }
namespace tolvane::sync {

/// The synchronisation of one realtime session: the full sync and the incremental engine of a connection
/// manager, and the manager's four sync messages handed to them.
class SessionSync final : public realtime::SyncEngines {
public:
    SessionSync(std::unique_ptr<SyncLink> link, db::FarmDatabase &database, FullSync::SignedInUser user,
                FarmSelectionView *selection, SyncTimings timings = {}, FullSync::ServerFarms serverFarms = {});
    ~SessionSync() override;

    void activate() override;
    void deactivate() override;
    bool isActive() const override;
    QCoro::Task<> runFullSync(std::vector<qint64> farmIds, nlohmann::json message, bool needsFarmSelection,
                              std::optional<qint64> selectedFarmId) override;
    /// An accepted change of farm makes it the selected one and compares its marks; it never runs the full
    /// sync with a one-farm list, which would take the user's other farms for lost.
    QCoro::Task<> onFarmChangeResponse(nlohmann::json message) override;
    QCoro::Task<> onSyncResponse(nlohmann::json message) override;
    QCoro::Task<> onEntitySync(nlohmann::json message) override;
    QCoro::Task<> onTablesToSync(nlohmann::json message) override;

    EntitySyncEngine &engine() { return m_engine; }
    FullSync &fullSync() { return m_fullSync; }

private:
    std::unique_ptr<SyncLink> m_link;
    EntitySyncEngine m_engine;
    FullSync m_fullSync;
};

/// The link of a connection manager: its selected farm (which an accepted farm change sets), its
/// sendSyncRequest and the farm data store of its context.
std::unique_ptr<SyncLink> managerLink(realtime::ConnectionManager &manager);

/// The farm ids of the sign-in's "userFarms" (their "farm_id" or "farmId"); empty when `hasNoFarms`; none when
/// the list is empty without that flag or names no farm id.
std::optional<std::vector<qint64>> farmIdsOfSignIn(const std::vector<nlohmann::json> &userFarms, bool hasNoFarms);

/// The factory a ConnectionSetup takes: each manager gets a SessionSync over `database`, the signed-in user
/// of its context's auth controller and the farms its sign-in lists, and `selection` (may be null).
realtime::SyncEnginesFactory sessionSyncFactory(db::FarmDatabase &database, FarmSelectionView *selection = nullptr,
                                           SyncTimings timings = {});

} // namespace tolvane::sync
