#include "runner/services/keyringstore.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborMap>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

namespace {

Q_LOGGING_CATEGORY(lcKeyStore, "tolvane.runner.keystore")

bool isLockedError(QKeychain::Error error)
{
    return error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
}

engine::ChannelError lockedError()
{
    return engine::ChannelError(u"keyring_locked"_s, u"The desktop keyring is locked"_s);
}

/// A restarted keyring daemon fails every call that still goes to the old one (its session is gone): such a
/// failure is tried once more on a connection made again.
constexpr std::chrono::milliseconds RetryDelay{300};

bool mayPass(QKeychain::Error error)
{
    return error == QKeychain::OtherError;
}

engine::ChannelError deleteFailedError()
{
    return engine::ChannelError(u"keyring_failed"_s, u"The entry could not be deleted from the desktop keyring"_s);
}

} // namespace

const QString KeyringStore::IndexKey = u"__tolvane_key_index__"_s;

KeyringStore::KeyringStore(std::unique_ptr<KeyringBackend> backend) : m_backend(std::move(backend)) {}

QCoro::Task<std::optional<QString>> KeyringStore::read(QString key)
{
    if (m_memoryOnly)
        co_return memoryRead(key);
    KeyringResult result = co_await m_backend->read(key);
    if (mayPass(result.error)) {
        m_backend->reconnect();
        co_await QCoro::sleepFor(RetryDelay);
        result = co_await m_backend->read(key);
    }
    if (result.error == QKeychain::NoError)
        co_return result.text;
    // QtKeychain reports an entry in a locked collection whose unlock prompt was dismissed or failed as not
    // found, or as some other failure: only the service itself can tell.
    const EntryState state = co_await m_backend->entryState(key);
    if (state == EntryState::Locked || isLockedError(result.error))
        throw lockedError();
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    fallBackToMemory(result.error);
    co_return memoryRead(key);
}

QCoro::Task<void> KeyringStore::write(QString key, QString value)
{
    if (m_memoryOnly) {
        m_memory.insert(key, value);
        co_return;
    }
    KeyringResult result = co_await m_backend->write(key, value);
    if (mayPass(result.error)) {
        m_backend->reconnect();
        co_await QCoro::sleepFor(RetryDelay);
        result = co_await m_backend->write(key, value);
    }
    if (result.error != QKeychain::NoError) {
        fallBackToMemory(result.error);
        m_memory.insert(key, value);
    }
}

QCoro::Task<void> KeyringStore::remove(QString key)
{
    m_memory.remove(key);
    // Always the keyring, even after a fall-back to memory: it may still hold what an earlier write put there.
    if (mayPass((co_await m_backend->remove(key)).error)) {
        m_backend->reconnect();
        co_await QCoro::sleepFor(RetryDelay);
        co_await m_backend->remove(key);
    }
    EntryState state = co_await m_backend->entryState(key);
    if (state == EntryState::Locked) {
        // A delete passes over entries of a locked collection and reports nothing: unlock, then delete again.
        const bool unlocked = co_await m_backend->unlock(key);
        if (unlocked) {
            co_await m_backend->remove(key);
            state = co_await m_backend->entryState(key);
        }
    }
    if (state == EntryState::NoService)
        co_return; // no keyring service exists on this desktop: nothing reachable holds the entry
    if (state == EntryState::Absent) {
        // The service's own search agrees that it is gone; a backend that keeps entries elsewhere must too.
        const KeyringResult check = co_await m_backend->read(key);
        if (check.error != QKeychain::NoError)
            co_return;
    }
    qCWarning(lcKeyStore) << "a key store entry could not be deleted from the desktop keyring (state" << int(state)
                          << ")";
    if (state == EntryState::Locked)
        throw lockedError();
    throw deleteFailedError();
}

QCoro::Task<QStringList> KeyringStore::index()
{
    if (m_memoryOnly)
        co_return m_memory.keys();
    const auto stored = co_await read(IndexKey);
    QStringList keys;
    if (stored) {
        for (const auto &v : QJsonDocument::fromJson(stored->toUtf8()).array())
            keys.append(v.toString());
    }
    co_return keys;
}

QCoro::Task<void> KeyringStore::saveIndex(QStringList keys)
{
    if (m_memoryOnly)
        co_return;
    co_await write(IndexKey,
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
}

std::optional<QString> KeyringStore::memoryRead(const QString &key) const
{
    const auto it = m_memory.constFind(key);
    return it == m_memory.constEnd() ? std::nullopt : std::optional<QString>(it.value());
}

void KeyringStore::fallBackToMemory(QKeychain::Error error)
{
    if (!m_memoryOnly)
        qCWarning(lcKeyStore) << "The desktop keyring is not available (error" << int(error)
                              << "); sign-in data is kept in memory only until Tolvane quits.";
    m_memoryOnly = true;
}

QCoro::Task<QCborValue> handleKeyStoreCall(std::shared_ptr<KeyringStore> store, QString method, QCborValue args)
{
    // One operation at a time: the index entry is read, changed and written back.
    auto guard = co_await store->mutex().lock();
    const QString key = textArgument(args, u"key"_s);
    if ((method == ch::secureStorage::Read || method == ch::secureStorage::Write ||
         method == ch::secureStorage::Delete || method == ch::secureStorage::ContainsKey) &&
        (key.isEmpty() || key == KeyringStore::IndexKey))
        throw engine::ChannelError(u"invalid_key"_s, u"A key store entry needs a key"_s);

    if (method == ch::secureStorage::Read) {
        const auto value = co_await store->read(key);
        co_return value ? QCborValue(*value) : QCborValue(nullptr);
    }
    if (method == ch::secureStorage::Write) {
        co_await store->write(key, args.toMap().value(u"value"_s).toString());
        try {
            QStringList keys = co_await store->index();
            if (!keys.contains(key)) {
                keys.append(key);
                co_await store->saveIndex(keys);
            }
        } catch (const engine::ChannelError &e) {
            qCWarning(lcKeyStore) << "the key index could not be updated:" << e.code();
        }
        co_return QCborValue(nullptr);
    }
    if (method == ch::secureStorage::Delete) {
        co_await store->remove(key); // throws unless the entry is gone
        try {
            QStringList keys = co_await store->index();
            if (keys.removeAll(key) > 0)
                co_await store->saveIndex(keys);
        } catch (const engine::ChannelError &e) {
            qCWarning(lcKeyStore) << "the key index could not be updated:" << e.code();
        }
        co_return QCborValue(nullptr);
    }
    if (method == ch::secureStorage::ContainsKey)
        co_return QCborValue((co_await store->read(key)).has_value());
    if (method == ch::secureStorage::ReadAll) {
        QCborMap all;
        for (const QString &k : co_await store->index()) {
            if (const auto value = co_await store->read(k))
                all.insert(k, *value);
        }
        co_return all;
    }
    if (method == ch::secureStorage::DeleteAll) {
        std::optional<engine::ChannelError> failure;
        for (const QString &k : co_await store->index()) {
            try {
                co_await store->remove(k);
            } catch (const engine::ChannelError &e) {
                failure = e;
            }
        }
        if (failure)
            throw *failure; // the index stays, so a later delete finds what is left
        co_await store->remove(KeyringStore::IndexKey);
        co_return QCborValue(nullptr);
    }
    if (method == ch::secureStorage::IsPersistent)
        co_return QCborValue(store->isPersistent());
    throw engine::ChannelError(u"unknown_method"_s, method);
}

} // namespace tolvane::runner::services
