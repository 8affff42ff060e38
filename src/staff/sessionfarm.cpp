/*
 * Reads the farm and the role out of the auth state passed in and keeps nothing between calls. For
 * a numeric farm id, sessionFarmValue first picks the source, wholeNumber then turns an integer or
 * text into a number, and sessionFarmId lets through only a result above zero.
 */
#include "staff/sessionfarm.h"

using namespace Qt::StringLiterals;

namespace tolvane::staff {

std::optional<qint64> wholeNumber(const nlohmann::json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        // Spaces around the digits are accepted, so " 12 " gives 12; "12.5", an empty text or a
        // number too large for qint64 leaves ok false.
        const qint64 number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> sessionFarmValue(const net::AuthState &state)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&state);
    if (!signedIn)
        return std::nullopt;
    if (signedIn->selectedFarmDetails && signedIn->selectedFarmDetails->is_object()) {
        const auto it = signedIn->selectedFarmDetails->find("farmId");
        // Only a missing or null "farmId" falls through to selectedFarmId. An unusable one such as
        // "abc" is still returned, and sessionFarmId then answers none.
        if (it != signedIn->selectedFarmDetails->end() && !it->is_null())
            return *it;
    }
    if (signedIn->selectedFarmId && !signedIn->selectedFarmId->isEmpty())
        return nlohmann::json(signedIn->selectedFarmId->toStdString());
    return std::nullopt;
}

std::optional<qint64> sessionFarmId(const net::AuthState &state)
{
    const std::optional<nlohmann::json> value = sessionFarmValue(state);
    if (!value)
        return std::nullopt;
    const std::optional<qint64> id = wholeNumber(*value);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

QString viewerRole(const net::AuthState &state)
{
    if (const auto *signedIn = std::get_if<net::Authenticated>(&state)) {
        if (signedIn->farmRole && !signedIn->farmRole->isEmpty())
            return *signedIn->farmRole;
        if (signedIn->role && !signedIn->role->isEmpty())
            return *signedIn->role;
    }
    return u"Worker"_s;
}

} // namespace tolvane::staff
