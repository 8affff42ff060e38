#pragma once

#include "engine/asyncmutex.h"
#include "engine/clock.h"
#include "engine/timings.h"
#include "net/clientinfo.h"
#include "settings/securestorage.h"
#include "net/sessionclaims.h"
#include "net/sessionsnapshot.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::net {

struct SessionTimings {
    /// The expiry timer fires this long before the refresh token expires...
    engine::Duration expiryMargin{std::chrono::seconds(30)};
    /// ...unless less than this much is left when it is set,
    engine::Duration shortSessionThreshold{std::chrono::minutes(2)};
    /// in which case it fires after this delay.
    engine::Duration shortSessionDelay{std::chrono::seconds(30)};
};

/// The signed-in session on this device: the two tokens in the key store, the claims of the access token, the
/// device identifier, the client information, and a timer that ends the session shortly before the refresh
/// token expires. One per process; what it learns is published on its three signals, in order.
class SessionService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionService)
public:
    static constexpr char16_t AccessTokenKey[] = u"jwt";
    static constexpr char16_t RefreshTokenKey[] = u"refreshToken";
    static constexpr char16_t DeviceIdKey[] = u"native_device_id";

    explicit SessionService(engine::Channels &channels, const engine::Clock &clock = engine::systemClock(),
                            SessionTimings timings = {}, QObject *parent = nullptr);
    ~SessionService() override;

    settings::SecureStorage &secureStorage() { return m_storage; }

    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<std::optional<QString>> readRefreshToken();

    /// Stores a new pair of tokens (over the old ones, never clearing them first, so a concurrent reader always
    /// finds a pair) and publishes the session they describe. Saves run one after another. Returns false when
    /// the key store failed; an invalid snapshot has then been published.
    QCoro::Task<bool> saveSession(QString accessToken, QString refreshToken);
    /// Cancels the expiry timer, deletes both tokens and publishes TokenStatus invalid. Never fails.
    QCoro::Task<> clearSession();
    /// Publishes the stored session. True when a usable one was found; never fails.
    QCoro::Task<bool> restore();
    /// Restarts the expiry timer for a refresh token. An already expired token ends the session at once.
    void startExpiryTimer(const QString &refreshToken);
    /// The device identifier, stored on first use and kept across sign-outs. Throws when the key store fails.
    QCoro::Task<QString> deviceId();
    /// The running client's version, build and platform; fixed fallback values when they cannot be read.
    QCoro::Task<ClientInfo> clientInfo();

    bool isSaving() const { return m_savesRunning > 0; }
    /// The delay of the running expiry timer, if one runs.
    std::optional<engine::Duration> expiryTimerDelay() const;
    /// The delay of an expiry timer set when `remaining` is left before the refresh token expires.
    static engine::Duration expiryDelay(engine::Duration remaining, const SessionTimings &timings);

Q_SIGNALS:
    void tokenStatusChanged(tolvane::net::TokenStatus status);
    /// A restore found the access token expired: the next request renews it through the 401 path.
    void accessTokenExpired();
    void snapshotPublished(const tolvane::net::SessionSnapshot &snapshot);

private:
    void publish(TokenStatus status);
    void publish(const SessionSnapshot &snapshot);
    bool isExpired(const QString &token) const;
    void armExpiryTimer(qint64 delayMs);
    void cancelExpiryTimer();
    void expireSession();

    engine::Channels &m_channels;
    settings::SecureStorage m_storage;
    const engine::Clock &m_clock;
    SessionTimings m_timings;
    QTimer m_expiryTimer;
    engine::Duration m_expiryDelay{0};
    qint64 m_expiryLeftMs = 0; ///< what is still to wait after the running step of a long timer
    engine::AsyncMutex m_saveLock;
    int m_savesRunning = 0;
    std::optional<QString> m_deviceId;
};

} // namespace tolvane::net
