/*
 * Turns each store operation into one awaited channel call and converts the CBOR reply to Qt
 * types. Nothing is cached or caught here, so each read asks the channel again and an exception
 * reaches whoever awaits the task. Keys and values are taken by value, so they stay valid while a
 * coroutine is suspended.
 */
#include "settings/securestorage.h"

#include "engine/channelarguments.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"

#include <QtCore/QCborMap>

using namespace Qt::StringLiterals;
namespace keys = tolvane::engine::services::secureStorage;

namespace tolvane::settings {

using engine::services::entryArgument;
using engine::services::keyArgument;

SecureStorage::SecureStorage(engine::Channels &channels) : m_channels(channels) {}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key)
{
    const QCborValue reply = co_await m_channels.invoke(keys::Channel, keys::Read, keyArgument(key));
    // An entry holding an empty text still passes this test and is returned as an empty string,
    // not as nullopt.
    if (!reply.isString())
        co_return std::nullopt;
    co_return reply.toString();
}

QCoro::Task<void> SecureStorage::write(QString key, QString value)
{
    co_await m_channels.invoke(keys::Channel, keys::Write, entryArgument(key, value));
}

QCoro::Task<void> SecureStorage::remove(QString key)
{
    co_await m_channels.invoke(keys::Channel, keys::Delete, keyArgument(key));
}

QCoro::Task<bool> SecureStorage::containsKey(QString key)
{
    const QCborValue reply = co_await m_channels.invoke(keys::Channel, keys::ContainsKey, keyArgument(key));
    co_return reply.toBool();
}

QCoro::Task<QMap<QString, QString>> SecureStorage::readAll()
{
    const QCborValue reply = co_await m_channels.invoke(keys::Channel, keys::ReadAll);
    QMap<QString, QString> entries;
    const QCborMap map = reply.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Entries whose value is not text are left out. A reply that is no map converts to an
        // empty one, so the result is empty too.
        if (it.value().isString())
            entries.insert(it.key().toString(), it.value().toString());
    }
    co_return entries;
}

} // namespace tolvane::settings
