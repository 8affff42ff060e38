#pragma once

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

class AccessController;

/// The outcome of an operation's access check: allowed, or denied with the lowest role that would pass.
struct FeatureAccessDecision {
    bool allowed = false;
    /// Only on a denial; none while no map is loaded.
    std::optional<QString> requiredRole;

    /// Checks `featureCode` with `access.hasFeatureAccess` (which starts a load when none is loaded).
    static FeatureAccessDecision evaluate(AccessController &access, qint64 featureCode);
    /// The lowest-ranked role whose list holds `featureCode`; "farmowner" when none does; none while no map
    /// is loaded.
    static std::optional<QString> requiredRoleFor(const AccessController &access, qint64 featureCode);

    bool operator==(const FeatureAccessDecision &) const = default;
};

/// The text with its first character upper-cased, the rest unchanged ("farmowner" -> "Farmowner").
QString capitalizeFirst(const QString &text);

/// The sentence of the access-denied dialog: "This feature requires Manager permissions.", or "You do not
/// have access to this feature." when the required role is not known.
QString accessDeniedMessage(const std::optional<QString> &requiredRole);
/// The same sentence in the chosen language, the role named by its translated name.
QString accessDeniedMessage(const std::optional<QString> &requiredRole, const locale::Translations &t);

/// A required role as the no-access screens name it: its translated name, or the access map's spelling with
/// a capital where the tables do not name it ("farmmanager" -> "Farm Manager", "auditor" -> "Auditor").
QString requiredRoleText(const QString &role, const locale::Translations &t);

} // namespace tolvane::access
