/*
 * Opens the guide centre and turns the labels of its guides into ways to real screens of the app.
 * openGuide hands the guide screen a bundle of services and two callbacks, one of which looks a
 * label up through guideDoor. The lookup yields either an empty function or an action, and that
 * action checks the widget and the role's feature when it is run, not when it is made. Doors and
 * callbacks refer to the services and the session without owning them, so both must outlive the
 * guide screen.
 */
#include "app/widgets/guideentry.h"

#include "access/accesscontroller.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/activitytab.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/farmtab.h"
#include "app/widgets/financetab.h"
#include "app/widgets/mapsentry.h"
#include "app/widgets/qrentry.h"
#include "app/widgets/reportservices.h"
#include "app/widgets/staffentry.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/recordtransactionscreen.h"
#include "guides/screens/guidescreen.h"
#include "reports/screens/offlinereportsscreen.h"
#include "reports/screens/reportinghub.h"
#include "staff/screens/addstaffscreen.h"
#include "staff/screens/managestaffscreen.h"
#include "ui/noaccesssheet.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>

#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

using Open = std::function<void(QWidget *context)>;

/// A screen a "Try It Now" label names, and the feature a role needs for it (0: every role may open it; the
/// screen itself still asks the server, which refuses what the role may not do).
struct GuideDoor {
    qint64 feature = 0;
    // Runs with the widget passed at opening time, which is why the doors below take it as a
    // parameter instead of capturing `context`.
    Open open;
};

// Starts the push without waiting for it, because a door returns nothing. A QCoro task runs from
// the moment it is called and is not cancelled when its handle goes away, so dropping the result
// is enough.
void pushed(QWidget *context, QWidget *screen)
{
    QCoro::Task<std::any> pushing = ui::pushScreenDynamic(context, screen);
    Q_UNUSED(pushing);
}

/// The screen a label names, none for a label that names no screen of the app (a tab the role lacks included).
std::optional<GuideDoor> guideDoor(AppServices &services, AppSession &session, QWidget *context, const QString &label)
{
    // Tab doors are settled in two steps: whether the tab exists is asked now, so a missing one
    // gives no door, while the switch itself happens when the door opens.
    const auto tab = [context](HomeTab home) -> std::optional<GuideDoor> {
        if (!hasHomeTab(context, home))
            return std::nullopt;
        return GuideDoor{0, [home](QWidget *over) { showHomeTab(over, home); }};
    };
    // Built once, on the first call, and matched by the exact text. A label that is reworded in
    // the guides must be changed here too, or it stops leading anywhere.
    static const std::map<QString, HomeTab> tabs{
        {u"Explore Farm Structure"_s, HomeTab::Farm},     {u"Open Farm Screen"_s, HomeTab::Farm},
        {u"Try Gestures"_s, HomeTab::Farm},               {u"Practice Navigation"_s, HomeTab::Farm},
        {u"Try Scanning"_s, HomeTab::Farm},               {u"View Your Role"_s, HomeTab::Discover},
        {u"View Staff Performance"_s, HomeTab::Activity}, {u"Open Activity Screen"_s, HomeTab::Activity},
        {u"View Reports"_s, HomeTab::Finance},            {u"View Income Report"_s, HomeTab::Finance},
        {u"View Profitability Report"_s, HomeTab::Finance}, {u"Open Finance Screen"_s, HomeTab::Finance},
        {u"Open Analytics Screen"_s, HomeTab::Analytics}, {u"View Data Trends"_s, HomeTab::Analytics},
    };
    // A label from the table is decided here for good: "View Reports" without a Finance tab
    // returns no door and never reaches the comparisons below.
    if (const auto found = tabs.find(label); found != tabs.end())
        return tab(found->second);

    // The doors outlive this call, so they copy these pointers instead of capturing the local
    // names by reference.
    AppServices *s = &services;
    AppSession *a = &session;
    if (label == u"Start Farm Creation"_s)
        return GuideDoor{100, [s, a](QWidget *over) { showCreateFarm(*s, *a, over); }};
    if (label == u"Add Building/Section"_s || label == u"Open Structure Management"_s)
        return GuideDoor{111, [s, a](QWidget *over) { showStructureManagement(*s, *a, over); }};
    if (label == u"Add Flock"_s || label == u"Add Crop"_s) {
        // Adding a flock needs the store itself, which only this kind of source offers. With any
        // other source the cast gives null and the label has no door.
        auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
        if (!source)
            return std::nullopt;
        farm::FarmDataStore *store = &source->store();
        return GuideDoor{200, [s, a, store](QWidget *over) { pushAddFlock(*s, *a, *store, over); }};
    }
    if (label == u"View QR Management"_s || label == u"Open QR Management"_s || label == u"Export to PDF"_s)
        return GuideDoor{114, [s, a](QWidget *over) { showQrManagement(*s, *a, over); }};
    if (label == u"Manage Staff Roles"_s || label == u"View Staff List"_s || label == u"Open Staff Management"_s) {
        // Fetched while the label is looked up, so that missing services mean no door at all
        // instead of a door that fails when opened.
        staff::StaffServicesPtr staffServices = staffScreenServices(services, session);
        if (!staffServices)
            return std::nullopt;
        // Of the three labels only this one leads to the add form; the other two share the staff
        // list. All of them need feature 113.
        if (label == u"Open Staff Management"_s)
            return GuideDoor{113, [staffServices](QWidget *over) { staff::AddStaffScreen::open(over, staffServices); }};
        return GuideDoor{113, [staffServices](QWidget *over) { pushed(over, new staff::ManageStaffScreen(staffServices)); }};
    }
    if (label == u"Schedule with Notes"_s || label == u"Create Your First Schedule"_s || label == u"Create Activity"_s
        || label == u"Create Recurring Activity"_s)
        return GuideDoor{0, [s, a](QWidget *over) { openSchedulingHub(*s, *a, over); }};
    if (label == u"View Active Schedules"_s)
        return GuideDoor{0, [s, a](QWidget *over) { openActiveSchedules(*s, *a, over); }};
    if (label == u"View Activity History"_s)
        return GuideDoor{0, [s, a](QWidget *over) { openTodayActivities(*s, *a, over); }};
    if (label == u"Try Quick Reporting"_s || label == u"Practice Data Reporting"_s)
        return GuideDoor{0, [s, a](QWidget *over) {
                             QCoro::Task<> showing = reports::showReportingHubSheet(over, reportScreenServices(*s, *a));
                             Q_UNUSED(showing);
                         }};
    // The two labels share their services but not their feature: the accounts need 502, recording
    // a transaction needs 501.
    if (label == u"Open Account Screen"_s || label == u"Record Transaction"_s) {
        finance::FinanceServicesPtr finance = financeScreenServices(services, session);
        if (!finance)
            return std::nullopt;
        if (label == u"Open Account Screen"_s)
            return GuideDoor{502, [finance](QWidget *over) { pushed(over, new finance::AccountsScreen(finance)); }};
        return GuideDoor{501, [finance](QWidget *over) {
                             QCoro::Task<std::optional<bool>> recording = finance::showRecordTransactionScreen(over, finance);
                             Q_UNUSED(recording);
                         }};
    }
    if (label == u"Check Current SARNIK Status"_s)
        return GuideDoor{0, [s](QWidget *over) { showDiseaseMonitor(*s, over); }};
    if (label == u"Check Sync Status"_s) {
        // The queue may be destroyed before the door is opened. The guarded pointer then reads
        // null and the door does nothing.
        QPointer<sync::OfflineReportQueue> queue(&session.offlineReports());
        return GuideDoor{0, [s, queue](QWidget *over) {
                             if (queue)
                                 reports::openOfflineReportsScreen(over, *queue, s->translations());
                         }};
    }
    if (label == u"Chat with Brask"_s)
        return GuideDoor{0, [s, a](QWidget *over) { openAssistant(*s, *a, over); }};
    return std::nullopt;
}

} // namespace

