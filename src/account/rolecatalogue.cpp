/*
 * Keeps the fixed list of sign-up roles and answers questions about it. The list is built once,
 * and the available, coming-soon and default roles are copies picked from it by flag or key.
 * Entries carry translation keys instead of texts, so a title or description is looked up in the
 * table the caller passes and follows a change of language.
 */
#include "account/rolecatalogue.h"

#include "locale/translations.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

// Builds both translation keys from the slug: farm_owner gives roles.farm_owner.title and
// roles.farm_owner.description. The key and icon must be null-terminated, as fromUtf16 gets no
// length.
RoleOption role(const char16_t *key, const QString &slug, const char16_t *icon, bool available, QStringList permissions)
{
    const QString prefix = u"roles."_s + slug;
    return RoleOption{
        QString::fromUtf16(key), prefix + u".title"_s, prefix + u".description"_s, QString::fromUtf16(icon), available,
        std::move(permissions)};
}

std::vector<RoleOption> rolesWhere(bool available)
{
    std::vector<RoleOption> roles;
    // Both iterators belong to one vector only because roleCatalogue returns a reference;
    // returning by value would pair iterators of two different copies.
    std::copy_if(roleCatalogue().begin(), roleCatalogue().end(), std::back_inserter(roles),
                 [available](const RoleOption &r) { return r.isAvailable == available; });
    return roles;
}

// A translation that cannot be looked up falls back to the key's last segment, underscores as blanks.
QString translated(const QString &key, const locale::Translations &translations)
{
    // A standard exception from translate ends here, so a failed lookup gives a plainer label
    // rather than an error in the caller.
    try {
        return translations.translate(key);
    } catch (const std::exception &) {
        return key.section(u'.', -1).replace(u'_', u' ');
    }
}

} // namespace

const std::vector<RoleOption> &roleCatalogue()
{
    // The last three translation slugs are not derived from the role keys.
    static const std::vector<RoleOption> catalogue{
        role(u"FarmOwner", u"farm_owner"_s, u"👑", true, {u"all"_s}),
        role(u"FarmManager", u"farm_manager"_s, u"👔", true,
             {u"manage_activities"_s, u"view_reports"_s, u"manage_workers"_s, u"view_analytics"_s}),
        role(u"Worker", u"worker"_s, u"👷", true,
             {u"complete_activities"_s, u"view_assigned_tasks"_s, u"basic_farm_info"_s}),
        role(u"Vet", u"vet"_s, u"🩺", false, {u"view_health_records"_s, u"create_treatments"_s}),
        role(u"FeedManufacturer", u"feed_manufacturer"_s, u"🌾", false, {u"view_feed_data"_s}),
        role(u"Buyer", u"buyer"_s, u"🛒", false, {u"view_produce_data"_s}),
        role(u"Distributor", u"distributor"_s, u"🚛", false, {u"view_logistics"_s}),
        role(u"QualityControlOfficer", u"quality_control"_s, u"🔍", false, {u"view_quality_data"_s}),
        role(u"MaintenancePersonnel", u"maintenance"_s, u"🔧", false, {u"view_maintenance"_s}),
        role(u"SalesPersonnel", u"sales"_s, u"💼", false, {u"view_sales_data"_s}),
    };
    return catalogue;
}

std::vector<RoleOption> availableRoles()
{
    return rolesWhere(true);
}

std::vector<RoleOption> comingSoonRoles()
{
    return rolesWhere(false);
}

std::optional<RoleOption> defaultRoleOption()
{
    for (const RoleOption &r : roleCatalogue()) {
        // Found by key, so reordering the list does not change the default role, but renaming this
        // key in the list would leave none.
        if (r.key == u"FarmOwner"_s)
            return r;
    }
    return std::nullopt;
}

QString roleTitle(const RoleOption &role, const locale::Translations &translations)
{
    return translated(role.titleKey, translations);
}

QString roleDescription(const RoleOption &role, const locale::Translations &translations)
{
    return translated(role.descriptionKey, translations);
}

} // namespace tolvane::account
