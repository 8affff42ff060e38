#pragma once

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::net {

/// The session facts an access token's payload carries. Empty (no userId) when the token cannot be read.
struct SessionClaims {
    std::optional<QString> userId;       ///< "_id", else "user_id"
    std::optional<QString> userRole;     ///< "role"
    std::optional<QString> farmRole;     ///< "farmRole"
    std::optional<QString> selectedFarmId; ///< "selectedFarmId" as text (a number becomes its decimal text)
    std::optional<nlohmann::json> selectedFarmDetails; ///< "selectedFarmDetails", an object
    std::optional<std::vector<nlohmann::json>> userFarms; ///< "userFarms" when it is a list: its objects
    bool needsFarmSelection = false;
    bool hasNoFarms = false;
    std::optional<nlohmann::json> versionStatus; ///< an object; {"status": value} when the claim is not one
    bool versionExpired = false;                 ///< "versionExpired" or "requiresUpdate" is true
    bool authenticatedWithoutFarm = false;

    /// The claims of a decoded payload object.
    static SessionClaims fromPayload(const nlohmann::json &payload);
    /// The claims of a token; empty claims when it cannot be decoded.
    static SessionClaims read(const QString &accessToken);

    bool operator==(const SessionClaims &) const = default;
};

} // namespace tolvane::net
