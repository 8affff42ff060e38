/*
 * Connects a caught exception to the shared error dialog and supplies the action that leads to the
 * sign-in. The usual path is signInAction, then showApiErrorDialog, which builds the notice, hands
 * it the action and shows it without waiting for an answer.
 */
#include "access/screens/apierrordialog.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "access/errornotice.h"
#include "engine/widgets/dialoghost.h"
#include "access/screens/errornoticedialog.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::access {

void showApiErrorDialog(QWidget *context, const std::exception_ptr &error,
                        std::shared_ptr<const locale::Translations> translations, std::function<void()> openSignIn)
{
    const std::shared_ptr<const locale::Translations> t = translations ? std::move(translations) : locale::Translations::identity();
    auto *dialog = new access::ErrorNoticeDialog(buildErrorNotice(error, *t, std::move(openSignIn)),
                                                t->translate(u"common.close"_s));
    engine::showCentredDialog(context, dialog, true, 0.85);
}

std::function<void()> signInAction(QWidget *context, net::AuthController *auth)
{
    // The returned function runs only when the user presses the button, by which time the widget
    // or the controller may be gone.
    const QPointer<QWidget> guardedContext(context);
    const QPointer<net::AuthController> guardedAuth(auth);
    return [guardedContext, guardedAuth] {
        engine::Navigator *navigator = guardedContext ? engine::navigatorFor(guardedContext) : nullptr;
        // A missing navigator and a failed resetTo both fall through to signing out; without the
        // controller as well, nothing happens.
        if (navigator && navigator->resetTo(u"/signin"_s))
            return;
        if (guardedAuth)
            guardedAuth->add(net::SignOutRequested{});
    };
}

} // namespace tolvane::access
