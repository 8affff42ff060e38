#pragma once

#include "realtime/accessmapreceiver.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <variant>

// The events and states of AccessController.
namespace tolvane::access {

/// Normalised role name -> the feature codes that role may use. A role that is missing may use nothing.
using RoleMap = QMap<QString, QList<qint64>>;

/// Reads the stored access map again.
struct LoadAccessMaps {};

using AccessMapsReceived = realtime::AccessMapsReceived;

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
    /// The failure in English, for the logs; `textKey` words it in a table's language.
    QString message;
    QString textKey{};
    bool operator==(const AccessMapsFailed &) const = default;
};

using AccessState = std::variant<AccessInitial, AccessMapsLoading, AccessMapsLoaded, AccessMapsFailed>;

/// The state's kind name ("AccessMapsLoaded", ...), for logs and tests.
QString accessStateName(const AccessState &state);

} // namespace tolvane::access
