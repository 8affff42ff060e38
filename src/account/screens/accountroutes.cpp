/*
 * Ties route names to factories that each build a fresh account screen. Only the factory for
 * "/resetpassword" reads its arguments; the others ignore theirs.
 */
#include "account/screens/accountroutes.h"

#include "engine/widgets/navigator.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/signinscreen.h"

using namespace Qt::StringLiterals;

namespace tolvane::account {

void registerAccountRoutes(engine::Navigator &navigator, AccountServices &services)
{
    // Each factory keeps this pointer, so the services must outlive the routes registered here.
    AccountServices *s = &services;
    navigator.registerRoute(u"/signin"_s, [s](const QVariant &) -> QWidget * { return new SignInScreen(*s); });
    navigator.registerRoute(u"/initialsignup"_s,
                            [s](const QVariant &) -> QWidget * { return new InitialSignUpScreen(*s, std::nullopt); });
    navigator.registerRoute(u"/recoverpassword"_s,
                            [s](const QVariant &) -> QWidget * { return new RecoverPasswordScreen(*s, std::nullopt); });
    navigator.registerRoute(u"/resetpassword"_s, [s](const QVariant &arguments) -> QWidget * {
        // A QVariant without a value gives an empty string, and the screen then opens without an
        // address, as it does for "/recoverpassword".
        const QString email = arguments.toString();
        return new RecoverPasswordScreen(*s, email.isEmpty() ? std::nullopt : std::optional<QString>(email));
    });
}

} // namespace tolvane::account
