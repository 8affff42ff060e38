#include "app/widgets/approot.h"

#include "app/appservices.h"
#include "app/widgets/authgate.h"
#include "access/screens/accessdeniedlisteners.h"
#include "realtime/widgets/lifecycleadapter.h"

#include "locale/languagenames.h"
#include "locale/numberforms.h"
#include "engine/widgets/look.h"
#include "engine/startuptrace.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

AppRoot::AppRoot(std::unique_ptr<AppServices> services, ShellHooks hooks, QWidget *parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_denyListeners(std::make_unique<access::AccessDeniedListeners>()),
      m_environment(std::make_unique<AppEnvironment>(AppEnvironment{*m_services, *m_denyListeners, std::move(hooks)}))
{
    setObjectName(u"AppRoot"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    engine::look::installScriptFallbacks();
    engine::startup::mark("fonts and translations loaded");
    applyLanguageDirection();
    // Connected before the gate's own rebuild on a new language, so the new screens are built in its direction.
    connect(m_services.get(), &AppServices::translationsChanged, this, &AppRoot::applyLanguageDirection);
    // Building the gate asks for the auth controller, which starts the session check.
    m_gate = new AuthGate(*m_environment, this);
    layout->addWidget(m_gate);
    connect(&m_services->lifecycle(), &realtime::AppLifecycle::changed, this, &AppRoot::onLifecycle);
}

void AppRoot::applyLanguageDirection()
{
    // The whole application turns, so sheets and dialogs outside this widget follow too.
    const Qt::LayoutDirection direction =
        locale::isRightToLeft(m_services->languageCode()) ? Qt::RightToLeft : Qt::LeftToRight;
    if (QGuiApplication::layoutDirection() != direction)
        QGuiApplication::setLayoutDirection(direction);
    // Figures follow the language the same way, before the screens are built in it.
    locale::useLanguageForFigures(*m_services->translations());
}

AppRoot::~AppRoot()
{
    // The applications borrow the services: they go first.
    delete m_gate;
    m_denyListeners->remove();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QLocale::setDefault(QLocale::system());
}

void AppRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_lifecycleAdapter)
        m_lifecycleAdapter = new realtime::LifecycleAdapter(m_services->lifecycle(), window(), this);
}

void AppRoot::onLifecycle(net::AppLifecycleState state)
{
    net::AuthController &auth = m_services->auth();
    if (state != net::AppLifecycleState::detached && std::holds_alternative<net::Authenticated>(auth.state())) {
        QCoro::Task<> forwarding = auth.add(net::AppLifecycleChanged{state});
        Q_UNUSED(forwarding);
    }
}

} // namespace tolvane::app
