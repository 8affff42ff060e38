/*
 * Ties the assistant panel and the journey map to the screens they lead to: each gets a bundle of
 * callbacks that open a screen over the widget passed in at call time. Both bundles need the
 * session's farm data store; without one the builders return null and the open functions do
 * nothing. Services and session are captured by reference and the store as a plain pointer, so a
 * bundle must not be used after these are gone. A QCoro task runs on after its task object is
 * dropped, so plain functions can start one and return.
 */
#include "app/widgets/assistantentry.h"

#include "assistant/assistantactions.h"

#include "activities/screens/activityschedulingwizard.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/sessionassistant.h"
#include "app/widgets/activitytab.h"
#include "app/widgets/farmtab.h"
#include "app/widgets/financetab.h"
#include "app/widgets/flockmanagemententry.h"
#include "app/widgets/hometabs.h"
#include "app/widgets/reportservices.h"
#include "app/widgets/staffentry.h"
#include "farm/farmdatastore.h"
#include "finance/screens/createaccountscreen.h"
#include "finance/screens/financesettingsmenuscreen.h"
#include "finance/screens/recordtransactionscreen.h"
#include "flocks/screens/addflockscreen.h"
#include "net/authcontroller.h"
#include "profile/profileidentity.h"
#include "reports/screens/reportinghub.h"
#include "staff/screens/addstaffscreen.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

// Casting the address rather than the object makes a source of another kind give null instead of
// throwing. The store still belongs to its source; callers borrow it.
farm::FarmDataStore *farmStore(AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    return source ? &source->store() : nullptr;
}


// Does nothing when the session yields no finance services. The screen's result is dropped.
void openCreateAccount(AppServices &services, AppSession &session, QWidget *context)
{
    if (finance::FinanceServicesPtr finance = financeScreenServices(services, session)) {
        QCoro::Task<std::optional<bool>> opening = finance::openCreateAccountScreen(context, std::move(finance));
        Q_UNUSED(opening);
    }
}

void showReportingHub(AppServices &services, AppSession &session, QWidget *context)
{
    QCoro::Task<> showing = reports::showReportingHubSheet(context, reportScreenServices(services, session));
    Q_UNUSED(showing);
}

/// The reporting hub over `context`, going on at once to the kind of `reportType` as its tile would.
void reportData(AppServices &services, AppSession &session, QWidget *context, const QString &reportType)
{
    auto *hub = new reports::DataReportHub(reportScreenServices(services, session));
    // The dialog may delete the hub before open() returns, so the guard, not `hub`, is used from
    // here on.
    QPointer<reports::DataReportHub> guard(hub);
    if (!ui::AppDialogs::open(hub, context, 95) || !guard || !guard->farmId())
        return; // without a farm the hub says so itself
    // The hub names its kinds by the report type ("Feed" opens "FeedReport").
    QCoro::Task<> opening = guard->openKind(u"%1Report"_s.arg(reportType));
    Q_UNUSED(opening);
}

/// Brings the Farm tab of the home shell that `context` lies in forward.
void showFarmTab(QWidget *context)
{
    showHomeTab(context, HomeTab::Farm);
}

// The store and the identity live in the coroutine's frame, so they outlast the wait for
// loadAll(). The default avatar goes in first and stays unless loading replaces it.
QCoro::Task<assistant::AssistantPanelUser> signedInUser(AppServices &services)
{
    net::AuthController *auth = &services.auth();
    profile::ProfileIdentityStore store(services.secureStorage(), [auth] { return auth->userId(); });
    profile::ProfileIdentity identity;
    identity.avatarPath = profile::ProfileIdentity::defaultAvatarPath();
    co_await store.loadAll(identity);
    co_return assistant::AssistantPanelUser{identity.alias, profile::ProfileIdentity::avatarResource(identity.avatarPath)};
}

} // namespace

void pushAddFlock(AppServices &services, AppSession &session, farm::FarmDataStore &store, QWidget *context)
{
    QCoro::Task<std::any> pushed =
        ui::pushScreenDynamic(context, new flocks::AddFlockScreen(flockScreenServices(services, session, store)));
    Q_UNUSED(pushed);
}

// Searches down from the window, so `context` need not lie inside the shell itself. The role
// decides the tab list, so the position is looked up each time: with Farm second in tabs(), index
// 1 is selected, and a shell without it gives -1 and is left as it is. The loop does not stop at
// the first match.
void showHomeTab(QWidget *context, HomeTab tab)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    for (HomeTabs *tabs : window->findChildren<HomeTabs *>()) {
        const qsizetype index = tabs->tabs().indexOf(tab);
        if (index >= 0)
            tabs->selectTab(int(index));
    }
}

