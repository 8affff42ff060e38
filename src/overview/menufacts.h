#pragma once

#include "farm/farmdatastates.h"
#include "farm/staffscope.h"
#include "net/authstates.h"

#include <QtCore/QString>

#include <vector>

namespace tolvane::overview {

/// What the options menu knows of the signed-in user each time it is built. Roles are compared exactly:
/// "farmowner" is neither an owner nor a manager.
struct MenuFacts {
    /// The farm role, else the user role, else "guest" (also when nobody is signed in).
    QString farmRole;
    bool isOwner = false;          ///< an owner role by the role rule (access/roles.h)
    bool isOwnerOrManager = false; ///< an owner or a manager role by the role rule
    /// See hasWholeFarmAccess.
    bool wholeFarmAccess = false;
};

using farm::hasWholeFarmAccess;

MenuFacts menuFactsFor(const net::AuthState &auth, const farm::FarmDataState &farmData);

/// The finance sub-menu opens only with feature 502 for an owner, or a manager who sees the whole farm.
bool financeMenuAllowed(const MenuFacts &facts, bool financeFeature);

/// Every entry of the menu and its sub-menus.
enum class MenuItem {
    // farm management
    CreateFarm,
    StructureManagement,
    FlockManagement,
    QrManagement,
    ActivityScheduling,
    StaffManagement,
    MyEmployment,
    FinanceSettings,
    // resources
    Settings,
    Guide,
    JourneyMap,
    // settings
    GeneralSettings,
    FarmSetup,
    AnalyticsSettings,
    ActivitySettings,
    DeleteFarm,
    // finance
    Accounts,
    Transactions,
    Categories,
    Labels,
    FinanceDashboardSettings,
    // guide
    Tutorial,
    HelpCenter,
    VideoTutorials,
    ContactSupport,
    // staff
    ManageStaff,
    AddStaff,
    // flocks
    AddFlock,
    AddAnimals,
    RemoveAnimals,
    DeleteFlock,
};

/// One entry: its label (a translation key, or English text where `english`), its description (sub-menus
/// only), its icon name and its accent colour (0xRRGGBB).
struct MenuEntry {
    MenuItem item;
    QString label;
    QString description;
    QString icon;
    quint32 colour = 0;
    bool english = false;
};

/// The farm management tiles the facts show, in their order.
std::vector<MenuEntry> farmManagementEntries(const MenuFacts &facts);
/// The resources tiles.
std::vector<MenuEntry> resourceEntries();
/// The settings sub-menu; "Delete Farm" last, only with feature 1301.
std::vector<MenuEntry> settingsEntries(const MenuFacts &facts, bool deleteFeature);
std::vector<MenuEntry> financeEntries();
std::vector<MenuEntry> guideEntries();
std::vector<MenuEntry> staffEntries();
std::vector<MenuEntry> flockEntries();

/// Rows of `columns` places; the last row is filled with empty places (-1) so tiles keep their columns.
std::vector<std::vector<int>> menuRows(int count, int columns = 4);

} // namespace tolvane::overview
