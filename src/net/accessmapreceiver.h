#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace tolvane::net {

/// Access maps the server pushed: the role map (role name to feature codes) and its version.
struct AccessMapsReceived {
    nlohmann::json roleMap = nlohmann::json::object();
    QString version;
    bool operator==(const AccessMapsReceived &) const = default;
};

/// Where the realtime session hands the access maps of "connection_established" and "access_map_update".
/// The access controller implements it and stores them.
class AccessMapReceiver {
public:
    virtual ~AccessMapReceiver() = default;
    virtual QCoro::Task<> receiveAccessMaps(AccessMapsReceived maps) = 0;
};

} // namespace tolvane::net
