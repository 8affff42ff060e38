#pragma once

#include "engine/asyncmutex.h"
#include "engine/timings.h"

#include <QtCore/QCborValue>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The logic of the runner's key store over the desktop keyring, apart from the keyring itself so that tests can
// drive it with the results QtKeychain reports (a locked keyring cannot be told from an absent entry by those
// results alone).
namespace tolvane::runner::services {

/// What one keyring job reported: QtKeychain's error code and, for a read, the text.
struct KeyringResult {
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

/// Where an entry is, as the Secret Service tells it.
enum class EntryState {
    Absent,    ///< the keyring holds no such entry
    Unlocked,  ///< the entry is there and readable
    Locked,    ///< the entry is there, in a locked collection: QtKeychain reports it as not found
    NoService, ///< no keyring service is reachable on this desktop session
    Unknown,   ///< the keyring service did not answer the question
};

struct KeyringTimings {
    /// A D-Bus call of the keyring service gets this long.
    engine::Duration call{std::chrono::seconds(5)};
    /// How long the user has to answer the keyring's unlock prompt.
    engine::Duration unlockPrompt{std::chrono::minutes(2)};
};

/// The desktop keyring: QtKeychain's jobs, plus what QtKeychain cannot say (whether an entry sits in a locked
/// collection, and unlocking it), asked of the Secret Service directly.
class KeyringBackend {
public:
    virtual ~KeyringBackend() = default;
    virtual QCoro::Task<KeyringResult> read(QString key) = 0;
    virtual QCoro::Task<KeyringResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<KeyringResult> remove(QString key) = 0;
    virtual QCoro::Task<EntryState> entryState(QString key) = 0;
    /// Asks the keyring to unlock the collection that holds the entry (it may prompt the user); true once
    /// the entry is readable.
    virtual QCoro::Task<bool> unlock(QString key) = 0;
    /// Drops what the process keeps of its connection to the keyring service, so that the next call makes it
    /// again (a keyring daemon restarted under the running application).
    virtual void reconnect() {}
};

/// The Secret Service through QtKeychain (never its plain-text fallback) and QtDBus.
std::unique_ptr<KeyringBackend> desktopKeyring(KeyringTimings timings = {});

/// The key store's entries on a keyring backend. An index entry keeps the names of the keys written, since the
/// keyring cannot list them. A call the keyring fails for another reason than a lock or a missing entry is tried
/// once more a moment later (a restarted keyring daemon). Reads and writes fall back to memory, for this run, when
/// no keyring works; a
/// locked keyring is reported (error "keyring_locked"), never taken for an absent entry. Deletes always go to
/// the keyring and succeed only once the entry is gone from it (or no keyring service exists at all);
/// otherwise they fail with "keyring_locked" or "keyring_failed".
class KeyringStore {
public:
    explicit KeyringStore(std::unique_ptr<KeyringBackend> backend);

    static const QString IndexKey;

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<QStringList> index();
    QCoro::Task<void> saveIndex(QStringList keys);

    bool isPersistent() const { return !m_memoryOnly; }
    engine::AsyncMutex &mutex() { return m_mutex; }

private:
    std::optional<QString> memoryRead(const QString &key) const;
    void fallBackToMemory(QKeychain::Error error);

    std::unique_ptr<KeyringBackend> m_backend;
    bool m_memoryOnly = false;
    QMap<QString, QString> m_memory;
    engine::AsyncMutex m_mutex;
};

/// One call of the key-store channel (engine::services::secureStorage), one at a time per store.
QCoro::Task<QCborValue> handleKeyStoreCall(std::shared_ptr<KeyringStore> store, QString method, QCborValue args);

} // namespace tolvane::runner::services
