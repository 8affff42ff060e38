#pragma once

#include "engine/clock.h"
#include "net/authstates.h"
#include "realtime/connectionstatus.h"
#include "realtime/connectiontimings.h"
#include "realtime/framequeue.h"
#include "realtime/sessioncontext.h"
#include "realtime/syncengines.h"
#include "net/sessionservice.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace tolvane::net { class SessionService; }
namespace tolvane::realtime {

class AppLifecycle;

/// What every realtime session of the process shares.
struct ConnectionSetup {
    net::SessionService &session;
    const engine::Clock &clock;
    /// "wss://host:8443", no path.
    QUrl socketBase;
    /// The app's lifecycle; without one the app counts as resumed throughout.
    AppLifecycle *lifecycle = nullptr;
    /// TLS settings of the socket (an extra trusted authority); the process default when unset.
    std::optional<QSslConfiguration> tls;
    /// Creates the sync engines of each manager; NoSyncEngines when empty.
    SyncEnginesFactory syncEngines;
    ConnectionTimings timings;
    /// Text frames of at least this many characters are parsed off the UI thread.
    qsizetype backgroundParseChars = FrameQueue::DefaultBackgroundBytes;
    /// The largest message the socket takes, in bytes: far above a page of the server's sync answers (a few MB,
    /// its last page of a table with the table's keys), so that a broken or hostile server cannot make the app
    /// hold gigabytes of one message's text. A larger one closes the socket, which then connects again.
    qint64 maxMessageBytes = qint64(512) << 20;
};

/// The signed-in user's realtime session with the server: one websocket opened with the stored refresh token,
/// the user id, the device id and the selected farm. It turns the server's announcement into local effects
/// (fresh tokens, access maps, the farm data store, the sync engines), dispatches the server's messages by
/// "type", sends "sync_request" messages, and reconnects after a loss on a back-off schedule. Everything runs
/// on the UI thread but the parsing of large frames, which a background job does; the socket's frames, errors
/// and end are handled in the order they came all the same. A manager lives until the session watch releases
/// it, and can connect again after a close.
class ConnectionManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionManager)
public:
    ConnectionManager(const ConnectionSetup &setup, SessionContext context, QObject *parent = nullptr);
    ~ConnectionManager() override;

    /// Starts a session for this identity; nothing while an attempt runs or a session is announced.
    QCoro::Task<> connectWithUser(QString userId, QString deviceId, std::optional<qint64> selectedFarmId);
    /// One connection attempt with the stored identity; nothing while reconnects are not allowed.
    QCoro::Task<> attemptConnection();
    /// Routes one decoded message by its "type"; failures stay inside.
    QCoro::Task<> dispatch(nlohmann::json message);
    /// Sends a "sync_request" for `tables` (table name to last-modified integer or null), with "requestId" last
    /// when one is given. Sends nothing, and queues nothing, unless the session is announced, a socket is open
    /// and an access token is stored.
    QCoro::Task<> sendSyncRequest(nlohmann::json tables, int retryCount = 0,
                                  std::optional<qint64> requestId = std::nullopt);
    /// Closes the session and forbids reconnects until a new start or a resume; the manager stays usable.
    void dispose();
    /// An error text of the socket, a server notice or the announcement: a refused session signs out, anything
    /// else is a loss.
    void classifyError(const QString &text);

    /// The manager's own lifecycle observer.
    void onLifecycleChanged(net::AppLifecycleState state);
    /// Seen after every full refresh of the farm data: restarts a session announced long enough ago.
    void onFarmDataRefreshed(const QString &source);
    /// Closes the session and reconnects shortly after, on the back-off schedule.
    void restart();
    /// Detaches the manager from the app: it no longer observes the lifecycle or the farm data, and a pending
    /// restart does nothing.
    void release();

    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    bool hasSocket() const { return !m_channel.isNull(); }
    bool reconnectAllowed() const { return m_reconnectAllowed; }
    bool isReleased() const { return m_released; }
    int attempts() const { return m_attempts; }
    /// The delay of the pending reconnect, if one is scheduled.
    std::optional<engine::Duration> pendingReconnectDelay() const;
    bool backgroundTimerActive() const { return m_backgroundTimer.isActive(); }
    std::optional<qint64> selectedFarmId() const { return m_selectedFarmId; }
    /// Set by the sync engines from an accepted "farm_change_response".
    void setSelectedFarmId(std::optional<qint64> farmId) { m_selectedFarmId = farmId; }
    std::optional<QString> userId() const { return m_userId; }
    std::optional<QString> deviceId() const { return m_deviceId; }
    net::AppLifecycleState lifecycleState() const { return m_lifecycleState; }
    SyncEngines &syncEngines() { return *m_sync; }
    const SessionContext &context() const { return m_context; }

    /// "wss://host:8443/<user id>/<device id>", each id percent-encoded as one path segment.
    static QUrl socketAddress(const QUrl &base, const QString &userId, const QString &deviceId);

