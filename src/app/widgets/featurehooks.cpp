/*
 * Builds the callbacks the shell calls later: one that makes a session's farm data source, one
 * that opens the language chooser and one that makes the screen of a home tab. Nothing is opened
 * while the hooks are built; each lambda keeps a reference to the application services, and the
 * session reaches the tab hook as an argument on each call. The Discover tab's profile screen gets
 * its links from the same session, and a single live chat service travels by shared pointer from
 * the hooks through the tab hook into those links.
 */
#include "app/widgets/featurehooks.h"
#include "ui/appdialogs.h"
#include "app/widgets/dashboardwiring.h"
#include "app/widgets/farmtab.h"
#include "dashboard/screens/carddashboard.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/farmmenu.h"
#include "app/widgets/farmswitching.h"
#include "app/widgets/staffentry.h"
#include "app/widgets/mapsentry.h"
#include "engine/widgets/navigator.h"
#include "guides/livechat.h"
#include "guides/screens/animalguidescreens.h"
#include "guides/screens/livesupportscreen.h"
#include "profile/screens/profilescreen.h"
#include "referral/screens/referralscreen.h"
#include "reports/screens/offlinereportsscreen.h"
#include "settings/screens/languagechooserdialog.h"
#include "ui/screenpush.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The product's web site, under which referral links live.
QString referralLinkBase()
{
    return u"https://tolvane.app"_s;
}

/// Where the profile leads today. The screens of the services come with their features: until then their
/// entries stay unset, and the profile opens the coming-soon sheet for them.
profile::ProfileLinks profileLinks(AppServices &services, AppSession &session,
                                   std::shared_ptr<guides::LiveChatConfigService> liveChat)
{
    profile::ProfileLinks links;
    // The profile's link may be used after the session's queue is gone, so the queue is held
    // through a QPointer, which turns null when the queue is destroyed; the click then does
    // nothing.
    QPointer<sync::OfflineReportQueue> queue(&session.offlineReports());
    links.offlineReports = [&services, queue](QWidget *context) {
        if (queue)
            reports::openOfflineReportsScreen(context, *queue, services.translations());
    };
    // Dropping the returned task does not cancel the sheet: a QCoro coroutine starts at the call
    // and runs on without its Task object.
    links.comingSoon = [&services](QWidget *context, const QString &feature, const QString &icon, const QColor &colour) {
        QCoro::Task<> showing = showComingSoonSheet(context, colour, feature, icon, services.translations());
        Q_UNUSED(showing);
    };
    // The farm's options menu, about the farm as a whole.
    links.farmMenu = [&services, &session](QWidget *context) {
        // Stays null when the session's source is not store-backed or its state holds no loaded
        // farm data. The menu still opens then, with no farm id and an empty name.
        const farm::FarmDataLoadedState *loaded = nullptr;
        if (auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData()))
            loaded = farm::loadedFarmData(source->store().state());
        std::optional<qint64> farmId = loaded ? loaded->selectedFarmId : std::nullopt;
        // Id and name are taken separately: a selected farm id without a farm record gives that id
        // with an empty name. Both are copies, so the menu does not depend on the loaded state
        // staying as it is.
        const QString name = loaded && loaded->farm ? loaded->farm->farmName : QString();
        openFarmMenu(services, session, context, u"Farm"_s, farmId, name);
    };
    links.switchFarm = [&services, &session](QWidget *context) { openFarmSwitcher(services, session, context); };
    links.animalGuide = [&services](QWidget *context) { guides::showAnimalGuideDialog(context, {services.translations()}); };
    // Capturing the shared pointer by value keeps the chat service alive as long as this link
    // exists. Without a navigator around `context` no screen is created.
    links.liveSupport = [&services, liveChat](QWidget *context) {
        if (engine::Navigator *navigator = engine::Navigator::of(context))
            navigator->pushPage(new guides::LiveSupportScreen({*liveChat, services.options().webViews, services.translations()}),
                                u"LiveSupportScreen"_s);
    };
    links.affiliate = [&services](QWidget *context) {
        // Read at the click, not when the links are built, so the screen gets the user signed in
        // at that moment; with nobody signed in it does not open.
        const std::optional<QString> userId = services.auth().userId();
        if (!userId)
            return;
        auto *screen = new referral::ReferralScreen(referral::ReferralScreenServices{
            services.transport(), services.secureStorage(), services.channels(), services.clock(), *userId,
            referralLinkBase(), {}, services.translations()});
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, screen);
        Q_UNUSED(pushed);
    };
    links.myEmployment = [&services, &session](QWidget *context) { openMyEmployment(services, session, context); };
    links.diseaseMonitor = [&services](QWidget *context) { showDiseaseMonitor(services, context); };
    return links;
}

