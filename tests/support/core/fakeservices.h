#pragma once

#include "engine/channels.h"

#include <QtCore/QCborMap>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tolvane::test {

/// In-memory handlers for every native-service channel, registered under the runner's channel names.
/// Tests read and change the fakes' state directly.
class FakeServices {
public:
    /// Registers every fake with `channels`. Folders answer inside a temporary directory of this object.
    explicit FakeServices(engine::Channels &channels);
    ~FakeServices();

    // Secure key store.
    QMap<QString, QString> secureStore;
    bool secureStorePersistent = true;
    /// When set, every key-store call fails with this error code.
    QString secureStoreFailure;
    /// Keys whose delete fails with "keyring_locked" and leaves them stored, as a locked desktop keyring does.
    QStringList secureStoreLockedKeys;
    int secureStoreCalls = 0;

    // Preferences store.
    QCborMap preferences;

    // Connectivity: the kinds `check` answers; `setConnectivity` also publishes the change.
    QStringList connectivity{QStringLiteral("wifi")};
    void setConnectivity(const QStringList &kinds);

    // URL opener: what was launched.
    QStringList launchedUrls;
    // Share: what was shared, and the answer.
    QStringList sharedPaths;
    QString shareAnswer = QStringLiteral("saved");

    // Device and package information.
    QCborMap deviceInfo;
    QCborMap packageInfo;

    QString folder(const QString &name) const;

private:
    engine::Channels &m_channels;
    std::unique_ptr<QTemporaryDir> m_root;
};

} // namespace tolvane::test
