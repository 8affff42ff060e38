/*
 * Serves reads, writes and key listings from a CBOR map in memory, filled by a GetAll call on the
 * platform channel. Each operation first awaits ensureLoaded, so the map exists before it is
 * touched. Changes go to the channel first and reach the map only once that call has returned, so
 * a throwing call leaves the map as it was.
 */
#include "settings/preferencesstore.h"

#include "engine/channelarguments.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"

using namespace Qt::StringLiterals;
namespace prefs = tolvane::engine::services::preferences;

namespace tolvane::settings {

using engine::services::entryArgument;
using engine::services::keyArgument;

PreferencesStore::PreferencesStore(engine::Channels &channels) : m_channels(channels) {}

QCoro::Task<void> PreferencesStore::ensureLoaded()
{
    if (m_entries)
        co_return;
    // If the awaited read failed, m_entries is still unset and the waiter goes on to read for
    // itself.
    if (m_loading) {
        // Somebody else's first read is in flight: wait for it instead of reading again.
        co_await engine::Completion::wait(m_loading);
        if (m_entries)
            co_return;
    }
    auto loading = std::make_shared<engine::Completion>();
    m_loading = loading;
    try {
        const QCborValue all = co_await m_channels.invoke(prefs::Channel, prefs::GetAll);
        m_entries = all.toMap();
    } catch (...) {
        m_loading.reset();
        loading->finish();
        throw;
    }
    // Cleared before finish(), so a waiter that resumes at once finds no read in flight; the local
    // pointer keeps the completion alive.
    m_loading.reset();
    loading->finish();
}

QCoro::Task<std::optional<QCborValue>> PreferencesStore::get(QString key)
{
    co_await ensureLoaded();
    if (!m_entries->contains(key))
        co_return std::nullopt;
    co_return m_entries->value(key);
}

QCoro::Task<void> PreferencesStore::set(QString key, QCborValue value)
{
    co_await ensureLoaded();
    co_await m_channels.invoke(prefs::Channel, prefs::Set, entryArgument(key, value));
    m_entries->insert(key, value);
}

QCoro::Task<void> PreferencesStore::remove(QString key)
{
    co_await ensureLoaded();
    co_await m_channels.invoke(prefs::Channel, prefs::Remove, keyArgument(key));
    m_entries->remove(key);
}

QCoro::Task<QStringList> PreferencesStore::keys()
{
    co_await ensureLoaded();
    QStringList result;
    for (auto it = m_entries->cbegin(); it != m_entries->cend(); ++it)
        result.append(it.key().toString());
    co_return result;
}

} // namespace tolvane::settings
