#pragma once

#include "engine/completion.h"

#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::settings {

/// The platform preferences store, reached through its channel. Its entries are read once, on the first
/// operation that needs them (concurrent first users share that one read), and then kept in step with writes.
class PreferencesStore {
public:
    explicit PreferencesStore(engine::Channels &channels);

    QCoro::Task<std::optional<QCborValue>> get(QString key);
    QCoro::Task<void> set(QString key, QCborValue value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<QStringList> keys();

private:
    QCoro::Task<void> ensureLoaded();

    engine::Channels &m_channels;
    std::optional<QCborMap> m_entries;
    std::shared_ptr<engine::Completion> m_loading;
};

} // namespace tolvane::settings
