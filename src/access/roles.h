#pragma once

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

/// The role a role text names, for what the screens show of it.
enum class RoleKind { Owner, Manager, Worker, Veterinarian, Consultant, Other };

/// The one reading of a role text as the server and older clients spell it ("FarmOwner", "farm_owner",
/// "owner", "FarmAdmin", "Staff", "Vet", ...), compared without case and never trimmed: " manager" names no
/// role.
struct RoleReading {
    RoleKind kind = RoleKind::Other;
    /// The access group the role map is keyed by: "guest", "visitor", "staff", "manager" or "farmowner".
    QString accessGroup;
};
RoleReading readRole(const QString &role);

/// The translation key of a role's name ("profile.role_badge.owner"); none for `RoleKind::Other`.
std::optional<QString> roleNameKey(RoleKind kind);
/// A role text for people: the translated name of the role it names, else the text as it came.
QString roleDisplayName(const QString &role, const locale::Translations &t);

} // namespace tolvane::access
