#include "app/tolvanemain.h"

#include "app/appservices.h"
#include "app/outsideaccess.h"
#include "app/widgets/applicationframe.h"
#include "app/widgets/approot.h"
#include "app/widgets/featurehooks.h"
#include "app/widgets/shownfarmselection.h"
#include "app/widgets/themes.h"
#include "database/farmdatabase.h"
#include "engine/widgets/engine.h"
#include "engine/widgets/navigator.h"
#include "qr/widgets/desktopqrscanner.h"
#include "qr/widgets/qrcamera.h"
#include "sync/sessionsync.h"
#include "ui/wheelguard.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>


int tolvaneMain(tolvane::engine::Engine &engine)
{
    using namespace tolvane::app;
using namespace tolvane::locale;
    // Before any screen exists: every drop-down, spin box and slider of the app leaves the wheel to the page.
    tolvane::ui::installWheelGuard(QCoreApplication::instance());
    // Orientation, system overlays and bar styles have no counterpart in a desktop window.
    AppServicesOptions options;
    options.server = engine.options().server;
    options.clock = &engine.clock();
    options.webViews = engine.webViewFactory();
    // The application palette is the desktop's own only until the first frame applies its theme: what
    // "system" follows is read now. Qt 6.4 has no colour-scheme query that survives an application palette.
    const bool desktopDark = paletteIsDark(QGuiApplication::palette());
    options.desktopDark = [desktopDark] { return desktopDark; };
    // Read from the engine, not from `options`: the options are moved into the services below.
    const std::optional<QUrl> outsideBase = engine.options().outsideBase;
    options.outsideBase = outsideBase;
    // The full sync opens the switch-farm dialog of the application on screen for a user with many farms.
    auto *farmSelection = new ShownFarmSelection;
    options.syncEngines = tolvane::sync::sessionSyncFactory(tolvane::db::FarmDatabase::shared(), farmSelection);
    auto services = std::make_unique<AppServices>(engine.channels(), std::move(options));
    if (outsideBase)
        setOutsideServices(*services, tolvane::net::OutsideServices::under(*outsideBase));
    services->start();
    ShellHooks hooks = featureHooks(*services);
    AppServices *servicesOfRoot = services.get();
    auto *root = new AppRoot(std::move(services), std::move(hooks));
    farmSelection->attach(root, servicesOfRoot);
    engine.setContent(root);

    // The scanner sheet opens over the application on screen, in its language.
    const QPointer<AppRoot> guardedRoot(root);
    tolvane::qr::registerDesktopQrScanner(
        engine.channels(),
        [guardedRoot]() -> QWidget * {
            if (!guardedRoot)
                return nullptr;
            for (ApplicationFrame *frame : guardedRoot->findChildren<ApplicationFrame *>()) {
                if (frame->isVisible())
                    return &frame->navigator();
            }
            return nullptr;
        },
        tolvane::qr::systemCameraService(),
        [guardedRoot]() -> std::shared_ptr<const Translations> {
            return guardedRoot ? guardedRoot->services().translations() : nullptr;
        });
    return 0;
}
