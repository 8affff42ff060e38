// The secure key store on the desktop keyring (Secret Service) through QtKeychain, never its plain-text
// fallback. The keyring cannot list entries, so an index entry keeps the names of the keys we wrote. Without
// a reachable keyring the entries live in memory only, for this run, and a warning says so.
#include "engine/asyncmutex.h"
#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <QtCore/QCborMap>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>

#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>

using namespace Qt::StringLiterals;
namespace ch = tolvane::engine::services;

namespace tolvane::runner::services {

namespace {

Q_LOGGING_CATEGORY(lcKeyStore, "tolvane.runner.keystore")

const QString ServiceName = u"app.tolvane.desktop"_s;

/// Waits for a key-store job to finish. The job is resumed from the event loop once, whatever the job emits
/// after that: awaiting the signal itself could resume a finished wait again when two emissions were queued.
struct JobFinished {
    QKeychain::Job &job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(&job, &QKeychain::Job::finished, &job, [waiting](QKeychain::Job *) { waiting.resume(); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}
};
const QString IndexKey = u"__tolvane_key_index__"_s;

class KeyringStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString &key)
    {
        if (m_memoryOnly)
            co_return memoryRead(key);
        QKeychain::ReadPasswordJob job(ServiceName);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.start();
        co_await JobFinished{job};
        if (job.error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job.error() != QKeychain::NoError) {
            fallBackToMemory(job.error());
            co_return memoryRead(key);
        }
        co_return job.textData();
    }

    QCoro::Task<void> write(const QString &key, const QString &value)
    {
        if (m_memoryOnly) {
            m_memory.insert(key, value);
            co_return;
        }
        QKeychain::WritePasswordJob job(ServiceName);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(value);
        job.start();
        co_await JobFinished{job};
        if (job.error() != QKeychain::NoError) {
            fallBackToMemory(job.error());
            m_memory.insert(key, value);
        }
    }

    QCoro::Task<void> remove(const QString &key)
    {
        m_memory.remove(key);
        if (m_memoryOnly)
            co_return;
        QKeychain::DeletePasswordJob job(ServiceName);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.start();
        co_await JobFinished{job};
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            fallBackToMemory(job.error());
    }

    QCoro::Task<QStringList> index()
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

    QCoro::Task<void> saveIndex(const QStringList &keys)
    {
        if (m_memoryOnly)
            co_return;
        co_await write(IndexKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
    }

    bool isPersistent() const { return !m_memoryOnly; }
    engine::AsyncMutex &mutex() { return m_mutex; }

private:
    std::optional<QString> memoryRead(const QString &key) const
    {
        const auto it = m_memory.constFind(key);
        return it == m_memory.constEnd() ? std::nullopt : std::optional<QString>(it.value());
    }

    void fallBackToMemory(QKeychain::Error error)
    {
        if (!m_memoryOnly)
            qCWarning(lcKeyStore) << "The desktop keyring is not available (error" << int(error)
                                  << "); sign-in data is kept in memory only until Tolvane quits.";
        m_memoryOnly = true;
    }

    bool m_memoryOnly = false;
    QMap<QString, QString> m_memory;
    engine::AsyncMutex m_mutex;
};

QCoro::Task<QCborValue> handle(std::shared_ptr<KeyringStore> store, QString method, QCborValue args)
{
    // One operation at a time: the index entry is read, changed and written back.
    auto guard = co_await store->mutex().lock();
    const QString key = textArgument(args, u"key"_s);
    if ((method == ch::secureStorage::Read || method == ch::secureStorage::Write || method == ch::secureStorage::Delete
         || method == ch::secureStorage::ContainsKey)
        && (key.isEmpty() || key == IndexKey))
        throw engine::ChannelError(u"invalid_key"_s, u"A key store entry needs a key"_s);

    if (method == ch::secureStorage::Read) {
        const auto value = co_await store->read(key);
        co_return value ? QCborValue(*value) : QCborValue(nullptr);
    }
    if (method == ch::secureStorage::Write) {
        co_await store->write(key, args.toMap().value(u"value"_s).toString());
        QStringList keys = co_await store->index();
        if (!keys.contains(key)) {
            keys.append(key);
            co_await store->saveIndex(keys);
        }
        co_return QCborValue(nullptr);
    }
    if (method == ch::secureStorage::Delete) {
        co_await store->remove(key);
        QStringList keys = co_await store->index();
        if (keys.removeAll(key) > 0)
            co_await store->saveIndex(keys);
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
        for (const QString &k : co_await store->index())
            co_await store->remove(k);
        co_await store->remove(IndexKey);
        co_return QCborValue(nullptr);
    }
    if (method == ch::secureStorage::IsPersistent)
        co_return QCborValue(store->isPersistent());
    throw engine::ChannelError(u"unknown_method"_s, method);
}

} // namespace

void registerSecureStorage(const engine::Registrar &registrar)
{
    auto store = std::make_shared<KeyringStore>();
    registrar.channels().registerChannel(ch::secureStorage::Channel,
                                         [store](const QString &method, const QCborValue &args) {
                                             return handle(store, method, args);
                                         });
}

} // namespace tolvane::runner::services
