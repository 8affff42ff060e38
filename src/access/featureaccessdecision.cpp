/*
 * Decides whether a feature code may be used and words the refusal. evaluate asks the controller
 * first and searches the role map only when the answer is no. The role found there can go to
 * accessDeniedMessage, which names it through requiredRoleText. Nothing is stored here, so an
 * answer holds for the role map as it was at the call.
 */
#include "access/featureaccessdecision.h"

#include "access/accesscontroller.h"
#include "access/roles.h"
#include "locale/translations.h"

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
    // The first hit is returned, so the answer is the lowest role only while roleRanking() runs
    // from the lowest role upwards.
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
    return accessDeniedMessage(requiredRole, *locale::Translations::english());
}

QString accessDeniedMessage(const std::optional<QString> &requiredRole, const locale::Translations &t)
{
    const QString key = requiredRole ? u"noAccessWidget.requiresRole"_s : u"noAccessWidget.noFeatureAccess"_s;
    const QString text =
        requiredRole ? t.translate(key, {{u"role"_s, requiredRoleText(*requiredRole, t)}}) : t.translate(key);
    // A table without the sentence (the identity table) keeps the English one rather than showing a key.
    const locale::Translations &english = *locale::Translations::english();
    // The address check ends the recursion: the second call passes the English table itself, so
    // its text is returned even if it is still a key.
    return text.startsWith(key) && &t != &english ? accessDeniedMessage(requiredRole, english) : text;
}

QString requiredRoleText(const QString &role, const locale::Translations &t)
{
    const QString shown = roleDisplayName(role, t);
    return shown == role ? capitalizeFirst(role) : shown;
}

} // namespace tolvane::access
