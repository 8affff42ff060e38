#pragma once

// What a session is told about its user's access: the farms they belong to and the role map of feature codes.

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace tolvane::devserver {

class DevServer;

/// The role map of a role data file ({"roles": {role: [codes] or {"as": role, "except": [codes]}}}) as the
/// client stores it: {role: [codes]}, codes ascending. Throws std::runtime_error for a malformed file, an unknown
/// or circular "as", or a code that is not a whole number.
nlohmann::json resolveRoleMap(const nlohmann::json &file);

/// The server's role map, from devserver/accessmaps.json (compiled in).
const nlohmann::json &accessRoleMap();
/// The version of accessRoleMap(): a digest of its content, so it changes whenever the map does.
QString accessMapVersion();

/// Adds "accessMaps" {"role": accessRoleMap()} and "accessMapVersion" to an accepted session's announcement and,
/// when the accounts store knows its "userId", sets "allFarmIds" to every farm the user belongs to.
void addAccessToAnnouncement(DevServer &server, nlohmann::json &announcement);

} // namespace tolvane::devserver
