#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::settings {

/// The secure key store, reached through its native-service channel. Every call throws
/// engine::ChannelError when the store fails; values are never logged.
class SecureStorage {
public:
    explicit SecureStorage(engine::Channels &channels);

    /// The stored text, or nullopt when the key has no entry.
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<bool> containsKey(QString key);
    QCoro::Task<QMap<QString, QString>> readAll();

    /// Expires when this store is destroyed: an operation that keeps a pointer to the store across a wait
    /// checks it before using the store again.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    engine::Channels &m_channels;
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace tolvane::settings
