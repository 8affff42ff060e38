#include "app/widgets/authgate.h"

#include "app/appservices.h"
#include "app/widgets/authapp.h"
#include "app/widgets/farmselectionapp.h"
#include "app/widgets/loadingview.h"
#include "app/widgets/roleapp.h"
#include "app/widgets/updaterequiredapp.h"

#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

AuthGate::AuthGate(AppEnvironment &environment, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"AuthGate"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    net::AuthController &auth = environment.services.auth();
    m_state = auth.state();
    m_kind = appKindFor(m_state);
    m_app = build(m_state);
    m_layout->addWidget(m_app);
    connect(&auth, &engine::StateHolderBase::stateChanged, this, &AuthGate::follow);
    // Every screen reads its texts when it is built, and the services it was handed hold the language of that
    // moment: a new language builds the application again, so no open screen keeps the old one.
    connect(&environment.services, &AppServices::translationsChanged, this, &AuthGate::replaceApplication);
}

void AuthGate::follow()
{
    const net::AuthState next = m_environment.services.auth().state();
    const bool rebuild = needsNewApplication(m_state, next);
    m_state = next;
    if (rebuild)
        replaceApplication();
}

void AuthGate::replaceApplication()
{
    if (m_app) {
        // Later, not now: the old application may be the one whose button caused this state.
        if (auto *roleApp = qobject_cast<RoleApp *>(m_app.data()))
            roleApp->retire();
        m_layout->removeWidget(m_app);
        m_app->hide();
        m_app->deleteLater();
    }
    m_kind = appKindFor(m_state);
    m_app = build(m_state);
    m_layout->addWidget(m_app);
    m_app->show();
}

QWidget *AuthGate::build(const net::AuthState &state)
{
    ++m_builds;
    AppServices &services = m_environment.services;
    switch (appKindFor(state)) {
    case AppKind::Loading: {
        auto *view = new LoadingView(services.timings().loading, services.translations().get());
        view->setPalette(
            themePalette(isDarkTheme(frameSettingsFor(services.settings().state()).themeMode, services.desktopDark())));
        view->setAutoFillBackground(true);
        return view;
    }
    case AppKind::UpdateRequired:
        return new UpdateRequiredApp(services, std::get<net::VersionExpired>(state).clientVersion);
    case AppKind::FarmSelection: {
        const auto &selection = std::get<net::FarmSelectionRequired>(state);
        return new FarmSelectionApp(services, selection.userId, selection.userFarms);
    }
    case AppKind::Owner:
    case AppKind::Manager:
    case AppKind::Worker:
        return new RoleApp(m_environment, appKindFor(state), std::get<net::Authenticated>(state).userId);
    case AppKind::Auth:
        break;
    }
    return new AuthApp(services);
}

} // namespace tolvane::app
