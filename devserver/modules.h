#pragma once

namespace tolvane::devserver {

class DevServer;

/// Registers every module of devserver/modules/ on `server`, in file-name order. Each file <name>.cpp there
/// defines `void tolvane::devserver::modules::<name>(DevServer &server)` and adds its routes, socket handlers and
/// database setup; the list that calls them is generated, so modules never edit a shared file. Routes and message
/// types two modules both claim fail loudly here.
void installModules(DevServer &server);

} // namespace tolvane::devserver
