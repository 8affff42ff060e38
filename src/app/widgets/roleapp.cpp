/*
 * Builds a signed-in user's application in a fixed order: session, context, shell, report
 * listener, then the lifecycle connection. The context lends the session's objects to the realtime
 * side, which is why they must be withdrawn before the session goes. Retiring does that once,
 * either when the root asks for it or at the latest in the destructor, which then takes the parts
 * down in order.
 */
#include "app/widgets/roleapp.h"

#include "app/appservices.h"
#include "app/widgets/farmtab.h"
#include "app/widgets/homeshell.h"
#include "engine/widgets/navigator.h"
#include "guides/guideprogress.h"
#include "qr/savedqrcodestore.h"
#include "realtime/screens/navigatorsessionprompt.h"
#include "reports/screens/reportsubmissionlistener.h"
#include "settings/userentries.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

QCoro::Task<> renewTokens(net::HttpTransport &transport)
{
    co_await transport.refreshToken();
}

// Without a farm data hook the session receives a null source.
std::unique_ptr<AppSession> makeSession(AppEnvironment &environment)
{
    std::unique_ptr<FarmDataSource> farmData;
    if (environment.hooks.farmData)
        farmData = environment.hooks.farmData(environment.services);
    return std::make_unique<AppSession>(environment.services, std::move(farmData));
}

} // namespace

QString RoleApp::titleFor(AppKind role, const locale::Translations &t)
{
    // Owner has no case of its own: it shares the owner title with every other kind.
    switch (role) {
    case AppKind::Manager:
        return t.translate(u"appFrame.titleManager"_s);
    case AppKind::Worker:
        return t.translate(u"appFrame.titleWorker"_s);
    default:
        break;
    }
    return t.translate(u"appFrame.titleOwner"_s);
}

RoleApp::RoleApp(AppEnvironment &environment, AppKind role, QString userId, QWidget *parent)
    : ApplicationFrame(environment.services, titleFor(role, *environment.services.translations()), parent),
      m_environment(environment),
      m_role(role),
      m_userId(std::move(userId)),
      m_session(makeSession(environment)),
      m_prompt(new realtime::NavigatorSessionPrompt(&navigator(), this, environment.services.translations()))
{
    setObjectName(u"RoleApp"_s);
    m_context.owner = this;
    m_context.auth = &m_session->auth();
    m_context.status = &m_session->connectionStatus();
    m_context.farmData = m_session->farmDataLink();
    m_context.accessMaps = &m_session->accessMaps();
    m_context.prompt = m_prompt;
    m_context.renewTokens = [&transport = environment.services.transport()] { return renewTokens(transport); };
    // The context is complete and active before the shell is built, since the shell receives it
    // too.
    environment.services.setActiveSession(m_context);

    m_shell = new HomeShell(environment, *m_session, role, m_context);
    navigator().setRoot(m_shell, u"/"_s);
    m_reportListener = std::make_unique<reports::ReportSubmissionListener>(
        reports::ReportSubmissionServices{m_session->dataReports(), m_session->offlineReports(), m_session->access(),
                                          m_session->networkFailureAnswers(), environment.services.translations()},
        navigator());
    // Screens that ask for the farm creation wizard by its route name (the assistant, the flock wizard).
    const farmdesign::CreateFarmServices createFarm = createFarmServices(environment.services, *m_session);
    // The route holds its own copy of the services bundle, so it does not depend on this
    // constructor's local variable.
    navigator().registerRoute(u"/create-farm"_s,
                              [createFarm](const QVariant &) { return farmdesign::newCreateFarmScreen(createFarm); });
    m_lifecycleSubscription =
        connect(&environment.services.lifecycle(), &realtime::AppLifecycle::changed, this, &RoleApp::onLifecycle);
    // What this device saved before such entries were kept per user goes to the first user signed in after the
    // upgrade, whether or not they open those screens: no later user ever sees it.
    for (const char16_t *key : {qr::SavedQrCodeStore::Key, guides::GuideProgress::StoreKey}) {
        QCoro::Task<> adopting =
            settings::adoptDeviceEntry(environment.services.preferences(), QString::fromUtf16(key), m_userId);
        Q_UNUSED(adopting);
    }
}

RoleApp::~RoleApp()
{
    // Does nothing if the root has already retired this application; otherwise the context is
    // withdrawn here, while the session still exists.
    retire();
    // The shell (and the watch it ends) goes before the holders it lent.
    delete m_shell;
    // The listener was given references into the session, so it goes before the session closes.
    // Members are destroyed before the base class, so leaving the shell to the widget tree would
    // let it outlive m_session.
    m_reportListener.reset();
    m_session->close();
}

void RoleApp::retire()
{
    if (m_retired)
        return;
    // Set before the work, so that a call arriving during it returns at once.
    m_retired = true;
    disconnect(m_lifecycleSubscription);
    const auto &active = m_environment.services.activeSession();
    // A successor may already have made its own context active; clearing without the owner check
    // would take that one away.
    if (active && active->owner == this)
        m_environment.services.setActiveSession(std::nullopt);
    m_shell->retire();
}

void RoleApp::onLifecycle(net::AppLifecycleState state)
{
    m_environment.services.sessionWatch().onLifecycle(m_context, state);
}

} // namespace tolvane::app
