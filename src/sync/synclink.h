#pragma once

#include <QtCore/QtGlobal>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::realtime { class FarmDataLink; }
namespace tolvane::sync {

/// What the sync engines need of the realtime session: its selected farm, the way to send a "sync_request",
/// and the farm data store to reload. The connection manager provides it; tests use a recording one.
class SyncLink {
public:
    virtual ~SyncLink() = default;
    virtual std::optional<qint64> selectedFarmId() const = 0;
    /// An accepted change of farm.
    virtual void setSelectedFarmId(qint64 farmId) = 0;
    /// Sends {"type": "sync_request", ...} for `tables` (table key -> mark or null) under `requestId`, which a
    /// server may echo in its reply; nothing when not connected.
    virtual QCoro::Task<> sendSyncRequest(nlohmann::json tables, int retryCount, qint64 requestId) = 0;
    /// The farm data store, while the signed-in screens live; nullptr otherwise.
    virtual realtime::FarmDataLink *farmData() const = 0;
};

} // namespace tolvane::sync