Q_SIGNALS:
    /// A connection attempt began (for the status line and tests).
    void attemptStarted();
    /// A reconnect was scheduled `delayMs` from now, with `attempts()` as it counts for the delay.
    void reconnectScheduled(qint64 delayMs);

private:
    /// Why a session is being given up: its socket ended or failed, or a notice said so while it may still be open.
    enum class Loss { SocketEnded, Notice };
    struct SocketEvent {
        enum Kind { Text, Error, Ended } kind;
        QString text;
    };

    QCoro::Task<> onConnectionEstablished(nlohmann::json message);
    QCoro::Task<> forwardAccessMaps(nlohmann::json message);
    QCoro::Task<> onAccessMapUpdate(nlohmann::json message);
    QCoro::Task<> onFarmAccessChanged(nlohmann::json message);
    QCoro::Task<> onFarmAnalysisComplete(nlohmann::json message);
    QCoro::Task<> onDeviceDisconnected(nlohmann::json message);
    QCoro::Task<> onAuthFailure(QString text);
    void errorNotice(const nlohmann::json &message);
    void classify(const QString &text, Loss loss);
    void showSessionExpired(std::optional<QString> message);
    void requestSignOut();
    void onDisconnected(Loss loss);
    void onConnectFailed();
    void scheduleReconnect(engine::Duration atLeast = engine::Duration(0));
    void onRetryTimer();
    void startBackgroundTimer();
    void dropAfterBackground();
    void onResumed();
    void onDetached();

    QNetworkRequest connectRequest(const QString &refreshToken, const std::optional<QString> &accessMapVersion,
                                   const QString &clientVersion, const QString &clientPlatform) const;
    void openSocket(const QNetworkRequest &request);
    void onSocketEvent(QWebSocket *socket, SocketEvent event);
    void startListening(QWebSocket *socket);
    void handleSocketEvent(const SocketEvent &event);
    void handleFrame(const QString &text);
    /// Forgets the socket, closing it when it is still open; its later signals reach nobody.
    void dropSocket();
    void report(ConnectionStatus status);
    void deactivateEngines();
    /// How long ago the last attempt began; "long ago" when none did.
    engine::Duration attemptAge() const;
    std::optional<engine::Duration> announcementAge() const;

    net::SessionService &m_session;
    const engine::Clock &m_clock;
    QUrl m_socketBase;
    std::optional<QSslConfiguration> m_tls;
    qint64 m_maxMessageBytes;
    ConnectionTimings m_timings;
    SessionContext m_context;
    std::unique_ptr<SyncEngines> m_sync;

    QPointer<QWebSocket> m_channel;
    bool m_listening = false;
    std::vector<SocketEvent> m_buffered;
    /// The open socket's frames, parsed in order; forgotten with the socket.
    FrameQueue m_frames;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_dropRequested = false;
    QTimer m_retryTimer;
    QTimer m_backgroundTimer;
    QTimer m_restartTimer;
    int m_attempts = 0;
    std::optional<QDateTime> m_connectedAt;
    std::optional<QDateTime> m_attemptStartedAt;
    net::AppLifecycleState m_lifecycleState = net::AppLifecycleState::resumed;
    bool m_reconnectAllowed = true;
    bool m_released = false;
    std::optional<qint64> m_selectedFarmId;
    std::optional<QString> m_userId;
    /// The session the open socket was opened with: the announcement's tokens are stored only while it lasts.
    net::SaveCondition m_socketSession;
    std::optional<QString> m_deviceId;
    QMetaObject::Connection m_lifecycleSubscription;
    QMetaObject::Connection m_refreshSubscription;
};

} // namespace tolvane::realtime