// Uses the same lookup as showHomeTab(), so true means that a call there with the same arguments
// finds a tab to select. A null context gives false.
bool hasHomeTab(const QWidget *context, HomeTab tab)
{
    const QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return false;
    for (const HomeTabs *tabs : window->findChildren<HomeTabs *>()) {
        if (tabs->tabs().contains(tab))
            return true;
    }
    return false;
}

assistant::AssistantPanelServicesPtr assistantPanelServices(AppServices &services, AppSession &session)
{
    farm::FarmDataStore *store = farmStore(session);
    if (!store)
        return nullptr;
    assistant::AssistantRoutes routes;
    routes.createFarm = [&services, &session](QWidget *context) { showCreateFarm(services, session, context); };
    // The store pointer is copied into the callback, because the local variable is gone when the
    // callback runs.
    routes.addFlock = [&services, &session, store](QWidget *context) { pushAddFlock(services, session, *store, context); };
    routes.farm = &showFarmTab;
    // The finance services are asked for at each call, so a bundle built before they are available
    // can still open the screen later.
    routes.recordTransaction = [&services, &session](QWidget *context) {
        if (finance::FinanceServicesPtr finance = financeScreenServices(services, session)) {
            QCoro::Task<std::optional<bool>> recording = finance::showRecordTransactionScreen(context, std::move(finance));
            Q_UNUSED(recording);
        }
    };
    routes.createAccount = [&services, &session](QWidget *context) { openCreateAccount(services, session, context); };
    routes.scheduleActivity = [&services, &session](QWidget *context, const QString &type) {
        if (activities::SchedulingServicesPtr scheduling = schedulingServices(services, session))
            activities::scheduleActivity(context, std::move(scheduling), type);
    };
    routes.reportData = [&services, &session](QWidget *context, const QString &type) {
        reportData(services, session, context, type);
    };
    // The user is passed as a function, so the profile is read when the panel asks for it, not
    // when the bundle is built.
    return std::make_shared<const assistant::AssistantPanelServices>(assistant::AssistantPanelServices{
        sessionAssistant(session), services.auth(), *store, [&services] { return signedInUser(services); },
        std::move(routes), services.clock(), {}});
}

// Needs no farm data store, unlike openAssistant(). The limit on waiting for the chat is the
// panel's own default timing.
void explainCardToAssistant(AppServices &services, AppSession &session, const QString &cardKey,
                            const QString &insight)
{
    QCoro::Task<bool> explaining = assistant::explainAssistantCard(sessionAssistant(session), services.auth(), cardKey,
                                                                   insight, assistant::AssistantPanelTimings{}.waitForChat);
    Q_UNUSED(explaining);
}

void openAssistant(AppServices &services, AppSession &session, QWidget *context)
{
    assistant::AssistantPanelServicesPtr panel = assistantPanelServices(services, session);
    if (!panel)
        return;
    QCoro::Task<> showing = assistant::showAssistantSheet(context, std::move(panel));
    Q_UNUSED(showing);
}

assistant::JourneyMapServicesPtr journeyMapServices(AppServices &services, AppSession &session)
{
    farm::FarmDataStore *store = farmStore(session);
    if (!store)
        return nullptr;
    assistant::JourneyOpeners openers;
    openers.addFlock = [&services, &session, store](QWidget *context) { pushAddFlock(services, session, *store, context); };
    // Staff and finance services are fetched once, while the bundle is built, and the callbacks
    // share their ownership. Without them the opener stays unset, whereas the account opener is
    // always set and checks when called.
    if (staff::StaffServicesPtr staffServices = staffScreenServices(services, session))
        openers.manageStaff = [staffServices](QWidget *context) { staff::AddStaffScreen::open(context, staffServices); };
    openers.createAccount = [&services, &session](QWidget *context) { openCreateAccount(services, session, context); };
    if (finance::FinanceServicesPtr finance = financeScreenServices(services, session)) {
        openers.financeSettings = [finance](QWidget *context) {
            QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new finance::FinanceSettingsMenuScreen(finance));
            Q_UNUSED(pushed);
        };
    }
    openers.scheduleActivity = [&services, &session](QWidget *context) { openSchedulingHub(services, session, context); };
    // Stops at the hub itself; the panel's reportData route goes on to one kind of report.
    openers.reportData = [&services, &session](QWidget *context) { showReportingHub(services, session, context); };
    return std::make_shared<const assistant::JourneyMapServices>(
        assistant::JourneyMapServices{*store, services.translations(), std::move(openers)});
}

void openJourneyMap(AppServices &services, AppSession &session, QWidget *context)
{
    assistant::JourneyMapServicesPtr journey = journeyMapServices(services, session);
    if (!journey)
        return;
    QCoro::Task<> showing = assistant::showJourneyMap(context, std::move(journey));
    Q_UNUSED(showing);
}

} // namespace tolvane::app
