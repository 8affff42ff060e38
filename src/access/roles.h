#pragma once

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

/// The role a role text names, for what the screens show of it.
enum class RoleKind { Owner, Manager, Worker, Veterinarian, Consultant, Other };

/// The farm's one role rule, the same as the server's: a role text is compared by roleKey(), so "FarmOwner",
/// "farm_owner", "Farm Owner" and "owner" all name the owner, "FarmManager", "Farm Manager", "manager" and
/// "FarmAdmin" a manager, "Worker" and "Staff" a worker, "Vet" a veterinarian. The server refuses an owner role
/// on every offer, application, admission and role change, stores every manager spelling as "FarmManager" and
/// keeps other staff roles as written; only the owner and the manager role may do more than a worker.
struct RoleReading {
    RoleKind kind = RoleKind::Other;
    /// The access group the role map is keyed by: "guest", "visitor", "staff", "manager" or "farmowner".
    QString accessGroup;
};
RoleReading readRole(const QString &role);
/// A role text as the role rule compares it: trimmed, lower case, without blanks, underscores and hyphens.
QString roleKey(const QString &role);
/// Whether the role text names the farm owner, by the role rule.
bool isOwnerRole(const QString &role);
/// Whether the role text names a manager ("FarmManager", "Manager", "Farm Manager", "FarmAdmin", ...).
bool isManagerRole(const QString &role);

/// The translation key of a role's name ("profile.role_badge.owner"); none for `RoleKind::Other`.
std::optional<QString> roleNameKey(RoleKind kind);
/// A role text for people: the translated name of the role it names, else the text as it came.
QString roleDisplayName(const QString &role, const locale::Translations &t);

} // namespace tolvane::access
