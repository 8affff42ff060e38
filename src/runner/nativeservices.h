#pragma once

#include "engine/pluginregistry.h"

#include <QtCore/QStringList>

class QWidget;

namespace tolvane::runner {

/// Registrar keys of the native services, in the fixed order the runner registers them.
QStringList nativeServiceKeys();

/// Registers every native service with the registry, in the order of `nativeServiceKeys`. `window` parents
/// the dialogs that services open (file panels, share as save-as).
void registerNativeServices(engine::PluginRegistry &registry, QWidget &window);

} // namespace tolvane::runner
