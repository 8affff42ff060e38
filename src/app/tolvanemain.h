#pragma once

#include <QtCore/QtGlobal>

#if defined(TOLVANE_APP_BUILDING)
#define TOLVANE_APP_EXPORT Q_DECL_EXPORT
#else
#define TOLVANE_APP_EXPORT Q_DECL_IMPORT
#endif

namespace tolvane::engine {
class Engine;
}

/// The application's entry point: the engine runs it once the native services are registered. It sets the
/// engine's content and returns 0; the runner's event loop does the rest.
TOLVANE_APP_EXPORT int tolvaneMain(tolvane::engine::Engine &engine);
