#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::settings {

/// The platform's biometric authentication, reached through its native-service channel.
class BiometricAuth {
public:
    explicit BiometricAuth(engine::Channels &channels);

    /// Whether the device can check biometrics and supports device authentication; false when asking fails.
    QCoro::Task<bool> isAvailable();
    /// Asks the user to authenticate with biometrics only. False when cancelled or not recognised; throws
    /// engine::ChannelError when the platform fails.
    QCoro::Task<bool> authenticate(QString reason);

private:
    engine::Channels &m_channels;
};

} // namespace tolvane::settings
