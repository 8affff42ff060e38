#pragma once

#include "app/widgets/appenvironment.h"

namespace tolvane::app {

/// The hooks through which the features built so far plug into the shell: the farm data store behind every
/// session, the first-run language chooser and the profile screen of the Discover tab with what its entries
/// lead to (the general settings, the coming-soon sheet). `services` outlives every application the hooks
/// serve.
ShellHooks featureHooks(AppServices &services);

} // namespace tolvane::app
