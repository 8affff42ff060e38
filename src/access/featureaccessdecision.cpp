#include "access/featureaccessdecision.h"

#include "access/accesscontroller.h"

using namespace Qt::StringLiterals;

namespace tolvane::access {

FeatureAccessDecision FeatureAccessDecision::evaluate(AccessController &access, qint64 featureCode)
{
    if (access.hasFeatureAccess(featureCode))
        return {true, std::nullopt};
    return {false, requiredRoleFor(access, featureCode)};
}

std::optional<QString> FeatureAccessDecision::requiredRoleFor(const AccessController &access, qint64 featureCode)
{
    const RoleMap *map = access.roleMap();
    if (!map)
        return std::nullopt;
    for (const QString &role : AccessController::roleRanking()) {
        if (map->value(role).contains(featureCode))
            return role;
    }
    return u"farmowner"_s;
}

QString capitalizeFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString accessDeniedMessage(const std::optional<QString> &requiredRole)
{
    if (!requiredRole)
        return u"You do not have access to this feature."_s;
    return u"This feature requires "_s + capitalizeFirst(*requiredRole) + u" permissions."_s;
}

} // namespace tolvane::access
