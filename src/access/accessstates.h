#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <variant>

// The events and states of AccessController.
namespace tolvane::net {

/// Normalised role name -> the feature codes that role may use. A role that is missing may use nothing.
using RoleMap = QMap<QString, QList<qint64>>;

/// Reads the stored access map again.
struct LoadAccessMaps {};

/// A new access map from the server: the role map as it arrived (an object whose members are arrays of
/// integers) and the map's version, opaque text.
struct AccessMapsReceived {
    nlohmann::json roleMap = nlohmann::json::object();
    QString version;
    bool operator==(const AccessMapsReceived &) const = default;
};

struct AccessInitial {
    bool operator==(const AccessInitial &) const = default;
};
/// A load is running, or the last load found no complete stored map.
struct AccessMapsLoading {
    bool operator==(const AccessMapsLoading &) const = default;
};
struct AccessMapsLoaded {
    RoleMap roleMap;
    QString version;
    QDateTime lastUpdated; ///< local time of the save that stored this map
    bool operator==(const AccessMapsLoaded &) const = default;
};
struct AccessMapsFailed {
    QString message;
    bool operator==(const AccessMapsFailed &) const = default;
};

using AccessState = std::variant<AccessInitial, AccessMapsLoading, AccessMapsLoaded, AccessMapsFailed>;

/// The state's kind name ("AccessMapsLoaded", ...), for logs and tests.
QString accessStateName(const AccessState &state);

} // namespace tolvane::net