void openGuide(AppServices &services, AppSession &session, QWidget *context)
{
    AppServices *s = &services;
    AppSession *a = &session;
    // The values are matched to the members of GuideServices by position, so their order must
    // follow that type. The user id is read once, at opening.
    auto guideServices = std::make_shared<const guides::GuideServices>(guides::GuideServices{
        session.access(), services.translations(), services.preferences(), session.auth().userId().value_or(QString()),
        [&services, &session](QWidget *over) { showCreateFarm(services, session, over); },
        [s, a](QWidget *over, const QString &label) -> std::function<void()> {
            std::optional<GuideDoor> door = guideDoor(*s, *a, over, label);
            // An empty function tells the caller that the label leads nowhere. A missing
            // permission is not reported this way: such a label still gets its action.
            if (!door)
                return {};
            // Time may pass between the lookup and the run, and the widget can be gone by then.
            QPointer<QWidget> where(over);
            return [s, a, where, label, chosen = std::move(*door)] {
                if (!where)
                    return;
                // A role that may not use the feature hears why, as at every other door of the app.
                if (chosen.feature != 0 && !a->access().hasFeatureAccess(chosen.feature)) {
                    // The feature is checked at each run, so a change of access after the lookup
                    // counts. "Add Flock" carries 200: a role without it gets this sheet and the
                    // door stays shut, while a door with 0 skips the check.
                    QCoro::Task<> denied =
                        ui::showNoAccessSheet(where, a->access(), s->translations(), label, chosen.feature);
                    Q_UNUSED(denied);
                    return;
                }
                chosen.open(where);
            };
        }});
    auto *screen = new guides::GuideScreen(std::move(guideServices));
    // This local hides the helper of the same name, so the helper cannot be called from here on.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, screen);
    Q_UNUSED(pushed);
}

} // namespace tolvane::app
