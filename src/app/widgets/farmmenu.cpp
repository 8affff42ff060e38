/*
 * Builds the set of services behind the options menu and opens that menu, or the general settings,
 * over a given widget. farmMenuServices() ties menu entries to callables over the app services and
 * the signed-in session, and openFarmMenu() builds that set afresh for each opening. The callables
 * create their screens when they are called, not when the menu is made. Many of them hold plain
 * references to the services and the session, so both have to outlive any use of the links. The
 * finance and staff links stay empty when their services come back null.
 */
#include "app/widgets/farmmenu.h"
#include "ui/appdialogs.h"

#include "access/accesscontroller.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/activitytab.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/dashboardwiring.h"
#include "app/widgets/farmswitching.h"
#include "app/widgets/farmtab.h"
#include "app/widgets/financetab.h"
#include "app/widgets/flockmanagemententry.h"
#include "app/widgets/guideentry.h"
#include "app/widgets/staffentry.h"
#include "app/widgets/qrentry.h"
#include "dashboard/screens/settings/dashboardsettingsscreen.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmdatastore.h"
#include "overview/screens/overviewoptionsmenu.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "finance/screens/transactionsscreen.h"
#include "flocks/screens/flockdeletionscreen.h"
#include "flocks/screens/flockpickersheet.h"
#include "flocks/screens/trackedproducescreen.h"
#include "flocks/screens/typepricesscreen.h"
#include "flocks/screens/unitpreferencesscreen.h"
#include "settings/screens/generalsettingsscreen.h"
#include "staff/screens/addstaffscreen.h"
#include "staff/screens/managestaffscreen.h"
#include "ui/screenpush.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

// Runs a farm deletion for the menu. The QPointer is taken by value, so the coroutine keeps its
// own copy, and a controller that is already destroyed gives the caller a closed outcome instead
// of a null dereference. Otherwise the controller's own outcome is passed on unchanged.
QCoro::Task<farm::OperationOutcome> deleteThrough(QPointer<farm::FarmOperationsController> operations, qint64 farmId)
{
    if (!operations)
        co_return farm::OperationController<farm::FarmOperationsState>::closedOutcome(0);
    farm::OperationOutcome outcome = co_await operations->run(farm::DeleteFarm{farmId});
    co_return outcome;
}

/// Pushes the screen `make` builds over `context`.
template<typename Make>
overview::OverviewMenuLinks::Open pushing(Make make)
{
    // The link keeps a copy of `make` and runs it on each call, so every opening gets a new
    // screen. When `make` returns null, nothing is pushed. Dropping the task does not cancel the
    // push, because a QCoro coroutine runs on after its Task object is gone.
    return [make](QWidget *context) {
        if (QWidget *screen = make()) {
            QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, screen);
            Q_UNUSED(pushed);
        }
    };
}

} // namespace

// Does nothing when no navigator is found for `context`. A null `session` is allowed: the page
// still opens, but openAssistant is not set.
void openGeneralSettings(AppServices &services, QWidget *context, AppSession *session)
{
    engine::Navigator *navigator = engine::Navigator::of(context);
    if (!navigator)
        return;
    net::AuthController *auth = &services.auth();
    // The fields are filled by position, so their order must follow the struct. The user id is
    // fetched through the auth pointer at each call, so the screen gets the id of that moment and
    // not the one from when it was opened.
    settings::GeneralSettingsServices screenServices{[auth] { return auth->userId(); },
                                                     services.settingsStore(),
                                                     services.settings(),
                                                     services.biometrics(),
                                                     services.translations(),
                                                     {},
                                                     &ui::AppDialogs::openFramed};
    if (session) {
        // The screen may outlive the session it was opened in (a sign-out meanwhile).
        QPointer<AppSession> guard(session);
        screenServices.openAssistant = [&services, guard](QWidget *over) {
            if (guard)
                openAssistant(services, *guard, over);
        };
    }
    navigator->pushPage(new settings::GeneralSettingsScreen(std::move(screenServices)), u"GeneralSettingsScreen"_s);
}

