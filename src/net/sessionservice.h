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

/// What a save of tokens that were asked for on the strength of the stored session (a refresh, a farm
/// selection, the realtime session's announcement) started from. The save is dropped when the session was
/// cleared since (the generation moved on) or, with `refreshToken` set, when newer tokens replaced that one.
struct SaveCondition {
    quint64 generation = 0;
    std::optional<QString> refreshToken;
};

/// How a save ended.
enum class SaveOutcome {
    Saved,
    Failed,     ///< the key store failed, or the access token names no user
    SignedOut,  ///< the session was cleared after the save's request started: nothing was written
    Superseded, ///< newer tokens replaced the refresh token the save's request started from: nothing was written
};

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
    /// A preference (not a secret) set by every clear and removed by the next save: a restore never signs in
    /// from tokens a failed clear left in the key store.
    static constexpr char16_t SignedOutKey[] = u"session_signed_out";

    explicit SessionService(engine::Channels &channels, const engine::Clock &clock = engine::systemClock(),
                            SessionTimings timings = {}, QObject *parent = nullptr);
    ~SessionService() override;

    settings::SecureStorage &secureStorage() { return m_storage; }

    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<std::optional<QString>> readRefreshToken();

    /// Advanced by every clear: a request that started in an older generation belongs to an ended session.
    quint64 generation() const { return m_generation; }
    /// The generation and the stored refresh token, read together (after any save or clear under way), for a
    /// request whose reply will be saved with saveSessionIf. Throws when the key store fails.
    QCoro::Task<SaveCondition> currentSession();

    /// Stores a new pair of tokens (over the old ones, never clearing them first, so a concurrent reader always
    /// finds a pair) and publishes the session they describe. Saves and clears run one after another; a save
    /// asked for before a clear that comes first is dropped. Returns false when nothing was saved; when the key
    /// store failed, an invalid snapshot has then been published.
    QCoro::Task<bool> saveSession(QString accessToken, QString refreshToken);
    /// saveSession, only when `condition` still holds once the save's turn comes.
    QCoro::Task<SaveOutcome> saveSessionIf(SaveCondition condition, QString accessToken, QString refreshToken);
    /// Advances the generation at once (so replies under way are dropped), cancels the expiry timer, marks the
    /// session signed out, deletes both tokens and publishes TokenStatus invalid. Yields false when a token
    /// may still be in the key store (the marker then keeps a restore from using it); never throws.
    QCoro::Task<bool> clearSession();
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
    QCoro::Task<SaveOutcome> store(SaveCondition condition, QString accessToken, QString refreshToken);
    QCoro::Task<bool> removeTokens();
    QCoro::Task<bool> signedOutMarked();
    QCoro::Task<> setSignedOutMark(bool signedOut);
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
    quint64 m_generation = 0;
    /// Whether the signed-out marker is known to be absent, so saves need not remove it again.
    bool m_markClear = false;
    std::optional<QString> m_deviceId;
};

} // namespace tolvane::net
