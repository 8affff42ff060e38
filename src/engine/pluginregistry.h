#pragma once

#include "engine/channels.h"

#include <QtCore/QStringList>

namespace tolvane::engine {

/// What a native service registers itself with: the channels, under a registrar keyed by the service's name.
class Registrar {
public:
    Registrar(QString key, Channels &channels) : m_key(std::move(key)), m_channels(channels) {}
    const QString &key() const { return m_key; }
    Channels &channels() const { return m_channels; }

private:
    QString m_key;
    Channels &m_channels;
};

/// Hands out registrars and remembers the order in which services asked for them.
class PluginRegistry {
public:
    explicit PluginRegistry(Channels &channels) : m_channels(channels) {}
    Registrar registrarFor(const QString &pluginKey)
    {
        m_requested.append(pluginKey);
        return Registrar(pluginKey, m_channels);
    }
    /// Registrar keys in the order they were requested.
    const QStringList &requestedPlugins() const { return m_requested; }

private:
    Channels &m_channels;
    QStringList m_requested;
};

} // namespace tolvane::engine
