#pragma once

#include "access/roles.h"

#include "net/authstates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

// The farm and the role of the signed-in session as the staff and employment screens read them: at the moment
// of each call, never followed.
namespace tolvane::staff {

/// The selected farm as the session holds it: the selected farm details' "farmId" (an integer or its decimal
/// text) when present, else the selected farm id as text. None when not signed in or neither is there.
std::optional<nlohmann::json> sessionFarmValue(const net::AuthState &state);
/// The same as a positive integer; none when it is missing or is no whole number.
std::optional<qint64> sessionFarmId(const net::AuthState &state);
/// The signed-in user's farm role, else the role, else "Worker".
QString viewerRole(const net::AuthState &state);

// The role rule of the whole app (access/roles.h): the staff screens compare roles by it too.
using access::isManagerRole;
using access::isOwnerRole;

/// A whole number from a JSON integer or a text of decimal digits; none for anything else.
std::optional<qint64> wholeNumber(const nlohmann::json &value);

} // namespace tolvane::staff