// Returns null when the session's farm data does not come from a FarmDataStoreSource, since the
// menu and several links need the store behind it. Callers must check for that, as openFarmMenu()
// does.
overview::MenuServicesPtr farmMenuServices(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    // Guarded because the delete callable may be run after the controller is gone; deleteThrough()
    // then reports the closed outcome.
    QPointer<farm::FarmOperationsController> operations(&session.farmOperations());
    overview::OverviewMenuLinks links;
    // section(u'.', -2, -2) picks the part before the last dot: a key such as "menu.reports.title"
    // gives "reports", and a key without a dot gives an empty string.
    links.comingSoon = [&services](QWidget *context, const QString &feature) {
        // The coming-soon sheet names the feature by the last part of its label key.
        QCoro::Task<> showing = showComingSoonSheet(context, engine::look::Green, feature.section(u'.', -2, -2),
                                                    u"auto_awesome"_s, services.translations());
        Q_UNUSED(showing);
    };
    links.generalSettings = [&services, &session](QWidget *context) { openGeneralSettings(services, context, &session); };
    links.createFarm = [&services, &session](QWidget *context) { showCreateFarm(services, session, context); };
    links.structureManagement = [&services, &session](QWidget *context) { showStructureManagement(services, session, context); };
    links.guide = [&services, &session](QWidget *context) { openGuide(services, session, context); };
    links.qrManagement = [&services, &session](QWidget *context) { showQrManagement(services, session, context); };
    // The card settings of the three list dashboards, over the dashboards' own context.
    const auto cardSettings = [&services, &session](dashboard::CardListKind kind) {
        // The dashboard context is asked for at the tap, not while the menu is built. If it is
        // null the inner function returns null, and pushing() then opens nothing.
        return pushing([&services, &session, kind]() -> QWidget * {
            ui::DashboardContextPtr context = dashboardContext(services, session);
            return context ? new dashboard::DashboardSettingsScreen(std::move(context), kind) : nullptr;
        });
    };
    links.activitySettings = cardSettings(dashboard::CardListKind::activity);
    links.analyticsSettings = cardSettings(dashboard::CardListKind::analytics);
    links.financeDashboardSettings = cardSettings(dashboard::CardListKind::finance);
    links.journeyMap = [&services, &session](QWidget *context) { openJourneyMap(services, session, context); };
    // The finance screens that exist.
    if (finance::FinanceServicesPtr finance = financeScreenServices(services, session)) {
        // Each finance link holds its own shared pointer, which keeps the finance services alive
        // for as long as the link exists.
        links.accounts = pushing([finance]() -> QWidget * { return new finance::AccountsScreen(finance); });
        // Transactions are linked only when there is dashboard data; the other three finance
        // screens are linked without it.
        if (finance->dashboardData)
            links.transactions = pushing([finance]() -> QWidget * { return new finance::TransactionsScreen(finance); });
        links.categories = pushing([finance]() -> QWidget * { return new finance::TransactionCategoriesScreen(finance); });
        links.labels = pushing([finance]() -> QWidget * { return new finance::LabelsScreen(finance); });
    }
    if (staff::StaffServicesPtr staffServices = staffScreenServices(services, session)) {
        links.manageStaff = pushing([staffServices]() -> QWidget * { return new staff::ManageStaffScreen(staffServices); });
        links.addStaff = [staffServices](QWidget *context) { staff::AddStaffScreen::open(context, staffServices); };
        links.myEmployment = [&services, &session](QWidget *context) { openMyEmployment(services, session, context); };
    }
    // The farm settings hub opens the flock feature's catalogue screens, the same the Farm tab's entries open.
    flocks::FlockManagementServicesPtr catalogue =
        flockManagementServices(services, session, source->store(), flockScreenServices(services, session, source->store()));
    // The scheduling hub the Activity tab opens, after the menu closed.
    links.activityScheduling = [&services, &session](QWidget *context) { openSchedulingHub(services, session, context); };
    // The flock deletion screen flock management opens; its "Report mortality" opens the reporting hub instead.
    links.flockDeletion = [catalogue](const std::vector<farm::FlockSummary> &flocks,
                                      const std::vector<farm::AnimalSummary> &animals) -> QWidget * {
        // Unlike the links made by pushing(), this one hands the new screen back to its caller
        // instead of showing it.
        return new flocks::FlockDeletionScreen(catalogue, flocks, animals, catalogue->links.reportingHub);
    };
    links.trackedProduce = [catalogue](QWidget *context, std::function<void()> changed) {
        QCoro::Task<> shown = flocks::showTrackedProduceScreen(context, catalogue, std::move(changed));
        Q_UNUSED(shown);
    };
    links.unitSettings = [catalogue](QWidget *context, std::function<void()> changed) {
        QCoro::Task<> shown = flocks::showUnitSettingsScreen(context, catalogue, std::move(changed));
        Q_UNUSED(shown);
    };
    links.itemPrices = [catalogue](QWidget *context, std::function<void()> changed) {
        QCoro::Task<> shown = flocks::showItemPricesScreen(context, catalogue, std::move(changed));
        Q_UNUSED(shown);
    };
    // Adding a flock and adding or removing animals open the screens flock management opens, on the flock as the
    // store holds it now (the menu may have been opened on an older state).
    links.addFlock = [catalogue](QWidget *context) {
        // The menu's own link is set in any case, so whether the catalogue can add a flock is
        // tested here at the tap; an empty callable makes the tap do nothing.
        if (catalogue->links.addFlock)
            catalogue->links.addFlock(context);
    };
    links.pickFlock = [catalogue](QWidget *context, std::vector<farm::FlockSummary> flocks, QString title,
                                  std::function<void(qint64)> chosen) {
        // The sheet reports a whole flock summary while the menu's callback takes just an id, so
        // the inner function adapts one to the other and tolerates an empty `chosen`.
        QCoro::Task<> shown = flocks::showFlockPickerSheet(
            context, catalogue, std::move(flocks),
            [chosen = std::move(chosen)](const farm::FlockSummary &flock) {
                if (chosen)
                    chosen(flock.id);
            },
            std::move(title));
        Q_UNUSED(shown);
    };
    // A plain pointer to the store owned elsewhere: the two animal links read its state at each
    // call, so the store must still exist whenever they run.
    const farm::FarmDataStore *store = &source->store();
    links.addAnimals = [catalogue, store](QWidget *context, qint64 flockId) {
        // Null until the farm data is loaded, in which case nothing opens.
        const farm::FarmDataLoadedState *data = farm::loadedFarmData(store->state());
        if (!data || !catalogue->links.addAnimals)
            return;
        // Looks the flock up by id in the current state. If the menu was opened with flock 7 and
        // that flock has since left the store, the loop ends without a match and no screen opens.
        for (const farm::FlockSummary &flock : *data->flocks)
            if (flock.id == flockId)
                return catalogue->links.addAnimals(context, flock);
    };
    links.removeAnimals = [catalogue, store](QWidget *context, qint64 flockId) {
        const farm::FarmDataLoadedState *data = farm::loadedFarmData(store->state());
        if (!data || !catalogue->links.removeAnimals)
            return;
        // The animals are copied into a vector of their own, so the list passed on does not point
        // into the store's state. It holds all the animals of that state, not just those of the
        // chosen flock.
        for (const farm::FlockSummary &flock : *data->flocks)
            if (flock.id == flockId)
                return catalogue->links.removeAnimals(
                    context, flock, std::vector<farm::AnimalSummary>(data->animals->begin(), data->animals->end()));
    };
    // Another fill by position, so a new field in OverviewMenuServices has to be matched here. The
    // links are moved in, so they must be complete before this point.
    return std::make_shared<const overview::OverviewMenuServices>(overview::OverviewMenuServices{
        services.auth(),
        session.access(),
        source->store(),
        services.translations(),
        [operations](qint64 farmId) { return deleteThrough(operations, farmId); },
        onScreenNotices(),
        std::move(links),
        {}});
}

// Opens nothing when farmMenuServices() returns null. The services are moved into the menu's
// coroutine, which goes on running after the local task is dropped.
void openFarmMenu(AppServices &services, AppSession &session, QWidget *context, const QString &scopeType,
                  std::optional<qint64> scopeId, const QString &scopeName)
{
    overview::MenuServicesPtr menu = farmMenuServices(services, session);
    if (!menu)
        return;
    QCoro::Task<> showing = overview::showOverviewMainMenu(context, std::move(menu), scopeType, scopeId, scopeName);
    Q_UNUSED(showing);
}

} // namespace tolvane::app
