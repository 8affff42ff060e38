#pragma once

#include <QtCore/QtGlobal>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane::realtime {

class ConnectionManager;

/// The two sync engines a ConnectionManager owns (the full-sync runner and the incremental engine) and the
/// synchronisation messages it hands them. The sync subsystem implements it; the engines send their requests
/// back through ConnectionManager::sendSyncRequest. Every handler swallows its own failures.
class SyncEngines {
public:
    virtual ~SyncEngines() = default;

    /// Switches both engines on.
    virtual void activate() = 0;
    /// Switches both engines off, cancelling their timers and pending work; nothing when already off.
    virtual void deactivate() = 0;
    virtual bool isActive() const = 0;

    /// The full sync of an announced session: the user's farm ids, the announcement, whether a farm must be
    /// chosen, and the selected farm.
    virtual QCoro::Task<> runFullSync(std::vector<qint64> farmIds, nlohmann::json message, bool needsFarmSelection,
                                      std::optional<qint64> selectedFarmId) = 0;
    /// "farm_change_response"
    virtual QCoro::Task<> onFarmChangeResponse(nlohmann::json message) = 0;
    /// "sync_response"
    virtual QCoro::Task<> onSyncResponse(nlohmann::json message) = 0;
    /// "data_change_notification"
    virtual QCoro::Task<> onEntitySync(nlohmann::json message) = 0;
    /// "broadcast_sync_request"
    virtual QCoro::Task<> onTablesToSync(nlohmann::json message) = 0;
};

/// Creates the engines of one manager.
using SyncEnginesFactory = std::function<std::unique_ptr<SyncEngines>(ConnectionManager &manager)>;

/// Engines that only keep their switch: the stand-in until synchronisation is wired in.
class NoSyncEngines final : public SyncEngines {
public:
    void activate() override { m_active = true; }
    void deactivate() override { m_active = false; }
    bool isActive() const override { return m_active; }
    QCoro::Task<> runFullSync(std::vector<qint64>, nlohmann::json, bool, std::optional<qint64>) override { co_return; }
    QCoro::Task<> onFarmChangeResponse(nlohmann::json) override { co_return; }
    QCoro::Task<> onSyncResponse(nlohmann::json) override { co_return; }
    QCoro::Task<> onEntitySync(nlohmann::json) override { co_return; }
    QCoro::Task<> onTablesToSync(nlohmann::json) override { co_return; }

private:
    bool m_active = false;
};

} // namespace tolvane::realtime
