#pragma once

#include "net/sessionservice.h"
#include "support/core/fakeservices.h"

#include <nlohmann/json.hpp>

#include <optional>

// Shared pieces of the feature-access tests (the logic here, the panel and dialogs in netscreens).
namespace tolvane::test {

/// Makes every AuthController on `session` Authenticated as "user-1" with these roles.
void publishSignedIn(net::SessionService &session, std::optional<QString> farmRole,
                     std::optional<QString> userRole = std::nullopt);
/// Makes them Unauthenticated.
void publishSignedOut(net::SessionService &session);

/// Stores an access map as a previous save would have.
void storeAccessMap(FakeServices &services, const nlohmann::json &roleMap, const QString &version = QStringLiteral("v1"),
                    std::optional<QString> lastUpdated = QStringLiteral("2026-03-01T08:00:00.000"));

} // namespace tolvane::test
