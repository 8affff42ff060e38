/*
 * Compares signed-in states and names states for logs; neither function changes anything.
 */
#include "net/authstates.h"

using namespace Qt::StringLiterals;

namespace tolvane::net {

bool Authenticated::operator==(const Authenticated &other) const
{
    // Absent details equal an empty object, but a stored JSON null does not; the texts below
    // likewise treat absent as "".
    const auto details = [](const std::optional<nlohmann::json> &d) { return d.value_or(nlohmann::json::object()); };
    return userId == other.userId && role.value_or(QString()) == other.role.value_or(QString())
           && details(selectedFarmDetails) == details(other.selectedFarmDetails) && userFarms == other.userFarms
           && selectedFarmId.value_or(QString()) == other.selectedFarmId.value_or(QString())
           && farmRole.value_or(QString()) == other.farmRole.value_or(QString()) && hasNoFarms == other.hasNoFarms
           && authenticatedWithoutFarm == other.authenticatedWithoutFarm;
}

QString authStateName(const AuthState &state)
{
    static const char16_t *const names[] = {u"AuthInitial",     u"AuthChecking",          u"AuthLoading",
                                            u"Unauthenticated", u"FarmSelectionRequired", u"SwitchingFarm",
                                            u"Authenticated",   u"VersionExpired"};
    // This checks only the count. The order must follow the variant's alternatives by hand,
    // because index() picks the name: index 6 gives "Authenticated".
    static_assert(std::size(names) == std::variant_size_v<AuthState>);
    return QString::fromUtf16(names[state.index()]);
}

} // namespace tolvane::net
