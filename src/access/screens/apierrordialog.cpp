#include "net/screens/apierrordialog.h"

#include "app/translations.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "net/errornotice.h"
#include "net/screens/dialoghost.h"
#include "net/screens/errornoticedialog.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::net {

void showApiErrorDialog(QWidget *context, const std::exception_ptr &error,
                        std::shared_ptr<const app::Translations> translations, std::function<void()> openSignIn)
{
    const std::shared_ptr<const app::Translations> t = translations ? std::move(translations) : app::Translations::identity();
    auto *dialog = new ErrorNoticeDialog(buildErrorNotice(error, *t, std::move(openSignIn)));
    showCentredDialog(context, dialog, true, 0.85);
}

std::function<void()> signInAction(QWidget *context, AuthController *auth)
{
    const QPointer<QWidget> guardedContext(context);
    const QPointer<AuthController> guardedAuth(auth);
    return [guardedContext, guardedAuth] {
        engine::Navigator *navigator = guardedContext ? navigatorFor(guardedContext) : nullptr;
        if (navigator && navigator->resetTo(u"/signin"_s))
            return;
        if (guardedAuth)
            guardedAuth->add(SignOutRequested{});
    };
}

} // namespace tolvane::net
