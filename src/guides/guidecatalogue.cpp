/*
 * Holds the help guide as tables in code and serves it as categories and subtopics. The first
 * request for the catalogue turns the rows into a map keyed by id, reads each article from the Qt
 * resources and picks an icon per action label; later requests share that map. The category list
 * is built separately and names its subtopics by id alone. A lookup copies one subtopic out of the
 * map and attaches the calling screen's operations to the copy, so the shared catalogue holds no
 * callbacks.
 */
#include "guides/guidecatalogue.h"

#include <QtCore/QFile>

using namespace Qt::StringLiterals;

namespace tolvane::guides {

namespace {

// A row only points at literals; guideCatalogue() makes the strings. Rows are filled by position,
// and most neighbouring members share one pointer type, so two swapped texts still compile.
struct SubtopicRow {
    // Ties the guide together: the category lists, other rows' prerequisites and the article's
    // file name repeat this id, so renaming a subtopic means changing all of them.
    const char16_t *id;
    const char16_t *title;
    const char16_t *description;
    const char16_t *icon;
    // The rows use easy, medium, hard and advanced. The word is passed on as text, so a new
    // spelling compiles and arrives in GuideSubtopic unchanged.
    const char16_t *difficulty;
    int minutes;
    // Ids of other rows, which may sit in another category: understanding_activity_scheduling
    // names understanding_user_roles from the staff category. An empty list means the subtopic
    // builds on no other.
    std::initializer_list<const char16_t *> prerequisites;
    // These texts are keys as well as labels: actionIcon() picks the icon from their words, and
    // screenFor receives them to find an operation. Rewording one can change both. The list may be
    // empty, as it is for velmo_iot_monitoring.
    std::initializer_list<const char16_t *> actionLabels;
};

// One row per subtopic, in the categories' order; the articles live in assets/guide/<id>.md.
const SubtopicRow SubtopicRows[] = {
    // Farm Setup & Management
    {u"understanding_farm_creation", u"Understanding Farm Creation", u"Learn the fundamentals of setting up your digital farm",
     u"lightbulb", u"easy", 5, {}, {u"Create Your First Farm"}},
    {u"creating_your_first_farm", u"Creating Your First Farm", u"Step-by-step guide through the farm creation flow",
     u"add_business", u"easy", 4, {u"understanding_farm_creation"}, {u"Start Farm Creation"}},
    {u"understanding_farm_structure", u"Understanding Farm Structure", u"Learn the hierarchy of buildings, sections, and coops",
     u"account_tree", u"easy", 3, {u"creating_your_first_farm"}, {u"Explore Farm Structure"}},
    {u"adding_buildings_sections_coops", u"Adding Buildings, Sections & Coops", u"Expand your farm structure as you grow",
     u"add_home_work", u"medium", 4, {u"understanding_farm_structure"}, {u"Add Building/Section"}},
    {u"flock_creation_animal_farms", u"Creating Flocks on Animal Farms", u"Add animal groups to your farm coops",
     u"pets", u"medium", 4, {u"adding_buildings_sections_coops"}, {u"Add Flock"}},
    {u"farm_plots_plant_farms", u"Managing Plots on Plant Farms", u"Create and track crop plots for plant operations",
     u"grass", u"medium", 4, {u"understanding_farm_structure"}, {u"Add Crop"}},
    {u"editing_farm_structures", u"Editing & Managing Farm Structures",
     u"Learn how to modify and manage your farm setup using Options dialog", u"edit_location_alt", u"medium", 15,
     {u"understanding_farm_structure"}, {u"Open Structure Management"}},
    // QR Code Assignment & Management
    {u"understanding_qr_importance", u"Understanding QR Code Importance",
     u"Learn why QR codes are crucial for efficient farm management", u"qr_code_2", u"easy", 7, {}, {u"View QR Management"}},
    {u"what_can_have_qr_codes", u"What Can Have QR Codes?", u"Learn which farm entities support QR code generation",
     u"help_outline", u"easy", 3, {u"understanding_qr_importance"}, {u"Open QR Management"}},
    {u"generating_qr_codes", u"Generating QR Codes", u"Step-by-step guide to creating QR codes for your farm",
     u"qr_code", u"easy", 4, {u"what_can_have_qr_codes"}, {u"Open QR Management"}},
    {u"printing_and_tagging", u"Printing & Physical Tagging", u"Best practices for printing and placing QR codes",
     u"print", u"easy", 4, {u"generating_qr_codes"}, {u"Export to PDF"}},
    {u"staff_qr_scanning", u"Staff QR Code Scanning", u"How your team uses QR codes for quick data access",
     u"qr_code_scanner", u"easy", 3, {u"printing_and_tagging"}, {u"Try Scanning"}},
    {u"qr_code_best_practices", u"QR Code Best Practices", u"Expert tips for optimal QR code management",
     u"verified", u"easy", 4, {u"staff_qr_scanning"}, {u"Open QR Management"}},
    // Staff Employment & Management
    {u"understanding_user_roles", u"Understanding User Roles", u"Learn about different user roles and their permissions",
     u"admin_panel_settings", u"medium", 8, {}, {u"Manage Staff Roles"}},
    {u"staff_vs_manager_vs_owner", u"Staff vs Manager vs Owner", u"Understand the three user roles in Tolvane",
     u"groups", u"easy", 3, {u"understanding_user_roles"}, {u"View Your Role"}},
    {u"employing_and_registering_staff", u"Employing & Registering Staff",
     u"Complete guide to adding new team members to your farm", u"person_add", u"medium", 12, {u"understanding_user_roles"},
     {u"Open Staff Management"}},
    {u"managing_staff_permissions", u"Managing Staff Permissions", u"Control what your staff can access and do",
     u"lock_person", u"medium", 4, {u"staff_vs_manager_vs_owner"}, {u"View Staff List"}},
    {u"staff_performance_tracking", u"Staff Performance Tracking", u"Monitor and analyze staff productivity",
     u"trending_up", u"medium", 4, {u"managing_staff_permissions"}, {u"View Staff Performance"}},
    {u"staff_communication_tools", u"Staff Communication Tools", u"Ways to communicate with your team",
     u"forum", u"easy", 3, {u"employing_and_registering_staff"}, {u"Schedule with Notes"}},
    // Activity Scheduling & Data Reporting
    {u"understanding_activity_scheduling", u"Understanding Activity Scheduling",
     u"Master the core of farm management - activity scheduling", u"event_note", u"medium", 12,
     {u"understanding_user_roles"}, {u"Create Your First Schedule", u"View Active Schedules"}},
    {u"creating_one_time_activities", u"Creating One-Time Activities", u"Schedule single activities for your farm",
     u"event", u"easy", 4, {u"understanding_activity_scheduling"}, {u"Create Activity"}},
    {u"setting_recurring_activities", u"Setting Recurring Activities", u"Automate repeating farm tasks",
     u"event_repeat", u"medium", 5, {u"creating_one_time_activities"}, {u"Create Recurring Activity"}},
    {u"understanding_data_reporting", u"Understanding Data Reporting", u"Learn how and why to report farm data",
     u"assignment", u"easy", 4, {u"understanding_activity_scheduling"}, {u"Try Quick Reporting"}},
    {u"importance_of_accurate_data", u"Importance of Accurate Data",
     u"Understand why data quality is crucial for farm success", u"fact_check", u"medium", 10, {},
     {u"Practice Data Reporting"}},
    {u"automatic_activity_completion", u"Automatic Activity Completion", u"How Tolvane auto-marks completed activities",
     u"task_alt", u"easy", 3, {u"understanding_data_reporting"}, {u"View Activity History"}},
    {u"tolvane_ai_camera_system", u"Tolvane AI Camera System (VELMO)", u"Automated monitoring with AI-powered cameras",
     u"videocam", u"medium", 4, {u"understanding_data_reporting"}, {u"Learn About VELMO"}},
    // Finance Setup & Management
    {u"creating_finance_accounts", u"Creating Finance Accounts",
     u"Set up your chart of accounts for comprehensive financial tracking", u"account_balance", u"medium", 15, {},
     {u"Open Account Screen"}},
    {u"manual_transaction_reporting", u"Manual Transaction Reporting",
     u"Learn how to record income and expense transactions manually", u"receipt_long", u"easy", 10,
     {u"creating_finance_accounts"}, {u"Record Transaction"}},
    {u"connecting_bank_accounts", u"Connecting Bank Accounts", u"Automatically sync transactions from your bank accounts",
     u"link", u"medium", 20, {u"creating_finance_accounts"}, {u"Connect Bank Account"}},
    {u"understanding_financial_reports", u"Understanding Financial Reports",
     u"Learn to read and interpret Tolvane financial reports", u"analytics", u"medium", 25,
     {u"creating_finance_accounts", u"manual_transaction_reporting"}, {u"View Reports"}},
    {u"tracking_income_expenses", u"Tracking Income & Expenses", u"Master the art of comprehensive financial tracking",
     u"swap_vert", u"easy", 15, {u"manual_transaction_reporting"}, {u"View Income Report"}},
    {u"profitability_analysis", u"Profitability Analysis",
     u"Analyze your farm's profitability and identify improvement opportunities", u"trending_up", u"hard", 30,
     {u"understanding_financial_reports", u"tracking_income_expenses"}, {u"View Profitability Report"}},
    // Understanding UI Widgets
    {u"farm_screen_widgets", u"Farm Screen Widgets", u"Master the main farm management interface",
     u"agriculture", u"easy", 5, {u"understanding_farm_structure"}, {u"Open Farm Screen"}},
    {u"overview_card_understanding", u"Understanding Overview Card Data", u"Learn what each metric means and when to take action",
     u"dashboard", u"medium", 8, {u"farm_screen_widgets"}, {u"Try Gestures"}},
    {u"activity_screen_widgets", u"Activity Screen Widgets", u"Master activity tracking and completion monitoring",
     u"event_available", u"medium", 6, {u"understanding_activity_scheduling"}, {u"Open Activity Screen"}},
    {u"finance_screen_widgets", u"Finance Screen Widgets", u"Understand financial tracking and analysis tools",
     u"account_balance_wallet", u"medium", 6, {u"creating_finance_accounts"}, {u"Open Finance Screen"}},
    {u"analytics_screen_widgets", u"Analytics Screen Widgets", u"Advanced data analysis and trend monitoring",
     u"insights", u"advanced", 7, {u"understanding_data_reporting"}, {u"Open Analytics Screen"}},
    {u"data_interpretation_guide", u"How to Interpret Farm Data", u"Make sense of metrics and make informed decisions",
     u"query_stats", u"medium", 5, {u"overview_card_understanding"}, {u"View Data Trends"}},
    {u"widget_interaction_patterns", u"How to Interact with Widgets", u"Master gestures, taps, and widget navigation",
     u"touch_app", u"easy", 4, {u"farm_screen_widgets"}, {u"Try Gestures"}},
    {u"scope_navigation_mastery", u"Advanced Scope Navigation", u"Master efficient navigation through farm hierarchy",
     u"explore", u"advanced", 5, {u"widget_interaction_patterns"}, {u"Practice Navigation"}},
    // Advanced Features
    {u"sarnik_disease_monitoring", u"SARNIK: Regional Disease Alert System",
     u"Protect your farm with global disease outbreak monitoring", u"coronavirus", u"advanced", 20,
     {u"understanding_user_roles"}, {u"Check Current SARNIK Status"}},
    {u"velmo_iot_monitoring", u"VELMO: Tolvane AI Monitoring System", u"Automated farm monitoring and data reporting",
     u"sensors", u"advanced", 15, {u"importance_of_accurate_data"}, {}},
    {u"offline_data_reporting", u"Offline Data Reporting", u"Report data without internet, auto-syncs when connected",
     u"cloud_off", u"easy", 4, {u"understanding_data_reporting"}, {u"Check Sync Status"}},
    {u"brask_ai_assistant", u"Brask: Your Personal AI Farm Assistant", u"Meet your intelligent farming companion",
     u"smart_toy", u"advanced", 12, {u"understanding_activity_scheduling"}, {u"Chat with Brask"}},
    {u"multi_device_synchronization", u"Multi-Device Login & Sync", u"Use same account on multiple devices simultaneously",
     u"devices", u"medium", 5, {}, {u"View Active Devices"}},
};

// The icon of each action label (the label says what it leads to).
QString actionIcon(const QString &label)
{
    // The first matching test wins, so a label with words from two groups takes the earlier one:
    // "View Staff Report" would get people, not assignment. The search is case-sensitive, so the
    // words must be capitalised as the labels have them. "Scanning" is there for "Try Scanning",
    // which does not mention QR.
    if (label.contains(u"QR"_s) || label.contains(u"Scanning"_s))
        return u"qr_code_2"_s;
    if (label.contains(u"PDF"_s))
        return u"picture_as_pdf"_s;
    // "Role" is needed for "View Your Role", which has no "Staff" in it.
    if (label.contains(u"Staff"_s) || label.contains(u"Role"_s))
        return u"people"_s;
    // The shortened "Activit" matches both "Create Activity" and a label with "Activities", but
    // not "View Active Devices", which ends up with the arrow.
    if (label.contains(u"Schedule"_s) || label.contains(u"Activit"_s))
        return u"event_note"_s;
    // "Report" is also found inside "Reporting", so "Try Quick Reporting" matches. Finance labels
    // such as "View Income Report" stop here too and do not get the wallet.
    if (label.contains(u"Report"_s) || label.contains(u"Data"_s))
        return u"assignment"_s;
    if (label.contains(u"Account"_s) || label.contains(u"Transaction"_s) || label.contains(u"Finance"_s))
        return u"account_balance_wallet"_s;
    // The singular also matches the plural, as in "Try Gestures".
    if (label.contains(u"Gesture"_s) || label.contains(u"Navigation"_s))
        return u"touch_app"_s;
    // Labels with none of the words, such as "Add Flock", still get an icon, so an action's icon
    // name is not empty.
    return u"arrow_forward"_s;
}

// Copies the literals into strings in the same order. An empty list gives an empty QStringList, so
// a row without prerequisites or actions needs no special case.
QStringList texts(std::initializer_list<const char16_t *> items)
{
    QStringList list;
    for (const char16_t *item : items)
        list.append(QString::fromUtf16(item));
    return list;
}

QString readArticle(const QString &id)
{
    QFile file(guideArticlePath(id));
    // An article that cannot be opened gives an empty text instead of stopping the build, so its
    // subtopic stays in the catalogue with its title and actions.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoded as UTF-8 whatever the system's locale. The file closes when `file` goes out of
    // scope.
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The leading colon sends Qt to its resource system instead of the disk: "generating_qr_codes"
// gives ":/assets/guide/generating_qr_codes.md".
QString guideArticlePath(const QString &id)
{
    return u":/assets/guide/"_s + id + u".md"_s;
}

// The subtopics are given as ids only. Each id needs a row in SubtopicRows, because
// findGuideSubtopic() returns nothing for an id without one.
const std::vector<GuideCategory> &guideCategories()
{
    // Built once and then shared, so the reference stays valid until the program ends. The order
    // written here, of the categories and of the ids inside each, is the order callers receive;
    // the catalogue cannot supply it, since its map is sorted by id.
    static const std::vector<GuideCategory> categories{
        {u"Farm Setup & Management"_s, u"Learn how to create and organize your farm structure"_s, {u"home_work"_s}, 0x4caf50,
         {u"understanding_farm_creation"_s, u"creating_your_first_farm"_s, u"understanding_farm_structure"_s,
          u"adding_buildings_sections_coops"_s, u"flock_creation_animal_farms"_s, u"farm_plots_plant_farms"_s,
          u"editing_farm_structures"_s}},
        {u"QR Code Assignment & Management"_s, u"Master QR codes for efficient farm operations"_s, {u"qr_code_2"_s},
         0x2196f3,
         {u"understanding_qr_importance"_s, u"what_can_have_qr_codes"_s, u"generating_qr_codes"_s,
          u"printing_and_tagging"_s, u"staff_qr_scanning"_s, u"qr_code_best_practices"_s}},
        {u"Staff Employment & Management"_s, u"Manage your team and understand user roles"_s, {u"people"_s}, 0x9c27b0,
         {u"understanding_user_roles"_s, u"staff_vs_manager_vs_owner"_s, u"employing_and_registering_staff"_s,
          u"managing_staff_permissions"_s, u"staff_performance_tracking"_s, u"staff_communication_tools"_s}},
        {u"Activity Scheduling & Data Reporting"_s, u"Schedule tasks and report farm data accurately"_s,
         {u"assignment"_s, true}, 0xff9800,
         {u"understanding_activity_scheduling"_s, u"creating_one_time_activities"_s, u"setting_recurring_activities"_s,
          u"understanding_data_reporting"_s, u"importance_of_accurate_data"_s, u"automatic_activity_completion"_s,
          u"tolvane_ai_camera_system"_s}},
        {u"Finance Setup & Management"_s, u"Track farm finances and analyze profitability"_s,
         {u"account_balance_wallet"_s}, 0x00bcd4,
         {u"creating_finance_accounts"_s, u"manual_transaction_reporting"_s, u"connecting_bank_accounts"_s,
          u"understanding_financial_reports"_s, u"tracking_income_expenses"_s, u"profitability_analysis"_s}},
        {u"Understanding UI Widgets"_s, u"Master every widget and screen in Tolvane"_s, {u"dashboard"_s}, 0x3f51b5,
         {u"farm_screen_widgets"_s, u"overview_card_understanding"_s, u"activity_screen_widgets"_s,
          u"finance_screen_widgets"_s, u"analytics_screen_widgets"_s, u"data_interpretation_guide"_s,
          u"widget_interaction_patterns"_s, u"scope_navigation_mastery"_s}},
        {u"Advanced Features"_s, u"Explore powerful advanced capabilities"_s, {u"rocket_launch"_s}, 0xf44336,
         {u"sarnik_disease_monitoring"_s, u"velmo_iot_monitoring"_s, u"offline_data_reporting"_s,
          u"brask_ai_assistant"_s, u"multi_device_synchronization"_s}},
    };
    return categories;
}

// The subtopics in this map have labels and icons but empty operations. Callers that want actions
// tied to a screen go through findGuideSubtopic() instead.
const std::map<QString, GuideSubtopic> &guideCatalogue()
{
    // The lambda runs on the first call only, and C++ makes other threads wait until it is done.
    // That call reads the articles of all rows, so it costs more than later ones. The resources
    // must be registered before it, because an article that could not be read then stays empty for
    // the rest of the run.
    static const std::map<QString, GuideSubtopic> catalogue = [] {
        std::map<QString, GuideSubtopic> built;
        for (const SubtopicRow &row : SubtopicRows) {
            GuideSubtopic subtopic;
            subtopic.id = QString::fromUtf16(row.id);
            subtopic.title = QString::fromUtf16(row.title);
            subtopic.description = QString::fromUtf16(row.description);
            subtopic.icon = {QString::fromUtf16(row.icon)};
            subtopic.difficulty = QString::fromUtf16(row.difficulty);
            subtopic.minutes = row.minutes;
            subtopic.prerequisites = texts(row.prerequisites);
            // The path is made from subtopic.id, so the id has to be set before this step.
            subtopic.content = readArticle(subtopic.id);
            // The last pair of braces leaves the operation empty for attachScreenActions() to
            // fill. "Add Flock" becomes an action with that label, the icon arrow_forward and no
            // operation.
            for (const QString &label : texts(row.actionLabels))
                subtopic.actions.push_back({label, {actionIcon(label)}, {}});
            // The key is copied before the subtopic is moved, because the map's pair constructs
            // its first member first. If two rows had the same id, emplace would keep the earlier
            // one and drop the later.
            built.emplace(subtopic.id, std::move(subtopic));
        }
        return built;
    }();
    return catalogue;
}

// Takes the subtopic by value and returns it, so the operations end up in the caller's copy. Two
// screens can thus open the same subtopic with different operations.
GuideSubtopic attachScreenActions(GuideSubtopic subtopic, const GuideScreenActions &screen)
{
    // The one action that already leads into the app; the table is made afresh with the caller's opener.
    if (subtopic.id == u"understanding_farm_creation"_s)
        subtopic.actions = {{u"Create Your First Farm"_s, {u"add_business"_s}, screen.createFarm}};
    // Comes after the farm creation action is set, so createFarm has precedence for it. If
    // createFarm is empty, the loop asks screenFor for "Create Your First Farm" as it does for
    // other labels. Without a screenFor the remaining actions keep their empty operations.
    if (screen.screenFor) {
        for (GuideAction &action : subtopic.actions) {
            // Fills gaps only; an operation that is already set is not replaced.
            if (!action.operation)
                action.operation = screen.screenFor(action.label);
        }
    }
    return subtopic;
}

// The usual way to one subtopic, combining the shared catalogue with what the calling screen can
// open. The first call may also build the catalogue.
std::optional<GuideSubtopic> findGuideSubtopic(const QString &id, const GuideScreenActions &screen)
{
    const auto &catalogue = guideCatalogue();
    const auto it = catalogue.find(id);
    // An unknown id gives nullopt, which differs from a known subtopic whose article is empty:
    // that one is still returned.
    if (it == catalogue.end())
        return std::nullopt;
    // The map is const and the parameter is a value, so the entry is copied here and the catalogue
    // stays unchanged.
    return attachScreenActions(it->second, screen);
}

} // namespace tolvane::guides
