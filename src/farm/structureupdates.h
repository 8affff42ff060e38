#pragma once

#include "sync/syncresultreply.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace tolvane::net { class ApiClient; }

namespace tolvane::farm {

/// PUT "/farm/update/structures/<farmId>" with the change request as its body; yields the parsed reply.
/// Fails as ApiClient::sendWithRetry fails, with sync::OperationFailed when the server refused the change (its
/// message, or "Failed to update farm structures"), or with the parse failure of a malformed reply.
QCoro::Task<sync::OperationReply> updateFarmStructures(net::ApiClient &api, qint64 farmId, nlohmann::json changes);

} // namespace tolvane::farm
