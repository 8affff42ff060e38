#pragma once

#include "net/sessionclaims.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::net {

enum class TokenStatus { valid, invalid, expired };

/// "TokenStatus.valid", "TokenStatus.invalid", "TokenStatus.expired".
QString toString(TokenStatus status);

/// The session facts the session service publishes. A snapshot of an expired or invalid session carries only
/// its token status.
struct SessionSnapshot {
    TokenStatus tokenStatus = TokenStatus::invalid;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    std::optional<QString> userRole;
    std::optional<std::vector<nlohmann::json>> userFarms;
    std::optional<QString> selectedFarmId;
    bool needsFarmSelection = false;
    std::optional<nlohmann::json> selectedFarmDetails;
    std::optional<QString> farmRole;
    bool hasNoFarms = false;
    std::optional<nlohmann::json> versionStatus;
    bool versionExpired = false;
    bool authenticatedWithoutFarm = false;

    /// A snapshot that carries only `status`.
    static SessionSnapshot withStatus(TokenStatus status);
    /// The snapshot of a usable session: status valid, the device id and the token's claims.
    static SessionSnapshot valid(const SessionClaims &claims, const QString &deviceId);

    bool operator==(const SessionSnapshot &) const = default;
};

} // namespace tolvane::net