/// Keeps the profile's offline-reports count at the queue's pending and failed reports.
void followOfflineCount(profile::ProfileScreen &screen, sync::OfflineReportQueue &queue)
{
    // Holds plain references to both objects. That works because the connection below has the
    // queue as sender and the screen as context, so Qt drops it when either is destroyed.
    const auto update = [&screen, &queue] {
        const auto *list = std::get_if<sync::OfflineReportsState>(&queue.state());
        // With 3 pending and 2 failed reports the screen gets 5; while the queue is in a state
        // other than its report list it gets 0.
        screen.setOfflineReportCount(list ? list->pendingCount() + list->failedCount() : 0);
    };
    QObject::connect(&queue, &engine::StateHolderBase::stateChanged, &screen, update);
    // The signal only tells of later changes, so the count the queue already has is set here once.
    update();
}

} // namespace

ShellHooks featureHooks(AppServices &services)
{
    ShellHooks hooks;
    // One per process: the chat account it learns is kept; who the visitor is, it reads at every opening.
    const std::optional<QUrl> &outside = services.options().outsideBase;
    // Created outside the tab hook, so every profile screen made through these hooks shares it. A
    // configured outside base replaces the built-in endpoints.
    auto liveChat = std::make_shared<guides::LiveChatConfigService>(
        services.httpClient(), services.secureStorage(),
        outside ? guides::LiveChatEndpoints::under(*outside) : guides::LiveChatEndpoints::builtIn());
    // Uses the services handed over at the call rather than capturing the ones given to this
    // function.
    hooks.farmData = [](AppServices &owner) -> std::unique_ptr<FarmDataSource> {
        return std::make_unique<FarmDataStoreSource>(owner);
    };
    hooks.showLanguageChooser = [&services](QWidget *shell, const QString &languageCode) {
        // The chooser adds the chosen language (or the dismissal) to the settings controller itself.
        QCoro::Task<std::optional<QString>> choosing =
            settings::showLanguageChooser(shell, services.settings(), languageCode, true, &ui::AppDialogs::openFramed);
        Q_UNUSED(choosing);
    };
    // Returns null for a tab without a screen here, and also when the farm tab or a dashboard
    // cannot be made for the session, so the caller has to handle null.
    hooks.tabScreen = [&services, liveChat](HomeTab tab, AppSession &session) -> QWidget * {
        if (tab == HomeTab::Farm)
            return makeFarmTab(services, session);
        if (tab == HomeTab::Finance || tab == HomeTab::Activity || tab == HomeTab::Analytics) {
            // The three dashboards are built on this context, made anew for each call; without one
            // there is no dashboard to return.
            ui::DashboardContextPtr context = dashboardContext(services, session);
            if (!context)
                return nullptr;
            if (tab == HomeTab::Finance)
                return dashboard::makeFinanceDashboard(std::move(context));
            if (tab == HomeTab::Activity)
                return dashboard::makeActivityDashboard(std::move(context));
            return dashboard::makeAnalyticsDashboard(std::move(context));
        }
        if (tab != HomeTab::Discover)
            return nullptr;
        auto *profileScreen = new profile::ProfileScreen(profile::ProfileServices{
            services.auth(), services.secureStorage(), services.translations(), profileLinks(services, session, liveChat)});
        // Comes after construction because the count is pushed into the finished screen, and it
        // follows the queue of the same session the links were made from.
        followOfflineCount(*profileScreen, session.offlineReports());
        return profileScreen;
    };
    return hooks;
}

} // namespace tolvane::app
