/*
 * Turns an access token's payload into SessionClaims, leaving a field at its default when its
 * claim is missing or has the wrong type. read decodes a token and passes the payload to
 * fromPayload, which picks the claims through small typed readers. Callers learn from an empty
 * userId that no user could be read.
 */
#include "net/sessionclaims.h"

#include "net/jwt.h"

namespace tolvane::net {

namespace {

// Only a JSON boolean counts: 1 or "true" reads as false.
bool isTrue(const nlohmann::json &payload, const char *key)
{
    const auto it = payload.find(key);
    return it != payload.end() && it->is_boolean() && it->get<bool>();
}

bool isPresent(const nlohmann::json &payload, const char *key)
{
    const auto it = payload.find(key);
    return it != payload.end() && !it->is_null();
}

std::optional<QString> text(const nlohmann::json &payload, const char *key)
{
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An identifier claim: text as it is, a whole number as its decimal text.
std::optional<QString> identifier(const nlohmann::json &payload, const char *key)
{
    const auto it = payload.find(key);
    if (it == payload.end())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // The unsigned test comes first because is_number_integer also holds for unsigned values, and
    // one such as 18446744073709551615 would not fit a qint64.
    if (it->is_number_unsigned())
        return QString::number(it->get<quint64>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number_float())
        return QString::fromStdString(it->dump());
    return std::nullopt;
}

} // namespace

SessionClaims SessionClaims::fromPayload(const nlohmann::json &payload)
{
    SessionClaims claims;
    if (!payload.is_object())
        return claims;
    // A null or missing _id falls back to user_id: {"_id": null, "user_id": 42} gives "42". An _id
    // of an unusable type, such as true, does not fall back and leaves userId empty.
    claims.userId = isPresent(payload, "_id") ? identifier(payload, "_id") : identifier(payload, "user_id");
    claims.userRole = text(payload, "role");
    claims.farmRole = text(payload, "farmRole");
    claims.selectedFarmId = identifier(payload, "selectedFarmId");
    if (const auto it = payload.find("selectedFarmDetails"); it != payload.end() && it->is_object())
        claims.selectedFarmDetails = *it;
    if (const auto it = payload.find("userFarms"); it != payload.end() && it->is_array()) {
        std::vector<nlohmann::json> farms;
        for (const nlohmann::json &farm : *it) {
            if (farm.is_object())
                farms.push_back(farm);
        }
        // Entries that are not objects have been dropped. An empty list is still set, which keeps
        // it distinct from a missing claim.
        claims.userFarms = std::move(farms);
    }
    claims.needsFarmSelection = isTrue(payload, "needsFarmSelection");
    claims.hasNoFarms = isTrue(payload, "hasNoFarms");
    claims.authenticatedWithoutFarm = isTrue(payload, "authenticatedWithoutFarm");

    // requiresUpdate counts only when one of these two claims is present; on its own it leaves
    // versionExpired false.
    if (isPresent(payload, "versionExpired") || isPresent(payload, "versionStatus")) {
        if (const auto it = payload.find("versionStatus"); it != payload.end() && !it->is_null())
            claims.versionStatus = it->is_object() ? *it : nlohmann::json{{"status", *it}};
        claims.versionExpired = isTrue(payload, "versionExpired") || isTrue(payload, "requiresUpdate");
    }
    return claims;
}

SessionClaims SessionClaims::read(const QString &accessToken)
{
    try {
        return fromPayload(decodeJwtPayload(accessToken));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace tolvane::net
