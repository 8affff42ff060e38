#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::account {

/// A role a new account can sign up as.
struct RoleOption {
    QString key; ///< what the server knows the role by ("FarmOwner", ...)
    QString titleKey;
    QString descriptionKey;
    QString icon;             ///< one emoji
    bool isAvailable = false; ///< false: shown as coming soon, cannot be chosen
    QStringList permissions;

    bool operator==(const RoleOption &) const = default;
};

/// The ten roles in display order.
const std::vector<RoleOption> &roleCatalogue();
/// The roles that can be chosen now, in catalogue order.
std::vector<RoleOption> availableRoles();
std::vector<RoleOption> comingSoonRoles();
/// The "FarmOwner" entry: the role of a new account until the user picks another.
std::optional<RoleOption> defaultRoleOption();

/// The role's name in the current language (the key itself when it has no translation).
QString roleTitle(const RoleOption &role, const locale::Translations &translations);
QString roleDescription(const RoleOption &role, const locale::Translations &translations);

} // namespace tolvane::account
