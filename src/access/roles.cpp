/*
 * Reduces the many spellings of a role to one reading and derives the rest from it. A text passes
 * through roleKey into the table of readRole, which yields both a kind for display and an access
 * group. The owner and manager tests and the display name all go through that table, so a spelling
 * added there changes them together.
 */
#include "access/roles.h"

#include "locale/textforms.h"

#include "locale/translations.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::access {

// " Farm-Manager " becomes "farmmanager". Within the text only plain spaces, underscores and
// hyphens go; trimmed() strips other white space at the ends alone.
QString roleKey(const QString &role)
{
    QString key = role.trimmed().toLower();
    key.remove(u' ').remove(u'_').remove(u'-');
    return key;
}

// The table's keys must be written in roleKey() form, or they are never found. RoleKind::Other
// does not tell the access group: "buyer" is Other in "visitor", while an unlisted or empty text
// is Other in "guest".
RoleReading readRole(const QString &role)
{
    static const QHash<QString, RoleReading> spellings{
        {u"farmowner"_s, {RoleKind::Owner, u"farmowner"_s}},
        {u"owner"_s, {RoleKind::Owner, u"farmowner"_s}},
        {u"farmmanager"_s, {RoleKind::Manager, u"manager"_s}},
        {u"manager"_s, {RoleKind::Manager, u"manager"_s}},
        {u"farmadmin"_s, {RoleKind::Manager, u"manager"_s}},
        {u"worker"_s, {RoleKind::Worker, u"staff"_s}},
        {u"staff"_s, {RoleKind::Worker, u"staff"_s}},
        {u"farmstaff"_s, {RoleKind::Worker, u"staff"_s}},
        {u"maintenancepersonnel"_s, {RoleKind::Worker, u"staff"_s}},
        {u"salespersonnel"_s, {RoleKind::Worker, u"staff"_s}},
        {u"vet"_s, {RoleKind::Veterinarian, u"visitor"_s}},
        {u"veterinarian"_s, {RoleKind::Veterinarian, u"visitor"_s}},
        {u"consultant"_s, {RoleKind::Consultant, u"visitor"_s}},
        {u"visitor"_s, {RoleKind::Other, u"visitor"_s}},
        {u"qualitycontrolofficer"_s, {RoleKind::Other, u"visitor"_s}},
        {u"feedmanufacturer"_s, {RoleKind::Other, u"visitor"_s}},
        {u"buyer"_s, {RoleKind::Other, u"visitor"_s}},
        {u"distributor"_s, {RoleKind::Other, u"visitor"_s}},
    };
    return spellings.value(roleKey(role), RoleReading{RoleKind::Other, u"guest"_s});
}

bool isOwnerRole(const QString &role)
{
    return readRole(role).kind == RoleKind::Owner;
}

bool isManagerRole(const QString &role)
{
    return readRole(role).kind == RoleKind::Manager;
}

std::optional<QString> roleNameKey(RoleKind kind)
{
    switch (kind) {
    case RoleKind::Owner:
        return u"profile.role_badge.owner"_s;
    case RoleKind::Manager:
        return u"profile.role_badge.manager"_s;
    case RoleKind::Worker:
        return u"profile.role_badge.worker"_s;
    case RoleKind::Veterinarian:
        return u"profile.role_badge.veterinarian"_s;
    case RoleKind::Consultant:
        return u"profile.role_badge.consultant"_s;
    case RoleKind::Other:
        break;
    }
    return std::nullopt;
}

QString roleDisplayName(const QString &role, const locale::Translations &t)
{
    // "FarmAdmin" is shown under the manager's name here, whereas "Feed Manufacturer" reads as
    // Other and goes on to "roleNames.feedmanufacturer".
    if (const std::optional<QString> key = roleNameKey(readRole(role).kind))
        return t.translate(*key);
    // A role of no access kind of its own ("Supervisor", "Driver") still reads in the language where the table
    // names it; a role the farm made up reads as it named it.
    return locale::translateOr(t, u"roleNames."_s + roleKey(role), role);
}

} // namespace tolvane::access
