/*
 * Reduces the auth state and farm data to a few role facts, and builds from them the entry lists
 * of the options menu and its sub-menus. menuFactsFor comes first; its result is passed to
 * financeMenuAllowed, farmManagementEntries and settingsEntries, while the remaining lists are
 * fixed. Nothing is kept between calls, so a changed role or feature shows only after the facts
 * and lists are built again. The order of the push_back calls and initialisers is the order of the
 * entries, and menuRows then lays out positions in such a list, not the entries themselves.
 */
#include "overview/menufacts.h"

#include "access/roles.h"
#include "overview/overviewscope.h"

using namespace Qt::StringLiterals;

namespace tolvane::overview {

MenuFacts menuFactsFor(const net::AuthState &auth, const farm::FarmDataState &farmData)
{
    MenuFacts facts;
    // get_if gives null for any auth state other than Authenticated, and viewerRole turns null
    // into "guest", so farmRole is never empty here.
    facts.farmRole = viewerRole(std::get_if<net::Authenticated>(&auth));
    facts.isOwner = access::isOwnerRole(facts.farmRole);
    // Builds on isOwner set just above, so the two lines must stay in this order. An owner has
    // both flags, which lets later checks ask for "owner or manager" with one flag.
    facts.isOwnerOrManager = facts.isOwner || access::isManagerRole(facts.farmRole);
    facts.wholeFarmAccess = hasWholeFarmAccess(auth, farmData);
    return facts;
}

bool financeMenuAllowed(const MenuFacts &facts, bool financeFeature)
{
    // wholeFarmAccess matters only for managers, since an owner already passes the first test. A
    // manager with the feature but limited to part of the farm gets false, and without the feature
    // even an owner does.
    return financeFeature && (facts.isOwner || (facts.isOwnerOrManager && facts.wholeFarmAccess));
}

// An owner gets eight tiles, a manager seven (no CreateFarm) and any other role four: QR,
// scheduling, employment and finance. In rows of four the owner fills two rows exactly, and the
// manager's second row ends with one empty place.
std::vector<MenuEntry> farmManagementEntries(const MenuFacts &facts)
{
    std::vector<MenuEntry> entries;
    if (facts.isOwner)
        entries.push_back({MenuItem::CreateFarm, u"farmCreation.flow.createFarm"_s, {}, u"add_business"_s, 0x4caf50});
    if (facts.isOwnerOrManager) {
        entries.push_back({MenuItem::StructureManagement, u"overviewOptions.structureManagement.shortTitle"_s, {},
                           u"account_tree"_s, 0x2196f3});
        entries.push_back({MenuItem::FlockManagement, u"overviewOptions.flockManagement.shortTitle"_s, {}, u"pets"_s,
                           0xff9800});
    }
    // This tile and the next are added for every role, guests included.
    entries.push_back({MenuItem::QrManagement, u"overviewOptions.qrManagement.shortTitle"_s, {}, u"qr_code_2"_s, 0x9c27b0});
    entries.push_back({MenuItem::ActivityScheduling, u"overviewOptions.activityScheduling.shortTitle"_s, {},
                       u"event_note"_s, 0xffc107});
    // Asks the same question as the block above a second time, because the staff tile has to come
    // after scheduling. Merging the two blocks would move the tile.
    if (facts.isOwnerOrManager)
        entries.push_back({MenuItem::StaffManagement, u"overviewOptions.staffManagement.shortTitle"_s, {}, u"groups"_s,
                           0x00bcd4});
    entries.push_back({MenuItem::MyEmployment, u"myEmployment.shortTitle"_s, {}, u"badge"_s, 0x3f51b5});
    // The tile is listed whatever the role. Whether its sub-menu opens is a separate question that
    // financeMenuAllowed answers.
    entries.push_back({MenuItem::FinanceSettings, u"finance_settings.shortTitle"_s, {}, u"account_balance_wallet"_s,
                       0x009688});
    return entries;
}

// Takes no facts, so the tiles are the same for everyone. Descriptions stay empty, as for the farm
// management tiles.
std::vector<MenuEntry> resourceEntries()
{
    return {{MenuItem::Settings, u"general.settings"_s, {}, u"settings"_s, 0x607d8b},
            {MenuItem::Guide, u"overviewOptions.tolvaneGuide.shortTitle"_s, {}, u"menu_book"_s, 0x8bc34a},
            {MenuItem::JourneyMap, u"journeyMap.title"_s, {}, u"map"_s, 0xe91e63}};
}

// A viewer who is neither owner nor manager gets three entries without the delete feature; an
// owner or manager with it gets five.
std::vector<MenuEntry> settingsEntries(const MenuFacts &facts, bool deleteFeature)
{
    // One text shared by the farm setup, analytics and activity entries.
    const QString preferences = u"overviewOptions.farmSettings.preferencesDesc"_s;
    std::vector<MenuEntry> entries{{MenuItem::GeneralSettings, u"settings.general_settings"_s,
                                    u"overviewOptions.farmSettings.editDetailsDesc"_s, u"tune"_s, 0x2196f3}};
    // Added between the general and analytics entries to keep its place in the order, so it can't
    // join the initial list.
    if (facts.isOwnerOrManager)
        entries.push_back({MenuItem::FarmSetup, u"settings.farm_setup"_s, preferences, u"agriculture"_s, 0x4caf50});
    entries.push_back({MenuItem::AnalyticsSettings, u"settings.analytics_settings"_s, preferences, u"insights"_s, 0x9c27b0});
    entries.push_back({MenuItem::ActivitySettings, u"settings.activity_settings"_s, preferences, u"event_repeat"_s, 0xff9800});
    if (deleteFeature)
        entries.push_back({MenuItem::DeleteFarm, u"overviewOptions.farmSettings.deleteFarm"_s,
                           u"overviewOptions.farmSettings.deleteFarmDesc"_s,
                           u"delete_forever"_s, 0xf44336});
    return entries;
}

// The list does no check of its own: the rule about who may open it is in financeMenuAllowed, to
// be asked beforehand.
std::vector<MenuEntry> financeEntries()
{
    return {{MenuItem::Accounts, u"finance_settings.menu_items.accounts"_s,
             u"finance_settings.manage_accounts_description"_s, u"account_balance"_s, 0x2196f3},
            {MenuItem::Transactions, u"finance_settings.menu_items.transactions"_s,
             u"finance_settings.view_transactions_description"_s, u"receipt_long"_s, 0x4caf50},
            {MenuItem::Categories, u"finance_settings.menu_items.categories"_s,
             u"finance_settings.manage_categories_description"_s, u"category"_s, 0xff9800},
            {MenuItem::Labels, u"finance_settings.menu_items.labels"_s, u"finance_settings.manage_labels_description"_s,
             u"label"_s, 0x9c27b0},
            {MenuItem::FinanceDashboardSettings, u"finance_settings.menu_items.dashboard_settings"_s,
             u"finance_settings.customize_dashboard_description"_s, u"dashboard_customize"_s, 0x009688}};
}

std::vector<MenuEntry> guideEntries()
{
    return {{MenuItem::Tutorial, u"overviewOptions.tolvaneGuide.tutorial"_s, u"overviewOptions.tolvaneGuide.tutorialDesc"_s,
             u"school"_s, 0x4caf50},
            {MenuItem::HelpCenter, u"overviewOptions.tolvaneGuide.helpCenter"_s,
             u"overviewOptions.tolvaneGuide.helpCenterDesc"_s, u"help_center"_s, 0x2196f3},
            {MenuItem::VideoTutorials, u"tolvaneGuide.videoTutorials"_s, u"tolvaneGuide.watchVideoGuides"_s,
             u"smart_display"_s, 0xf44336},
            {MenuItem::ContactSupport, u"tolvaneGuide.contactSupport"_s, u"tolvaneGuide.getHelp"_s, u"support_agent"_s,
             0xff9800}};
}

std::vector<MenuEntry> staffEntries()
{
    return {{MenuItem::ManageStaff, u"overviewOptions.staffManagement.manageStaff"_s,
             u"overviewOptions.staffManagement.manageStaffDesc"_s, u"manage_accounts"_s, 0x2196f3},
            {MenuItem::AddStaff, u"overviewOptions.staffManagement.addStaff"_s,
             u"overviewOptions.staffManagement.addStaffDesc"_s, u"person_add"_s, 0x4caf50}};
}

// Takes no facts either; the role condition sits on the FlockManagement tile in
// farmManagementEntries.
std::vector<MenuEntry> flockEntries()
{
    return {{MenuItem::AddFlock, u"overviewOptions.flockManagement.addNewFlock"_s,
             u"overviewOptions.flockManagement.addFlockDesc"_s, u"add_circle"_s, 0x4caf50},
            {MenuItem::AddAnimals, u"overviewOptions.flockManagement.addAnimalsTOExistingFlock"_s,
             u"overviewOptions.flockManagement.addAnimalsTOExistingFlock"_s, u"playlist_add"_s, 0x2196f3},
            {MenuItem::RemoveAnimals, u"overviewOptions.flockManagement.removeAnimalsFromFlock"_s,
             u"overviewOptions.flockManagement.removeAnimalsDesc"_s, u"playlist_remove"_s, 0xff9800},
            {MenuItem::DeleteFlock, u"overviewOptions.flockManagement.deleteFlock"_s,
             u"overviewOptions.flockManagement.deleteWarning"_s, u"delete"_s, 0xf44336}};
}

// Returns indices into a list of `count` entries. Six entries in four columns give {0, 1, 2, 3}
// and {4, 5, -1, -1}; a count of 0 gives no rows at all. `columns` must be above 0, or `start`
// would never reach a positive count.
std::vector<std::vector<int>> menuRows(int count, int columns)
{
    std::vector<std::vector<int>> rows;
    for (int start = 0; start < count; start += columns) {
        std::vector<int> row;
        // Runs to the full width rather than stopping at `count`, which is what pads the last row.
        // A reader of the rows must test for -1 before using a place as an index.
        for (int i = start; i < start + columns; ++i)
            row.push_back(i < count ? i : -1);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tolvane::overview
