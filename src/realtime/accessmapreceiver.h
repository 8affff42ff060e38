#pragma once

#include "net/accessstates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace tolvane::net {

/// Where the realtime session hands the access maps of "connection_established" and "access_map_update".
/// The access controller implements it and stores them.
class AccessMapReceiver {
public:
    virtual ~AccessMapReceiver() = default;
    virtual QCoro::Task<> receiveAccessMaps(AccessMapsReceived maps) = 0;
};

} // namespace tolvane::net
