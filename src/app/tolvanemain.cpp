#include "app/tolvanemain.h"

#include "app/appservices.h"
#include "app/widgets/approot.h"
#include "app/widgets/featurehooks.h"
#include "database/farmdatabase.h"
#include "engine/widgets/engine.h"
#include "sync/sessionsync.h"

int tolvaneMain(tolvane::engine::Engine &engine)
{
    using namespace tolvane::app;
    // Orientation, system overlays and bar styles have no counterpart in a desktop window.
    AppServicesOptions options;
    options.server = engine.options().server;
    options.clock = &engine.clock();
    options.syncEngines = tolvane::sync::sessionSyncFactory(tolvane::db::FarmDatabase::shared());
    auto services = std::make_unique<AppServices>(engine.channels(), std::move(options));
    services->start();
    ShellHooks hooks = featureHooks(*services);
    engine.setContent(new AppRoot(std::move(services), std::move(hooks)));
    return 0;
}
