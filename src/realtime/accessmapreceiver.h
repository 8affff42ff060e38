#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace tolvane::realtime {

/// Where the realtime session hands the access maps of "connection_established" and "access_map_update".
/// The access controller implements it and stores them.
/// A new access map from the server: the role map as it arrived (an object whose members are arrays of
/// integers) and the map's version, opaque text.
struct AccessMapsReceived {
    nlohmann::json roleMap = nlohmann::json::object();
    QString version;
    bool operator==(const AccessMapsReceived &) const = default;
};

class AccessMapReceiver {
public:
    virtual ~AccessMapReceiver() = default;
    virtual QCoro::Task<> receiveAccessMaps(AccessMapsReceived maps) = 0;
};

} // namespace tolvane::realtime
