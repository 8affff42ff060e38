#include "app/tolvanemain.h"

#include "app/appservices.h"
#include "app/widgets/approot.h"
#include "engine/widgets/engine.h"

int tolvaneMain(tolvane::engine::Engine &engine)
{
    using namespace tolvane::app;
    // Orientation, system overlays and bar styles have no counterpart in a desktop window.
    AppServicesOptions options;
    options.server = engine.options().server;
    options.clock = &engine.clock();
    auto services = std::make_unique<AppServices>(engine.channels(), std::move(options));
    services->start();
    engine.setContent(new AppRoot(std::move(services)));
    return 0;
}
