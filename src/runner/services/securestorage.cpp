// The secure key store on the desktop keyring (Secret Service) through QtKeychain, never its plain-text
// fallback. Without a reachable keyring the entries live in memory only, for this run, and a warning says so;
// deletes always reach the keyring (see KeyringStore).
#include "engine/servicechannels.h"
#include "runner/services/keyringstore.h"
#include "runner/services/services.h"

#include <memory>

namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

void registerSecureStorage(const engine::Registrar &registrar)
{
    auto store = std::make_shared<KeyringStore>(desktopKeyring());
    registrar.channels().registerChannel(ch::secureStorage::Channel,
                                         [store](const QString &method, const QCborValue &args) {
                                             return handleKeyStoreCall(store, method, args);
                                         });
}

} // namespace tolvane::runner::services
