/*
 * Runs the signed-out part of the program: a navigator whose root page switches between sign-in
 * and loading as the auth state changes. AuthApp registers the account routes, then sets the root,
 * and sets a fresh one when the frame settings differ. It also turns a sign-out into a snack bar
 * message, while AuthHome follows the same auth state for its pages.
 */
#include "app/widgets/authapp.h"

#include "app/appservices.h"
#include "locale/translations.h"
#include "app/widgets/loadingview.h"
#include "engine/widgets/navigator.h"
#include "account/screens/accountroutes.h"
#include "account/screens/signinscreen.h"
#include "engine/widgets/look.h"

#include <QtWidgets/QStackedLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

AuthApp::AuthApp(AppServices &services, QWidget *parent)
    : ApplicationFrame(services, services.translations()->translate(u"appFrame.titleAuth"_s), parent)
{
    setObjectName(u"AuthApp"_s);
    account::registerAccountRoutes(navigator(), services.accounts());
    build();
    connect(&services.auth(), &engine::StateHolderBase::stateChanged, this, &AuthApp::reportSignOut);
    // The sign-out that led here happened before the connection above, so its state is read once
    // by hand.
    reportSignOut();
}

void AuthApp::reportSignOut()
{
    const auto *signedOut = std::get_if<net::Unauthenticated>(&m_services.auth().state());
    if (!signedOut)
        return;
    using engine::look::SnackKind;
    // Tokens left behind take precedence: their warning is shown and a reason key, if there is
    // one, is not. With nothing left behind and an empty key, the user sees no message.
    if (!signedOut->tokensLeftInKeyStore) {
        // A sign-out the app made by itself says why, or the user would wonder where their farm went.
        if (!signedOut->reasonKey.isEmpty())
            navigator().showSnackBar(m_services.translations()->translate(signedOut->reasonKey),
                                     engine::look::snackDuration(SnackKind::Error),
                                     engine::look::snackColour(SnackKind::Warning));
        return;
    }
    navigator().showSnackBar(m_services.translations()->translate(u"auth.signed_out_keyring_not_cleared"_s),
                             engine::look::snackDuration(SnackKind::Error), engine::look::snackColour(SnackKind::Error));
}

QString AuthApp::identity() const
{
    return u"auth_"_s + locale::Translations::canonicalLanguageCode(frameSettings().locale) + u'_' +
           themeModeName(frameSettings().themeMode);
}

void AuthApp::settingsChanged(const FrameSettings &previous)
{
    if (previous != frameSettings())
        build();
}

void AuthApp::build()
{
    ++m_builds;
    navigator().setRoot(new AuthHome(m_services), u"/"_s);
}

AuthHome::AuthHome(AppServices &services, QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_stack(new QStackedLayout(this)),
      m_loading(new LoadingView(services.timings().loading, services.translations().get())),
      m_signIn(new account::SignInScreen(services.accounts()))
{
    setObjectName(u"AuthHome"_s);
    // Both pages are built once and kept, so a failed sign-in returns to the same sign-in screen.
    m_stack->addWidget(m_signIn);
    m_stack->addWidget(m_loading);
    connect(&services.auth(), &engine::StateHolderBase::stateChanged, this, &AuthHome::follow);
    follow();
}

bool AuthHome::showsLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

// Every state but AuthLoading shows the sign-in screen.
void AuthHome::follow()
{
    const bool loading = std::holds_alternative<net::AuthLoading>(m_services.auth().state());
    m_stack->setCurrentWidget(loading ? static_cast<QWidget *>(m_loading) : m_signIn);
}

} // namespace tolvane::app
